// DecodeInsectInfo on arbitrary bytes: the collision record between two
// pipes. What decodes encodes, and that encoding decodes to a record with
// the very same encoding (the pipe names and text keep every byte).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/insect_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using QxVantAppAsynchCMDManager::InsectInfo;
  fuzz::CheckStableEncoding<InsectInfo>(
      data, size,
      [](const std::vector<uint8_t>& in, InsectInfo& value) {
        return QxVantAppAsynchCMDManager::DecodeInsectInfo(in, value);
      },
      [](const InsectInfo& value, std::vector<uint8_t>& out) {
        return QxVantAppAsynchCMDManager::EncodeInsectInfo(value, out);
      });
  return 0;
}
