// Elapsed time between a stamp of the wrapping 32-bit millisecond tick count
// (kept as a double) and the current tick count.
#ifndef QXVANT_MESSAGING_TICK_ELAPSED_H_
#define QXVANT_MESSAGING_TICK_ELAPSED_H_

#include <cstdint>

namespace QxVantAppAsynchCMDManager {

// Milliseconds from `stamp` to `now`. The count wraps every 49.7 days; the
// difference is taken modulo 2^32 so that a change stamped just before the
// wrap is not held back until the count climbs past it again. A stamp that
// is not a tick count (negative, too large, not a number) is compared as
// plain numbers.
inline double TickElapsedMs(double stamp, uint32_t now) {
  if (stamp >= 0.0 && stamp < 4294967296.0) {
    const uint32_t start = static_cast<uint32_t>(stamp);
    return static_cast<double>(static_cast<uint32_t>(now - start)) - (stamp - static_cast<double>(start));
  }
  return static_cast<double>(now) - stamp;
}

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_TICK_ELAPSED_H_
