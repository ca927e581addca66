/*
 * Each override runs the base class's read of the same name inside Track, which marks where the
 * outermost read began and whether it fell short. The qualified base call keeps virtual dispatch
 * from re-entering the same override without end.
 */
#include "tool/tracked_block.h"

namespace vanthost {

bool TrackedBlock::ReadBytes(void* destination, int count) {
  return Track([&] { return CDataBlockExt::ReadBytes(destination, count); });
}
bool TrackedBlock::ReadUInt32(uint32_t& value) {
  return Track([&] { return CDataBlockExt::ReadUInt32(value); });
}
bool TrackedBlock::ReadInt32(int32_t& value) {
  return Track([&] { return CDataBlockExt::ReadInt32(value); });
}
bool TrackedBlock::ReadUInt64(uint64_t& value) {
  return Track([&] { return CDataBlockExt::ReadUInt64(value); });
}
bool TrackedBlock::ReadInt(int32_t& value) {
  // Track has restored depth_ when it returns, so an int read nested in another read still sees a
  // depth above zero below.
  const bool ok = Track([&] { return CDataBlockExt::ReadInt(value); });
  // Every count is an int; an outermost read has just marked its start.
  if (depth_ == 0) {
    // After an int at offset 8 and a double at 12 both succeed, FailureOffset() gives 8, not 12.
    count_start_ = start_;
    count_read_ = true;
  }
  return ok;
}
bool TrackedBlock::ReadString(std::string& text) {
  return Track([&] { return CDataBlockExt::ReadString(text); });
}
bool TrackedBlock::ReadFloat(float& value) {
  return Track([&] { return CDataBlockExt::ReadFloat(value); });
}
bool TrackedBlock::ReadDouble(double& value) {
  return Track([&] { return CDataBlockExt::ReadDouble(value); });
}
bool TrackedBlock::ReadBool(bool& value) {
  return Track([&] { return CDataBlockExt::ReadBool(value); });
}
bool TrackedBlock::ReadDword(uint32_t& value) {
  return Track([&] { return CDataBlockExt::ReadDword(value); });
}
bool TrackedBlock::ReadByte(uint8_t& value) {
  return Track([&] { return CDataBlockExt::ReadByte(value); });
}

}  // namespace vanthost
