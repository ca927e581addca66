// TrackedBlock: a data block stream over a caller's bytes that remembers
// where the value it last began to read starts, so that a decoder that stops
// can say at which byte offset.
//
// Only the primitive reads mark a start (a string is one value, not a flag
// and a length), so after a failed record read FailureOffset() names the
// value that was short or impossible. One thread, one decoding.
#ifndef QXVANT_TOOL_TRACKED_BLOCK_H_
#define QXVANT_TOOL_TRACKED_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"

namespace vanthost {

class TrackedBlock : public datablock::CDataBlockExt {
 public:
  // Reads `bytes` in place; they must outlive the stream.
  explicit TrackedBlock(const std::vector<uint8_t>& bytes) { AttachBlock(bytes); }

  // Start of the last value whose read began (0 before any read).
  std::size_t FailureOffset() const { return start_; }

  bool ReadBytes(void* destination, int count) override;
  bool ReadUInt32(uint32_t& value) override;
  bool ReadInt32(int32_t& value) override;
  bool ReadUInt64(uint64_t& value) override;
  bool ReadInt(int32_t& value) override;
  bool ReadString(std::string& text) override;
  bool ReadFloat(float& value) override;
  bool ReadDouble(double& value) override;
  bool ReadBool(bool& value) override;
  bool ReadDword(uint32_t& value) override;
  bool ReadByte(uint8_t& value) override;

 private:
  // Marks the start of the outermost primitive read in its scope.
  class Mark {
   public:
    explicit Mark(TrackedBlock& block) : block_(block) {
      if (block_.depth_++ == 0) block_.start_ = block_.Position();
    }
    ~Mark() { --block_.depth_; }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    TrackedBlock& block_;
  };

  std::size_t start_ = 0;
  int depth_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_TOOL_TRACKED_BLOCK_H_
