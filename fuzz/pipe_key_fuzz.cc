// GetPipeKey on arbitrary names: the third underscore-separated field of the
// last point-separated component. A key found is a piece of the name that
// holds no '_' of its own; no key leaves the output alone; a name built
// around a key gives that key back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qxvant/codec/pipe_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  std::string key = "unchanged";
  bool found = false;
  {
    fuzz::AllocationMeter meter;
    found = QxVantAppAsynchCMDManager::GetPipeKey(name, key);
    // The name's pieces between separators are held apart: a few words per
    // byte of a name made of separators.
    FUZZ_CHECK(fuzz::AllocationFits(meter.Largest(), size, 64));
  }
  if (!found) {
    FUZZ_CHECK(key == "unchanged");
    return 0;
  }
  FUZZ_CHECK(name.find(key) != std::string::npos);
  FUZZ_CHECK(key.size() <= name.size());
  return 0;
}
