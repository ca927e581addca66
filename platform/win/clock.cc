// The system's millisecond count on Windows: the multimedia timer.
#include <cstdint>

#include "platform/system_sources.h"
#include "platform/win/windows_api.h"

#include <mmsystem.h>

namespace platform {

uint32_t SystemTickCountMs() { return static_cast<uint32_t>(timeGetTime()); }

}  // namespace platform
