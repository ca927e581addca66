// A second, plain working of the label rules for the differential label
// tests: its own vectors, rotations and matrices (nothing of geometry/), the
// label up vector, the screen axes of a camera, the axis-label turn and the
// two turn matrices, as the rules state them step by step. Each decision the
// turn takes is reported with how near it came to going the other way, so
// that a test can leave out the cases that rounding may tip.
#ifndef QXVANT_TESTS_LABEL_LABEL_REFERENCE_H_
#define QXVANT_TESTS_LABEL_LABEL_REFERENCE_H_

#include <algorithm>
#include <array>
#include <cmath>

#include "qxvant/host_records.h"

namespace label_reference {

const double kPi = std::acos(-1.0);

struct V3 {
  double x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
// A vector of no length stays as it is.
inline V3 Unit(V3 a) {
  const double l = Length(a);
  return l > 0 ? (1 / l) * a : a;
}
// Unsigned angle, 0 to pi; 0 when either has no length.
inline double Angle(V3 a, V3 b) {
  const double la = Length(a), lb = Length(b);
  if (la == 0 || lb == 0) return 0;
  return std::acos(std::max(-1.0, std::min(1.0, Dot(a, b) / (la * lb))));
}
// Angle in [0, 2pi) about `ref`.
inline double AngleAbout(V3 a, V3 b, V3 ref) {
  const double u = Angle(a, b);
  return Dot(ref, Cross(a, b)) >= 0 ? u : 2 * kPi - u;
}
// `a` turned by `angle` about `axis` (right hand), Rodrigues' formula.
inline V3 Turn(V3 a, double angle, V3 axis) {
  const V3 k = Unit(axis);
  const double c = std::cos(angle), s = std::sin(angle);
  return c * a + s * Cross(k, a) + ((1 - c) * Dot(k, a)) * k;
}
inline V3 TurnPoint(V3 p, double angle, V3 axis, V3 through) { return through + Turn(p - through, angle, axis); }

inline V3 FromHost(const Qx3DViewAPI::AcGePoint3d& p) { return {p.x, p.y, p.z}; }
inline V3 FromHost(const Qx3DViewAPI::AcGeVector3d& v) { return {v.x, v.y, v.z}; }

// Row-major 4 x 4, acting on column vectors.
using M4 = std::array<double, 16>;

inline M4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
inline M4 operator*(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = s;
    }
  }
  return r;
}
// The turn by `angle` about the line through `p` along `axis`, built from
// the images of the unit vectors.
inline M4 Rotation(double angle, V3 axis, V3 p) {
  const V3 ex = Turn({1, 0, 0}, angle, axis), ey = Turn({0, 1, 0}, angle, axis), ez = Turn({0, 0, 1}, angle, axis);
  const V3 moved = TurnPoint({0, 0, 0}, angle, axis, p);
  return {ex.x, ey.x, ez.x, moved.x, ex.y, ey.y, ez.y, moved.y, ex.z, ey.z, ez.z, moved.z, 0, 0, 0, 1};
}
inline V3 Apply(const M4& m, V3 p) {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// The label up vector: (-1, 0, 0) within 1 degree of +Z or -Z, else the part
// of +Z across the direction (not normalised).
inline V3 LabelUp(V3 v) {
  const V3 d = Unit(v);
  const V3 z{0, 0, 1};
  if (Angle(d, z) < kPi / 180 || Angle(d, {0, 0, -1}) < kPi / 180) return {-1, 0, 0};
  return Cross(Cross(d, z), d);
}

// The camera's screen right A and screen up B at scene point p.
struct ScreenAxes {
  V3 right, up;
};
inline ScreenAxes AxesAt(const Qx3DViewAPI::HostCamera& camera, V3 offset, V3 p) {
  const V3 d = Unit(p + offset - FromHost(camera.eye));
  const V3 a = Cross(d, FromHost(camera.up));
  return {a, Cross(a, d)};
}

// The axis-label turn, and the smallest distance of a decision from its
// bound (angles in radians, dot products over the lengths).
struct AxisTurn {
  double angle = 0;
  bool f1 = false, f2 = false;
  double margin = 1;
};
inline double Cosine(V3 a, V3 b) {
  const double l = Length(a) * Length(b);
  return l > 0 ? Dot(a, b) / l : 0;
}
inline AxisTurn AxisLabelTurn(const Qx3DViewAPI::HostCamera& camera, V3 offset, V3 p, V3 v1, V3 v2) {
  const ScreenAxes s = AxesAt(camera, offset, p);
  AxisTurn t;
  const double tilt = Angle(v1, {0, 0, 1});
  const V3 r = tilt > kPi * 10 / 180 ? Cross(Cross(v1, s.up), v1) : s.right;
  t.angle = AngleAbout(v2, r, v1);
  t.f1 = Dot(v1, s.right) < 0;
  const V3 turned = Turn(v2, t.angle, v1);
  t.f2 = Dot(turned, s.up) < 0;
  // Near misses: the 10 degree bound, an angle near 0 or 2pi (or pi, where
  // the sign of the cross product decides), and the two flags' dot products.
  const double towards_r = Angle(v2, r);
  t.margin = std::min({std::fabs(tilt - kPi * 10 / 180), towards_r, std::fabs(kPi - towards_r),
                       std::fabs(Cosine(v1, s.right)), std::fabs(Cosine(turned, s.up)),
                       Length(r) / (1 + Length(v1) * Length(v1) * Length(s.up))});
  return t;
}

// Half turns about `side` and about `axis` through `centre` (when asked), then
// the turn by `angle` about `axis` through `pivot`: points absolute.
inline M4 TextTurn(double angle, V3 axis, V3 pivot, bool about_side, bool about_axis, V3 side, V3 centre) {
  M4 m = Identity();
  if (about_side) m = Rotation(kPi, side, centre);
  if (about_axis) m = Rotation(kPi, axis, centre) * m;
  return Rotation(angle, axis, pivot) * m;
}

}  // namespace label_reference

#endif  // QXVANT_TESTS_LABEL_LABEL_REFERENCE_H_
