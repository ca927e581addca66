// The view-driven handlers of the application listener: the label update
// once the view has settled, the view-change stamp, and pipe picks.
#include <string>

#include "module/module.h"
#include "geometry/ge.h"
#include "label/pair_labels.h"
#include "label/path_arrows.h"
#include "label/pipe_label_mng.h"
#include "label/pipe_labels.h"
#include "label/reorient_labels.h"
#include "messaging/asynch_app_listener.h"
#include "messaging/tick_elapsed.h"
#include "platform/clock.h"
#include "qxvant/vant_cmd.h"

namespace QxVantAppAsynchCMDManager {

namespace {
// The view must have been still for longer than this before labels follow it.
constexpr double kViewSettleMs = 500.0;
}  // namespace

bool CAsynchAppListener::OnViewChanged() {
  CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
  manager.ViewChangePending = true;
  manager.ViewChangeTime = static_cast<double>(platform::TickCountMs());
  return true;
}

bool CAsynchAppListener::OnPeriodic() {
  const HostBlock host = qxvant::Module::Host();
  if (host.View() == nullptr || !host.HasEntry8()) return false;

  CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
  const uint32_t now = platform::TickCountMs();
  if (!manager.ViewChangePending || !(TickElapsedMs(manager.ViewChangeTime, now) > kViewSettleMs)) {
    return true;
  }

  // A camera the host cannot report leaves the eye at the origin.
  Qx3DViewAPI::HostCamera camera;
  camera.eye = Qx3DViewAPI::AcGePoint3d{0, 0, 0};
  host.View()->GetCamera(camera);

  // On failure the pending flag stays, so the next periodic event retries.
  if (!UpdatePipeLabels(manager, host, ge::FromHost(camera.eye))) return false;
  ReorientLabels(manager, host);
  manager.ViewChangePending = false;
  return true;
}

bool CAsynchAppListener::OnPick() {
  CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
  if (!manager.PickMode) return true;
  const HostBlock host = qxvant::Module::Host();
  if (host.ModelData() == nullptr || host.Scene() == nullptr) return true;

  std::string name;
  if (!ShowPathArrows(name, manager, host)) return true;

  if (manager.FirstPickedPipe.empty()) {
    manager.FirstPickedPipe = name;
    return true;
  }
  if (manager.SecondPickedPipe.empty()) {
    manager.SecondPickedPipe = name;
  } else {
    manager.FirstPickedPipe = std::move(manager.SecondPickedPipe);
    manager.SecondPickedPipe = name;
  }
  // The same pipe twice in a row is no pair.
  if (manager.SecondPickedPipe == manager.FirstPickedPipe) manager.SecondPickedPipe.clear();

  IVantCmd* command = nullptr;
  if (manager.FirstPickedPipe.empty() || manager.SecondPickedPipe.empty()) return true;
  if (!GetAsynchPipeBaseVantCmd(command) || command == nullptr) return true;

  double first_point[3] = {0, 0, 0};
  double second_point[3] = {0, 0, 0};
  std::string text;
  // A failed query keeps both names: the next pick moves the second into the
  // first place and pairs the pick after it with that one.
  if (!command->QueryInsection(manager.FirstPickedPipe, manager.SecondPickedPipe, first_point,
                               second_point, text, 0)) {
    return true;
  }

  manager.ClearPairLabels(host);
  PairResult result;
  result.FirstPoint = ge::PointFromArray(first_point);
  result.SecondPoint = ge::PointFromArray(second_point);
  result.Text = text;
  manager.PairResults.push_back(result);
  CreatePairLabels(manager, host);
  manager.PairLabelsShown = true;
  manager.FirstPickedPipe.clear();
  manager.SecondPickedPipe.clear();
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
