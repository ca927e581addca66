#include "label/pair_labels.h"

#include <cmath>
#include <utility>
#include <vector>

#include "label/label_entities.h"
#include "label/pipe_labels.h"
#include "label/reorient_labels.h"

namespace QxVantAppAsynchCMDManager {

namespace {

bool IsFinite(const ge::Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

Qx3DViewAPI::VertexInfo Vertex(const ge::Point3d& p) {
  Qx3DViewAPI::VertexInfo vertex;  // normal (0, 0, 1), u = v = 0
  vertex.position[0] = p.x;
  vertex.position[1] = p.y;
  vertex.position[2] = p.z;
  return vertex;
}

Qx3DViewAPI::PrimitiveInfo Piece(std::vector<ge::Point3d> points, uint8_t line_flag) {
  Qx3DViewAPI::PrimitiveInfo piece;
  for (const ge::Point3d& p : points) piece.vertices.push_back(Vertex(p));
  piece.colour = {127, 255, 0, 0};
  piece.lineFlag = line_flag;
  return piece;
}

// Draws the dimension label of one result; false at the first failing piece.
bool CreatePairLabel(CPipeLabelMng& manager, const HostInterfaces& host, const PairResult& result) {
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
  const ge::Point3d low_wing1 = low + head_length * axis + head_half_width * across;
  const ge::Point3d low_wing2 = low + head_length * axis - head_half_width * across;
  const ge::Point3d high_wing1 = high - head_length * axis + head_half_width * across;
  const ge::Point3d high_wing2 = high - head_length * axis - head_half_width * across;

  const ge::Point3d middle(0.5 * (low.x + high.x), 0.5 * (low.y + high.y), 0.5 * (low.z + high.z));
  const ge::Point3d text_position = middle + manager.ArrowTextDistance * across;
  const ge::Vector3d text_normal = across.crossProduct(axis);

  // A collision record with damaged points, or settings that are not
  // finite, would hand NaN or infinity to the host: nothing is drawn.
  if (!IsFinite(low_wing1) || !IsFinite(low_wing2) || !IsFinite(high_wing1) || !IsFinite(high_wing2) ||
      !IsFinite(text_position) || !std::isfinite(manager.TextHeight)) {
    return false;
  }

  Qx3DViewAPI::TextInfo text;
  text.position[0] = text_position.x;
  text.position[1] = text_position.y;
  text.position[2] = text_position.z;
  text.direction[0] = across.x;
  text.direction[1] = across.y;
  text.direction[2] = across.z;
  text.normal[0] = text_normal.x;
  text.normal[1] = text_normal.y;
  text.normal[2] = text_normal.z;
  text.text = result.Text;
  text.height = manager.TextHeight;

  PairLabelPlacement placement;
  if (!CreateTextEntity(manager, host, placement, middle, text, axis)) return false;
  if (!CreateArrowEntity(LabelFamily::kPairLabel, manager, host, Piece({low, high}, 1), placement.ShaftEntityId)) {
    return false;
  }
  if (!CreateArrowEntity(LabelFamily::kPairLabel, manager, host, Piece({low_wing1, low, low_wing2}, 0),
                         placement.FirstHeadEntityId)) {
    return false;
  }
  if (!CreateArrowEntity(LabelFamily::kPairLabel, manager, host, Piece({high_wing1, high, high_wing2}, 0),
                         placement.SecondHeadEntityId)) {
    return false;
  }
  manager.PairLabelPlacements.push_back(std::move(placement));
  return true;
}

}  // namespace

bool CreatePairLabels(CPipeLabelMng& manager, HostInterfaces host) {
  // One pair is measured at a time; more results mean the caller lost track.
  if (manager.PairResults.size() > 1) return false;
  if (!manager.PairResults.empty() && !CreatePairLabel(manager, host, manager.PairResults.front())) return false;
  // The new label is built across the line; turn it to the viewer at once.
  ReorientPairLabels(host, manager.PairLabelPlacements);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
