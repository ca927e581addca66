// The settings reader over arbitrary file contents: every label setting
// reads as at most 29 bytes, twice alike; a value written reads back as
// written, and every other setting reads as it did before the write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

namespace {

constexpr std::size_t kCapacity = 30;

struct Setting {
  const char* section;
  const char* key;
  const char* fallback;
};
constexpr Setting kSettings[] = {
    {"Label", "ShowPipeLabel", "0"},          {"Label", "ShowDistance", "200"},
    {"ArrowData", "TotalLength", "2"},        {"ArrowData", "SpaceLength", "2"},
    {"ArrowData", "LengthScale", "0.2"},      {"ArrowData", "WidthScale", "0.2"},
    {"Distance", "ArrowPipeDistance", "0.5"}, {"Distance", "ArrowTextDistance", "0.3"},
    {"Distance", "PathArrowPipeDistance", "0.3"}, {"Distance", "PathArrowTextDistance", "0.5"},
    {"Text", "Height", "0.6"},
};

std::vector<std::string> ReadAll(const std::string& path) {
  const platform::ProfileReader reader(path);
  std::vector<std::string> values;
  for (const Setting& setting : kSettings) {
    values.push_back(reader.Read(setting.section, setting.key, setting.fallback, kCapacity));
    FUZZ_CHECK(values.back().size() < kCapacity);
    FUZZ_CHECK(values.back() == reader.Read(setting.section, setting.key, setting.fallback, kCapacity));
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/qxvant-settings-fuzz-" + std::to_string(getpid()) + ".ini";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> before;
  {
    fuzz::AllocationMeter meter;
    before = ReadAll(path);
    // A line record per line break at most, and the content once.
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size, 64));
  }
  // ShowDistance is the one setting the plug-in writes back.
  FUZZ_CHECK(platform::WriteProfileString("Label", "ShowDistance", "123.5", path));
  std::vector<std::string> after = ReadAll(path);
  FUZZ_CHECK(after[1] == "123.5");
  after[1] = before[1];
  FUZZ_CHECK(after == before);
  std::remove(path.c_str());
  return 0;
}
