// TimedMutex on every platform, from the C++ library's atomics, mutex and
// condition variable: it behaves as a Windows mutex object within a process
// (the owning thread may take it again, each Lock needs its Unlock, and an
// Unlock by a thread that does not own it does nothing) without a system
// call on its uncontended paths.
#include "platform/sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

}  // namespace

// The lock word: 0 free, 1 held, 2 held and a thread may be asleep waiting.
// Taking a free lock and releasing one nobody waits for is one atomic
// operation; only a thread that finds the lock held past a short spin sleeps,
// on a condition variable with a steady-clock deadline, and only then does a
// release wake it. (The C++ library's timed mutexes wait on a clock that a
// thread sanitizer does not follow, and the wall clock they can fall back on
// may jump.) The owner is noted so that an Unlock by another thread can be
// told apart and ignored; only the owner writes it, and a thread compares it
// only with itself, so a stale value never looks like its own.
struct TimedMutex::Impl {
  static constexpr int kSpins = 64;

  bool Acquire(uint32_t timeout_ms);
  void Release();

  std::atomic<int> word{0};
  std::mutex sleep_mutex;
  std::condition_variable woken;
  std::atomic<std::thread::id> owner{};
  uint32_t depth = 0;  // written only by the owner
};

bool TimedMutex::Impl::Acquire(uint32_t timeout_ms) {
  // Spinning reads the word and writes only when it looks free, so that
  // spinners do not take its cache line from the holder.
  for (int spin = 0; spin < kSpins; ++spin) {
    int expected = 0;
    if (word.load(std::memory_order_relaxed) == 0 &&
        word.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      return true;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> guard(sleep_mutex);
  // A release wakes a sleeper under sleep_mutex, so it cannot fall between
  // the test of the word and the wait.
  while (word.exchange(2, std::memory_order_acquire) != 0) {
    if (timeout_ms == kInfinite) {
      woken.wait(guard);
    } else if (woken.wait_until(guard, deadline) == std::cv_status::timeout) {
      if (word.exchange(2, std::memory_order_acquire) == 0) return true;
      // The wake-up this thread may have taken belongs to the next sleeper.
      woken.notify_one();
      return false;
    }
  }
  return true;
}

void TimedMutex::Impl::Release() {
  if (word.exchange(0, std::memory_order_release) == 2) {
    std::lock_guard<std::mutex> guard(sleep_mutex);
    woken.notify_one();
  }
}

TimedMutex::TimedMutex() : impl_(new Impl) {}
TimedMutex::~TimedMutex() = default;

bool TimedMutex::Lock(uint32_t timeout_ms) {
  const std::thread::id self = std::this_thread::get_id();
  if (impl_->owner.load(std::memory_order_relaxed) == self) {
    ++impl_->depth;
    return true;
  }
  if (!impl_->Acquire(timeout_ms)) return false;
  impl_->owner.store(self, std::memory_order_relaxed);
  impl_->depth = 1;
  return true;
}

void TimedMutex::Unlock() {
  if (impl_->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  if (--impl_->depth > 0) return;
  impl_->owner.store(std::thread::id(), std::memory_order_relaxed);
  impl_->Release();
}

}  // namespace platform
