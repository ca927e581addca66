// TextOrder: the order of a batch of texts by CompareText, for callers that
// store a batch in a map keyed that way and link it in order. Each text is
// noted while the caller has it at hand, so that sorting seldom reads a text
// again.
//
//   platform::TextOrder order;
//   order.Reserve(keys.size());
//   for (const std::string& key : keys) order.Add(key);
//   order.Sort();
//   // keys[order.Position(0)] <= keys[order.Position(1)] <= ...,
//   // equal keys in the order added
//
// Not safe for concurrent use of one instance.
#ifndef QXVANT_PLATFORM_TEXT_ORDER_H_
#define QXVANT_PLATFORM_TEXT_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TextOrder {
 public:
  // Makes room for `count` texts and for sorting them: up to that many,
  // neither Add nor Sort allocates.
  void Reserve(std::size_t count);
  // Notes `text` as the next text of the batch.
  // REQUIRES: `text` stays where it is, unchanged, until Sort returns.
  void Add(const std::string& text);
  std::size_t size() const { return entries_.size(); }

  // Sorts the texts by CompareText, texts that compare equal in the order
  // added. Batches that come in a few ordered runs (the numbering of a
  // scene) are merged run by run. Reads the code page only where two texts
  // first differ in a byte of 0x80 or above.
  // REQUIRES: no Add after Sort.
  void Sort();
  // After Sort: where the text `k`-th in order was added (0 for the first).
  std::size_t Position(std::size_t k) const { return entries_[k].position; }
  // After Sort: whether the text `k`-th in order equals the one after it.
  // REQUIRES: k + 1 < size().
  bool SameAsNext(std::size_t k) const {
    // Texts whose heads differ differ.
    return entries_[k].head == entries_[k + 1].head && *entries_[k].text == *entries_[k + 1].text;
  }

 private:
  // A text's first eight bytes as one big-endian number (zero-padded), so
  // that most comparisons are one of numbers.
  struct Entry {
    uint64_t head;
    const std::string* text;
    std::size_t position;
    bool plain;  // every byte of the head below 0x80
  };
  static bool Less(const Entry& a, const Entry& b);

  std::vector<Entry> entries_;
  std::vector<Entry> merged_;  // each pass of Sort merges into it
  std::vector<std::size_t> runs_;  // where each ordered run starts, then the end
};

}  // namespace platform

#endif  // QXVANT_PLATFORM_TEXT_ORDER_H_
