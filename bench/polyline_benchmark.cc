// Placing path arrows along long polylines: every arrow asks for the points
// at two arc lengths from the start, as the path arrow builder does. The
// bisection over lengths summed once (Polyline3d) beside the walk segment by
// segment from the start that it replaced (the tests' reference walk).
//
// Argument: the number of points; the path has a point every half unit, so
// it holds n / 8 arrows of the default settings, at most 10,000 of them.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "geometry/ge.h"
#include "tests/geometry/straight_walk.h"

namespace {

constexpr double kStep = 4.0;  // TotalLength 2 + SpaceLength 2
constexpr double kArrowLength = 2.0;
constexpr int kMaxArrows = 10000;

// A zigzag in the plane, half a unit between points.
std::vector<ge::Point3d> ZigzagPath(int n) {
  std::vector<ge::Point3d> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) points.emplace_back(0.4 * i, (i % 2) * 0.3, 0.0);
  return points;
}

template <typename PointAt>
void PlaceArrows(double length, PointAt point_at) {
  for (int k = 0; k < kMaxArrows; ++k) {
    const double s = kStep * k;
    if (s + kArrowLength > length) break;
    benchmark::DoNotOptimize(point_at(s));
    benchmark::DoNotOptimize(point_at(s + kArrowLength));
  }
}

void BM_ArrowPoints_StraightWalk(benchmark::State& state) {
  const std::vector<ge::Point3d> points = ZigzagPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const ge::Polyline3d path(points);  // kept for evalPoint, as before
    const double length = ge_reference::StraightLength(points, path.startParam(), path.endParam());
    PlaceArrows(length, [&](double s) {
      return path.evalPoint(ge_reference::StraightParamAtLength(points, path.startParam(), s));
    });
  }
}

void BM_ArrowPoints_SummedLengths(benchmark::State& state) {
  const std::vector<ge::Point3d> points = ZigzagPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const ge::Polyline3d path(points);
    const double length = path.length(path.startParam(), path.endParam());
    PlaceArrows(length, [&](double s) { return path.evalPoint(path.paramAtLength(path.startParam(), s)); });
  }
}

// One stretch in the middle of the path, the rest of the work aside.
void BM_MiddleLength_StraightWalk(benchmark::State& state) {
  const std::vector<ge::Point3d> points = ZigzagPath(static_cast<int>(state.range(0)));
  const double end = static_cast<double>(points.size() - 1);
  for (auto _ : state) benchmark::DoNotOptimize(ge_reference::StraightLength(points, 0.25 * end, 0.75 * end));
}

void BM_MiddleLength_SummedLengths(benchmark::State& state) {
  const ge::Polyline3d path(ZigzagPath(static_cast<int>(state.range(0))));
  const double end = path.endParam();
  for (auto _ : state) benchmark::DoNotOptimize(path.length(0.25 * end, 0.75 * end));
}

}  // namespace

BENCHMARK(BM_ArrowPoints_StraightWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrowPoints_SummedLengths)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiddleLength_StraightWalk)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MiddleLength_SummedLengths)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
