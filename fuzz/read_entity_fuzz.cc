// ReadEntity on arbitrary bytes: never crashes, hangs or over-allocates; a
// decoded entity encodes again and that encoding decodes to the same size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  datablock::CDataBlockExt in;
  in.AttachBlock(block);
  datablock::EntityInfo entity;
  if (!in.ReadEntity(entity)) return 0;

  datablock::CDataBlockExt out;
  FUZZ_CHECK(out.WriteEntity(entity));
  const std::vector<uint8_t> encoded = out.TakeBytes();
  // Decoding invents nothing: only a length-0 text (5 bytes) grows, to 6.
  FUZZ_CHECK(encoded.size() * 5 <= size * 6);

  datablock::CDataBlockExt again;
  again.AttachBlock(encoded);
  datablock::EntityInfo second;
  FUZZ_CHECK(again.ReadEntity(second));
  FUZZ_CHECK(again.Remaining() == 0);
  datablock::CDataBlockExt out2;
  FUZZ_CHECK(out2.WriteEntity(second));
  FUZZ_CHECK(out2.GetDataLength() == encoded.size());
  return 0;
}
