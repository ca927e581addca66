// A record kind of the extended stream as a decode and an encode of whole
// blocks: the decode reads one value and must use the block up (trailing
// bytes fail it), the encode writes one value. Check runs the stable-encoding
// check of a fuzz input over them.
#ifndef QXVANT_FUZZ_BLOCK_STREAM_H_
#define QXVANT_FUZZ_BLOCK_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/data_block_ext.h"

namespace fuzz {

template <typename T>
struct BlockStream {
  using Read = bool (datablock::CDataBlockExt::*)(T&);
  using Write = bool (datablock::CDataBlockExt::*)(const T&);
  Read read;
  Write write;

  bool Decode(const std::vector<uint8_t>& block, T& value) const {
    datablock::CDataBlockExt in;
    in.AttachBlock(block);
    return (in.*read)(value) && in.Remaining() == 0;
  }
  bool Encode(const T& value, std::vector<uint8_t>& block) const {
    datablock::CDataBlockExt out;
    if (!(out.*write)(value)) return false;
    block = out.TakeBytes();
    return true;
  }
  // True when the input decoded (and so passed the check).
  bool Check(const uint8_t* data, std::size_t size) const {
    return CheckStableEncoding<T>(
        data, size, [this](const std::vector<uint8_t>& in, T& value) { return Decode(in, value); },
        [this](const T& value, std::vector<uint8_t>& out) { return Encode(value, out); });
  }
};

}  // namespace fuzz

#endif  // QXVANT_FUZZ_BLOCK_STREAM_H_
