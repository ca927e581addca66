// CQxVantAppAsynchCMDManagerApp: the module's application object, built when
// the library loads. Beyond the platform's usual start it creates what must
// exist from the first moment on: the send pool with its lock and the CAD
// side's two machine-wide locks (opened, not held).
#ifndef QXVANT_ENTRY_APP_OBJECT_H_
#define QXVANT_ENTRY_APP_OBJECT_H_

namespace qxvant {

class CQxVantAppAsynchCMDManagerApp {
 public:
  CQxVantAppAsynchCMDManagerApp();
  // Creates the load-time objects again after Module::Reset (tests).
  static void CreateLoadTimeObjects();
};

}  // namespace qxvant

#endif  // QXVANT_ENTRY_APP_OBJECT_H_
