// Named locks on Windows (TimedMutex is platform/timed_mutex.cc): mutex
// objects. A mutex object belongs to the thread that took it, may be taken
// again by that thread, and is released by the system (abandoned) when its
// holder ends; a waiter then gets it.
//
// A thread that holds a named mutex would get it again through a second
// object of the same name; a table of the names held in this process keeps
// two objects apart whatever their threads, as every platform does.
#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <set>
#include <mutex>

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// An abandoned mutex is still handed to the waiter: its holder is gone.
bool Taken(DWORD wait_result) { return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED; }

constexpr uint32_t kInfinite = INFINITE;

// The names some NamedMutex object of this process holds.
class HeldNames {
 public:
  static HeldNames& Get() {
    static HeldNames* names = new HeldNames;  // outlives every static NamedMutex
    return *names;
  }

  // Marks `name` held, waiting at most `timeout_ms` for another object of
  // this process to release it.
  bool Claim(const std::string& name, uint32_t timeout_ms) {
    std::unique_lock<std::mutex> guard(mutex_);
    auto is_free = [&] { return held_.count(name) == 0; };
    if (timeout_ms == kInfinite) {
      released_.wait(guard, is_free);
    } else if (!released_.wait_for(guard, std::chrono::milliseconds(timeout_ms), is_free)) {
      return false;
    }
    held_.insert(name);
    return true;
  }

  void Release(const std::string& name) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      held_.erase(name);
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> held_;
};

}  // namespace

struct NamedMutex::Impl {
  std::string name;
  HANDLE handle = nullptr;
  bool held = false;
};

NamedMutex::NamedMutex(const std::string& name) : impl_(new Impl) {
  impl_->name = name;
  // Created or opened, never taken here.
  impl_->handle = CreateMutexA(nullptr, FALSE, name.c_str());
}

NamedMutex::~NamedMutex() {
  Unlock();
  if (impl_->handle != nullptr) CloseHandle(impl_->handle);
}

bool NamedMutex::TryLock(uint32_t timeout_ms) {
  if (impl_->handle == nullptr) return false;
  // Held already: no second count, so that one Unlock releases it, as on
  // every platform.
  if (impl_->held) return true;
  const auto start = std::chrono::steady_clock::now();
  if (!HeldNames::Get().Claim(impl_->name, timeout_ms)) return false;
  DWORD left = timeout_ms;
  if (timeout_ms != kInfinite) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto spent_ms = static_cast<uint32_t>(spent.count());
    left = spent_ms >= timeout_ms ? 0 : timeout_ms - spent_ms;
  }
  impl_->held = Taken(WaitForSingleObject(impl_->handle, left));
  if (!impl_->held) HeldNames::Get().Release(impl_->name);
  return impl_->held;
}

void NamedMutex::Unlock() {
  if (!impl_->held) return;
  ReleaseMutex(impl_->handle);
  impl_->held = false;
  HeldNames::Get().Release(impl_->name);
}

bool NamedMutex::valid() const { return impl_->handle != nullptr; }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace platform
