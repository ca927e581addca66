// The host side of the exchange benchmarks: a reference host with the
// plug-in (its static library) attached and its listeners registered, and a
// message system that only counts what is posted to it.
#ifndef QXVANT_BENCH_BENCH_HOST_H_
#define QXVANT_BENCH_BENCH_HOST_H_

#include <cstdint>
#include <memory>

#include "module/module.h"
#include "host/reference_host.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"

namespace bench {

class CountingMessages : public QxVant::APP::IHostMessageSystem {
 public:
  bool PostMessage(const QxVant::APP::System::HostMessage& /*message*/, int32_t& result) override {
    ++posted;
    result = 0;
    return true;
  }
  bool AddRegistration(const QxVant::APP::System::ListenerRegistration& /*registration*/) override { return true; }
  bool RemoveRegistration(const QxVant::ID& /*id*/) override { return true; }
  int64_t posted = 0;
};

// A fresh module bound to a fresh reference host (entry codes 3 and 1).
inline std::unique_ptr<vanthost::ReferenceHost> AttachedHost() {
  qxvant::Module::Reset();
  auto host = std::make_unique<vanthost::ReferenceHost>();
  host->AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks});
  host->CallEntry(3);
  host->CallEntry(1);
  return host;
}

inline void Detach(std::unique_ptr<vanthost::ReferenceHost>& host) {
  host->DetachPlugin();
  host.reset();
  qxvant::Module::Reset();
}

// From now on the module posts to `messages` instead of the host's own.
inline void PostTo(CountingMessages& messages) { qxvant::Module::Host().entries[6] = &messages; }

}  // namespace bench

#endif  // QXVANT_BENCH_BENCH_HOST_H_
