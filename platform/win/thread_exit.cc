// Thread ends on Windows: a handle of the thread is signalled once it has
// ended. A module unloads under the loader lock, which an ending thread
// needs too: there the wait runs out while the thread waits for the lock,
// which it does only once it has returned out of the module's code, so the
// wait is kept short: a little time for the thread to get there.
#include "platform/thread_exit.h"

#include "platform/win/windows_api.h"

namespace platform {

ThreadExitMark::~ThreadExitMark() {
  if (value_ != 0) CloseHandle(reinterpret_cast<HANDLE>(value_));
}

ThreadExitMark::ThreadExitMark(ThreadExitMark&& other) noexcept : value_(other.value_) { other.value_ = 0; }

ThreadExitMark& ThreadExitMark::operator=(ThreadExitMark&& other) noexcept {
  if (this != &other) {
    if (value_ != 0) CloseHandle(reinterpret_cast<HANDLE>(value_));
    value_ = other.value_;
    other.value_ = 0;
  }
  return *this;
}

ThreadExitMark ThreadExitMark::OfCurrentThread() {
  ThreadExitMark mark;
  HANDLE handle = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, SYNCHRONIZE, FALSE,
                      0)) {
    mark.value_ = reinterpret_cast<intptr_t>(handle);
  }
  return mark;
}

bool ThreadExitMark::WaitForExit(uint32_t timeout_ms) const {
  constexpr uint32_t kLongestWaitMs = 50;
  if (value_ == 0) return true;
  const DWORD wait = timeout_ms < kLongestWaitMs ? timeout_ms : kLongestWaitMs;
  return WaitForSingleObject(reinterpret_cast<HANDLE>(value_), wait) == WAIT_OBJECT_0;
}

}  // namespace platform
