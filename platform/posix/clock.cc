// The system's millisecond count on POSIX: the monotonic clock, so that a
// change of the wall time never moves it.
#include <time.h>

#include <cstdint>

#include "platform/system_sources.h"

namespace platform {

uint32_t SystemTickCountMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps every 49.7 days, as the Windows count does
}

}  // namespace platform
