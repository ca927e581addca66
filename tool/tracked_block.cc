#include "tool/tracked_block.h"

namespace vanthost {

bool TrackedBlock::ReadBytes(void* destination, int count) {
  Mark mark(*this);
  return CDataBlockExt::ReadBytes(destination, count);
}
bool TrackedBlock::ReadUInt32(uint32_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadUInt32(value);
}
bool TrackedBlock::ReadInt32(int32_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadInt32(value);
}
bool TrackedBlock::ReadUInt64(uint64_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadUInt64(value);
}
bool TrackedBlock::ReadInt(int32_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadInt(value);
}
bool TrackedBlock::ReadString(std::string& text) {
  Mark mark(*this);
  return CDataBlockExt::ReadString(text);
}
bool TrackedBlock::ReadFloat(float& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadFloat(value);
}
bool TrackedBlock::ReadDouble(double& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadDouble(value);
}
bool TrackedBlock::ReadBool(bool& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadBool(value);
}
bool TrackedBlock::ReadDword(uint32_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadDword(value);
}
bool TrackedBlock::ReadByte(uint8_t& value) {
  Mark mark(*this);
  return CDataBlockExt::ReadByte(value);
}

}  // namespace vanthost
