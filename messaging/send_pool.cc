#include "messaging/send_pool.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace QxVantAppAsynchCMDManager {

using Qx3DViewAPI::DataBinExtention;

// What the lock guards is only ever moved: a move must not throw or copy.
static_assert(std::is_nothrow_move_constructible<DataBinExtention>::value &&
                  std::is_nothrow_move_assignable<DataBinExtention>::value,
              "records are moved under the pool lock");

SendPool::SendPool() { records_.reserve(kMostHeld); }

SendPool::AddResult SendPool::Add(DataBinExtention& record) {
  platform::TimedLock guard(lock, kLockTimeoutMs);
  if (!guard.held()) return AddResult::kLockTimeout;
  if (records_.size() > kMaxSize) return AddResult::kFull;
  // Within the room reserved: a move, never an allocation.
  records_.push_back(std::move(record));
  return AddResult::kQueued;
}

bool SendPool::TakeAll(std::vector<DataBinExtention>& out) {
  // Anything else would hand records to the pool or make it grow under the lock.
  if (!out.empty() || out.capacity() < kMostHeld) return false;
  platform::TimedLock guard(lock, kLockTimeoutMs);
  if (!guard.held()) return false;
  records_.swap(out);
  return true;
}

bool SendPool::TakeOldest(DataBinExtention& out) {
  platform::TimedLock guard(lock, kLockTimeoutMs);
  if (!guard.held() || records_.empty()) return false;
  out = std::move(records_.front());
  records_.erase(records_.begin());
  return true;
}

bool SendPool::Find(const QxVant::ID& id, bool& found) {
  platform::TimedLock guard(lock, kLockTimeoutMs);
  if (!guard.held()) return false;
  found = std::any_of(records_.begin(), records_.end(),
                      [&id](const DataBinExtention& record) { return record.id == id; });
  return true;
}

bool SendPool::Remove(const QxVant::ID& id) {
  platform::TimedLock guard(lock, kLockTimeoutMs);
  if (!guard.held()) return false;
  records_.erase(std::remove_if(records_.begin(), records_.end(),
                                [&id](const DataBinExtention& record) { return record.id == id; }),
                 records_.end());
  return true;
}

namespace {
// The pool and its lock exist from the moment the library loads: a send from
// any thread finds them made.
[[maybe_unused]] const bool kPoolAtLoad = qxvant::Module::CreateAtLoad<SendPool>();
}  // namespace

}  // namespace QxVantAppAsynchCMDManager
