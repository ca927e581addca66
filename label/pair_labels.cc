#include "label/pair_labels.h"

#include <cmath>
#include <utility>

#include "label/label_entities.h"
#include "label/label_geometry.h"
#include "label/reorient_labels.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// The dimension label's colour, for its arrow pieces.
constexpr Qx3DViewAPI::Colour kPairLabelColour = {127, 255, 0, 0};

// Draws the dimension label of one result; false at the first failing piece.
bool CreatePairLabel(CPipeLabelMng& manager, const HostBlock& host, const PairResult& result) {
  // The lower point first; on equal heights the first point.
  const bool first_lower = !(result.FirstPoint.z > result.SecondPoint.z);
  const ge::Point3d low = first_lower ? result.FirstPoint : result.SecondPoint;
  const ge::Point3d high = first_lower ? result.SecondPoint : result.FirstPoint;

  // Coincident points leave the axis zero; the up vector's vertical fallback
  // then gives the reading direction (-1, 0, 0), so nothing becomes NaN.
  const ge::Vector3d axis = (high - low).normal();
  const ge::Vector3d across = MakeLabelUpVector(axis).normal();

  const double head_length = manager.TotalLength * manager.LengthScale;
  const double head_half_width = manager.TotalLength * manager.WidthScale;
  const ArrowHead low_head = MakeArrowHead(low, axis, head_length, head_half_width, across);
  const ArrowHead high_head = MakeArrowHead(high, -axis, head_length, head_half_width, across);

  // Halves first: the same middle, also for points whose sum would run past
  // the largest double.
  const ge::Point3d middle(0.5 * low.x + 0.5 * high.x, 0.5 * low.y + 0.5 * high.y, 0.5 * low.z + 0.5 * high.z);
  const ge::Point3d text_position = middle + manager.ArrowTextDistance * across;
  const ge::Vector3d text_normal = across.crossProduct(axis);

  // A collision record with damaged points, or settings that are not
  // finite, would hand NaN or infinity to the host: nothing is drawn.
  if (!IsFinite(low_head.Wing1) || !IsFinite(low_head.Wing2) || !IsFinite(high_head.Wing1) ||
      !IsFinite(high_head.Wing2) || !IsFinite(text_position) || !std::isfinite(manager.TextHeight)) {
    return false;
  }

  const Qx3DViewAPI::TextInfo text =
      MakeTextInfo(text_position, across, text_normal, result.Text, manager.TextHeight);

  PairLabelPlacement placement;
  if (!CreateTextEntity(manager, host, placement, middle, text, axis)) return false;
  if (!CreateArrowEntity(LabelFamily::kPairLabel, manager, host, MakeArrowPiece({low, high}, kPairLabelColour, 1),
                         placement.ShaftEntityId) ||
      !CreateArrowEntity(LabelFamily::kPairLabel, manager, host,
                         MakeArrowPiece({low_head.Wing1, low, low_head.Wing2}, kPairLabelColour, 0),
                         placement.FirstHeadEntityId) ||
      !CreateArrowEntity(LabelFamily::kPairLabel, manager, host,
                         MakeArrowPiece({high_head.Wing1, high, high_head.Wing2}, kPairLabelColour, 0),
                         placement.SecondHeadEntityId)) {
    return false;
  }
  manager.PairLabelPlacements.push_back(std::move(placement));
  return true;
}

}  // namespace

bool CreatePairLabels(CPipeLabelMng& manager, HostBlock host) {
  // One pair is measured at a time; more results mean the caller lost track.
  if (manager.PairResults.size() > 1) return false;
  if (!manager.PairResults.empty() && !CreatePairLabel(manager, host, manager.PairResults.front())) return false;
  // The new label is built across the line; turn it to the viewer at once.
  ReorientPairLabels(host, manager.PairLabelPlacements);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
