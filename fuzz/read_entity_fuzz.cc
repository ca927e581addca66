// ReadEntity on arbitrary bytes: an entity record tree: triangles, meshes, texts, its custom record, children. Never crashes, hangs
// or allocates for a count the bytes cannot hold; what decodes encodes, and
// that encoding decodes to a value with the very same encoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/block_stream.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using T = datablock::EntityInfo;
  const fuzz::BlockStream<T> stream{&datablock::CDataBlockExt::ReadEntity, &datablock::CDataBlockExt::WriteEntity};
  fuzz::CheckStableEncoding<T>(
      data, size, [&](const std::vector<uint8_t>& in, T& value) { return stream.Decode(in, value); },
      [&](const T& value, std::vector<uint8_t>& out) { return stream.Encode(value, out); });
  return 0;
}
