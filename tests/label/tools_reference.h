// The label geometry tools written out again from what they promise, for
// a camera (eye, up) and an origin offset: screen axes, reading flags, the
// turn about an axis towards the screen and the rotation matrices about
// absolute centres. The reference tests of the tools and of the labels that
// the tools turn compare against it.
#ifndef QXVANT_TESTS_LABEL_TOOLS_REFERENCE_H_
#define QXVANT_TESTS_LABEL_TOOLS_REFERENCE_H_

#include <cmath>

#include "reference_math.h"

namespace ref {

struct ToolsReference {
  static double Pi() { return std::acos(-1.0); }

  V eye, up, offset;

  void Axes(V p, V& a, V& b) const {
    const V d = Unit(p + offset - eye);
    a = Cross(d, up);
    b = Cross(a, d);
  }
  void TextDirection(V p, V v1, V v2, bool& f1, bool& f2) const {
    V a, b;
    Axes(p, a, b);
    f1 = Dot(v1, a) < 0;
    f2 = Dot(v2, b) < 0;
  }
  static double Snap(double x) {
    if (x <= Pi() / 4) return 0;
    if (x <= 3 * Pi() / 4) return Pi() / 2;
    if (x < 5 * Pi() / 4) return Pi();
    if (x < 7 * Pi() / 4) return 3 * Pi() / 2;
    return 0;
  }
  void RotateAngle(V p, V v1, V v2, bool snap, double& theta, bool& f1, bool& f2) const {
    V a, b;
    Axes(p, a, b);
    const V r = Angle(v1, {0, 0, 1}) > Pi() * 10 / 180 ? Cross(Cross(v1, b), v1) : a;
    theta = AngleTo(v2, r, v1);
    if (snap) theta = Snap(theta);
    f1 = Dot(v1, a) < 0;
    f2 = Dot(Rotate(v2, theta, v1), b) < 0;
  }
  M RotateMatrix(double theta, V v, V p) const { return Rotation(theta, v, p + offset); }
  M RotateMatrixEx(double theta, V v, V p, bool f1, bool f2, V u, V q) const {
    M m;
    if (f1) m = Rotation(Pi(), u, q + offset);
    if (f2) m = Mul(Rotation(Pi(), v, q + offset), m);
    return Mul(Rotation(theta, v, p + offset), m);
  }
  V TransPoint(V p, const M& m) const { return Apply(m, p + offset) - offset; }
};

}  // namespace ref

#endif  // QXVANT_TESTS_LABEL_TOOLS_REFERENCE_H_
