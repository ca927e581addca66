// ReadDataBinExtention on arbitrary bytes: a message record tree (nesting deeper than the limit fails). Never crashes, hangs
// or allocates for a count the bytes cannot hold; what decodes encodes, and
// that encoding decodes to a value with the very same encoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/block_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::BlockStream<datablock::DataBinExtention> stream{&datablock::CDataBlockExt::ReadDataBinExtention, &datablock::CDataBlockExt::WriteDataBinExtention};
  stream.Check(data, size);
  return 0;
}
