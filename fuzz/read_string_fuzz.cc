// ReadString and ReadStringList on arbitrary bytes. A failed read leaves its
// target alone; a text read never holds a NUL; every text read survives
// encode and decode unchanged (reversal by character is its own inverse),
// and a list read encodes to a list that decodes to the same texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/data_block_ext.h"

namespace {

void CheckTexts(const std::vector<uint8_t>& block) {
  datablock::CDataBlockFile in;
  in.AttachBlock(block);
  std::string text = "unchanged";
  while (in.Remaining() != 0) {
    if (!in.ReadString(text)) {
      FUZZ_CHECK(text == "unchanged");
      return;
    }
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    datablock::CDataBlockFile out;
    FUZZ_CHECK(out.WriteString(text));
    const std::vector<uint8_t> encoded = out.TakeBytes();
    FUZZ_CHECK(encoded.size() == text.size() + 6);
    datablock::CDataBlockFile again;
    again.AttachBlock(encoded);
    std::string second;
    FUZZ_CHECK(again.ReadString(second));
    FUZZ_CHECK(second == text);
    text = "unchanged";
  }
}

void CheckList(const std::vector<uint8_t>& block) {
  std::vector<std::string> texts = {"first"};
  bool ok = false;
  {
    fuzz::AllocationMeter meter;
    datablock::CDataBlockExt in;
    in.AttachBlock(block);
    ok = in.ReadStringList(texts);
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), block.size()));
  }
  FUZZ_CHECK(!texts.empty() && texts[0] == "first");
  if (!ok) return;
  FUZZ_CHECK(texts.size() - 1 <= block.size() / 5);
  const std::vector<std::string> read(texts.begin() + 1, texts.end());
  datablock::CDataBlockExt out;
  FUZZ_CHECK(out.WriteStringList(read));
  const std::vector<uint8_t> encoded = out.TakeBytes();
  datablock::CDataBlockExt again;
  again.AttachBlock(encoded);
  std::vector<std::string> second;
  FUZZ_CHECK(again.ReadStringList(second));
  FUZZ_CHECK(second == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  CheckTexts(block);
  CheckList(block);
  return 0;
}
