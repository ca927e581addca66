// Locks of the platform layer.
//
// TimedMutex: a process-local mutex that can be waited on for a bounded time.
// NamedMutex: a lock shared by every process on the machine, known by name,
// released by the system when its holder exits. Both are safe to use from any
// thread; a NamedMutex object is owned by one thread at a time.
// A timeout of 0xFFFFFFFF waits without limit, as the system's INFINITE does.
#ifndef QXVANT_PLATFORM_SYNC_H_
#define QXVANT_PLATFORM_SYNC_H_

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The timeout that waits without limit.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class TimedMutex {
 public:
  TimedMutex();
  ~TimedMutex();
  TimedMutex(const TimedMutex&) = delete;
  TimedMutex& operator=(const TimedMutex&) = delete;

  // True when the lock was taken within `timeout_ms`. The owning thread may
  // take it again; each Lock needs its Unlock. Unlock by another thread does
  // nothing.
  bool Lock(uint32_t timeout_ms);
  void Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a TimedMutex for a scope when it could be had within the timeout.
class TimedLock {
 public:
  TimedLock(TimedMutex& mutex, uint32_t timeout_ms) : mutex_(mutex), held_(mutex.Lock(timeout_ms)) {}
  ~TimedLock() {
    if (held_) mutex_.Unlock();
  }
  TimedLock(const TimedLock&) = delete;
  TimedLock& operator=(const TimedLock&) = delete;
  bool held() const { return held_; }

 private:
  TimedMutex& mutex_;
  bool held_;
};

class NamedMutex {
 public:
  // Creates (or opens) the machine-wide lock `name`; it is not taken.
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();  // releases the lock if held
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // True when this object now holds the lock, waiting at most `timeout_ms`.
  // Another object of the same name excludes this one, in this process too.
  // Taking it again while held is true at once; one Unlock releases it.
  bool TryLock(uint32_t timeout_ms);
  void Unlock();
  bool valid() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

void SleepMs(uint32_t ms);

#ifndef _WIN32
// The lock file behind the NamedMutex `name` (POSIX only).
std::string NamedMutexFile(const std::string& name);
#endif

}  // namespace platform

#endif  // QXVANT_PLATFORM_SYNC_H_
