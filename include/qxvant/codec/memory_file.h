// MemoryFile: a growable byte buffer with a position.
//
// Created for writing it owns its buffer and grows it to the next multiple of
// the grow step. Attached to a caller's buffer with grow step 0 it reads that
// buffer in place, never frees it, and a write past its end throws
// MemoryFileError (so does any write into it: the caller's bytes are only
// read). One thread at a time.
#ifndef QXVANT_CODEC_MEMORY_FILE_H_
#define QXVANT_CODEC_MEMORY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace datablock {

class MemoryFileError : public std::runtime_error {
 public:
  MemoryFileError() : std::runtime_error("memory file") {}
};

class MemoryFile {
 public:
  explicit MemoryFile(std::size_t grow_step = 1024);
  virtual ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Reads `buffer` in place (grow_step 0: fixed) or takes it over as if written.
  void Attach(const uint8_t* buffer, std::size_t size, std::size_t grow_step = 0);
  // Hands the file's bytes to the caller in a std::malloc'd buffer (free
  // with std::free); the file is left empty, and a fixed buffer stays the
  // caller's. Null when the file holds no bytes. TakeBuffer hands an owned
  // buffer over without a copy.
  uint8_t* Detach();
  // The file's bytes as a byte array, the file left empty as by Detach: a
  // buffer of its own is handed over without a copy.
  std::vector<uint8_t> TakeBuffer();

  // Copies min(count, length - position) bytes; returns the count copied.
  std::size_t Read(void* destination, std::size_t count) {
    const std::size_t left = Remaining();
    const std::size_t n = count < left ? count : left;
    if (n != 0) {
      std::memcpy(destination, buffer_ + position_, n);
      position_ += n;
    }
    return n;
  }
  // Throws MemoryFileError when the buffer cannot grow.
  void Write(const void* source, std::size_t count) {
    if (owned_ && count != 0 && count <= capacity_ - position_) {
      std::memcpy(buffer_ + position_, source, count);
      Commit(count);
      return;
    }
    WriteGrowing(source, count);
  }
  // Room for `count` bytes at the position, grown as a write grows it: the
  // caller fills them in place and then calls Commit(count). Throws
  // MemoryFileError where Write would.
  uint8_t* Prepare(std::size_t count) {
    if (!owned_ || count > capacity_ - position_) GrowFor(count);
    return buffer_ + position_;
  }
  // Room for `count` bytes at the position when the buffer already holds it
  // (reserved before), else null: never grows, never throws.
  uint8_t* PrepareInPlace(std::size_t count) {
    return owned_ && count <= capacity_ - position_ ? buffer_ + position_ : nullptr;
  }
  // REQUIRES: `count` bytes at the position were prepared and filled.
  void Commit(std::size_t count) {
    position_ += count;
    if (position_ > length_) length_ = position_;
  }
  void SeekToBegin() { position_ = 0; }
  uint64_t GetLength() const { return length_; }
  // Bytes the buffer holds room for (a multiple of the grow step once grown).
  std::size_t Capacity() const { return capacity_; }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return position_ < length_ ? length_ - position_ : 0; }
  // Bytes at the position, for reads in place.
  const uint8_t* Cursor() const { return buffer_ + position_; }
  // Advances over bytes already consumed through Cursor().
  void Skip(std::size_t count) { position_ += count < Remaining() ? count : Remaining(); }
  // Makes room for `count` more bytes past the position in one growth (to
  // the next multiple of the grow step), so that a writer that knows its size
  // up front does not regrow block by block. False, with nothing changed,
  // when the buffer is fixed or memory runs out; the writes then fail as
  // they would have.
  bool Reserve(std::size_t count);

 private:
  void Grow(std::size_t needed);
  // Empty, owning, with no buffer: the state Detach and TakeBuffer leave.
  void Clear();
  // The slow paths of Write and Prepare: empty writes, fixed buffers, growth.
  void WriteGrowing(const void* source, std::size_t count);
  void GrowFor(std::size_t count);

  // An owned buffer lives in storage_ (buffer_ is its data); a fixed one is
  // the caller's.
  std::vector<uint8_t> storage_;
  uint8_t* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  std::size_t grow_step_;
  bool owned_ = true;
};

}  // namespace datablock

#endif  // QXVANT_CODEC_MEMORY_FILE_H_
