// CAsynchAppListener: the module's listener for the host's application
// events. It turns them into the 3D side's work: label updates once the view
// has settled, pipe picks and the pair label, the pipe model types, hit tests
// on custom pipes, loading and saving the pipe data with the document, the
// scene scan, pick mode and the removal of deleted pipes.
//
// One instance per module, registered under ID_APP_LISTENER. Every handler
// runs on the host's delivering thread, without locks.
#ifndef QXVANT_MESSAGING_ASYNCH_APP_LISTENER_H_
#define QXVANT_MESSAGING_ASYNCH_APP_LISTENER_H_

#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/host_records.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class CAsynchAppListener : public QxVant::APP::System::IMessage::IListenerEvent {
 public:
  ~CAsynchAppListener() override;

  // Dispatches on the event code; an unknown code does nothing and answers
  // true. The second argument is not read.
  bool OnEvent(QxVant::APP::System::HostMessage& message, void* argument) override;
  bool OnIdle(void* argument) override;

  QxVant::APP::System::ListenerRegistration& Registration() { return registration_; }

  // True only while the stored pipes are being posted to the host again.
  bool RepostingPipes = false;

 private:
  friend class qxvant::Module;
  CAsynchAppListener();

  bool OnPeriodic();
  bool OnViewChanged();
  bool OnPick();
  bool OnRegisterTypes();
  bool OnUnregisterTypes();
  bool RepostPipes();
  bool OnHitTest(Qx3DViewAPI::HitTestRequest* request);
  bool OnLoadDocument();
  bool OnSaveDocument();
  bool OnSceneScan();
  void ScanEntityTree(const Qx3DViewAPI::EntityInfo& root);
  void ScanEntity(const Qx3DViewAPI::EntityInfo& entity);
  bool OnDeletePipe(const std::string* key);

  QxVant::APP::System::ListenerRegistration registration_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_ASYNCH_APP_LISTENER_H_
