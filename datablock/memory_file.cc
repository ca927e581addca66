#include "qxvant/codec/memory_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace datablock {

MemoryFile::MemoryFile(std::size_t grow_step) : grow_step_(grow_step) {}

MemoryFile::~MemoryFile() = default;

void MemoryFile::Attach(const uint8_t* buffer, std::size_t size, std::size_t grow_step) {
  const std::size_t held = buffer != nullptr ? size : 0;
  grow_step_ = grow_step;
  owned_ = grow_step != 0;
  position_ = 0;
  length_ = held;
  if (owned_) {
    // A taken-over buffer (std::malloc'd by the caller) becomes ours to grow
    // and free: its bytes move into our own buffer.
    storage_.assign(buffer, buffer + held);
    std::free(const_cast<uint8_t*>(buffer));
    buffer_ = storage_.data();
    capacity_ = storage_.size();
  } else {
    // A fixed buffer is only ever read, in place.
    storage_ = std::vector<uint8_t>();
    buffer_ = const_cast<uint8_t*>(buffer);
    capacity_ = held;
  }
}

uint8_t* MemoryFile::Detach() {
  // What Detach returns is always freed with std::free, so the bytes go out
  // in a std::malloc'd copy.
  uint8_t* result = nullptr;
  if (length_ != 0) {
    result = static_cast<uint8_t*>(std::malloc(length_));
    if (result == nullptr) throw MemoryFileError();
    std::memcpy(result, buffer_, length_);
  }
  Clear();
  return result;
}

void MemoryFile::Clear() {
  storage_ = std::vector<uint8_t>();
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  position_ = 0;
  owned_ = true;
}

std::vector<uint8_t> MemoryFile::TakeBuffer() {
  std::vector<uint8_t> result;
  if (owned_) {
    result.swap(storage_);
    result.resize(length_);
    // A buffer much larger than its bytes (a small block in a grow step)
    // is not kept that large by whoever holds the block.
    if (result.capacity() - result.size() > result.size() / 8) result.shrink_to_fit();
  } else {
    result.assign(buffer_, buffer_ + length_);
  }
  Clear();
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
  try {
    storage_.resize(capacity);
  } catch (const std::bad_alloc&) {
    throw MemoryFileError();
  } catch (const std::length_error&) {
    throw MemoryFileError();
  }
  buffer_ = storage_.data();
  capacity_ = capacity;
}

}  // namespace datablock
