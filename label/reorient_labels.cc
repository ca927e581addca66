#include "label/reorient_labels.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "label/label_geometry.h"
#include "label/label_legibility.h"
#include "label/label_turn.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// A turn that doubles cannot say (a label near the largest double) is not
// given: the entity keeps the transform it had.
void SetTransform(const HostBlock& host, const QxVant::ID& id, const Qx3DViewAPI::AcGeMatrix3d& matrix) {
  if (host.Entities() != nullptr && IsFinite(matrix)) host.Entities()->SetEntityTransform(id, matrix, 0);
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

// The text matrix the turn rules gave, mended when it leaves the text
// unreadable from the camera; `arrows` then says how the label's arrow
// pieces turn.
struct CheckedTurn {
  Qx3DViewAPI::AcGeMatrix3d text;
  bool arrows_follow = false;
  double arrow_angle = 0;
};

CheckedTurn CheckTurn(const Qx3DViewAPI::AcGeMatrix3d& today, bool have_view, const LabelView& view,
                      const BuiltText& built, const TurnAxis& axis) {
  CheckedTurn checked;
  checked.text = today;
  if (!have_view) return checked;
  const MendedTurn mend = MendTextTurn(view, built, axis, ge::FromHost(today));
  if (!mend.mended) return checked;
  checked.text = ge::ToHost(mend.text);
  checked.arrows_follow = mend.arrows_follow;
  checked.arrow_angle = mend.arrow_angle;
  return checked;
}

// Arrow pieces turn with a mended text that stayed in its axis plane, else
// by the rules' angle (and only when it is above 0).
template <typename Ids>
void TurnArrowsWith(const HostBlock& host, const CheckedTurn& checked, double angle, const ge::Vector3d& axis,
                    const ge::Point3d& pivot, const Ids& ids) {
  if (checked.arrows_follow) {
    const Qx3DViewAPI::AcGeMatrix3d plain = AxisTurnMatrix(checked.arrow_angle, axis, pivot);
    for (const QxVant::ID& id : ids) SetTransform(host, id, plain);
    return;
  }
  TurnArrows(host, angle, axis, pivot, ids);
}

void TurnArrowsWith(const HostBlock& host, const CheckedTurn& checked, double angle, const ge::Vector3d& axis,
                    const ge::Point3d& pivot, std::initializer_list<QxVant::ID> ids) {
  TurnArrowsWith<std::initializer_list<QxVant::ID>>(host, checked, angle, axis, pivot, ids);
}

// A path mark turns with the path's last arrow, but reads along its own
// arrow, which on a bent path runs another way: it must read well about
// both. A mark that fails is mended about its own arrow (a mend there faces
// the eye at least half-way, which both checks accept), or, when only the
// path's axis finds fault, about that axis as for a straight path. Only a
// mend in the path's own axis plane carries the path's arrows with it.
CheckedTurn CheckMarkTurn(const Qx3DViewAPI::AcGeMatrix3d& today, bool have_view, const LabelView& view,
                          const TextAnchor& mark, const TurnAxis& path_axis) {
  const BuiltText built{mark.Centre, mark.Reading, mark.Up, true, mark.Height / 2.0};
  const TurnAxis own_axis{mark.Pivot, mark.Reading};
  CheckedTurn checked;
  checked.text = today;
  if (!have_view) return checked;
  const ge::Matrix3d shown = ge::FromHost(today);
  if (IsLegible(view, built, own_axis.direction, shown) && IsLegible(view, built, path_axis.direction, shown)) {
    return checked;
  }
  const bool along_path =
      mark.Reading.crossProduct(path_axis.direction.normal()).length() < 1e-9 &&
      mark.Reading.dotProduct(path_axis.direction) > 0;
  MendedTurn mend = MendTextTurn(view, built, own_axis, shown);
  if (!mend.mended) {
    mend = MendTextTurn(view, built, path_axis, shown);
  } else if (!along_path) {
    mend.arrows_follow = false;
  }
  if (!mend.mended) return checked;
  checked.text = ge::ToHost(mend.text);
  checked.arrows_follow = mend.arrows_follow;
  checked.arrow_angle = mend.arrow_angle;
  return checked;
}

}  // namespace

bool ReorientLabels(CPipeLabelMng& manager, HostBlock host) {
  if (manager.ShowPipeLabel && !ReorientPipeLabels(manager, host, manager.PipeLabelPlacements)) return false;
  if (manager.PathArrowsShown && !ReorientPathLabels(host, manager.PathLabelPlacements)) return false;
  if (manager.PairLabelsShown && !ReorientPairLabels(host, manager.PairLabelPlacements)) return false;
  return true;
}

