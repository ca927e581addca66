#include "label/reorient_labels.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "label/label_turn.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace QxVantAppAsynchCMDManager {

namespace {

void SetTransform(const HostBlock& host, const QxVant::ID& id, const Qx3DViewAPI::AcGeMatrix3d& matrix) {
  if (host.Entities() != nullptr) host.Entities()->SetEntityTransform(id, matrix, 0);
}

// Gives the arrow pieces `ids` the plain turn by `angle` about `axis` through
// `pivot`; without an angle they keep what they have.
template <typename Ids>
void TurnArrows(const HostBlock& host, double angle, const ge::Vector3d& axis, const ge::Point3d& pivot,
                const Ids& ids) {
  if (!(angle > 0)) return;
  const Qx3DViewAPI::AcGeMatrix3d plain = AxisTurnMatrix(angle, axis, pivot);
  for (const QxVant::ID& id : ids) SetTransform(host, id, plain);
}

void TurnArrows(const HostBlock& host, double angle, const ge::Vector3d& axis, const ge::Point3d& pivot,
                std::initializer_list<QxVant::ID> ids) {
  TurnArrows<std::initializer_list<QxVant::ID>>(host, angle, axis, pivot, ids);
}

bool IsNear(const CPipeLabelMng& manager, const std::string& name) {
  for (const PipeLabelInfo& record : manager.NearPipeLabels) {
    if (record.Name == name) return true;
  }
  return false;
}

}  // namespace

bool ReorientLabels(CPipeLabelMng& manager, HostBlock host) {
  if (manager.ShowPipeLabel && !ReorientPipeLabels(manager, host, manager.PipeLabelPlacements)) return false;
  if (manager.PathArrowsShown && !ReorientPathLabels(host, manager.PathLabelPlacements)) return false;
  if (manager.PairLabelsShown && !ReorientPairLabels(host, manager.PairLabelPlacements)) return false;
  return true;
}

bool ReorientPipeLabels(CPipeLabelMng& manager, HostBlock host, std::vector<LabelPlacement> placements) {
  for (const LabelPlacement& label : placements) {
    // Only labels near the eye are shown, so only those are worth turning.
    if (!IsNear(manager, label.Name)) continue;
    LabelTurn turn;
    // Without a camera the label keeps what it has.
    if (!FindLabelTurn(label.AnchorPoint, label.Direction, label.UpVector, turn)) continue;
    // Null for labels without an arrow; the host ignores those.
    TurnArrows(host, turn.angle, label.Direction, label.AnchorPoint, {label.ShaftEntityId, label.HeadEntityId});
    SetTransform(host, label.TextEntityId,
                 TextTurnMatrix(turn.angle, label.Direction, label.AnchorPoint, turn.backwards, turn.upside_down,
                                label.UpVector, label.TextCentre));
  }
  return true;
}

bool ReorientPathLabels(HostBlock host, std::vector<PathLabelPlacement> placements) {
  for (const PathLabelPlacement& path : placements) {
    // One axis, pivot and angle for every piece of the path: those of its
    // last arrow. Without a camera the angle stays 0 and the texts show their
    // geometry as built.
    LabelTurn turn;
    FindLabelTurn(path.PivotPoint, path.Direction, path.UpVector, turn);
    for (const TextAnchor& anchor : path.TextAnchors) {
      const Qx3DViewAPI::AcGeMatrix3d text = TextTurnMatrix(turn.angle, path.Direction, path.PivotPoint,
                                                            turn.backwards, turn.upside_down, path.UpVector,
                                                            anchor.Position);
      SetTransform(host, anchor.ReservedId, text);
      SetTransform(host, anchor.TextEntityId, text);
    }
    TurnArrows(host, turn.angle, path.Direction, path.PivotPoint, path.ArrowEntityIds);
  }
  return true;
}

bool ReorientPairLabels(HostBlock host, std::vector<PairLabelPlacement> placements) {
  for (const PairLabelPlacement& pair : placements) {
    LabelTurn turn;
    FindLabelTurn(pair.PivotPoint, pair.Axis, pair.TextDirection, turn);

    // The pair text reads across the line and stands along it, so its flags
    // are taken from where the turn by the angle brings it: backwards when
    // the turned reading direction points left, upside down when the line
    // points down on screen.
    ge::Point3d centre = pair.TextCentre;
    centre.rotateBy(turn.angle, pair.Axis, pair.PivotPoint);
    ge::Vector3d turned_reading = pair.TextDirection;
    turned_reading.rotateBy(turn.angle, pair.Axis);
    CVantAsynchEventTools::GetTextDirection(ge::ToHost(centre), ge::ToHost(turned_reading), ge::ToHost(pair.Axis),
                                            turn.backwards, turn.upside_down);

    TurnArrows(host, turn.angle, pair.Axis, pair.PivotPoint,
               {pair.ShaftEntityId, pair.FirstHeadEntityId, pair.SecondHeadEntityId});
    // An upside-down text turns half about its reading direction, a
    // backwards one half about the line, both through the text centre,
    // before the turn by the angle.
    SetTransform(host, pair.TextEntityId,
                 TextTurnMatrix(turn.angle, pair.Axis, pair.PivotPoint, turn.upside_down, turn.backwards,
                                pair.TextDirection, pair.TextCentre));
  }
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
