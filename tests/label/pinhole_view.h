// What a text entity looks like through the host's camera taken as a true
// pinhole (eye, look-at, up), independent of the screen axes at one point
// that the label code works with, and the three rules a shown text must
// meet: front to the eye, reading left to right (bottom to top within a
// degree of the screen's vertical), never edge-on.
#ifndef QXVANT_TESTS_LABELS_PINHOLE_VIEW_H_
#define QXVANT_TESTS_LABELS_PINHOLE_VIEW_H_

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/ge.h"
#include "qxvant/host_records.h"

namespace label_test {

struct Pinhole {
  ge::Point3d eye;
  ge::Vector3d forward, right, up;

  explicit Pinhole(const Qx3DViewAPI::HostCamera& camera)
      : eye(ge::FromHost(camera.eye)),
        forward((ge::FromHost(camera.lookAt) - eye).normal()),
        right(forward.crossProduct(ge::FromHost(camera.up)).normal()),
        up(right.crossProduct(forward)) {}

  double Depth(const ge::Point3d& p) const { return (p - eye).dotProduct(forward); }
  // Picture coordinates, x right and y up, at unit focal length.
  void Project(const ge::Point3d& p, double& x, double& y) const {
    const ge::Vector3d rel = p - eye;
    const double z = rel.dotProduct(forward);
    x = rel.dotProduct(right) / z;
    y = rel.dotProduct(up) / z;
  }
};

// A text quad as shown: its corners after the entity's transform
// (absolute coordinates), named by their texture coordinates.
struct ShownQuad {
  ge::Point3d bottom_left, bottom_right, top_left, centre;
  bool finite = true;

  ge::Vector3d Reading() const { return bottom_right - bottom_left; }
  ge::Vector3d Up() const { return top_left - bottom_left; }
  ge::Vector3d Normal() const { return Reading().crossProduct(Up()).normal(); }
};

inline ShownQuad ShowQuad(const std::vector<Qx3DViewAPI::VertexInfo>& quad, const ge::Matrix3d& m,
                          const ge::Vector3d& offset) {
  ShownQuad shown;
  ge::Vector3d sum;
  for (const auto& v : quad) {
    const ge::Point3d p = m * (ge::Point3d(v.position[0], v.position[1], v.position[2]) + offset);
    if (v.u == 0 && v.v == 1) shown.bottom_left = p;
    if (v.u == 1 && v.v == 1) shown.bottom_right = p;
    if (v.u == 0 && v.v == 0) shown.top_left = p;
    sum = sum + (p - ge::Point3d());
  }
  shown.centre = ge::Point3d() + 0.25 * sum;
  for (double x : m.m) shown.finite = shown.finite && std::isfinite(x);
  return shown;
}

// Empty when `shown`, a text turning about `axis`, meets the three rules
// through `camera`; else what it breaks.
inline std::string BrokenRules(const Pinhole& camera, const ShownQuad& shown, const ge::Vector3d& axis) {
  const double pi = std::acos(-1.0);
  std::ostringstream broken;
  if (!shown.finite) return "not finite";
  const ge::Vector3d sight = (shown.centre - camera.eye).normal();
  const ge::Vector3d normal = shown.Normal();
  if (!(normal.dotProduct(camera.eye - shown.centre) > 0)) broken << "mirrored; ";

  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  camera.Project(shown.bottom_left, x0, y0);
  camera.Project(shown.bottom_right, x1, y1);
  const double dx = x1 - x0, dy = y1 - y0;
  const bool vertical = std::atan2(std::fabs(dx), std::fabs(dy)) <= pi / 180;
  if (vertical ? !(dy > 0) : !(dx > 0)) broken << (vertical ? "reads downwards; " : "reads leftwards; ");

  const double shown_cos = std::fabs(normal.dotProduct(sight));
  const ge::Vector3d k = axis.normal();
  const double along = std::fabs(k.dotProduct(sight));
  const double needed = along > std::cos(pi / 6) ? 0.5 : 0.5 * std::sqrt(1 - along * along);
  if (!(shown_cos >= needed)) broken << "edge-on (|cos| " << shown_cos << " < " << needed << "); ";
  return broken.str();
}

}  // namespace label_test

#endif  // QXVANT_TESTS_LABELS_PINHOLE_VIEW_H_
