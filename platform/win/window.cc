// The host's main window on Windows: the first visible top-level window
// without an owner, of this thread if it has one, else of this process.
// Once found it is kept while it exists.
#include <atomic>
#include <cstdint>

#include "platform/system_sources.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

std::atomic<HWND> g_main_window{nullptr};

bool IsMainWindowCandidate(HWND window) {
  return IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr;
}

BOOL CALLBACK PickThreadWindow(HWND window, LPARAM found) {
  if (!IsMainWindowCandidate(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL CALLBACK PickProcessWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsMainWindowCandidate(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND FindMainWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &PickThreadWindow, reinterpret_cast<LPARAM>(&found));
  if (found == nullptr) {
    HWND active = GetActiveWindow();
    if (active != nullptr) found = GetAncestor(active, GA_ROOTOWNER);
  }
  if (found == nullptr) EnumWindows(&PickProcessWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

bool SystemMainWindowClientSize(int32_t& width, int32_t& height) {
  HWND window = g_main_window.load();
  if (window == nullptr || !IsWindow(window)) {
    window = FindMainWindow();
    g_main_window.store(window);
  }
  if (window == nullptr) return false;
  RECT rect{};
  if (!GetClientRect(window, &rect)) return false;
  width = static_cast<int32_t>(rect.right - rect.left);
  height = static_cast<int32_t>(rect.bottom - rect.top);
  return true;
}

}  // namespace platform
