// Positions in a list, found by a text key that the list itself holds (a
// model's own name, or a piece of it). The index keeps only each key's hash
// and position, in one open-addressed table, so adding an entry copies no
// text and allocates nothing until the table grows; the key of a position is
// read back from the list to tell apart keys whose hashes meet.
//
// Not thread-safe. The list must not change a key the index holds without
// the index being rebuilt.
#ifndef QXVANT_HOST_NAME_INDEX_H_
#define QXVANT_HOST_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vanthost {

class NameIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The position recorded for `key`, or kNone. `key_at(position)` answers
  // the key of a position as a string_view.
  template <typename KeyAt>
  std::size_t Find(std::string_view key, const KeyAt& key_at) const {
    return Find(key, Hash(key), key_at);
  }
  // The same for a key whose Hash() is known.
  template <typename KeyAt>
  std::size_t Find(std::string_view key, uint64_t hash, const KeyAt& key_at) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position == kNone) return kNone;
      if (slot.hash == hash && key_at(slot.position) == key) return slot.position;
    }
  }

  // Records `position` for `key` unless the key is there already (the
  // earlier position stays); true when it was recorded.
  template <typename KeyAt>
  bool Insert(std::string_view key, std::size_t position, const KeyAt& key_at) {
    return InsertOrFind(key, Hash(key), position, key_at) == kNone;
  }
  // One probe for both: the position already recorded for `key` (which
  // stays), or kNone once `position` is recorded for it. `hash` is the key's
  // Hash(); `position` itself is not read.
  template <typename KeyAt>
  std::size_t InsertOrFind(std::string_view key, uint64_t hash, std::size_t position, const KeyAt& key_at) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.position == kNone) {
        slot = {hash, position};
        ++count_;
        return kNone;
      }
      if (slot.hash == hash && key_at(slot.position) == key) return slot.position;
    }
  }

  static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

  void Clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }
  std::size_t Size() const { return count_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    std::size_t position = kNone;
  };

  // Twice the room; the keys are distinct, so each goes to its first free
  // slot without being read again.
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == kNone) continue;
      std::size_t i = slot.hash & mask_;
      while (slots_[i].position != kNone) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_NAME_INDEX_H_
