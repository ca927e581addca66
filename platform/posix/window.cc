// POSIX hosts have no main window of their own; only a source set by a
// simulation host gives one.
#include <cstdint>

#include "platform/system_sources.h"

namespace platform {

bool SystemMainWindowClientSize(int32_t& /*width*/, int32_t& /*height*/) { return false; }

}  // namespace platform
