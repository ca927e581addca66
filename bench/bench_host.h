// The host side of the exchange benchmarks: a reference host with the
// plug-in (its static library) attached and its listeners registered, and a
// message system that only counts what is posted to it.
#ifndef QXVANT_BENCH_BENCH_HOST_H_
#define QXVANT_BENCH_BENCH_HOST_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_scenes.h"
#include "module/module.h"
#include "host/reference_host.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/vant_asynch_msg_mng.h"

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

// The plug-in's share of the add-pipes exchange of `block`: a fresh module
// on a reference host whose posted messages are only counted.
class CountingHost {
 public:
  explicit CountingHost(const std::vector<uint8_t>& block)
      : exchange_(AddPipesExchange(block)), host_(AttachedHost()) {
    qxvant::Module::Host().entries[6] = &messages_;
  }
  ~CountingHost() { Detach(host_); }
  CountingHost(const CountingHost&) = delete;
  CountingHost& operator=(const CountingHost&) = delete;

  // The exchange, as the command listener hands it to the manager.
  bool Deliver() {
    return QxVantAppAsynchCMDManager::CVantAsynchMsgMng::GetInstance().ReceiveMsgDispatch(exchange_.children[0],
                                                                                         exchange_.children[1]);
  }
  int64_t Posted() const { return messages_.posted; }

 private:
  Qx3DViewAPI::DataBinExtention exchange_;
  std::unique_ptr<vanthost::ReferenceHost> host_;
  CountingMessages messages_;
};

}  // namespace bench

#endif  // QXVANT_BENCH_BENCH_HOST_H_
