// The geometry operations against a reference written from what their callers
// rely on, on seeded random cases: Rodrigues' formula for turns, the signed
// angle by its reference vector, matrices as row-major column-vector maps,
// and a polyline walked segment by segment.
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/ge.h"

namespace ge {
namespace {

using V = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kCases = 2000;

V Of(const Vector3d& v) { return {v.x, v.y, v.z}; }
V Of(const Point3d& p) { return {p.x, p.y, p.z}; }
V Add(const V& a, const V& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V Sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V Scale(const V& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V Cross(const V& a, const V& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm(const V& a) { return std::sqrt(Dot(a, a)); }

// Rodrigues: v cos t + (k x v) sin t + k (k . v)(1 - cos t), k the unit axis.
V Turn(const V& v, double angle, const V& axis) {
  const V k = Scale(axis, 1.0 / Norm(axis));
  return Add(Add(Scale(v, std::cos(angle)), Scale(Cross(k, v), std::sin(angle))),
             Scale(k, Dot(k, v) * (1 - std::cos(angle))));
}

double UnsignedAngle(const V& a, const V& b) { return std::atan2(Norm(Cross(a, b)), Dot(a, b)); }

// Distances of results are measured against the size of what went in.
void ExpectClose(const V& actual, const V& expected, double size, const char* what, int i) {
  const double tolerance = 1e-12 * (1 + size);
  for (int c = 0; c < 3; ++c) {
    ASSERT_NEAR(actual[c], expected[c], tolerance) << what << ", case " << i << ", component " << c;
  }
}

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  double Number() { return std::uniform_real_distribution<double>(-10, 10)(engine_); }
  V Vec() { return {Number(), Number(), Number()}; }
  // A vector well away from zero length, so that directions are defined.
  V Direction() {
    for (;;) {
      V v = Vec();
      if (Norm(v) > 0.5) return v;
    }
  }
  double Angle() { return std::uniform_real_distribution<double>(-2 * kPi, 2 * kPi)(engine_); }
  int Count(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

 private:
  std::mt19937 engine_;
};

Vector3d Vec(const V& v) { return {v[0], v[1], v[2]}; }
Point3d Pt(const V& v) { return {v[0], v[1], v[2]}; }

TEST(GeometryReference, VectorsCrossNormalizeAndMeasureAsWritten) {
  Random random(11);
  for (int i = 0; i < kCases; ++i) {
    const V a = random.Direction(), b = random.Direction();
    ExpectClose(Of(Vec(a).crossProduct(Vec(b))), Cross(a, b), 100, "cross product", i);
    Vector3d unit = Vec(a);
    unit.normalize();
    ExpectClose(Of(unit), Scale(a, 1 / Norm(a)), 1, "normalize", i);
    ASSERT_NEAR(Pt(a).distanceTo(Pt(b)), Norm(Sub(a, b)), 1e-12 * (1 + Norm(Sub(a, b)))) << i;
    const double angle = Vec(a).angleTo(Vec(b));
    ASSERT_NEAR(angle, UnsignedAngle(a, b), 1e-9) << i;
    ASSERT_GE(angle, 0.0);
    ASSERT_LE(angle, kPi);
  }
}

TEST(GeometryReference, TheAngleByAReferenceIsSignedByIt) {
  Random random(12);
  for (int i = 0; i < kCases; ++i) {
    const V a = random.Direction(), b = random.Direction(), ref = random.Direction();
    const double unsigned_angle = UnsignedAngle(a, b);
    // Near the plane of a and b the sign is a matter of rounding: skip it.
    const double side = Dot(ref, Cross(a, b));
    if (std::fabs(side) < 1e-6 * Norm(ref) * Norm(a) * Norm(b)) continue;
    const double expected = side >= 0 ? unsigned_angle : 2 * kPi - unsigned_angle;
    const double angle = Vec(a).angleTo(Vec(b), Vec(ref));
    ASSERT_NEAR(angle, expected, 1e-9) << i;
    ASSERT_GE(angle, 0.0);
    ASSERT_LT(angle, 2 * kPi);
  }
}

TEST(GeometryReference, TurningAboutTheReferenceByItsAngleReachesTheTarget) {
  // a and v both perpendicular to ref: a turned about ref by a.angleTo(v, ref)
  // points along v.
  Random random(13);
  for (int i = 0; i < kCases; ++i) {
    const V ref = random.Direction();
    const V a = Cross(ref, random.Direction()), v = Cross(ref, random.Direction());
    if (Norm(a) < 0.5 || Norm(v) < 0.5) continue;
    Vector3d turned = Vec(a);
    turned.rotateBy(Vec(a).angleTo(Vec(v), Vec(ref)), Vec(ref));
    ExpectClose(Scale(Of(turned), 1 / Norm(a)), Scale(v, 1 / Norm(v)), 1e3, "turn to target", i);
  }
}

TEST(GeometryReference, TurnsFollowRodriguesAboutAxesAndLines) {
  Random random(14);
  for (int i = 0; i < kCases; ++i) {
    const V v = random.Vec(), axis = random.Direction(), p0 = random.Vec(), p = random.Vec();
    const double angle = random.Angle();
    Vector3d turned = Vec(v);
    turned.rotateBy(angle, Vec(axis));
    ExpectClose(Of(turned), Turn(v, angle, axis), 20, "vector turn", i);

    const V expected = Add(p0, Turn(Sub(p, p0), angle, axis));
    Point3d point = Pt(p);
    point.rotateBy(angle, Vec(axis), Pt(p0));
    ExpectClose(Of(point), expected, 40, "point turn", i);
    ExpectClose(Of(Matrix3d::rotation(angle, Vec(axis), Pt(p0)) * Pt(p)), expected, 40, "rotation matrix", i);
    Matrix3d set;
    set.setToRotation(angle, Vec(axis), Pt(p0));
    ExpectClose(Of(set * Pt(p)), expected, 40, "setToRotation", i);
  }
}

// x' = m00 x + m01 y + m02 z + m03, likewise rows 1 and 2.
V Apply(const double (&m)[16], const V& p) {
  V out{};
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
  return out;
}

TEST(GeometryReference, MatricesAreRowMajorAndPostMultLetsTheOtherActFirst) {
  Random random(15);
  for (int i = 0; i < kCases; ++i) {
    Matrix3d a = Matrix3d::rotation(random.Angle(), Vec(random.Direction()), Pt(random.Vec()));
    Matrix3d b = Matrix3d::rotation(random.Angle(), Vec(random.Direction()), Pt(random.Vec()));
    for (int k = 0; k < 12; ++k) a.m[k] += random.Number() / 10;  // any affine map, not only turns
    const V p = random.Vec();
    ExpectClose(Of(a * Pt(p)), Apply(a.m, p), 100, "matrix on a point", i);
    const V both = Apply(a.m, Apply(b.m, p));
    ExpectClose(Of((a * b) * Pt(p)), both, 1e3, "product", i);
    Matrix3d post = a;
    post.postMultBy(b);
    ExpectClose(Of(post * Pt(p)), both, 1e3, "postMultBy", i);
  }
}

TEST(GeometryReference, PolylinesWalkTheirSegmentsInOrder) {
  Random random(16);
  for (int i = 0; i < kCases / 4; ++i) {
    std::vector<Point3d> points;
    std::vector<V> corners;
    const int n = random.Count(2, 9);
    for (int k = 0; k < n; ++k) {
      // Each step well away from zero length, so that every segment has a direction.
      corners.push_back(k == 0 ? random.Vec() : Add(corners.back(), random.Direction()));
      points.push_back(Pt(corners.back()));
    }
    std::vector<double> reach{0};  // arc length up to each corner
    for (int k = 1; k < n; ++k) reach.push_back(reach.back() + Norm(Sub(corners[k], corners[k - 1])));
    const double total = reach.back();

    const Polyline3d line(points);
    const double t0 = line.startParam(), t1 = line.endParam();
    ASSERT_NEAR(line.length(t0, t1), total, 1e-12 * total) << i;
    ExpectClose(Of(line.evalPoint(line.paramAtLength(t0, 0, true))), corners.front(), total, "length 0", i);
    ExpectClose(Of(line.evalPoint(line.paramAtLength(t0, total, true))), corners.back(), total, "whole length", i);

    std::mt19937 engine(static_cast<unsigned>(i));
    for (int probe = 0; probe < 5; ++probe) {
      const double s = std::uniform_real_distribution<double>(0, total)(engine);
      int k = 1;
      while (k < n - 1 && reach[k] < s) ++k;
      const V along = Sub(corners[k], corners[k - 1]);
      const V expected = Add(corners[k - 1], Scale(along, (s - reach[k - 1]) / Norm(along)));
      Point3d point;
      Vector3d derivative;
      const double t = line.paramAtLength(t0, s, true);
      ASSERT_TRUE(line.evalPoint(t, point, derivative)) << i;
      ExpectClose(Of(point), expected, total, "point at length", i);
      ExpectClose(Of(line.evalPoint(t)), expected, total, "evalPoint", i);
      ASSERT_NEAR(line.length(t0, t), s, 1e-9 * (1 + total)) << i;
      // The derivative points along the direction of travel of the segment
      // the point lies on (either one at a corner).
      const bool on_corner = std::fabs(s - reach[k]) < 1e-9 || std::fabs(s - reach[k - 1]) < 1e-9;
      if (!on_corner) {
        const V d = Of(derivative);
        ASSERT_GT(Dot(d, along), 0) << i;
        ASSERT_LT(Norm(Cross(d, along)), 1e-9 * Norm(d) * Norm(along)) << i;
      }
    }
  }
}

}  // namespace
}  // namespace ge
