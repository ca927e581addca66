// ReadTriangles on arbitrary bytes: a counted list of 200-byte triangle
// images. Never allocates for a count the bytes cannot hold; what decodes
// encodes to the very same bytes it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/data_block_ext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using T = std::vector<datablock::TriangleInfo>;
  auto decode = [](const std::vector<uint8_t>& in, T& value) {
    datablock::CDataBlockExt stream;
    stream.AttachBlock(in);
    return stream.ReadTriangles(value) && stream.Remaining() == 0;
  };
  auto encode = [](const T& value, std::vector<uint8_t>& out) {
    datablock::CDataBlockExt stream;
    if (!stream.WriteTriangles(value)) return false;
    out = stream.TakeBytes();
    return true;
  };
  if (fuzz::CheckStableEncoding<T>(data, size, decode, encode)) {
    // Plain images: the encoding is the input itself.
    T value;
    std::vector<uint8_t> again;
    FUZZ_CHECK(decode(std::vector<uint8_t>(data, data + size), value) && encode(value, again));
    FUZZ_CHECK(again == std::vector<uint8_t>(data, data + size));
  }
  return 0;
}
