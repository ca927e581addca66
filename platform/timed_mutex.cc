// TimedMutex on every platform, from the C++ library's recursive timed mutex:
// it behaves as a Windows mutex object within a process (the owning thread
// may take it again, each Lock needs its Unlock, and an Unlock by a thread
// that does not own it does nothing). Taking it when free, or handing it on
// when released, costs no system call unless a thread has to sleep, and a
// sleeper waits on the steady clock. (Thread sanitizer builds of the tests
// route that wait through a call the sanitizer sees: tests/support/
// tsan_clocklock.cc.)
#include "platform/sync.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

// The owner is noted so that an Unlock by another thread can be told apart
// and ignored; only the owner writes it, and a thread compares it only with
// itself, so a stale value never looks like its own.
struct TimedMutex::Impl {
  std::recursive_timed_mutex mutex;
  std::atomic<std::thread::id> owner{};
  uint32_t depth = 0;  // written only by the owner
};

TimedMutex::TimedMutex() : impl_(new Impl) {}
TimedMutex::~TimedMutex() = default;

bool TimedMutex::Lock(uint32_t timeout_ms) {
  if (!impl_->mutex.try_lock()) {
    if (timeout_ms == kWaitForever) {
      impl_->mutex.lock();
    } else if (!impl_->mutex.try_lock_for(std::chrono::milliseconds(timeout_ms))) {
      return false;
    }
  }
  if (impl_->depth++ == 0) impl_->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

void TimedMutex::Unlock() {
  if (impl_->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  if (--impl_->depth == 0) impl_->owner.store(std::thread::id(), std::memory_order_relaxed);
  impl_->mutex.unlock();
}

}  // namespace platform
