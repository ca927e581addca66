// The host application's main window, as far as the plug-in needs it.
#ifndef QXVANT_PLATFORM_WINDOW_H_
#define QXVANT_PLATFORM_WINDOW_H_

#include <cstdint>

namespace platform {

// The client size of the host's main window; false when there is none.
// A source set with SetMainWindowSource replaces the system's answer
// (platforms without windows have none: false).
bool MainWindowClientSize(int32_t& width, int32_t& height);

using WindowSizeSource = bool (*)(int32_t* width, int32_t* height);
// Null restores the system's own answer.
void SetMainWindowSource(WindowSizeSource source);

}  // namespace platform

#endif  // QXVANT_PLATFORM_WINDOW_H_
