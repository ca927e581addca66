// Positions in a list, found by a text key that the list itself holds (a
// model's own name, or a piece of it). The index keeps only 32 bits of each
// key's hash and its position, eight bytes an entry in one open-addressed
// table, so adding an entry copies no text and allocates nothing until the
// table grows; the key of a position is read back from the list to tell
// apart keys whose hashes meet.
//
// Not thread-safe. The list must not change a key the index holds without
// the index being rebuilt.
#ifndef QXVANT_HOST_NAME_INDEX_H_
#define QXVANT_HOST_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vanthost {

class NameIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Positions from here on cannot be recorded.
  static constexpr std::size_t kMaxPosition = 0xFFFFFFFFu;

  static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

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
    const auto tag = static_cast<uint32_t>(hash);
    for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position == kEmpty) return kNone;
      if (slot.hash == tag && key_at(slot.position) == key) return slot.position;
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
  // Hash(); `position` itself is not read. std::length_error from
  // kMaxPosition on.
  template <typename KeyAt>
  std::size_t InsertOrFind(std::string_view key, uint64_t hash, std::size_t position, const KeyAt& key_at) {
    if (position >= kMaxPosition) throw std::length_error("NameIndex: position out of range");
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const auto tag = static_cast<uint32_t>(hash);
    for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.position == kEmpty) {
        slot = {tag, static_cast<uint32_t>(position)};
        ++count_;
        return kNone;
      }
      if (slot.hash == tag && key_at(slot.position) == key) return slot.position;
    }
  }

  // Asks for the table's line where a key of that Hash() starts its probe,
  // so that a look-up or an insert made after other work does not wait for
  // it. Only a hint.
  void Prefetch(uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<uint32_t>(hash) & mask_], 1);
#else
    (void)hash;
#endif
  }

  void Clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }
  std::size_t Size() const { return count_; }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  struct Slot {
    uint32_t hash = 0;  // the low half of the key's Hash()
    uint32_t position = kEmpty;
  };

  // Twice the room; the keys are distinct, so each goes to its first free
  // slot without being read again. The table stays within 2^32 slots (at
  // most half full, and positions are below kMaxPosition), so the kept half
  // of a hash still picks the slot.
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == kEmpty) continue;
      std::size_t i = slot.hash & mask_;
      while (slots_[i].position != kEmpty) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_NAME_INDEX_H_
