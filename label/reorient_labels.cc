#include "label/reorient_labels.h"

#include <utility>
#include <vector>

#include "qxvant/vant_asynch_event_tools.h"

namespace QxVantAppAsynchCMDManager {

namespace {

using Tools = CVantAsynchEventTools;

void SetTransform(const HostInterfaces& host, const QxVant::ID& id, const Qx3DViewAPI::AcGeMatrix3d& matrix) {
  if (host.Entities() != nullptr) host.Entities()->SetEntityTransform(id, matrix, 0);
}

bool IsNear(const CPipeLabelMng& manager, const std::string& name) {
  for (const PipeLabelInfo& record : manager.NearPipeLabels) {
    if (record.Name == name) return true;
  }
  return false;
}

}  // namespace

bool ReorientLabels(CPipeLabelMng& manager, HostInterfaces host) {
  if (manager.ShowPipeLabel && !ReorientPipeLabels(manager, host, manager.PipeLabelPlacements)) return false;
  if (manager.PathArrowsShown && !ReorientPathLabels(host, manager.PathLabelPlacements)) return false;
  if (manager.PairLabelsShown && !ReorientPairLabels(host, manager.PairLabelPlacements)) return false;
  return true;
}

bool ReorientPipeLabels(CPipeLabelMng& manager, HostInterfaces host, std::vector<LabelPlacement> placements) {
  for (const LabelPlacement& label : placements) {
    // Only labels near the eye are shown, so only those are worth turning.
    if (!IsNear(manager, label.Name)) continue;
    const auto anchor = ge::ToHost(label.AnchorPoint);
    const auto axis = ge::ToHost(label.Direction);
    const auto up = ge::ToHost(label.UpVector);
    double angle = 0;
    bool backwards = false;
    bool upside_down = false;
    // Without a camera the label keeps what it has.
    if (!Tools::GetAxisLabelRotateAngle(anchor, axis, up, angle, backwards, upside_down)) continue;
    if (angle > 0) {
      Qx3DViewAPI::AcGeMatrix3d turn;
      Tools::GetRotateAngleMatrix(angle, axis, anchor, turn);
      // Null for labels without an arrow; the host ignores those.
      SetTransform(host, label.ShaftEntityId, turn);
      SetTransform(host, label.HeadEntityId, turn);
    }
    Qx3DViewAPI::AcGeMatrix3d text;
    Tools::GetRotateAngleMatrixEx(angle, axis, anchor, backwards, upside_down, up, ge::ToHost(label.TextCentre),
                                  text);
    SetTransform(host, label.TextEntityId, text);
  }
  return true;
}

bool ReorientPathLabels(HostInterfaces host, std::vector<PathLabelPlacement> placements) {
  for (const PathLabelPlacement& path : placements) {
    // One axis, pivot and angle for every piece of the path: those of its
    // last arrow. Without a camera the angle stays 0 and the texts show their
    // geometry as built.
    const auto pivot = ge::ToHost(path.PivotPoint);
    const auto axis = ge::ToHost(path.Direction);
    const auto up = ge::ToHost(path.UpVector);
    double angle = 0;
    bool backwards = false;
    bool upside_down = false;
    Tools::GetAxisLabelRotateAngle(pivot, axis, up, angle, backwards, upside_down);
    for (const TextAnchor& anchor : path.TextAnchors) {
      Qx3DViewAPI::AcGeMatrix3d text;
      Tools::GetRotateAngleMatrixEx(angle, axis, pivot, backwards, upside_down, up, ge::ToHost(anchor.Position),
                                    text);
      SetTransform(host, anchor.ReservedId, text);
      SetTransform(host, anchor.TextEntityId, text);
    }
    if (angle > 0) {
      Qx3DViewAPI::AcGeMatrix3d turn;
      Tools::GetRotateAngleMatrix(angle, axis, pivot, turn);
      for (const QxVant::ID& id : path.ArrowEntityIds) SetTransform(host, id, turn);
    }
  }
  return true;
}

bool ReorientPairLabels(HostInterfaces host, std::vector<PairLabelPlacement> placements) {
  for (const PairLabelPlacement& pair : placements) {
    const auto pivot = ge::ToHost(pair.PivotPoint);
    const auto axis = ge::ToHost(pair.Axis);
    const auto reading = ge::ToHost(pair.TextDirection);
    double angle = 0;
    bool backwards = false;
    bool upside_down = false;
    Tools::GetAxisLabelRotateAngle(pivot, axis, reading, angle, backwards, upside_down);

    // The pair text reads across the line and stands along it, so its flags
    // are taken from where the turn by the angle brings it: backwards when
    // the turned reading direction points left, upside down when the line
    // points down on screen.
    ge::Point3d centre = pair.TextCentre;
    centre.rotateBy(angle, pair.Axis, pair.PivotPoint);
    ge::Vector3d turned_reading = pair.TextDirection;
    turned_reading.rotateBy(angle, pair.Axis);
    Tools::GetTextDirection(ge::ToHost(centre), ge::ToHost(turned_reading), axis, backwards, upside_down);

    if (angle > 0) {
      Qx3DViewAPI::AcGeMatrix3d turn;
      Tools::GetRotateAngleMatrix(angle, axis, pivot, turn);
      SetTransform(host, pair.ShaftEntityId, turn);
      SetTransform(host, pair.FirstHeadEntityId, turn);
      SetTransform(host, pair.SecondHeadEntityId, turn);
    }
    // An upside-down text turns half about its reading direction, a
    // backwards one half about the line, both through the text centre,
    // before the turn by the angle.
    Qx3DViewAPI::AcGeMatrix3d text;
    Tools::GetRotateAngleMatrixEx(angle, axis, pivot, upside_down, backwards, reading, ge::ToHost(pair.TextCentre),
                                  text);
    SetTransform(host, pair.TextEntityId, text);
  }
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
