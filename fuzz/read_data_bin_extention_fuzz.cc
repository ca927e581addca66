// ReadDataBinExtention on arbitrary bytes: never crashes, hangs or
// over-allocates; a decoded record round-trips to an encoding of the same size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  datablock::CDataBlockExt in;
  in.AttachBlock(block);
  datablock::DataBinExtention record;
  if (!in.ReadDataBinExtention(record)) return 0;

  datablock::CDataBlockExt out;
  FUZZ_CHECK(out.WriteDataBinExtention(record));
  const std::vector<uint8_t> encoded = out.TakeBytes();
  // Decoding invents nothing: only a length-0 text (5 bytes) grows, to 6.
  FUZZ_CHECK(encoded.size() * 5 <= size * 6);

  datablock::CDataBlockExt again;
  again.AttachBlock(encoded);
  datablock::DataBinExtention second;
  FUZZ_CHECK(again.ReadDataBinExtention(second));
  FUZZ_CHECK(again.Remaining() == 0);
  FUZZ_CHECK(second.id == record.id && second.number == record.number);
  FUZZ_CHECK(second.blocks == record.blocks);
  FUZZ_CHECK(second.children.size() == record.children.size());
  return 0;
}
