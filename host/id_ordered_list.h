// Records kept in the order they were added, found by their QxVant::ID
// through a hash index beside the list. A removal only marks its slot; the
// gaps are closed the next time the list is read in order or looked up from
// outside, so removing many records one after another costs one pass, not one
// pass per record.
//
// Not thread-safe, const members included (a read may close the gaps).
// Pointers and references handed out stay valid until the next change.
#ifndef QXVANT_HOST_ID_ORDERED_LIST_H_
#define QXVANT_HOST_ID_ORDERED_LIST_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qxvant/id.h"

namespace vanthost {

struct IdHash {
  std::size_t operator()(const QxVant::ID& id) const {
    uint64_t halves[2];
    static_assert(sizeof halves == sizeof id, "an ID is two 64-bit halves");
    std::memcpy(halves, &id, sizeof halves);
    // Ids made in sequence differ in a few low bits of one half: mix both
    // halves through every bit of the result.
    uint64_t h = halves[0] * 0x9E3779B97F4A7C15ull ^ (halves[1] + 0x632BE59BD9B4E019ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
  }
};

// The id of a record: its `id` field, or the id itself for a list of ids.
template <typename Record>
const QxVant::ID& RecordId(const Record& record) {
  return record.id;
}
inline const QxVant::ID& RecordId(const QxVant::ID& id) { return id; }

template <typename Record>
class IdOrderedList {
 public:
  // The records in the order they were added, removed ones left out.
  const std::vector<Record>& InOrder() const {
    Compact();
    return slots_;
  }

  // The record with that id, or null.
  const Record* Find(const QxVant::ID& id) const {
    Compact();
    return Slot(id);
  }
  // The same for a change in place; the list keeps its gaps.
  Record* FindForChange(const QxVant::ID& id) { return const_cast<Record*>(Slot(id)); }
  bool Contains(const QxVant::ID& id) const { return index_.count(id) != 0; }

  // REQUIRES: no record with that id in the list.
  void Add(Record record) {
    index_.emplace(RecordId(record), slots_.size());
    slots_.push_back(std::move(record));
    live_.push_back(true);
  }

  // False when no record has that id.
  bool Erase(const QxVant::ID& id) {
    auto it = index_.find(id);
    if (it == index_.end()) return false;
    const std::size_t slot = it->second;
    index_.erase(it);
    slots_[slot] = Record();  // what it held is freed now, its slot later
    live_[slot] = false;
    ++removed_;
    return true;
  }

 private:
  const Record* Slot(const QxVant::ID& id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &slots_[it->second];
  }

  // Closes the gaps of removed records, keeping the order of the others.
  void Compact() const {
    if (removed_ == 0) return;
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      if (!live_[slot]) continue;
      if (kept != slot) {
        slots_[kept] = std::move(slots_[slot]);
        index_[RecordId(slots_[kept])] = kept;
      }
      ++kept;
    }
    slots_.resize(kept);
    live_.assign(kept, true);
    removed_ = 0;
  }

  mutable std::vector<Record> slots_;
  mutable std::vector<bool> live_;
  mutable std::unordered_map<QxVant::ID, std::size_t, IdHash> index_;
  mutable std::size_t removed_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_ID_ORDERED_LIST_H_
