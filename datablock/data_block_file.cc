#include "qxvant/codec/data_block_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "datablock/coding.h"
#include "platform/codepage.h"

namespace datablock {

namespace {

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// One value through its codec; the image is as wide as the value. A writer
// lets a memory failure through; a reader reads into a scratch image first,
// so a short read leaves the target as it was (the remaining bytes are still
// consumed).
template <auto Encode, typename T>
bool WriteFixed(MemoryFile& file, T value) {
  uint8_t bytes[sizeof(T)];
  Encode(bytes, value);
  file.Write(bytes, sizeof bytes);
  return true;
}

template <auto Decode, typename T>
bool ReadFixed(MemoryFile& file, T& value) {
  uint8_t bytes[sizeof(T)];
  if (file.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  value = Decode(bytes);
  return true;
}

}  // namespace

std::vector<uint8_t> CDataBlockFile::TakeBytes() {
  const auto length = static_cast<std::size_t>(GetDataLength());
  std::unique_ptr<uint8_t, FreeDeleter> buffer(Detach());
  if (!buffer) return {};
  return std::vector<uint8_t>(buffer.get(), buffer.get() + length);
}

void CDataBlockFile::Rewind() { SeekToBegin(); }

uint64_t CDataBlockFile::GetDataLength() const { return GetLength(); }

bool CDataBlockFile::WriteBytes(const void* data, int count) {
  if (count == 0) return true;
  if (count < 0 || data == nullptr) return false;
  try {
    Write(data, static_cast<std::size_t>(count));
  } catch (const MemoryFileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The typed writers let a memory failure reach their caller: only WriteBytes
// turns it into false.

bool CDataBlockFile::WriteUInt32(uint32_t value) { return WriteFixed<coding::EncodeFixed32>(*this, value); }

bool CDataBlockFile::WriteInt32(int32_t value) { return WriteFixed<coding::EncodeInt32>(*this, value); }

bool CDataBlockFile::WriteUInt64(uint64_t value) { return WriteFixed<coding::EncodeFixed64>(*this, value); }

bool CDataBlockFile::WriteInt(int32_t value) { return WriteFixed<coding::EncodeInt32>(*this, value); }

bool CDataBlockFile::WriteString(const std::string& text) {
  // The length field counts the terminating zero too and must fit an int32.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1) return false;
  const std::string reversed = platform::ReverseChars(text);
  WriteBool(false);
  WriteInt(static_cast<int32_t>(reversed.size() + 1));
  // c_str() carries the terminating zero, so the payload is one write.
  Write(reversed.c_str(), reversed.size() + 1);
  return true;
}

bool CDataBlockFile::WriteFloat(float value) { return WriteFixed<coding::EncodeFloat>(*this, value); }

bool CDataBlockFile::WriteDouble(double value) { return WriteFixed<coding::EncodeDouble>(*this, value); }

bool CDataBlockFile::WriteBool(bool value) {
  const uint8_t byte = value ? 1 : 0;
  Write(&byte, 1);
  return true;
}

bool CDataBlockFile::WriteDword(uint32_t value) { return WriteFixed<coding::EncodeFixed32>(*this, value); }

bool CDataBlockFile::ReadBytes(void* destination, int count) {
  if (count == 0) return true;
  if (count < 0 || destination == nullptr) return false;
  return Read(destination, static_cast<std::size_t>(count)) == static_cast<std::size_t>(count);
}

// The typed readers leave the target as it was on a short read.

bool CDataBlockFile::ReadUInt32(uint32_t& value) { return ReadFixed<coding::DecodeFixed32>(*this, value); }

bool CDataBlockFile::ReadInt32(int32_t& value) { return ReadFixed<coding::DecodeInt32>(*this, value); }

bool CDataBlockFile::ReadUInt64(uint64_t& value) { return ReadFixed<coding::DecodeFixed64>(*this, value); }

bool CDataBlockFile::ReadInt(int32_t& value) { return ReadFixed<coding::DecodeInt32>(*this, value); }

bool CDataBlockFile::ReadString(std::string& text) {
  bool wide = false;
  if (!ReadBool(wide)) return false;
  int32_t length = 0;
  if (!ReadInt(length)) return false;
  // A length the block cannot hold (or a negative one) fails without reading
  // or allocating anything for it; the rest of the block is consumed so that
  // every later read fails too.
  if (length < 0 || static_cast<std::size_t>(length) > Remaining()) {
    Skip(Remaining());
    return false;
  }
  const auto n = static_cast<std::size_t>(length);
  // The payload is decoded in place, straight from the block.
  const uint8_t* payload = Cursor();
  std::string decoded;
  if (n != 0 && wide) {
    std::u16string units;
    units.reserve(n / 2);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      const char16_t unit = static_cast<char16_t>(coding::DecodeFixed16(payload + i));
      if (unit == 0) break;
      units.push_back(unit);
    }
    // A text that does not convert reads as the empty text.
    if (!platform::Utf16ToMultiByte(units, decoded)) decoded.clear();
  } else if (n != 0) {
    const void* zero = std::memchr(payload, 0, n);
    const std::size_t size = zero != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - payload) : n;
    decoded.assign(reinterpret_cast<const char*>(payload), size);
  }
  Skip(n);
  platform::ReverseCharsInPlace(decoded);
  text = std::move(decoded);
  return true;
}

bool CDataBlockFile::ReadFloat(float& value) { return ReadFixed<coding::DecodeFloat>(*this, value); }

bool CDataBlockFile::ReadDouble(double& value) { return ReadFixed<coding::DecodeDouble>(*this, value); }

bool CDataBlockFile::ReadBool(bool& value) {
  uint8_t byte = 0;
  if (Read(&byte, 1) != 1) return false;
  value = byte != 0;  // any non-zero byte is true
  return true;
}

bool CDataBlockFile::ReadDword(uint32_t& value) { return ReadFixed<coding::DecodeFixed32>(*this, value); }

}  // namespace datablock
