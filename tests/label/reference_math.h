// A second, deliberately plain implementation of the little vector and
// matrix arithmetic the label code rests on (dot and cross products, the
// signed angle about a reference, Rodrigues turns about a line), written
// without the geometry library so that the reference tests compare the
// label code against arithmetic that shares none of its code. Also the
// text form of an ID, for the entity names the builders give.
#ifndef QXVANT_TESTS_LABEL_REFERENCE_MATH_H_
#define QXVANT_TESTS_LABEL_REFERENCE_MATH_H_

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "qxvant/ge_types.h"
#include "qxvant/id.h"

namespace ref {

struct V {
  double x = 0, y = 0, z = 0;
};

inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The length, scaled first so that no square overflows or underflows.
inline double Norm(V a) {
  const double m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  if (!(m > 0) || std::isinf(m)) return m == m ? m : std::nan("");
  const V s{a.x / m, a.y / m, a.z / m};
  return m * std::sqrt(Dot(s, s));
}
// A zero vector stays zero.
inline V Unit(V a) {
  const double n = Norm(a);
  return n > 0 ? (1.0 / n) * a : a;
}
// The unsigned angle, 0 to pi.
inline double Angle(V a, V b) {
  const double n = Norm(a) * Norm(b);
  if (!(n > 0)) return 0;
  return std::acos(std::clamp(Dot(a, b) / n, -1.0, 1.0));
}
// a.angleTo(b, r): the unsigned angle when r . (a x b) >= 0, else 2pi minus it.
inline double AngleTo(V a, V b, V r) {
  const double u = Angle(a, b);
  return Dot(r, Cross(a, b)) >= 0 ? u : 2 * std::acos(-1.0) - u;
}
// a turned by t about the axis k (right-hand rule), Rodrigues' formula.
inline V Rotate(V a, double t, V k) {
  k = Unit(k);
  return std::cos(t) * a + std::sin(t) * Cross(k, a) + (1 - std::cos(t)) * Dot(k, a) * k;
}

inline V Of(const Qx3DViewAPI::AcGePoint3d& p) { return {p.x, p.y, p.z}; }
inline V Of(const Qx3DViewAPI::AcGeVector3d& p) { return {p.x, p.y, p.z}; }
inline V Of(const double a[3]) { return {a[0], a[1], a[2]}; }
inline Qx3DViewAPI::AcGePoint3d P(V a) { return {a.x, a.y, a.z}; }
inline Qx3DViewAPI::AcGeVector3d W(V a) { return {a.x, a.y, a.z}; }

// Row-major 4 x 4 acting on column vectors.
struct M {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

inline M Mul(const M& a, const M& b) {
  M r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r.m[4 * i + j] = s;
    }
  }
  return r;
}

// The turn by t about the line through c along k.
inline M Rotation(double t, V k, V c) {
  k = Unit(k);
  const double cs = std::cos(t), sn = std::sin(t), c1 = 1 - cs;
  M r;
  const double rot[3][3] = {{cs + k.x * k.x * c1, k.x * k.y * c1 - k.z * sn, k.x * k.z * c1 + k.y * sn},
                            {k.y * k.x * c1 + k.z * sn, cs + k.y * k.y * c1, k.y * k.z * c1 - k.x * sn},
                            {k.z * k.x * c1 - k.y * sn, k.z * k.y * c1 + k.x * sn, cs + k.z * k.z * c1}};
  const double cv[3] = {c.x, c.y, c.z};
  for (int i = 0; i < 3; ++i) {
    double t_i = cv[i];
    for (int j = 0; j < 3; ++j) {
      r.m[4 * i + j] = rot[i][j];
      t_i -= rot[i][j] * cv[j];
    }
    r.m[4 * i + 3] = t_i;
  }
  return r;
}

inline V Apply(const M& a, V p) {
  return {a.m[0] * p.x + a.m[1] * p.y + a.m[2] * p.z + a.m[3], a.m[4] * p.x + a.m[5] * p.y + a.m[6] * p.z + a.m[7],
          a.m[8] * p.x + a.m[9] * p.y + a.m[10] * p.z + a.m[11]};
}

inline M Of(const Qx3DViewAPI::AcGeMatrix3d& a) {
  M r;
  std::copy(a.m, a.m + 16, r.m);
  return r;
}

// Largest entry difference.
inline double Distance(const M& a, const M& b) {
  double d = 0;
  for (int i = 0; i < 16; ++i) d = std::max(d, std::fabs(a.m[i] - b.m[i]));
  return d;
}

// Angles compared on the circle.
inline double AngleGap(double a, double b) { return Norm(V{std::cos(a) - std::cos(b), std::sin(a) - std::sin(b), 0}); }

inline V RandomVector(std::mt19937_64& rng, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  return {u(rng), u(rng), u(rng)};
}

// The registry text form of an ID, upper-case hexadecimal in braces.
inline std::string GuidText(const QxVant::ID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1, id.data2, id.data3,
                id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

}  // namespace ref

#endif  // QXVANT_TESTS_LABEL_REFERENCE_MATH_H_
