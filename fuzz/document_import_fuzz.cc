// The document import on arbitrary bytes. The first byte picks the record:
// even, a "CustomPipeInfo" record tree for ImportCustomPipeInfo (its type
// is set so that the import reads it); odd, an entity whose custom record
// carries "PipeInsection" children for ImportPipeInsections. Whatever the
// store then holds saves, loads into a fresh module and saves again to the
// very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/system_texts.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/codec/data_block_ext.h"

namespace {

using QxVantAppAsynchCMDManager::GetPipeDataStore;

std::vector<uint8_t> SaveStore() {
  Qx3DViewAPI::DataBinExtention record;
  FUZZ_CHECK(GetPipeDataStore()->ExportCustomPipeInfo(record));
  datablock::CDataBlockExt out;
  FUZZ_CHECK(out.WriteDataBinExtention(record));
  return out.TakeBytes();
}

std::vector<uint8_t> LoadAndSave(const std::vector<uint8_t>& saved) {
  fuzz::PluginHost fresh;
  datablock::CDataBlockExt in;
  in.AttachBlock(saved);
  Qx3DViewAPI::DataBinExtention record;
  FUZZ_CHECK(in.ReadDataBinExtention(record));
  FUZZ_CHECK(GetPipeDataStore()->ImportCustomPipeInfo(record));
  return SaveStore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> block(data + 1, data + size);
  std::vector<uint8_t> saved;
  {
    fuzz::PluginHost plugin;
    datablock::CDataBlockExt in;
    in.AttachBlock(block);
    if (data[0] % 2 == 0) {
      Qx3DViewAPI::DataBinExtention record;
      if (!in.ReadDataBinExtention(record)) return 0;
      record.type = texts::kCustomPipeInfoType;
      fuzz::AllocationMeter meter;
      FUZZ_CHECK(GetPipeDataStore()->ImportCustomPipeInfo(record));
      FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size));
    } else {
      Qx3DViewAPI::EntityInfo entity;
      if (!in.ReadEntity(entity)) return 0;
      fuzz::AllocationMeter meter;
      GetPipeDataStore()->ImportPipeInsections(entity);
      FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size));
    }
    saved = SaveStore();
  }
  const std::vector<uint8_t> again = LoadAndSave(saved);
  FUZZ_CHECK(again == saved);
  return 0;
}
