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
  // REQUIRES: message.data is what its event code carries: a HitTestRequest
  // for the hit test, the pipe key (std::string) for a deleted pipe, or null.
  bool OnEvent(QxVant::APP::System::HostMessage& message, void* argument) override;
  // Does nothing; true.
  bool OnIdle(void* argument) override;

  // The registration the entry code hands to the host (id ID_APP_LISTENER).
  QxVant::APP::System::ListenerRegistration& Registration() { return registration_; }

  // True only while the stored pipes are being posted to the host again.
  bool RepostingPipes = false;

 private:
  friend class qxvant::Module;
  CAsynchAppListener();

  // The handlers, one per event. The label handlers change the label
  // manager's view and pick state and its label families (label/); the pipe
  // handlers change the pipe data store (pipe/). Each answers what the host
  // is told.
  //
  // periodic (asynch_app_listener_view_events.cc): once the view has been
  // still for longer than 500 ms, runs the pipe labels' view pass and turns
  // the shown labels, then clears ViewChangePending. False without a view or
  // entry 8, or when the view pass fails (the next periodic event retries).
  bool OnPeriodic();
  // Stamps the view change (ViewChangePending, ViewChangeTime).
  bool OnViewChanged();
  // In pick mode: shows the picked pipe's path arrows and, with the pick
  // before it, asks the pipe command for the pair's collision and draws the
  // pair label. Always true.
  bool OnPick();
  // Registers (or unregisters, then re-posts the stored pipes) the two pipe
  // model types with the host scene; false without a scene.
  bool OnRegisterTypes();
  bool OnUnregisterTypes();
  // Posts an add-entity message for every stored pipe; false without a
  // message system.
  bool RepostPipes();
  // Answers the pending custom-pipe candidates of `request` from the stored
  // records (hit, hit point, distance; hitFound when any was hit). Always
  // true; a null request is left alone.
  bool OnHitTest(Qx3DViewAPI::HitTestRequest* request);
  // Re-reads the show settings and imports the pipe data the document holds
  // into the store; saving writes the store's document form. False without
  // a document.
  bool OnLoadDocument();
  bool OnSaveDocument();
  // Walks the scene's model tree (asynch_app_listener_scene_scan.cc): each
  // pipe entity's collision records into the store, a host entity for each
  // custom pipe, and its label collected. Always true.
  bool OnSceneScan();
  void ScanEntityTree(const Qx3DViewAPI::EntityInfo& root);
  void ScanEntity(const Qx3DViewAPI::EntityInfo& entity);
  // Removes the pipe of `key` from the store and the scene; false without a
  // key.
  bool OnDeletePipe(const std::string* key);

  QxVant::APP::System::ListenerRegistration registration_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_ASYNCH_APP_LISTENER_H_
