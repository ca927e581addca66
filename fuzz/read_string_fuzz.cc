// ReadString and ReadStringList on arbitrary bytes: a failed read leaves its
// target alone; a read text encodes again to a text of the same length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  {
    datablock::CDataBlockFile in;
    in.AttachBlock(block);
    std::string text = "unchanged";
    while (in.Remaining() != 0) {
      if (!in.ReadString(text)) {
        FUZZ_CHECK(text == "unchanged");
        break;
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
      FUZZ_CHECK(second.size() == text.size());
      text = "unchanged";
    }
  }
  {
    datablock::CDataBlockExt in;
    in.AttachBlock(block);
    std::vector<std::string> texts = {"first"};
    const bool ok = in.ReadStringList(texts);
    FUZZ_CHECK(!texts.empty() && texts[0] == "first");
    FUZZ_CHECK(!ok || texts.size() - 1 <= size / 5);
  }
  return 0;
}
