// ReadText on arbitrary bytes: a text record. Never crashes, hangs
// or allocates for a count the bytes cannot hold; what decodes encodes, and
// that encoding decodes to a value with the very same encoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/block_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::BlockStream<datablock::TextInfo> stream{&datablock::CDataBlockExt::ReadText, &datablock::CDataBlockExt::WriteText};
  stream.Check(data, size);
  return 0;
}
