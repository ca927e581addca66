// The polyline walk of arc lengths segment by segment from the start, as
// Polyline3d did before it summed its lengths once: the reference its
// bisection is held to in tests and timed against in benchmarks.
//
// Plain functions of their arguments; thread-compatible.
#ifndef QXVANT_TESTS_GEOMETRY_STRAIGHT_WALK_H_
#define QXVANT_TESTS_GEOMETRY_STRAIGHT_WALK_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/ge.h"

namespace ge_reference {

// Clamps floor(t) to a valid segment index. The negated test also sends NaN to 0, which must
// happen before the cast, as converting NaN or a negative value to an unsigned type is undefined.
// At the end parameter the last segment is taken: t = 2 with 2 segments gives 1. There must be at
// least one segment, or segments - 1 wraps around.
inline std::size_t SegmentAt(double t, std::size_t segments) {
  const double index = std::floor(t);
  if (!(index > 0)) return 0;
  const auto i = static_cast<std::size_t>(index);
  return i < segments ? i : segments - 1;
}

inline double StraightLength(const std::vector<ge::Point3d>& points, double t0, double t1) {
  if (points.size() < 2) return 0.0;
  const double end = static_cast<double>(points.size() - 1);
  t0 = std::clamp(t0, 0.0, end);
  t1 = std::clamp(t1, 0.0, end);
  if (!(t0 == t0) || !(t1 == t1)) return 0.0;
  if (t1 < t0) std::swap(t0, t1);
  const std::size_t segments = points.size() - 1;
  double total = 0.0;
  for (std::size_t i = SegmentAt(t0, segments); i < segments; ++i) {
    // Cuts the range to this segment. For lengths 3 and 4, the range 0.5 to 1.5 adds 0.5 * 3 and
    // 0.5 * 4, giving 3.5.
    const double a = std::max(t0, static_cast<double>(i));
    const double b = std::min(t1, static_cast<double>(i + 1));
    if (b <= a) break;
    total += (b - a) * points[i].distanceTo(points[i + 1]);
  }
  return total;
}

inline double StraightParamAtLength(const std::vector<ge::Point3d>& points, double t0, double s, bool forward = true,
                                    double tol = ge::kTol) {
  if (points.size() < 2) return 0.0;
  const double end = static_cast<double>(points.size() - 1);
  if (!(t0 == t0)) t0 = 0.0;
  t0 = std::clamp(t0, 0.0, end);
  if (!(s == s)) return t0;
  if (s < 0) {
    s = -s;
    forward = !forward;
  }
  if (s == 0) return t0;
  if (!(tol > 0)) tol = 0;
  const std::size_t segments = points.size() - 1;
  double t = t0;
  if (forward) {
    for (std::size_t i = SegmentAt(t, segments); i < segments; ++i) {
      const double seg = points[i].distanceTo(points[i + 1]);
      const double stop = static_cast<double>(i + 1);
      const double available = (stop - t) * seg;
      // An end within tol of the vertex falls through and snaps to it below. A segment of no
      // length can't pass this test, because s is still positive, so the division is never by
      // zero. With lengths 3 and 4, s = 5 leaves 2 after the first segment and returns 1 + 2/4 =
      // 1.5.
      if (s <= available - tol) return t + s / seg;
      s -= available;
      t = stop;
      if (s <= tol) return t;
    }
    return end;
  }
  while (t > 0) {
    double base = std::floor(t);
    // On a vertex the walk needs the segment behind it: t = 2 uses segment 1. Without this step,
    // available would be 0 and t would never move.
    if (base == t) base -= 1.0;
    const auto i = static_cast<std::size_t>(base);
    const double seg = points[i].distanceTo(points[i + 1]);
    const double available = (t - base) * seg;
    if (s <= available - tol) return t - s / seg;
    s -= available;
    t = base;
    if (s <= tol) return t;
  }
  return 0.0;
}

}  // namespace ge_reference

#endif  // QXVANT_TESTS_GEOMETRY_STRAIGHT_WALK_H_
