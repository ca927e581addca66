// The plain stream and a stream derived from it (which takes every field
// through its virtual readers and writers) on arbitrary bytes: each record
// kind is read alike by both (the same result, the same bytes left, the same
// record filled, whole or up to where the read failed), no read allocates
// for a count the bytes cannot hold, and what was read is written to the
// same bytes by both. The first byte picks the record kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/data_block_ext.h"

namespace {

using datablock::CDataBlockExt;

class DerivedStream : public CDataBlockExt {};

template <typename T>
void ReadAlike(const std::vector<uint8_t>& block, bool (CDataBlockExt::*read)(T&),
               bool (CDataBlockExt::*write)(const T&)) {
  CDataBlockExt plain;
  plain.AttachBlock(block);
  DerivedStream derived;
  derived.AttachBlock(block);
  T from_plain{};
  T from_derived{};
  bool plain_read = false;
  bool derived_read = false;
  {
    fuzz::AllocationMeter meter;
    plain_read = (plain.*read)(from_plain);
    derived_read = (derived.*read)(from_derived);
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), block.size()));
  }
  FUZZ_CHECK(plain_read == derived_read);
  FUZZ_CHECK(plain.Remaining() == derived.Remaining());

  CDataBlockExt plain_out;
  CDataBlockExt plain_out_of_derived;
  DerivedStream derived_out;
  const bool written = (plain_out.*write)(from_plain);
  FUZZ_CHECK((plain_out_of_derived.*write)(from_derived) == written);
  FUZZ_CHECK((derived_out.*write)(from_plain) == written);
  if (!written) return;
  const std::vector<uint8_t> bytes = plain_out.TakeBytes();
  FUZZ_CHECK(plain_out_of_derived.TakeBytes() == bytes);
  FUZZ_CHECK(derived_out.TakeBytes() == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> block(data + 1, data + size);
  switch (data[0] % 6) {
    case 0:
      ReadAlike<std::vector<std::string>>(block, &CDataBlockExt::ReadStringList, &CDataBlockExt::WriteStringList);
      break;
    case 1:
      ReadAlike<datablock::DataBinExtention>(block, &CDataBlockExt::ReadDataBinExtention,
                                             &CDataBlockExt::WriteDataBinExtention);
      break;
    case 2:
      ReadAlike<std::vector<datablock::TriangleInfo>>(block, &CDataBlockExt::ReadTriangles,
                                                      &CDataBlockExt::WriteTriangles);
      break;
    case 3:
      ReadAlike<datablock::MeshInfo>(block, &CDataBlockExt::ReadMesh, &CDataBlockExt::WriteMesh);
      break;
    case 4:
      ReadAlike<datablock::TextInfo>(block, &CDataBlockExt::ReadText, &CDataBlockExt::WriteText);
      break;
    default:
      ReadAlike<datablock::EntityInfo>(block, &CDataBlockExt::ReadEntity, &CDataBlockExt::WriteEntity);
      break;
  }
  return 0;
}
