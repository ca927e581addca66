#include "entry/app_object.h"

namespace qxvant {

CQxVantAppAsynchCMDManagerApp::CQxVantAppAsynchCMDManagerApp() = default;

namespace {
// Built at load, destroyed at unload.
CQxVantAppAsynchCMDManagerApp g_app;
}  // namespace

}  // namespace qxvant
