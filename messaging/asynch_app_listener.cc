#include "messaging/asynch_app_listener.h"

#include <set>
#include <string>

#include "module/module.h"
#include "label/pipe_label_mng.h"
#include "label/pipe_label_removal.h"
#include "messaging/asynch_cmd_listener.h"
#include "pipe/pipe_data_store.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// Every pipe the store knows: those the CAD side sent and those the scene
// registered.
std::set<std::string> StoredPipeKeys(const CPipeDataStore& store) {
  std::set<std::string> keys;
  for (const auto& entry : store.CustomPipes) keys.insert(entry.first);
  for (const auto& entry : store.PipeObjectIds) keys.insert(entry.first);
  return keys;
}

// Labels exist only once the label manager does; none is made to find none.
void RemoveLabelsOf(const std::set<std::string>& keys) {
  if (keys.empty() || !qxvant::Module::Exists<CPipeLabelMng>()) return;
  RemovePipeLabels(CPipeLabelMng::GetInstance(), qxvant::Module::Host(), keys);
}

}  // namespace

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
      if (CPipeDataStore* store = GetPipeDataStore()) {
        RemoveLabelsOf(StoredPipeKeys(*store));
        store->Clear();
      }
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
  // The pipe's model is gone from the scene: its label goes with it, also
  // when the store never registered the pipe.
  RemoveLabelsOf({*key});
  return store->RemovePipe(*key);
}

}  // namespace QxVantAppAsynchCMDManager
