// Locks on Windows: mutex objects. A mutex object belongs to the thread that
// took it, may be taken again by that thread, and is released by the system
// (abandoned) when its holder ends; a waiter then gets it.
#include "platform/sync.h"

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// An abandoned mutex is still handed to the waiter: its holder is gone.
bool Taken(DWORD wait_result) { return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED; }

}  // namespace

struct TimedMutex::Impl {
  HANDLE handle = nullptr;
};

TimedMutex::TimedMutex() : impl_(new Impl) { impl_->handle = CreateMutexW(nullptr, FALSE, nullptr); }

TimedMutex::~TimedMutex() {
  if (impl_->handle != nullptr) CloseHandle(impl_->handle);
}

bool TimedMutex::Lock(uint32_t timeout_ms) {
  if (impl_->handle == nullptr) return false;
  return Taken(WaitForSingleObject(impl_->handle, timeout_ms));
}

// ReleaseMutex refuses a thread that does not own the mutex: nothing happens.
void TimedMutex::Unlock() {
  if (impl_->handle != nullptr) ReleaseMutex(impl_->handle);
}

struct NamedMutex::Impl {
  HANDLE handle = nullptr;
  bool held = false;
};

NamedMutex::NamedMutex(const std::string& name) : impl_(new Impl) {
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
  impl_->held = Taken(WaitForSingleObject(impl_->handle, timeout_ms));
  return impl_->held;
}

void NamedMutex::Unlock() {
  if (!impl_->held) return;
  ReleaseMutex(impl_->handle);
  impl_->held = false;
}

bool NamedMutex::valid() const { return impl_->handle != nullptr; }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace platform
