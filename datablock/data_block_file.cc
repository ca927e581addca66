#include "qxvant/codec/data_block_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "datablock/coding.h"
#include "datablock/stream_values.h"
#include "platform/codepage.h"

namespace datablock {

namespace {

// One value through its codec; the image is as wide as the value. A writer
// lets a memory failure through; a reader reads at the position, a short
// read as the inline readers do.
template <auto Encode, typename T>
bool WriteFixed(MemoryFile& file, T value) {
  uint8_t bytes[sizeof(T)];
  Encode(bytes, value);
  file.Write(bytes, sizeof bytes);
  return true;
}

template <auto Encode, auto Decode, typename T>
bool ReadFixed(MemoryFile& file, T& value) {
  return values::GetFixed<sizeof(T)>(file, value, Encode, Decode);
}

}  // namespace

namespace values {

bool PutString(MemoryFile& file, const std::string& text) {
  // The length field counts the terminating zero too and must fit an int32.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1) return false;
  const std::size_t size = text.size();
  // Flag, length, the reversed text and its zero, written in place at once.
  uint8_t* at = file.Prepare(size + 6);
  at[0] = 0;
  coding::EncodeInt32(at + 1, static_cast<int32_t>(size + 1));
  platform::WriteReversedChars(text, reinterpret_cast<char*>(at + 5));
  at[5 + size] = 0;
  file.Commit(size + 6);
  return true;
}

namespace {

// The flag and length of a string, checked against the bytes left; the
// position then stands at the payload. A length the block cannot hold (or a
// negative one) fails without reading or allocating anything for it; the
// rest of the block is consumed so that every later read fails too.
inline bool GetStringHeader(MemoryFile& file, bool& wide, std::size_t& n) {
  if (file.Remaining() < 5) {
    // The flag or the length runs out: what was left is consumed.
    file.Skip(file.Remaining());
    return false;
  }
  wide = *file.Cursor() != 0;
  const int32_t length = coding::DecodeInt32(file.Cursor() + 1);
  file.Skip(5);
  if (length < 0 || static_cast<std::size_t>(length) > file.Remaining()) {
    file.Skip(file.Remaining());
    return false;
  }
  n = static_cast<std::size_t>(length);
  return true;
}

// A UTF-16 payload, converted; a text that does not convert reads as the
// empty text.
std::string WideText(const uint8_t* payload, std::size_t n) {
  std::u16string units;
  units.reserve(n / 2);
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    const char16_t unit = static_cast<char16_t>(coding::DecodeFixed16(payload + i));
    if (unit == 0) break;
    units.push_back(unit);
  }
  std::string decoded;
  if (!platform::Utf16ToMultiByte(units, decoded)) decoded.clear();
  // The units stop at the first zero, so the converted text holds none.
  std::string text(decoded.size(), '\0');
  platform::ReadReversedChars(decoded.data(), decoded.size(), &text[0]);
  return text;
}

// A multibyte payload into the text that `make(size)` gives room for. The
// text runs to the first zero byte, which is nearly always the last byte:
// the reversal itself tells whether another one comes earlier.
template <typename Make>
void NarrowText(const platform::CharReversal& reversal, const uint8_t* payload, std::size_t n, Make&& make) {
  const char* bytes = reinterpret_cast<const char*>(payload);
  const std::size_t size = n != 0 && bytes[n - 1] == 0 ? n - 1 : n;
  if (!reversal.Read(bytes, size, make(size))) {
    const auto zero = static_cast<std::size_t>(static_cast<const char*>(std::memchr(bytes, 0, size)) - bytes);
    reversal.Read(bytes, zero, make(zero));
  }
}

}  // namespace

bool GetString(MemoryFile& file, std::string& text) {
  bool wide = false;
  std::size_t n = 0;
  if (!GetStringHeader(file, wide, n)) return false;
  // The payload is decoded in place, straight from the block.
  if (n != 0 && wide) {
    text = WideText(file.Cursor(), n);
  } else {
    NarrowText(platform::CharReversal(), file.Cursor(), n, [&text](std::size_t size) {
      if (text.capacity() < size) {
        // Allocated at its exact size (growing would round it up): decoded
        // texts are kept, in the pipe store for one.
        text = std::string(size, '\0');
      } else {
        text.resize(size);
      }
      return &text[0];
    });
  }
  file.Skip(n);
  return true;
}

bool AppendStrings(MemoryFile& file, std::size_t count, std::vector<std::string>& texts) {
  // The code page is read once for the whole list.
  const platform::CharReversal reversal;
  for (std::size_t i = 0; i < count; ++i) {
    bool wide = false;
    std::size_t n = 0;
    if (!GetStringHeader(file, wide, n)) return false;
    if (n != 0 && wide) {
      texts.push_back(WideText(file.Cursor(), n));
    } else {
      // Made in its place at its exact size.
      bool made = false;
      NarrowText(reversal, file.Cursor(), n, [&](std::size_t size) {
        if (made) {
          texts.back() = std::string(size, '\0');
        } else {
          texts.emplace_back(size, '\0');
          made = true;
        }
        return &texts.back()[0];
      });
    }
    file.Skip(n);
  }
  return true;
}

}  // namespace values

std::vector<uint8_t> CDataBlockFile::TakeBytes() { return TakeBuffer(); }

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

bool CDataBlockFile::WriteInt(int32_t value) {
  values::PutInt32(*this, value);
  return true;
}

bool CDataBlockFile::WriteString(const std::string& text) { return values::PutString(*this, text); }

bool CDataBlockFile::WriteFloat(float value) { return WriteFixed<coding::EncodeFloat>(*this, value); }

bool CDataBlockFile::WriteDouble(double value) {
  values::PutDouble(*this, value);
  return true;
}

bool CDataBlockFile::WriteBool(bool value) {
  values::PutByte(*this, value ? 1 : 0);
  return true;
}

bool CDataBlockFile::WriteDword(uint32_t value) { return WriteFixed<coding::EncodeFixed32>(*this, value); }

bool CDataBlockFile::ReadBytes(void* destination, int count) {
  if (count == 0) return true;
  if (count < 0 || destination == nullptr) return false;
  return Read(destination, static_cast<std::size_t>(count)) == static_cast<std::size_t>(count);
}

// A short typed read leaves the bytes that were left at the start of the
// target's image.

bool CDataBlockFile::ReadUInt32(uint32_t& value) {
  return ReadFixed<coding::EncodeFixed32, coding::DecodeFixed32>(*this, value);
}

bool CDataBlockFile::ReadInt32(int32_t& value) {
  return ReadFixed<coding::EncodeInt32, coding::DecodeInt32>(*this, value);
}

bool CDataBlockFile::ReadUInt64(uint64_t& value) {
  return ReadFixed<coding::EncodeFixed64, coding::DecodeFixed64>(*this, value);
}

bool CDataBlockFile::ReadInt(int32_t& value) { return values::GetInt32(*this, value); }

bool CDataBlockFile::ReadString(std::string& text) { return values::GetString(*this, text); }

bool CDataBlockFile::ReadFloat(float& value) {
  return ReadFixed<coding::EncodeFloat, coding::DecodeFloat>(*this, value);
}

bool CDataBlockFile::ReadDouble(double& value) { return values::GetDouble(*this, value); }

bool CDataBlockFile::ReadBool(bool& value) { return values::GetBool(*this, value); }

bool CDataBlockFile::ReadDword(uint32_t& value) {
  return ReadFixed<coding::EncodeFixed32, coding::DecodeFixed32>(*this, value);
}

}  // namespace datablock
