/*
 * Turns pipe directions and points into the vectors, arrow-head corners and host records from
 * which labels are drawn. A label's up vector comes from its direction, wing points come from a
 * tip and two directions, and the two record makers then copy such results field by field into
 * host structures. Nothing here calls the finiteness checks, so bad coordinates pass straight
 * through unless the caller tests them.
 */
#include "label/label_geometry.h"

#include <cmath>

namespace QxVantAppAsynchCMDManager {

ge::Vector3d MakeLabelUpVector(const ge::Vector3d& direction) {
  static const double kOneDegree = std::acos(-1.0) / 180.0;
  const ge::Vector3d& up = ge::Vector3d::kZAxis;
  const ge::Vector3d d = direction.normal();
  // A zero direction has angle 0 to +Z (angleTo's rule for zero vectors) and
  // so takes the vertical fallback (-1, 0, 0): finite in every case.
  if (d.angleTo(up) < kOneDegree || d.angleTo(-up) < kOneDegree) return ge::Vector3d(-1, 0, 0);
  // For unit d this equals Z - (d.Z)d, so its length is the sine of the angle to vertical: d =
  // (0.6, 0, 0.8) gives (-0.48, 0, 0.36), length 0.6. Normalise it before using it as a distance.
  return d.crossProduct(up).crossProduct(d);
}

double EyeDistance(const ge::Point3d& eye, const ge::Point3d& p) { return (eye - p).lengthInRange(); }

bool IsFinite(const ge::Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool IsFinite(const ge::Vector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Qx3DViewAPI::AcGeMatrix3d& m) {
  for (double value : m.m) {
    // One infinite or NaN entry rejects the whole matrix, translation included.
    if (!std::isfinite(value)) return false;
  }
  return true;
}

ArrowHead MakeArrowHead(const ge::Point3d& tip, const ge::Vector3d& back, double length, double half_width,
                        const ge::Vector3d& side) {
  // Tip (10, 0, 0), back (-1, 0, 0), length 2 give base (8, 0, 0); half_width 1 along side (0, 1,
  // 0) puts the wings at (8, 1, 0) and (8, -1, 0). A side that is not of unit length scales the
  // width.
  const ge::Point3d base = tip + length * back;
  return {base + half_width * side, base - half_width * side};
}

Qx3DViewAPI::PrimitiveInfo MakeArrowPiece(std::initializer_list<ge::Point3d> points,
                                          const Qx3DViewAPI::Colour& colour, uint8_t line_flag) {
  Qx3DViewAPI::PrimitiveInfo piece;
  piece.vertices.reserve(points.size());
  // Vertices keep the order of the points, and their number is not checked against line_flag.
  for (const ge::Point3d& p : points) {
    Qx3DViewAPI::VertexInfo vertex;
    vertex.position[0] = p.x;
    vertex.position[1] = p.y;
    vertex.position[2] = p.z;
    piece.vertices.push_back(vertex);
  }
  piece.colour = colour;
  piece.lineFlag = line_flag;
  return piece;
}

Qx3DViewAPI::TextInfo MakeTextInfo(const ge::Point3d& position, const ge::Vector3d& direction,
                                   const ge::Vector3d& normal, const std::string& text, double height) {
  Qx3DViewAPI::TextInfo info;
  info.position[0] = position.x;
  info.position[1] = position.y;
  info.position[2] = position.z;
  info.direction[0] = direction.x;
  info.direction[1] = direction.y;
  info.direction[2] = direction.z;
  info.normal[0] = normal.x;
  info.normal[1] = normal.y;
  info.normal[2] = normal.z;
  info.text = text;
  info.height = height;
  return info;
}

}  // namespace QxVantAppAsynchCMDManager
