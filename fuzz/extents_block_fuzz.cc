// DecodeExtents on arbitrary bytes: the extents request: nine doubles. What decodes
// encodes, and that encoding decodes to the same doubles, bit for bit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/pipe_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using T = datablock::ExtentsBlock;
  fuzz::CheckStableEncoding<T>(
      data, size, [](const std::vector<uint8_t>& in, T& value) { return datablock::DecodeExtents(in, value); },
      [](const T& value, std::vector<uint8_t>& out) { return datablock::EncodeExtents(value, out); });
  return 0;
}
