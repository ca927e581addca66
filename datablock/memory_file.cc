#include "qxvant/codec/memory_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace datablock {

MemoryFile::MemoryFile(std::size_t grow_step) : grow_step_(grow_step) {}

MemoryFile::~MemoryFile() {
  if (owned_) std::free(buffer_);
}

void MemoryFile::Attach(const uint8_t* buffer, std::size_t size, std::size_t grow_step) {
  if (owned_) std::free(buffer_);
  // A fixed buffer is only ever read; a taken-over one (std::malloc'd by the
  // caller) becomes ours to grow and free. Both are read from the start.
  buffer_ = const_cast<uint8_t*>(buffer);
  capacity_ = buffer != nullptr ? size : 0;
  length_ = capacity_;
  position_ = 0;
  grow_step_ = grow_step;
  owned_ = grow_step != 0;
}

uint8_t* MemoryFile::Detach() {
  uint8_t* result = buffer_;
  if (!owned_) {
    // The caller's own buffer is not ours to give away: hand out a copy so
    // that what Detach returns is always freed with std::free.
    result = nullptr;
    if (length_ != 0) {
      result = static_cast<uint8_t*>(std::malloc(length_));
      if (result == nullptr) throw MemoryFileError();
      std::memcpy(result, buffer_, length_);
    }
  }
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  position_ = 0;
  owned_ = true;
  return result;
}

void MemoryFile::WriteGrowing(const void* source, std::size_t count) {
  if (count == 0) return;
  std::memcpy(Prepare(count), source, count);
  Commit(count);
}

void MemoryFile::GrowFor(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() - position_) throw MemoryFileError();
  // A fixed buffer belongs to the caller and was attached for reading; a
  // write into it, in bounds or not, is a memory failure.
  if (!owned_) throw MemoryFileError();
  const std::size_t end = position_ + count;
  if (end > capacity_) Grow(end);
}


bool MemoryFile::Reserve(std::size_t count) {
  if (!owned_ || grow_step_ == 0) return false;
  if (count > std::numeric_limits<std::size_t>::max() - position_) return false;
  const std::size_t end = position_ + count;
  if (end <= capacity_) return true;
  try {
    Grow(end);
  } catch (const MemoryFileError&) {
    return false;
  }
  return true;
}

void MemoryFile::Grow(std::size_t needed) {
  if (grow_step_ == 0) throw MemoryFileError();
  const std::size_t steps = needed / grow_step_ + (needed % grow_step_ != 0 ? 1 : 0);
  if (steps > std::numeric_limits<std::size_t>::max() / grow_step_) throw MemoryFileError();
  const std::size_t capacity = steps * grow_step_;
  void* grown = std::realloc(buffer_, capacity);
  if (grown == nullptr) throw MemoryFileError();
  buffer_ = static_cast<uint8_t*>(grown);
  capacity_ = capacity;
}

}  // namespace datablock
