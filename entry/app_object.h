// CQxVantAppAsynchCMDManagerApp: the module's application object, built when
// the library loads. Beyond the platform's usual start it creates what must
// exist from the first moment on: the send pool with its lock and the CAD
// side's two machine-wide locks (opened, not held). Built and destroyed by
// the loader's thread; nothing else touches it.
#ifndef QXVANT_ENTRY_APP_OBJECT_H_
#define QXVANT_ENTRY_APP_OBJECT_H_

namespace qxvant {

class CQxVantAppAsynchCMDManagerApp {
 public:
  CQxVantAppAsynchCMDManagerApp();
  // Creates the load-time objects (again, when Module::Reset has destroyed
  // them).
  static void CreateLoadTimeObjects();
};

}  // namespace qxvant

#endif  // QXVANT_ENTRY_APP_OBJECT_H_
