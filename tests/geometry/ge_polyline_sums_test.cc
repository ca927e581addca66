// Polyline3d's summed arc lengths and bisection, held to the walk segment by
// segment from the start that they replace: the same parameters bit for bit
// where the arithmetic is exact, the same points within rounding elsewhere,
// and the walk itself on lines whose lengths cannot be summed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "geometry/ge.h"
#include "straight_walk.h"

namespace ge {
namespace {

using ge_reference::StraightLength;
using ge_reference::StraightParamAtLength;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whole-unit steps along the axes, a tenth of them repeated points: every
// segment length, every sum of them and every quarter of a step is exact, so
// any difference from the walk would be a difference of rule, not rounding.
std::vector<Point3d> GridPath(std::mt19937_64& rng, std::size_t n) {
  std::vector<Point3d> points;
  Point3d p(static_cast<double>(rng() % 7), 0, 0);
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back(p);
    const double step = rng() % 10 == 0 ? 0.0 : static_cast<double>(1 + rng() % 5) * (rng() % 2 ? 1 : -1);
    const unsigned axis = static_cast<unsigned>(rng() % 3);
    p += Vector3d(axis == 0 ? step : 0, axis == 1 ? step : 0, axis == 2 ? step : 0);
  }
  return points;
}

// Steps in random directions with lengths spread over 10^-spread..10^spread,
// a tenth of them repeated points.
std::vector<Point3d> UnevenPath(std::mt19937_64& rng, std::size_t n, double spread) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<double> exponent(-spread, spread);
  std::vector<Point3d> points;
  Point3d p(1000 * unit(rng), 1000 * unit(rng), 0);
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back(p);
    const double scale = rng() % 10 == 0 ? 0.0 : std::pow(10.0, exponent(rng));
    p += Vector3d(unit(rng), unit(rng), unit(rng)) * scale;
  }
  return points;
}

double Quarter(std::mt19937_64& rng, double low, double high) {
  const auto steps = static_cast<uint64_t>(4 * (high - low)) + 1;
  return low + static_cast<double>(rng() % steps) / 4.0;
}

TEST(PolylineSumsTest, ExactLengthsGiveTheWalksParametersBitForBit) {
  // Quarter parameters and lengths land on vertices, on segment ends within
  // the tolerance and exactly at it, outside the range and on repeated points.
  const double tolerances[] = {kTol, 0.0, 0.25, 0.5, -1.0};
  std::mt19937_64 rng(1);
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<Point3d> points = GridPath(rng, static_cast<std::size_t>(2 + rng() % 40));
    const Polyline3d line(points);
    const double end = line.endParam();
    const double total = StraightLength(points, 0, end);
    ASSERT_EQ(line.length(0, end), total);
    for (int query = 0; query < 100; ++query) {
      const double t0 = Quarter(rng, -1, end + 1);
      const double t1 = Quarter(rng, -1, end + 1);
      const double s = Quarter(rng, -total - 2, total + 2);
      const bool forward = rng() % 2 == 0;
      const double tol = tolerances[rng() % 5];
      EXPECT_EQ(line.paramAtLength(t0, s, forward, tol), StraightParamAtLength(points, t0, s, forward, tol))
          << "trial " << trial << " t0 " << t0 << " s " << s << " forward " << forward << " tol " << tol;
      EXPECT_EQ(line.length(t0, t1), StraightLength(points, t0, t1)) << "trial " << trial << " " << t0 << ".." << t1;
    }
  }
}

TEST(PolylineSumsTest, RandomPathsGiveTheWalksParameters) {
  std::mt19937_64 rng(2);
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<Point3d> points = UnevenPath(rng, static_cast<std::size_t>(2 + rng() % 200), 1.0);
    const Polyline3d line(points);
    const double end = line.endParam();
    const double total = line.length(0, end);
    std::uniform_real_distribution<double> param(-0.5, end + 0.5);
    std::uniform_real_distribution<double> arc(-1.2 * total, 1.2 * total);
    for (int query = 0; query < 100; ++query) {
      const double t0 = query % 3 == 0 ? line.startParam() : param(rng);
      const double s = arc(rng);
      const bool forward = rng() % 2 == 0;
      const double expected = StraightParamAtLength(points, t0, s, forward);
      EXPECT_NEAR(line.paramAtLength(t0, s, forward), expected, 1e-12 * std::max(1.0, expected))
          << "trial " << trial << " t0 " << t0 << " s " << s << " forward " << forward;
      const double t1 = param(rng);
      const double stretch = StraightLength(points, t0, t1);
      EXPECT_NEAR(line.length(t0, t1), stretch, 1e-12 * stretch) << "trial " << trial << " " << t0 << ".." << t1;
    }
  }
}

