// A fresh module bound to a fresh reference host for one fuzz input: entry
// code 3 hands over every interface, code 1 fills the 3D-side registry with
// the five pipe listeners. The module is reset again afterwards.
#ifndef QXVANT_FUZZ_PLUGIN_HOST_H_
#define QXVANT_FUZZ_PLUGIN_HOST_H_

#include "module/module.h"
#include "fuzz/fuzz_support.h"
#include "host/reference_host.h"
#include "qxvant/entry.h"

namespace fuzz {

class PluginHost {
 public:
  PluginHost() {
    qxvant::Module::Reset();
    FUZZ_CHECK(host_.AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks}));
    FUZZ_CHECK(host_.CallEntry(3));
    FUZZ_CHECK(host_.CallEntry(1));
  }
  ~PluginHost() {
    host_.DetachPlugin();
    qxvant::Module::Reset();
  }
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  vanthost::ReferenceHost& host() { return host_; }

 private:
  vanthost::ReferenceHost host_;
};

}  // namespace fuzz

#endif  // QXVANT_FUZZ_PLUGIN_HOST_H_
