// ReadTriangles on arbitrary bytes: a counted list of 200-byte triangle
// images. Never allocates for a count the bytes cannot hold; what decodes
// encodes to the very same bytes it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/block_stream.h"
#include "fuzz/fuzz_support.h"
#include "qxvant/codec/data_block_ext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using T = std::vector<datablock::TriangleInfo>;
  const fuzz::BlockStream<T> stream{&datablock::CDataBlockExt::ReadTriangles, &datablock::CDataBlockExt::WriteTriangles};
  if (stream.Check(data, size)) {
    // Plain images: the encoding is the input itself.
    const std::vector<uint8_t> input(data, data + size);
    T value;
    std::vector<uint8_t> again;
    FUZZ_CHECK(stream.Decode(input, value) && stream.Encode(value, again));
    FUZZ_CHECK(again == input);
  }
  return 0;
}