TEST(PolylineSumsTest, LongUnevenPathsGiveTheWalksPoints) {
  // Over thousands of segments of very different lengths the walk's own
  // rounding adds up: the points agree to a part in 10^12 of the path's
  // length, which is what an arrow placed along it can show.
  std::mt19937_64 rng(3);
  for (int trial = 0; trial < 12; ++trial) {
    const std::vector<Point3d> points = UnevenPath(rng, static_cast<std::size_t>(1000 + rng() % 3000), 3.0);
    const Polyline3d line(points);
    const double end = line.endParam();
    const double total = line.length(0, end);
    EXPECT_NEAR(total, StraightLength(points, 0, end), 1e-12 * total);
    std::uniform_real_distribution<double> param(0, end);
    std::uniform_real_distribution<double> arc(0, 1.1 * total);
    for (int query = 0; query < 200; ++query) {
      const double t0 = query % 2 == 0 ? line.startParam() : param(rng);
      const double s = arc(rng);
      const bool forward = query % 4 != 3;
      const Point3d found = line.evalPoint(line.paramAtLength(t0, s, forward));
      const Point3d walked = line.evalPoint(StraightParamAtLength(points, t0, s, forward));
      EXPECT_LE(found.distanceTo(walked), 1e-12 * total) << "trial " << trial << " t0 " << t0 << " s " << s;
    }
  }
}

TEST(PolylineSumsTest, LinesWithoutFiniteSumsAreWalked) {
  const std::vector<std::vector<Point3d>> lines = {
      {{0, 0, 0}, {1, 0, 0}, {kInf, 0, 0}, {2, 0, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {kNaN, 0, 0}, {2, 0, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1e308, 0, 0}, {-1e308, 0, 0}, {1e308, 0, 0}, {1e308, 1, 0}},  // the sum overflows
      {{-1e308, 0, 0}, {1e308, 0, 0}, {1e308, 2, 0}},                          // one length overflows
  };
  const double params[] = {-1, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 9, kNaN};
  const double arcs[] = {0, 0.5, 1, 1.5, 2.5, 1e308, kInf, -0.5, -2.5, -kInf, kNaN};
  for (const std::vector<Point3d>& points : lines) {
    const Polyline3d line(points);
    for (double t0 : params) {
      for (double s : arcs) {
        for (bool forward : {true, false}) {
          EXPECT_TRUE(Same(line.paramAtLength(t0, s, forward), StraightParamAtLength(points, t0, s, forward)))
              << points[1].x << " t0 " << t0 << " s " << s << " forward " << forward;
        }
      }
      for (double t1 : params) {
        EXPECT_TRUE(Same(line.length(t0, t1), StraightLength(points, t0, t1))) << t0 << ".." << t1;
      }
    }
  }
}

TEST(PolylineSumsTest, OddArgumentsOnAFiniteLineMatchTheWalk) {
  const std::vector<Point3d> points = {{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 5}};
  const Polyline3d line(points);
  const double params[] = {-kInf, -1, 0, 1, 1.5, 2, 3, 4, 5, kInf, kNaN};
  const double arcs[] = {0, 3, 7, 12, 1e300, kInf, -3, -7, -kInf, kNaN, 1e-300};
  const double tolerances[] = {kTol, 0, -1, kInf, kNaN, 3};
  for (double t0 : params) {
    for (double s : arcs) {
      for (double tol : tolerances) {
        for (bool forward : {true, false}) {
          EXPECT_TRUE(Same(line.paramAtLength(t0, s, forward, tol), StraightParamAtLength(points, t0, s, forward, tol)))
              << "t0 " << t0 << " s " << s << " tol " << tol << " forward " << forward;
        }
      }
    }
    for (double t1 : params) EXPECT_TRUE(Same(line.length(t0, t1), StraightLength(points, t0, t1))) << t0 << ".." << t1;
  }
}

}  // namespace
}  // namespace ge
