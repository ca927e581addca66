// The path block on arbitrary bytes, through the codec (DecodePath) and the
// label manager (LoadPath): both read the same base offset and points; a
// whole path encodes and decodes to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "module/module.h"
#include "fuzz/fuzz_support.h"
#include "label/pipe_label_mng.h"
#include "qxvant/codec/pipe_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using datablock::PathBlock;
  const std::vector<uint8_t> block(data, data + size);
  const bool whole = fuzz::CheckStableEncoding<PathBlock>(
      data, size, [](const std::vector<uint8_t>& in, PathBlock& value) { return datablock::DecodePath(in, value); },
      [](const PathBlock& value, std::vector<uint8_t>& out) { return datablock::EncodePath(value, out); });

  PathBlock codec;
  datablock::DecodePath(block, codec);
  auto& manager = QxVantAppAsynchCMDManager::CPipeLabelMng::GetInstance();
  bool loaded = false;
  {
    fuzz::AllocationMeter meter;
    loaded = manager.LoadPath(block);
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size));
  }
  FUZZ_CHECK(loaded == whole);
  FUZZ_CHECK(manager.PathPoints.size() == codec.points.size());
  for (std::size_t i = 0; i < codec.points.size(); ++i) {
    const double mine[3] = {manager.PathPoints[i].x, manager.PathPoints[i].y, manager.PathPoints[i].z};
    FUZZ_CHECK(std::memcmp(mine, codec.points[i].data(), sizeof mine) == 0);
  }
  qxvant::Module::Reset();
  return 0;
}
