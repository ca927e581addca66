// The substitutable main-window source; the system's own answer lives in the
// platform's SystemMainWindowClientSize.
#include "platform/window.h"

#include <atomic>

#include "platform/system_sources.h"

namespace platform {

namespace {
std::atomic<WindowSizeSource> g_window_source{nullptr};
}  // namespace

bool MainWindowClientSize(int32_t& width, int32_t& height) {
  const WindowSizeSource source = g_window_source.load(std::memory_order_acquire);
  if (source == nullptr) return SystemMainWindowClientSize(width, height);
  int32_t w = 0;
  int32_t h = 0;
  if (!source(&w, &h)) return false;
  width = w;
  height = h;
  return true;
}

void SetMainWindowSource(WindowSizeSource source) { g_window_source.store(source, std::memory_order_release); }

}  // namespace platform
