// Waiting for the end of a thread that some other code started.
//
// A module that is about to be unmapped must not let go while a thread it
// told to finish is still returning through its code. The thread marks
// itself with ThreadExitMark::OfCurrentThread() while it runs there; the
// unloading thread then waits, after the thread said it was done, until the
// thread has ended, which is the first moment it is surely out of the code.
#ifndef QXVANT_PLATFORM_THREAD_EXIT_H_
#define QXVANT_PLATFORM_THREAD_EXIT_H_

#include <cstdint>

namespace platform {

class ThreadExitMark {
 public:
  ThreadExitMark() = default;
  ~ThreadExitMark();
  ThreadExitMark(ThreadExitMark&& other) noexcept;
  ThreadExitMark& operator=(ThreadExitMark&& other) noexcept;
  ThreadExitMark(const ThreadExitMark&) = delete;
  ThreadExitMark& operator=(const ThreadExitMark&) = delete;

  static ThreadExitMark OfCurrentThread();

  // Waits at most `timeout_ms` for the marked thread to end; true when it
  // has. A thread that goes on running other code past the wait is let be.
  // On Windows the wait is at most 50 ms (see platform/win/thread_exit.cc).
  bool WaitForExit(uint32_t timeout_ms) const;

 private:
  // The kernel's thread id (Linux) or a thread handle (Windows).
  intptr_t value_ = 0;
};

}  // namespace platform

#endif  // QXVANT_PLATFORM_THREAD_EXIT_H_
