#include "entry/app_object.h"

#include "module/module.h"
#include "messaging/cad_loop_state.h"
#include "messaging/send_pool.h"

namespace qxvant {

CQxVantAppAsynchCMDManagerApp::CQxVantAppAsynchCMDManagerApp() { CreateLoadTimeObjects(); }

void CQxVantAppAsynchCMDManagerApp::CreateLoadTimeObjects() {
  Module::Get<QxVantAppAsynchCMDManager::SendPool>();
  Module::Get<QxVantAppAsynchCMDManager::CadLoopState>();
}

namespace {
// Built at load, destroyed at unload.
CQxVantAppAsynchCMDManagerApp g_app;
}  // namespace

}  // namespace qxvant
