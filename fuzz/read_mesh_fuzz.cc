// ReadMesh on arbitrary bytes: a mesh: colour, chunk sizes, vertex and triangle chunks. Never crashes, hangs
// or allocates for a count the bytes cannot hold; what decodes encodes, and
// that encoding decodes to a value with the very same encoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/block_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::BlockStream<datablock::MeshInfo> stream{&datablock::CDataBlockExt::ReadMesh, &datablock::CDataBlockExt::WriteMesh};
  stream.Check(data, size);
  return 0;
}
