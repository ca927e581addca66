// The stream's values read and written straight at the memory file's
// position: what the virtual typed readers and writers of CDataBlockFile do,
// as inline functions, so that the codec's own record encodings move a field
// without a virtual call or a scratch copy. Same bytes, same failures: a
// short read consumes what was left and leaves the target as it was; the
// writers let a memory failure through as MemoryFileError.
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

// Reads `Width` bytes into `decode`'s result; on a short read consumes the
// rest and fails.
template <std::size_t Width, typename Decode>
inline bool GetFixed(MemoryFile& file, Decode&& decode) {
  if (file.Remaining() < Width) {
    file.Skip(file.Remaining());
    return false;
  }
  decode(file.Cursor());
  file.Skip(Width);
  return true;
}

inline bool GetInt32(MemoryFile& file, int32_t& value) {
  return GetFixed<4>(file, [&](const uint8_t* at) { value = coding::DecodeInt32(at); });
}

inline bool GetDouble(MemoryFile& file, double& value) {
  return GetFixed<8>(file, [&](const uint8_t* at) { value = coding::DecodeDouble(at); });
}

inline bool GetBool(MemoryFile& file, bool& value) {
  return GetFixed<1>(file, [&](const uint8_t* at) { value = *at != 0; });  // any non-zero byte is true
}

inline bool GetByte(MemoryFile& file, uint8_t& value) {
  return GetFixed<1>(file, [&](const uint8_t* at) { value = *at; });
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
