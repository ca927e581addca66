#include "messaging/asynch_app_listener.h"

#include "entry/module.h"
#include "label/pipe_label_mng.h"
#include "messaging/asynch_cmd_listener.h"
#include "pipe/pipe_data_store.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

CAsynchAppListener::CAsynchAppListener() {
  InitListenerRegistration(registration_, this);
  registration_.id = QxVant::IdFromText(ID_APP_LISTENER);
}

CAsynchAppListener::~CAsynchAppListener() = default;

bool CAsynchAppListener::OnIdle(void* /*argument*/) { return true; }

bool CAsynchAppListener::OnEvent(QxVant::APP::System::HostMessage& message, void* /*argument*/) {
  switch (message.eventCode) {
    case kEventPeriodic:
      return OnPeriodic();
    case kEventViewChanged:
      return OnViewChanged();
    case kEventPick:
      return OnPick();
    case kEventClearStore:
    case kEventClearStore2:
      if (CPipeDataStore* store = GetPipeDataStore()) store->Clear();
      return true;
    case kEventRegisterTypes:
      return OnRegisterTypes();
    case kEventUnregisterTypes:
      return OnUnregisterTypes();
    case kEventHitTest:
      return OnHitTest(static_cast<Qx3DViewAPI::HitTestRequest*>(message.data));
    case kEventLoadDocument:
      return OnLoadDocument();
    case kEventSaveDocument:
      return OnSaveDocument();
    case kEventReloadSettings:
      CPipeLabelMng::GetInstance().ReloadShowSettings();
      return true;
    case kEventSceneScan:
      return OnSceneScan();
    case kEventPickModeOn:
      CPipeLabelMng::GetInstance().PickMode = true;
      return true;
    case kEventPickModeOffClear: {
      CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
      manager.PickMode = false;
      manager.ClearPairLabels(qxvant::Module::Host());
      return true;
    }
    case kEventPickModeOff:
      CPipeLabelMng::GetInstance().PickMode = false;
      return true;
    case kMessageDelEntity:
      return OnDeletePipe(static_cast<const std::string*>(message.data));
    default:
      return true;
  }
}

bool CAsynchAppListener::OnDeletePipe(const std::string* key) {
  // A delete message always carries its key; without one nothing is removed.
  CPipeDataStore* store = GetPipeDataStore();
  if (key == nullptr || store == nullptr) return false;
  return store->RemovePipe(*key);
}

}  // namespace QxVantAppAsynchCMDManager
