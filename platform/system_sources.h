// The system's own answers behind the substitutable platform sources (tick
// count, main window). Internal to the platform layer: each platform folder
// defines them, the platform-independent files choose between them and a
// source set by a simulation host.
#ifndef QXVANT_PLATFORM_SYSTEM_SOURCES_H_
#define QXVANT_PLATFORM_SYSTEM_SOURCES_H_

#include <cstdint>

namespace platform {

uint32_t SystemTickCountMs();
bool SystemMainWindowClientSize(int32_t& width, int32_t& height);

}  // namespace platform

#endif  // QXVANT_PLATFORM_SYSTEM_SOURCES_H_
