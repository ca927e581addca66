// CQxVantAppAsynchCMDManagerApp: the module's application object, built when
// the library loads; it does nothing beyond the platform's usual start. (The
// objects that must exist from the first moment on register themselves with
// the module: Module::CreateAtLoad.) Built and destroyed by the loader's
// thread; nothing else touches it.
#ifndef QXVANT_ENTRY_APP_OBJECT_H_
#define QXVANT_ENTRY_APP_OBJECT_H_

namespace qxvant {

class CQxVantAppAsynchCMDManagerApp {
 public:
  CQxVantAppAsynchCMDManagerApp();
};

}  // namespace qxvant

#endif  // QXVANT_ENTRY_APP_OBJECT_H_
