// The pipe label data on arbitrary bytes, through the codec and through
// DecodePipeLabelData: both agree; what decodes encodes and decodes again to
// the very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "label/pipe_labels.h"
#include "qxvant/codec/pipe_blocks.h"

// Takes the verdict of the codec's round trip as the expected result for DecodePipeLabelData on
// the same bytes. An accepted block is decoded once more by the codec, as a reference for the
// record's fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using datablock::PipeLabelBlock;
  const bool whole = fuzz::CheckStableEncoding<PipeLabelBlock>(
      data, size,
      [](const std::vector<uint8_t>& in, PipeLabelBlock& value) { return datablock::DecodePipeLabel(in, value); },
      [](const PipeLabelBlock& value, std::vector<uint8_t>& out) { return datablock::EncodePipeLabel(value, out); });

  const std::vector<uint8_t> block(data, data + size);
  QxVantAppAsynchCMDManager::PipeLabelInfo record;
  bool decoded = false;
  {
    // The input copy and the record exist before the meter starts, so the limit is held against
    // the decode alone.
    fuzz::AllocationMeter meter;
    decoded = QxVantAppAsynchCMDManager::DecodePipeLabelData(1, "A_B_7", record, block);
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size));
  }
  // Fails in both directions: accepting a block the codec rejects, or rejecting one it accepts.
  FUZZ_CHECK(decoded == whole);
  if (decoded) {
    PipeLabelBlock codec;
    FUZZ_CHECK(datablock::DecodePipeLabel(block, codec));
    // Name and kind must come back as the arguments passed in above; the point and direction lists
    // below are compared by count only.
    FUZZ_CHECK(record.Text == codec.text && record.Name == "A_B_7" && record.PipeKind == 1);
    FUZZ_CHECK(record.AxisPoints.size() == codec.axisPoints.size());
    FUZZ_CHECK(record.LabelPoints.size() == codec.labelPoints.size());
    FUZZ_CHECK(record.Directions.size() == codec.directions.size());
  }
  return 0;
}
