// Named locks on Windows (TimedMutex is platform/timed_mutex.cc): mutex
// objects. A mutex object belongs to the thread that took it, may be taken
// again by that thread, and is released by the system (abandoned) when its
// holder ends; a waiter then gets it.
//
// The lock belongs to the NamedMutex object, which any thread may unlock, and
// it must outlive the thread that took it. So each object takes the mutex on
// a thread of its own that holds it until the Unlock: a release from any
// thread works, and the process's end still abandons it to the next waiter.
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

// The thread that takes the mutex and holds it until told to let go. It
// exists only while the object holds the lock (or tries to take it).
struct MutexHolder {
  HANDLE mutex = nullptr;
  DWORD timeout = 0;
  bool taken = false;
  HANDLE answered = nullptr;  // set once the wait for the mutex is over
  HANDLE release = nullptr;   // set by Unlock
  HANDLE released = nullptr;  // set once the mutex is let go
  HANDLE thread = nullptr;

  ~MutexHolder() {
    for (HANDLE handle : {answered, release, released, thread}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }

  static DWORD WINAPI Run(void* argument) {
    auto* holder = static_cast<MutexHolder*>(argument);
    holder->taken = Taken(WaitForSingleObject(holder->mutex, holder->timeout));
    // Once answered, the holder may be gone unless the mutex was taken.
    const bool taken = holder->taken;
    SetEvent(holder->answered);
    if (!taken) return 0;
    WaitForSingleObject(holder->release, INFINITE);
    ReleaseMutex(holder->mutex);
    SetEvent(holder->released);
    return 0;
  }

  // Waits for `event`, or for the thread's end (at the process's end the
  // system has ended it already). False when the thread ended first.
  bool Await(HANDLE event) const {
    HANDLE both[2] = {event, thread};
    return WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0;
  }

  // After the thread said it was done: it is then returning out of the
  // module's code, for which a module that unloads (under the loader lock,
  // which an ending thread waits for) gives it a little time.
  void AwaitEnd() const { WaitForSingleObject(thread, 50); }
};

}  // namespace

struct NamedMutex::Impl {
  std::string name;
  HANDLE handle = nullptr;
  bool held = false;
  std::unique_ptr<MutexHolder> holder;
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
  std::unique_ptr<MutexHolder> holder(new MutexHolder);
  holder->mutex = impl_->handle;
  holder->timeout = left;
  holder->answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  holder->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  holder->released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (holder->answered != nullptr && holder->release != nullptr && holder->released != nullptr) {
    holder->thread = CreateThread(nullptr, 0, &MutexHolder::Run, holder.get(), 0, nullptr);
  }
  impl_->held = holder->thread != nullptr && holder->Await(holder->answered) && holder->taken;
  if (impl_->held) {
    impl_->holder = std::move(holder);
    return true;
  }
  if (holder->thread != nullptr) WaitForSingleObject(holder->thread, INFINITE);  // it ends at once
  HeldNames::Get().Release(impl_->name);
  return false;
}

void NamedMutex::Unlock() {
  if (!impl_->held) return;
  MutexHolder& holder = *impl_->holder;
  SetEvent(holder.release);
  if (holder.Await(holder.released)) holder.AwaitEnd();
  impl_->holder.reset();
  impl_->held = false;
  HeldNames::Get().Release(impl_->name);
}

bool NamedMutex::valid() const { return impl_->handle != nullptr; }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace platform
