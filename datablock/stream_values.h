// The stream's values read and written straight at the memory file's
// position: what the virtual typed readers and writers of CDataBlockFile do,
// as inline functions, so that the codec's own record encodings move a field
// without a virtual call or a scratch copy. Same bytes, same failures: a
// short read copies what was left over the start of the target's image,
// consumes it and fails; the writers let a memory failure through as
// MemoryFileError.
#ifndef QXVANT_DATABLOCK_STREAM_VALUES_H_
#define QXVANT_DATABLOCK_STREAM_VALUES_H_

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "datablock/coding.h"
#include "qxvant/codec/memory_file.h"

namespace datablock {
namespace values {

// The bytes left, fewer than the value's width, copied over the start of its
// little-endian image, where a plain copy into the value would put them; then
// they are consumed. Out of line: no whole read comes here.
template <std::size_t Width, typename T, typename Encode, typename Decode>
[[gnu::noinline]] bool GetShort(MemoryFile& file, T& value, Encode encode, Decode decode) {
  const std::size_t left = file.Remaining();
  if (left != 0) {
    if (coding::kLittleEndianHost && sizeof(T) == Width) {
      // The value's memory is its image: copied straight in, so that no
      // floating-point register sees the mixed bytes (x87 would quiet a
      // signalling NaN among them).
      std::memcpy(&value, file.Cursor(), left);
    } else {
      uint8_t image[Width];
      encode(image, value);
      std::memcpy(image, file.Cursor(), left);
      value = decode(image);
    }
    file.Skip(left);
  }
  return false;
}

// Reads `Width` bytes into `value`; a short read is GetShort's.
template <std::size_t Width, typename T, typename Encode, typename Decode>
inline bool GetFixed(MemoryFile& file, T& value, Encode encode, Decode decode) {
  if (file.Remaining() < Width) return GetShort<Width>(file, value, encode, decode);
  value = decode(file.Cursor());
  file.Skip(Width);
  return true;
}

inline bool GetInt32(MemoryFile& file, int32_t& value) {
  return GetFixed<4>(file, value, coding::EncodeInt32, coding::DecodeInt32);
}

inline bool GetDouble(MemoryFile& file, double& value) {
  return GetFixed<8>(file, value, coding::EncodeDouble, coding::DecodeDouble);
}

// One byte: short only when nothing is left, which copies nothing.
inline bool GetBool(MemoryFile& file, bool& value) {
  if (file.Remaining() == 0) return false;
  value = *file.Cursor() != 0;  // any non-zero byte is true
  file.Skip(1);
  return true;
}

inline bool GetByte(MemoryFile& file, uint8_t& value) {
  if (file.Remaining() == 0) return false;
  value = *file.Cursor();
  file.Skip(1);
  return true;
}

// All `count` bytes, or false with the rest consumed.
inline bool GetRaw(MemoryFile& file, void* destination, std::size_t count) {
  return file.Read(destination, count) == count;
}

// The string encoding; defined in data_block_file.cc.
bool GetString(MemoryFile& file, std::string& text);
// `count` strings read as new last texts of `texts`, up to the first that
// fails; nothing is added for that one.
bool AppendStrings(MemoryFile& file, std::size_t count, std::vector<std::string>& texts);

template <std::size_t Width, typename Encode>
inline void PutFixed(MemoryFile& file, Encode&& encode) {
  encode(file.Prepare(Width));
  file.Commit(Width);
}

inline void PutInt32(MemoryFile& file, int32_t value) {
  PutFixed<4>(file, [&](uint8_t* at) { coding::EncodeInt32(at, value); });
}

inline void PutDouble(MemoryFile& file, double value) {
  PutFixed<8>(file, [&](uint8_t* at) { coding::EncodeDouble(at, value); });
}

inline void PutByte(MemoryFile& file, uint8_t value) {
  PutFixed<1>(file, [&](uint8_t* at) { *at = value; });
}

// False for a text whose length field would not fit an int32.
bool PutString(MemoryFile& file, const std::string& text);

// Raw bytes; a memory failure is false here, as WriteBytes reports it.
inline bool PutRaw(MemoryFile& file, const void* data, std::size_t count) {
  if (count == 0) return true;
  try {
    file.Write(data, count);
  } catch (const MemoryFileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace values
}  // namespace datablock

#endif  // QXVANT_DATABLOCK_STREAM_VALUES_H_
