// SendPool: the module's first-in, first-out queue of records waiting for the
// CAD side's query, and the process-local lock that guards it.
//
// Created when the module loads, destroyed when it unloads. Every operation
// holds `lock` and gives up after kLockTimeoutMs. Records are built and
// copied by the caller before the lock is taken; under the lock they are only
// moved, and the storage never grows there: it always has room for a full
// pool, and a query takes the whole queue by exchanging it for fresh room.
#ifndef QXVANT_MESSAGING_SEND_POOL_H_
#define QXVANT_MESSAGING_SEND_POOL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "module/module.h"
#include "platform/sync.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/id.h"

namespace QxVantAppAsynchCMDManager {

class SendPool {
 public:
  static constexpr uint32_t kLockTimeoutMs = 2000;
  // Records beyond this count are refused; a send is accepted while the pool
  // holds at most this many, so it never holds more than one beyond it.
  static constexpr std::size_t kMaxSize = 100;
  static constexpr std::size_t kMostHeld = kMaxSize + 1;

  enum class AddResult { kQueued, kFull, kLockTimeout };

  SendPool();

  // Appends `record` at the end; it is moved from only when queued.
  AddResult Add(Qx3DViewAPI::DataBinExtention& record);
  // Moves every queued record, oldest first, into `out`, which must be empty
  // with room for kMostHeld records; the pool keeps that room for the next
  // sends. False, with `out` unchanged, when the lock was not had.
  bool TakeAll(std::vector<Qx3DViewAPI::DataBinExtention>& out);
  // Moves the oldest record into `out`; false when the pool is empty or the
  // lock was not had.
  bool TakeOldest(Qx3DViewAPI::DataBinExtention& out);
  // Whether a record under `id` is queued; false when the lock was not had.
  bool Find(const QxVant::ID& id, bool& found);
  // Removes every record under `id`, keeping the others in order; false when
  // the lock was not had.
  bool Remove(const QxVant::ID& id);

  // Held by every operation above (a test holds it to keep them waiting).
  platform::TimedMutex lock;

 private:
  std::vector<Qx3DViewAPI::DataBinExtention> records_;
};

inline SendPool& GetSendPool() { return qxvant::Module::Get<SendPool>(); }

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_SEND_POOL_H_
