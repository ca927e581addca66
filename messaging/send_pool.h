// SendPool: the module's first-in, first-out queue of records waiting for the
// CAD side's query, and the process-local lock that guards it.
//
// Created when the module loads, destroyed when it unloads. Every access to
// `records` holds `lock`; a waiter gives up after kLockTimeoutMs.
#ifndef QXVANT_MESSAGING_SEND_POOL_H_
#define QXVANT_MESSAGING_SEND_POOL_H_

#include <cstdint>
#include <deque>

#include "entry/module.h"
#include "platform/sync.h"
#include "qxvant/data_bin_extention.h"

namespace QxVantAppAsynchCMDManager {

struct SendPool {
  static constexpr uint32_t kLockTimeoutMs = 2000;
  // Records beyond this count are refused; a send is accepted while the pool
  // holds at most this many, so it never holds more than one beyond it.
  static constexpr std::size_t kMaxSize = 100;

  platform::TimedMutex lock;
  std::deque<Qx3DViewAPI::DataBinExtention> records;
};

inline SendPool& GetSendPool() { return qxvant::Module::Get<SendPool>(); }

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_SEND_POOL_H_