bool ReorientPipeLabels(CPipeLabelMng& manager, HostBlock host, const std::vector<LabelPlacement>& placements) {
  // Only labels near the eye are shown, so only those are worth turning: the
  // names of the near records, looked up in one set rather than a walk of
  // every near record for each placement. The names are gathered into one
  // block first, so that a look-up reads that block rather than a record
  // somewhere in a list far larger than the cache.
  std::size_t bytes = 0;
  for (const PipeLabelInfo& record : manager.NearPipeLabels) bytes += record.Name.size();
  std::string names;
  names.reserve(bytes);
  std::unordered_set<std::string_view> near;
  near.reserve(manager.NearPipeLabels.size());
  for (const PipeLabelInfo& record : manager.NearPipeLabels) {
    const std::size_t at = names.size();
    names += record.Name;  // within the reservation: the block never moves
    near.insert(std::string_view(names).substr(at));
  }
  for (const LabelPlacement& label : placements) {
    if (near.count(label.Name) == 0) continue;
    LabelTurn turn;
    LabelView view;
    // Without a camera the label keeps what it has.
    if (!FindLabelTurn(label.AnchorPoint, label.Direction, label.UpVector, turn, view)) continue;
    const ge::Vector3d reading = label.Direction.normal();
    const BuiltText built{label.TextCentre, reading, MakeLabelUpVector(reading).normal(), true,
                          label.TextHeight / 2.0};
    const CheckedTurn checked =
        CheckTurn(TextTurnMatrix(turn.angle, label.Direction, label.AnchorPoint, turn.backwards, turn.upside_down,
                                 label.UpVector, label.TextCentre),
                  true, view, built, {label.AnchorPoint, label.Direction});
    // Null for labels without an arrow; the host ignores those.
    TurnArrowsWith(host, checked, turn.angle, label.Direction, label.AnchorPoint,
                   {label.ShaftEntityId, label.HeadEntityId});
    SetTransform(host, label.TextEntityId, checked.text);
  }
  return true;
}

bool ReorientPathLabels(HostBlock host, const std::vector<PathLabelPlacement>& placements) {
  for (const PathLabelPlacement& path : placements) {
    // One axis, pivot and angle for every piece of the path: those of its
    // last arrow. Without a camera the angle stays 0 and the texts show their
    // geometry as built.
    LabelTurn turn;
    LabelView view;
    const bool have_view = FindLabelTurn(path.PivotPoint, path.Direction, path.UpVector, turn, view);
    const TurnAxis path_axis{path.PivotPoint, path.Direction};
    // The arrows follow the first mark mended in the path's axis plane: one
    // turn for every arrow of the path, as for its marks.
    CheckedTurn arrows;
    for (const TextAnchor& anchor : path.TextAnchors) {
      const CheckedTurn checked =
          CheckMarkTurn(TextTurnMatrix(turn.angle, path.Direction, path.PivotPoint, turn.backwards,
                                       turn.upside_down, path.UpVector, anchor.Position),
                        have_view, view, anchor, path_axis);
      if (checked.arrows_follow && !arrows.arrows_follow) arrows = checked;
      SetTransform(host, anchor.ReservedId, checked.text);
      SetTransform(host, anchor.TextEntityId, checked.text);
    }
    TurnArrowsWith(host, arrows, turn.angle, path.Direction, path.PivotPoint, path.ArrowEntityIds);
  }
  return true;
}

bool ReorientPairLabels(HostBlock host, const std::vector<PairLabelPlacement>& placements) {
  for (const PairLabelPlacement& pair : placements) {
    LabelTurn turn;
    LabelView view;
    const bool have_view = FindLabelTurn(pair.PivotPoint, pair.Axis, pair.TextDirection, turn, view);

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

    // An upside-down text turns half about its reading direction, a
    // backwards one half about the line, both through the text centre,
    // before the turn by the angle.
    const CheckedTurn checked =
        CheckTurn(TextTurnMatrix(turn.angle, pair.Axis, pair.PivotPoint, turn.upside_down, turn.backwards,
                                 pair.TextDirection, pair.TextCentre),
                  have_view, view,
                  {pair.TextCentre, pair.TextDirection.normal(), pair.Axis.normal(), false, pair.TextHeight / 2.0},
                  {pair.PivotPoint, pair.Axis});
    TurnArrowsWith(host, checked, turn.angle, pair.Axis, pair.PivotPoint,
                   {pair.ShaftEntityId, pair.FirstHeadEntityId, pair.SecondHeadEntityId});
    SetTransform(host, pair.TextEntityId, checked.text);
  }
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
