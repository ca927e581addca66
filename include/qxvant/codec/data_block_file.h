// CDataBlockFile: the typed byte stream every data block is written with.
//
// A block is the plain concatenation of little-endian values: bool (1 byte),
// int32 (4), double (8), raw bytes, and strings (flag byte 0, int32 length =
// bytes + 1, the text reversed by character, a zero byte). Readers return
// false at the first short read; the typed writers let a memory failure
// through as MemoryFileError. One stream per encoding or decoding.
//
//   CDataBlockFile out;                 // empty, grow step 1024
//   out.WriteString("abc");
//   std::vector<uint8_t> block = out.TakeBytes();
//
//   CDataBlockFile in;
//   in.AttachBlock(block);              // reads in place
//   std::string text;
//   bool ok = in.ReadString(text);
#ifndef QXVANT_CODEC_DATA_BLOCK_FILE_H_
#define QXVANT_CODEC_DATA_BLOCK_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/memory_file.h"

namespace datablock {

class CDataBlockFile : public MemoryFile {
 public:
  CDataBlockFile() : MemoryFile(1024) {}
  ~CDataBlockFile() override = default;

  // Reads `block` in place; the block must outlive the stream.
  void AttachBlock(const std::vector<uint8_t>& block) { Attach(block.data(), block.size(), 0); }
  // Copies the written bytes out (detaching and freeing the buffer).
  std::vector<uint8_t> TakeBytes();

  virtual void Rewind();
  virtual uint64_t GetDataLength() const;
  virtual bool WriteBytes(const void* data, int count);
  virtual bool WriteUInt32(uint32_t value);
  virtual bool WriteInt32(int32_t value);
  virtual bool WriteUInt64(uint64_t value);
  virtual bool WriteInt(int32_t value);
  virtual bool WriteString(const std::string& text);
  virtual bool WriteFloat(float value);
  virtual bool WriteDouble(double value);
  virtual bool WriteBool(bool value);
  virtual bool WriteDword(uint32_t value);
  virtual bool ReadBytes(void* destination, int count);
  virtual bool ReadUInt32(uint32_t& value);
  virtual bool ReadInt32(int32_t& value);
  virtual bool ReadUInt64(uint64_t& value);
  virtual bool ReadInt(int32_t& value);
  virtual bool ReadString(std::string& text);
  virtual bool ReadFloat(float& value);
  virtual bool ReadDouble(double& value);
  virtual bool ReadBool(bool& value);
  virtual bool ReadDword(uint32_t& value);
};

}  // namespace datablock

#endif  // QXVANT_CODEC_DATA_BLOCK_FILE_H_
