// Thread ends on Linux: the kernel's id of a thread lives as long as the
// thread does; a signal 0 sent to it fails with ESRCH once it has ended,
// whether or not anyone joined it.
#include "platform/thread_exit.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform {

ThreadExitMark::~ThreadExitMark() = default;

ThreadExitMark::ThreadExitMark(ThreadExitMark&& other) noexcept : value_(other.value_) { other.value_ = 0; }

ThreadExitMark& ThreadExitMark::operator=(ThreadExitMark&& other) noexcept {
  value_ = other.value_;
  other.value_ = 0;
  return *this;
}

ThreadExitMark ThreadExitMark::OfCurrentThread() {
  ThreadExitMark mark;
  mark.value_ = static_cast<intptr_t>(syscall(SYS_gettid));
  return mark;
}

bool ThreadExitMark::WaitForExit(uint32_t timeout_ms) const {
  if (value_ <= 0) return true;
  const pid_t process = getpid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (syscall(SYS_tgkill, process, static_cast<pid_t>(value_), 0) != 0 && errno == ESRCH) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Yields the core to the ending thread, which may share it.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace platform
