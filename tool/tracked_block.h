// TrackedBlock: a data block stream over a caller's bytes that remembers
// where the value it last began to read starts, so that a decoder that stops
// can say at which byte offset.
//
// Only the primitive reads mark a start (a string is one value, not a flag
// and a length), so after a failed record read FailureOffset() names the
// value that was short or impossible. A decoder that gives up with no read
// falling short gave up on what a count promised (more elements than the
// bytes left hold): that count is where it stopped, even when the elements
// that were there have been read. One thread, one decoding.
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

  // Where a failed decoding stopped: the start of the read that fell short,
  // else that of the last count read (0 before any read).
  std::size_t FailureOffset() const { return short_read_ || !count_read_ ? start_ : count_start_; }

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
  // Runs one primitive read; the outermost one in its scope marks its start
  // and whether it fell short.
  template <typename Read>
  bool Track(Read read) {
    struct Depth {  // restored however the read ends
      int& depth;
      ~Depth() { --depth; }
    };
    const bool outermost = depth_ == 0;
    const std::size_t start = Position();
    bool ok = false;
    {
      Depth nested{++depth_};
      ok = read();
    }
    if (outermost) {
      start_ = start;
      short_read_ = !ok;
    }
    return ok;
  }

  std::size_t start_ = 0;
  bool short_read_ = false;
  std::size_t count_start_ = 0;  // the last outermost ReadInt: every count is one
  bool count_read_ = false;
  int depth_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_TOOL_TRACKED_BLOCK_H_
