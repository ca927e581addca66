// The millisecond tick count (the system's multimedia timer), as an unsigned
// 32-bit count that wraps. A simulation host may substitute its own source.
#ifndef QXVANT_PLATFORM_CLOCK_H_
#define QXVANT_PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

using TickSource = uint32_t (*)();

uint32_t TickCountMs();
// Null restores the real tick count.
void SetTickSource(TickSource source);

}  // namespace platform

#endif  // QXVANT_PLATFORM_CLOCK_H_
