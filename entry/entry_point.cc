// The plug-in's entry function and the platform hooks of simulation hosts.
#include "qxvant/entry.h"

#include <cstring>

#include "module/module.h"
#include "messaging/asynch_app_listener.h"
#include "messaging/asynch_cmd_listener.h"
#include "pipe/pipe_listeners.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace qxvant {

namespace {

using QxVantAppAsynchCMDManager::CAsynchAppListener;
using QxVantAppAsynchCMDManager::CAsynchCMDListener;
using QxVantAppAsynchCMDManager::CVantAsynchMsgMng;

constexpr int32_t kEntryAnswer = 116;
const QxVant::ID kRequestKinds[] = {
    QxVantAppAsynchCMDManager::ID_REQ_CUSTOM_DATA,
    QxVantAppAsynchCMDManager::ID_REQ_QUERY,
    QxVantAppAsynchCMDManager::ID_REQ_NOTIFY,
};

bool RegisterPipeListeners() {
  using namespace QxVantAppAsynchCMDManager;
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  // No duplicate check: a second call enters each listener again.
  manager.AddListener(&Module::Get<CPipeAddEntityListener>());
  manager.AddListener(&Module::Get<CPipeDelEntityListener>());
  manager.AddListener(&Module::Get<CPipeSetExtentsListener>());
  manager.AddListener(&Module::Get<CPipeSetCameraListener>());
  manager.AddListener(&Module::Get<CPipeQueryInsection>());
  return true;
}

bool BindHost(const void* argument) {
  Module::RefreshViewMetrics();
  if (argument == nullptr) return false;
  // Entry by entry: the block is the host's, eleven pointer-sized entries.
  QxVant::APP::HostBlock& host = Module::Host();
  const auto* entries = static_cast<void* const*>(argument);
  for (std::size_t i = 0; i < 11; ++i) std::memcpy(&host.entries[i], &entries[i], sizeof(void*));

  CAsynchCMDListener& command = Module::Get<CAsynchCMDListener>();
  CAsynchAppListener& app = Module::Get<CAsynchAppListener>();
  if (QxVant::APP::IHostMessageSystem* messages = host.Messages()) {
    // The host copies the registration at each call, so one serves all three.
    for (const QxVant::ID& kind : kRequestKinds) {
      command.Registration().id = kind;
      messages->AddRegistration(command.Registration());
    }
    messages->AddRegistration(app.Registration());
  }
  return true;
}

bool UnbindHost() {
  const QxVant::APP::HostBlock& host = Module::Host();
  // Both listeners exist from here on, as after a binding.
  Module::Get<CAsynchCMDListener>();
  CAsynchAppListener& app = Module::Get<CAsynchAppListener>();
  if (QxVant::APP::IHostMessageSystem* messages = host.Messages()) {
    for (const QxVant::ID& kind : kRequestKinds) messages->RemoveRegistration(kind);
    messages->RemoveRegistration(app.Registration().id);
  }
  return true;
}

}  // namespace
}  // namespace qxvant

extern "C" QXVANT_API bool QxVantAPPEntryPoint(EntryCommand* command) {
  if (command == nullptr) return false;
  switch (command->code) {
    case 1:
      return qxvant::RegisterPipeListeners();
    case 2:
      return qxvant::UnbindHost();
    case 3:
      return qxvant::BindHost(command->argument);
    case 4:
      // The host always passes somewhere to put the answer; without it there
      // is nothing to answer into.
      if (command->argument == nullptr) return false;
      *static_cast<int32_t*>(command->argument) = qxvant::kEntryAnswer;
      return true;
    default:
      return false;
  }
}

extern "C" QXVANT_API void QxVantAPPSetPlatformHooks(const QxVantPlatformHooks* hooks) {
  platform::SetTickSource(hooks != nullptr ? hooks->tickCount : nullptr);
  platform::SetMainWindowSource(hooks != nullptr ? hooks->mainWindowClientSize : nullptr);
}
