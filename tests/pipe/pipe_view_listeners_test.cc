/*
 * Checks how the set-camera and set-extents listeners turn a block of packed doubles into a new
 * eye, look-at point and up for the host's camera. Each test arranges the fake host (camera,
 * origin offset, window size, or a missing service), sends a request through OnCustomData, then
 * reads back the camera and the count of SetCamera calls. A refusal has to show in three places:
 * the answer false, an unchanged camera and an unchanged count. Most expected values are worked by
 * hand; the random test takes them from ExpectedExtents, a second working that shares no code with
 * the listener.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "qxvant/codec/data_block_file.h"
#include "module/module.h"
#include "pipe/pipe_listeners.h"
#include "pipe_host_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-9;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Packs the numbers in order into a single block, eight bytes each, so six make the 48-byte camera
// request and nine the 72-byte extents request. Tests that need a short block resize the result
// afterwards.
DataBinExtention Doubles(const std::vector<double>& values) {
  datablock::CDataBlockFile stream;
  for (double v : values) stream.WriteDouble(v);
  DataBinExtention payload;
  payload.blocks.push_back(stream.TakeBytes());
  return payload;
}

using Qx3DViewAPI::HostCamera;
using Triple = std::array<double, 3>;

// The plain root of squares overflows to infinity from about 1e154 upwards, so this helper suits
// the random test's moderate numbers; the huge-number test writes its distances out by hand
// instead.
double Length(const Triple& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between two vectors, in degrees.
double DegreesBetween(const Triple& a, const Triple& b) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Length(a) * Length(b));
  // Rounding can leave the cosine of parallel vectors a hair above 1, where acos gives NaN; a NaN
  // angle would pass both the "< 5" and "> 175" tests and the round would not be skipped. With a
  // vector of no length the cosine itself is NaN, which min turns into 1, so the angle reads 0 and
  // the round is skipped.
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / std::acos(-1.0);
}

// The camera the listener is expected to hand over, or none when it must
// answer false and leave the camera alone.
std::optional<HostCamera> ExpectedExtents(const HostCamera& host, const Triple& offset,
                                          const std::optional<std::array<int32_t, 2>>& window,
                                          const std::vector<double>& request) {
  // Starting from a copy carries the field of view, flag and up through unchanged. The up is never
  // replaced here, so callers must keep it well off the line of sight. The request must hold at
  // least nine doubles.
  HostCamera camera = host;
  Triple p, q, v;
  for (int i = 0; i < 3; ++i) {
    p[i] = request[i] + offset[i];
    q[i] = request[3 + i] + offset[i];
    // The direction takes no offset: it is a difference of points, not a place.
    v[i] = request[6 + i];
  }
  Triple h, centre;
  for (int i = 0; i < 3; ++i) {
    // Half the box's diagonal: its length is the radius of the sphere around the box, and added to
    // the first corner it gives the centre. Corners (0, 0, 0) and (2, 2, 2) give centre (1, 1, 1)
    // and radius sqrt(3).
    h[i] = (q[i] - p[i]) * 0.5;
    centre[i] = p[i] + h[i];
  }
  const double radius = Length(h);
  // Stands when there is no window or a side is zero, which would otherwise divide by zero.
  // Negative sides are not handled here; the random sides run from 0 to 3000.
  double factor = 2.0;
  if (window && (*window)[0] != 0 && (*window)[1] != 0) {
    const int64_t w = (*window)[0], ht = (*window)[1];
    // Window diagonal over the shorter side, so turning the window on its side changes nothing:
    // 1000 by 500 and 500 by 1000 both give sqrt(5), about 2.236. The 64-bit sides keep the sum of
    // squares from overflowing.
    factor = std::sqrt(static_cast<double>(w * w + ht * ht)) / static_cast<double>(std::min(w, ht));
  }
  // With radius sqrt(3), factor 2 and a right-angle field of view the tangent is 1 and the
  // distance is 2.2 * sqrt(3), about 3.81. A wide field shrinks the fit: at 3.0 radians the
  // tangent is about 14.1, so factor 2 gives about 0.16 radii and the 1.1 radius floor on the next
  // line wins. The random fields stay below pi, so the tangent is positive.
  const double fit = factor * (1.1 * radius) / std::tan(host.fov * 0.5);
  const double distance = std::max(fit, 1.1 * radius);
  const double l = Length(v);
  // Written as a negated "greater than" so that a length of exactly 0.01 and a NaN length are both
  // refused.
  if (!(l > 0.01)) return std::nullopt;
  camera.lookAt = {centre[0], centre[1], centre[2]};
  // Dividing by the length makes the direction a unit vector, so the eye lies exactly the distance
  // from the centre whatever the direction's size.
  camera.eye = {centre[0] + distance / l * v[0], centre[1] + distance / l * v[1], centre[2] + distance / l * v[2]};
  return camera;
}

// A macro rather than a function, so a failure is reported at the test's own line. The do-while
// makes it one statement; the point expression is evaluated three times, so it must have no side
// effects.
#define EXPECT_POINT(point, ex, ey, ez)          \
  do {                                           \
    EXPECT_NEAR((point).x, (ex), kTolerance);    \
    EXPECT_NEAR((point).y, (ey), kTolerance);    \
    EXPECT_NEAR((point).z, (ez), kTolerance);    \
  } while (0)

// Holds both listeners and one output payload that is never cleared between calls, so a check that
// it is empty covers every call made before it in the test.
class PipeViewListenersTest : public pipe_test::PipeHostTest {
 protected:
  // Taking the window away means that a test which sets none gets aspect factor 2.
  void SetUp() override {
    pipe_test::PipeHostTest::SetUp();
    // No main window unless a test gives one.
    host_.SetWindow(std::nullopt);
  }

  void SetWindow(int32_t width, int32_t height) { host_.SetWindow(std::array<int32_t, 2>{width, height}); }
  const Qx3DViewAPI::HostCamera& Camera() const { return host_.View().Camera(); }
  // Replaces the whole camera record behind the listeners' backs; it does not add to the SetCamera
  // count, so tests can place a camera and still expect a count of 1 after one request.
  void PlaceCamera(const Qx3DViewAPI::HostCamera& camera) { host_.View().PlaceCamera(camera); }

  // The box (0, 0, 0) - (2, 2, 2) seen from +Z.
  bool Extents(const std::vector<double>& direction = {0, 0, 1}) {
    // This box has centre (1, 1, 1) and radius sqrt(3), the source of the 1 and the sqrt(3) in the
    // expected eyes below.
    std::vector<double> values = {0, 0, 0, 2, 2, 2};
    values.insert(values.end(), direction.begin(), direction.end());
    return extents_.OnCustomData(Doubles(values), out_);
  }

  // Valid in tests that have neither placed a camera nor had a request accepted: the count runs
  // from the start of the test, and the points are those of the camera the fixture starts with.
  void ExpectCameraUntouched() {
    EXPECT_EQ(host_.View().SetCameraCalls(), 0);
    EXPECT_POINT(Camera().eye, 0, 0, 0);
    EXPECT_POINT(Camera().lookAt, 100, 0, 0);
  }

  void ExpectCamera(const HostCamera& expected, const char* what) {
    const HostCamera& got = host_.View().Camera();
    // The tolerance grows with the coordinates, because a narrow field or a thin window can put
    // the eye very far out, where rounding alone exceeds a fixed 1e-9. Coordinates adding up to
    // 5999 allow an error of 6e-9.
    const double scale = 1 + std::fabs(expected.eye.x) + std::fabs(expected.eye.y) + std::fabs(expected.eye.z) +
                         std::fabs(expected.lookAt.x) + std::fabs(expected.lookAt.y) + std::fabs(expected.lookAt.z);
    const double tolerance = 1e-12 * scale;
    EXPECT_NEAR(got.eye.x, expected.eye.x, tolerance) << what;
    EXPECT_NEAR(got.eye.y, expected.eye.y, tolerance) << what;
    EXPECT_NEAR(got.eye.z, expected.eye.z, tolerance) << what;
    EXPECT_NEAR(got.lookAt.x, expected.lookAt.x, tolerance) << what;
    EXPECT_NEAR(got.lookAt.y, expected.lookAt.y, tolerance) << what;
    EXPECT_NEAR(got.lookAt.z, expected.lookAt.z, tolerance) << what;
    // Bit for bit: the listeners change nothing but the two points.
    EXPECT_EQ(got.fov, expected.fov) << what;
    EXPECT_EQ(got.flag, expected.flag) << what;
    EXPECT_EQ(got.up.x, expected.up.x) << what;
    EXPECT_EQ(got.up.y, expected.up.y) << what;
    EXPECT_EQ(got.up.z, expected.up.z) << what;
  }

  CPipeSetCameraListener camera_;
  CPipeSetExtentsListener extents_;
  DataBinExtention out_;
};

// An offset along X alone shows that each axis takes its own part: eye x goes from 1 to 11 and
// look-at x from 4 to 14, while y and z stay. Field of view and flag differ between host setups,
// so they are compared exactly.
TEST_F(PipeViewListenersTest, CameraMovesPointsByTheOriginOffsetAndKeepsTheRest) {
  host_.Scene().SetOriginOffset({10, 0, 0});
  Qx3DViewAPI::HostCamera placed;
  placed.fov = 0.7;
  placed.flag = 1;
  placed.up = {0, 1, 0};
  PlaceCamera(placed);
  ASSERT_TRUE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_EQ(host_.View().SetCameraCalls(), 1);
  EXPECT_POINT(Camera().eye, 11, 2, 3);
  EXPECT_POINT(Camera().lookAt, 14, 5, 6);
  EXPECT_EQ(Camera().fov, 0.7);
  EXPECT_EQ(Camera().flag, 1);
  EXPECT_POINT(Camera().up, 0, 1, 0);
  EXPECT_TRUE(out_.blocks.empty());
  EXPECT_TRUE(camera_.OnNotify(DataBinExtention()));
}

// A missing scene is no reason to refuse: the offset counts as zero and the points arrive as sent.
TEST_F(PipeViewListenersTest, CameraWithoutSceneHasNoOffset) {
  Drop(kScene);
  ASSERT_TRUE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_POINT(Camera().eye, 1, 2, 3);
  EXPECT_POINT(Camera().lookAt, 4, 5, 6);
}

TEST_F(PipeViewListenersTest, CameraRefusesBadRequestsAndLeavesTheCameraAlone) {
  DataBinExtention forty = Doubles({1, 2, 3, 4, 5, 6});
  // Forty bytes hold five of the six doubles.
  forty.blocks[0].resize(40);
  EXPECT_FALSE(camera_.OnCustomData(forty, out_));
  EXPECT_FALSE(camera_.OnCustomData(DataBinExtention(), out_));
  DataBinExtention tiny;
  tiny.blocks.push_back({0, 0, 0});
  EXPECT_FALSE(camera_.OnCustomData(tiny, out_));
  // Non-finite numbers, or ones the offset pushes past the largest double.
  EXPECT_FALSE(camera_.OnCustomData(Doubles({kNaN, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, kInf, 6}), out_));
  // Both numbers are finite by themselves and only their sum overflows to infinity, so the
  // finiteness check has to cover the moved points and not just the request.
  host_.Scene().SetOriginOffset({std::numeric_limits<double>::max(), 0, 0});
  EXPECT_FALSE(camera_.OnCustomData(Doubles({std::numeric_limits<double>::max(), 0, 0, 0, 0, 0}), out_));
  ExpectCameraUntouched();
}

// Covers two ways of having no camera: a view that is there but does not answer, and no view at
// all. Both listeners must refuse in each case without calling SetCamera.
TEST_F(PipeViewListenersTest, CameraNeedsAViewThatAnswers) {
  pipe_test::SilentView silent;
  Use(&silent);
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1}), out_));
  EXPECT_EQ(silent.SetCameraCalls(), 0);
  Drop(kView);
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1}), out_));
  EXPECT_EQ(host_.View().SetCameraCalls(), 0);
}

TEST_F(PipeViewListenersTest, ExtentsWithoutWindowSizeUsesAspectFactorTwo) {
  ASSERT_TRUE(Extents());
  EXPECT_POINT(Camera().lookAt, 1, 1, 1);
  // Factor 2 times margin 1.1 gives 2.2 radii, and the right-angle field of view checked below
  // divides by a tangent of 1.
  EXPECT_POINT(Camera().eye, 1, 1, 1 + 2.2 * std::sqrt(3.0));
  EXPECT_EQ(Camera().fov, kPi / 2);
  EXPECT_EQ(qxvant::Module::Metrics().width, 0);
  EXPECT_TRUE(extents_.OnNotify(DataBinExtention()));
}

TEST_F(PipeViewListenersTest, ExtentsWithAWideWindowUsesTheDiagonalOverTheHeight) {
  SetWindow(1000, 500);
  ASSERT_TRUE(Extents());
  EXPECT_EQ(qxvant::Module::Metrics().width, 1000);
  EXPECT_EQ(qxvant::Module::Metrics().height, 500);
  // The factor is sqrt(1000² + 500²) / 500 = sqrt(5), and times the radius sqrt(3) it makes
  // sqrt(15).
  EXPECT_POINT(Camera().eye, 1, 1, 1 + 1.1 * std::sqrt(15.0));
}

TEST_F(PipeViewListenersTest, ExtentsAspectFactorCases) {
  struct Case {
    bool window;
    int32_t width;
    int32_t height;
    double factor;
  };
  // The 100000 square has a sum of squares of 2e10, too big for 32 bits. A negative side is
  // treated like a zero one and falls back to 2.
  const Case cases[] = {
      {true, 500, 1000, std::sqrt(5.0)},
      {true, 800, 800, std::sqrt(2.0)},
      {true, 1000, 0, 2.0},  // a zero side says nothing about the shape
      {true, -10, 20, 2.0},
      // Squares beyond 32 bits.
      {true, 100000, 100000, std::sqrt(2.0)},
      {false, 0, 0, 2.0},
  };
  for (const Case& c : cases) {
    if (c.window) {
      SetWindow(c.width, c.height);
    } else {
      host_.SetWindow(std::nullopt);
    }
    // Each pass starts from the camera the previous one left. That does no harm, since of the old
    // camera only the field of view enters the distance, and the listener keeps it.
    ASSERT_TRUE(Extents());
    EXPECT_NEAR(Camera().eye.z, 1 + c.factor * 1.1 * std::sqrt(3.0), kTolerance) << c.width;
  }
}

TEST_F(PipeViewListenersTest, ExtentsOffsetMovesTheBoxButNotTheDirection) {
  host_.Scene().SetOriginOffset({10, 20, 30});
  // The direction (0, 3, 4) has length 5, hence the shares 0.6 and 0.8; had the offset been added
  // to it, the eye would leave this line.
  ASSERT_TRUE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 3, 4}), out_));
  EXPECT_POINT(Camera().lookAt, 11, 21, 31);
  const double distance = 2.2 * std::sqrt(3.0);
  EXPECT_POINT(Camera().eye, 11, 21 + distance * 0.6, 31 + distance * 0.8);
}

// Radius 0 gives distance 0, which is accepted and not treated as an error, even though eye and
// look-at then coincide.
TEST_F(PipeViewListenersTest, ExtentsOfADegenerateBoxPutsTheEyeOnTheCentre) {
  ASSERT_TRUE(extents_.OnCustomData(Doubles({5, 6, 7, 5, 6, 7, 1, 0, 0}), out_));
  EXPECT_POINT(Camera().lookAt, 5, 6, 7);
  EXPECT_POINT(Camera().eye, 5, 6, 7);
}

TEST_F(PipeViewListenersTest, ExtentsWithoutAUsableDirectionLeavesTheCameraAlone) {
  // The lengths lie below, at and not far from the limit of 0.01, which itself is refused; 0.0101
  // at the end is just long enough. That accepted request comes last because the untouched check
  // needs a count of zero.
  const std::vector<std::vector<double>> directions = {
      {0, 0, 0.005}, {0, 0, 0}, {0.01, 0, 0}, {kNaN, 0, 1}, {kInf, 0, 0}};
  for (const auto& direction : directions) EXPECT_FALSE(Extents(direction)) << direction[0];
  ExpectCameraUntouched();
  EXPECT_TRUE(Extents({0, 0.0101, 0}));
}

TEST_F(PipeViewListenersTest, ExtentsDirectionLengthDoesNotMatter) {
  ASSERT_TRUE(Extents({0, 0, 250}));
  EXPECT_POINT(Camera().eye, 1, 1, 1 + 2.2 * std::sqrt(3.0));
}

// Lengths whose squares overflow a double are still lengths: a huge
// direction puts the eye where a short one does, and a huge box is seen
// whole.
TEST_F(PipeViewListenersTest, ExtentsOfHugeNumbersKeepTheirDistance) {
  // Squaring 1e200 gives infinity, so a plain root of squares would turn the unit direction into
  // zero and the box's radius into infinity. The box from -1e200 to 1e200 has radius 1e200 and so
  // distance 2.2e200.
  const double d = 2.2 * std::sqrt(3.0);
  ASSERT_TRUE(Extents({1e200, 0, 0}));
  EXPECT_POINT(Camera().eye, 1 + d, 1, 1);
  ASSERT_TRUE(Extents({0, -1e300, 1e300}));
  EXPECT_POINT(Camera().eye, 1, 1 - d / std::sqrt(2.0), 1 + d / std::sqrt(2.0));

  ASSERT_TRUE(extents_.OnCustomData(Doubles({-1e200, 0, 0, 1e200, 0, 0, 0, 0, 1}), out_));
  EXPECT_POINT(Camera().lookAt, 0, 0, 0);
  EXPECT_EQ(Camera().eye.x, 0);
  EXPECT_DOUBLE_EQ(Camera().eye.z, 2.2e200);
}

TEST_F(PipeViewListenersTest, ExtentsFieldOfViewCases) {
  // A zero or broken field of view would send the eye to infinity: the
  // camera record's right angle stands in. A field so wide that the fit
  // comes out short, or reversed, keeps the 1.1 margin distance.
  struct Case {
    double fov;
    double distance;
  };
  const double r = std::sqrt(3.0);
  // At pi / 3 the tangent of the half angle is 1 / sqrt(3), so the distance grows by sqrt(3). At
  // pi the tangent is enormous and the fit almost 0; at -pi / 2 and 2 * pi it is negative, so the
  // fit is too. In those three the 1.1 radius floor decides.
  const Case cases[] = {
      {0.0, 2.2 * r},       {kNaN, 2.2 * r},      {kInf, 2.2 * r},    {kPi / 3, 2.2 * r * std::sqrt(3.0)},
      {kPi, 1.1 * r},       {-kPi / 2, 1.1 * r},  {2 * kPi, 1.1 * r},
  };
  for (const Case& c : cases) {
    Qx3DViewAPI::HostCamera placed;
    placed.fov = c.fov;
    PlaceCamera(placed);
    ASSERT_TRUE(Extents()) << c.fov;
    EXPECT_TRUE(std::isfinite(Camera().eye.z)) << c.fov;
    EXPECT_NEAR(Camera().eye.z, 1 + c.distance, 1e-6) << c.fov;
  }
}

TEST_F(PipeViewListenersTest, ExtentsRefusesShortAndNonFiniteBoxes) {
  DataBinExtention short_block = Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1});
  // Sixty-four bytes hold eight of the nine doubles.
  short_block.blocks[0].resize(64);
  EXPECT_FALSE(extents_.OnCustomData(short_block, out_));
  EXPECT_FALSE(extents_.OnCustomData(DataBinExtention(), out_));
  DataBinExtention tiny;
  tiny.blocks.push_back({1, 2, 3});
  EXPECT_FALSE(extents_.OnCustomData(tiny, out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, kNaN, 2, 2, 2, 0, 0, 1}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, kInf, 2, 2, 0, 0, 1}), out_));
  const double big = std::numeric_limits<double>::max();
  // Both corners are finite, but the difference between them overflows, so the box has no usable
  // size. The box of 1e200 in the test above shows that large corners alone are not refused.
  EXPECT_FALSE(extents_.OnCustomData(Doubles({-big, 0, 0, big, 0, 0, 0, 0, 1}), out_));
  ExpectCameraUntouched();
}

// A view straight down or up along the host's up has no screen. Each
// listener keeps a sound up exactly, and otherwise gives the host the
// previous camera's screen-up brought across the view, else +Y: never an up
// within a degree of the view.
TEST_F(PipeViewListenersTest, AViewAlongTheUpGetsASoundUp) {
  // The two angles lie on either side of the one-degree limit: half a degree must be replaced, two
  // degrees must be kept.
  const double half_degree = 0.5 * kPi / 180, two_degrees = 2 * kPi / 180;
  struct Case {
    const char* what;
    bool extents;
    std::vector<double> request;  // camera: eye, look-at; extents: direction
    Qx3DViewAPI::AcGePoint3d previous_eye;
    Qx3DViewAPI::AcGeVector3d host_up;
    Qx3DViewAPI::AcGeVector3d expected_up;
  };
  // In the isometric case the previous view runs along (-1, -1, -1), so the up +Z less its part
  // along the view is (-1/3, -1/3, 2/3); dropping the part along the new view down leaves X and Y
  // equal and negative, each -sqrt(0.5) at unit length. When looking along +Y with up +Y, the
  // previous camera gives no screen-up and +Y is itself along the view, so +Z is expected.
  const Case cases[] = {
      {"down, from an elevation", false, {0, 0, 10, 0, 0, 0}, {0, -10, 5}, {0, 0, 1}, {0, 1, 0}},
      {"down, from an isometric view", false, {0, 0, 10, 0, 0, 0}, {10, 10, 10}, {0, 0, 1},
       {-std::sqrt(0.5), -std::sqrt(0.5), 0}},
      {"down, from a view down", false, {0, 0, 10, 0, 0, 0}, {0, 0, 30}, {0, 0, 1}, {0, 1, 0}},
      {"up from below, from an elevation upside down", false, {3, 4, -10, 3, 4, 0}, {0, 10, 5}, {0, 0, -1}, {0, 1, 0}},
      {"down, the host's up is sound", false, {0, 0, 10, 0, 0, 0}, {0, -10, 5}, {0, 1, 0}, {0, 1, 0}},
      {"down, up of no length", false, {0, 0, 10, 0, 0, 0}, {0, 0, 30}, {0, 0, 0}, {0, 1, 0}},
      // The previous camera's screen-up is across its view: +X.
      {"half a degree off the view", false, {0, 0, 10, 0, 0, 0}, {0, 0, 30}, {std::sin(half_degree), 0, std::cos(half_degree)},
       {1, 0, 0}},
      {"two degrees off the view", false, {0, 0, 10, 0, 0, 0}, {0, 0, 30}, {std::sin(two_degrees), 0, std::cos(two_degrees)},
       {std::sin(two_degrees), 0, std::cos(two_degrees)}},
      {"along +Y, up +Y", false, {0, -10, 0, 0, 0, 0}, {0, -10, 0}, {0, 1, 0}, {0, 0, 1}},
      {"extents from +Z", true, {0, 0, 1}, {0, -10, 5}, {0, 0, 1}, {0, 1, 0}},
      {"extents from -Z", true, {0, 0, -3}, {0, 0, 30}, {0, 0, 1}, {0, 1, 0}},
      {"extents from +X", true, {1, 0, 0}, {0, 0, 30}, {0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Qx3DViewAPI::HostCamera placed;
    placed.eye = c.previous_eye;
    // The previous view runs from previous_eye to the origin, and it is this placed camera that
    // supplies the screen-up, so it must be set afresh for every case.
    placed.lookAt = {0, 0, 0};
    placed.up = c.host_up;
    PlaceCamera(placed);
    if (c.extents) {
      ASSERT_TRUE(Extents(c.request));
    } else {
      ASSERT_TRUE(camera_.OnCustomData(Doubles(c.request), out_));
    }
    EXPECT_POINT(Camera().up, c.expected_up.x, c.expected_up.y, c.expected_up.z);
  }
}

// A box of no size puts the eye on its centre; the view still runs against
// the request's direction, so the up is checked against that.
TEST_F(PipeViewListenersTest, ExtentsOfAPointStillGetASoundUp) {
  Qx3DViewAPI::HostCamera placed;
  placed.eye = {0, 0, 30};
  placed.lookAt = {0, 0, 0};
  placed.up = {0, 0, 1};
  PlaceCamera(placed);
  // Eye and look-at coincide here, so their difference has no direction to test the up against.
  // The previous camera also looks along its own up and offers no screen-up, which leaves +Y.
  ASSERT_TRUE(extents_.OnCustomData(Doubles({5, 6, 7, 5, 6, 7, 0, 0, 1}), out_));
  EXPECT_POINT(Camera().eye, 5, 6, 7);
  EXPECT_POINT(Camera().up, 0, 1, 0);
}

// Random cameras, offsets, windows and requests against a plain working of
// the rules (ExpectedExtents). The host's up is kept at
// least 5 degrees off the new line of sight (an up along it is replaced, on
// purpose, and checked elsewhere).
TEST_F(PipeViewListenersTest, RandomRequestsMoveTheCameraAsTheRulesSay) {
  // The fixed seed gives the same rounds on every run with one standard library; the distributions
  // may draw differently in another, so the totals at the end are loose lower bounds.
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<double> fov(0.05, 3.0);
  std::uniform_int_distribution<int32_t> side(0, 3000);
  int moved = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    HostCamera host;
    host.eye = {coordinate(random), coordinate(random), coordinate(random)};
    host.lookAt = {coordinate(random), coordinate(random), coordinate(random)};
    host.fov = fov(random);
    host.flag = static_cast<uint8_t>(round % 3);
    host.up = {unit(random), unit(random), unit(random)};
    const Triple up = {host.up.x, host.up.y, host.up.z};
    // Rounds divisible by four are even, so the zero offset falls on camera requests; the extents
    // requests, on odd rounds, get a random offset.
    const Triple offset = round % 4 == 0 ? Triple{0, 0, 0} : Triple{coordinate(random), coordinate(random), coordinate(random)};
    std::optional<std::array<int32_t, 2>> window;
    if (round % 5 != 0) window = std::array<int32_t, 2>{side(random), side(random)};
    host_.View().PlaceCamera(host);
    host_.Scene().SetOriginOffset({offset[0], offset[1], offset[2]});
    host_.SetWindow(window);
    // The count keeps growing over the rounds, so each check is made against its value just before
    // the request.
    const int calls = host_.View().SetCameraCalls();

    if (round % 2 == 0) {
      std::vector<double> request(6);
      for (double& value : request) value = coordinate(random);
      const Triple sight = {request[3] - request[0], request[4] - request[1], request[5] - request[2]};
      const double off_sight = DegreesBetween(sight, up);
      // Both ends are cut off because an up pointing against the view is as useless as one along
      // it. About 0.4 percent of random directions are skipped.
      if (off_sight < 5 || off_sight > 175) continue;
      HostCamera expected = host;
      expected.eye = {request[0] + offset[0], request[1] + offset[1], request[2] + offset[2]};
      expected.lookAt = {request[3] + offset[0], request[4] + offset[1], request[5] + offset[2]};
      ASSERT_TRUE(camera_.OnCustomData(Doubles(request), out_)) << round;
      EXPECT_EQ(host_.View().SetCameraCalls(), calls + 1);
      ExpectCamera(expected, "camera");
      ++moved;
    } else {
      std::vector<double> request(9);
      for (int i = 0; i < 6; ++i) request[i] = coordinate(random);
      // Directions around the shortest usable length as well as long ones.
      const double scale = round % 3 == 0 ? 0.012 : 50;
      for (int i = 6; i < 9; ++i) request[i] = unit(random) * scale;
      const Triple direction = {request[6], request[7], request[8]};
      const double off_sight = DegreesBetween(direction, up);
      if (off_sight < 5 || off_sight > 175) continue;
      const std::optional<HostCamera> expected = ExpectedExtents(host, offset, window, request);
      EXPECT_EQ(extents_.OnCustomData(Doubles(request), out_), expected.has_value()) << round;
      if (expected) {
        EXPECT_EQ(host_.View().SetCameraCalls(), calls + 1);
        ExpectCamera(*expected, "extents");
        ++moved;
      } else {
        EXPECT_EQ(host_.View().SetCameraCalls(), calls);
        // After a refusal the expected camera is the one placed at the start of the round.
        ExpectCamera(host, "refused extents");
        ++refused;
      }
    }
    EXPECT_TRUE(out_.blocks.empty() && out_.children.empty());
  }
  // Guards against a test that passes because it compared nothing, for instance if nearly every
  // round were skipped or no direction came out short.
  EXPECT_GT(moved, 1000);
  EXPECT_GT(refused, 20);
}

// Blocks longer than the request read only its doubles; shorter ones are
// refused, whatever the listener.
TEST_F(PipeViewListenersTest, BlockLengthsAroundTheRequest) {
  struct Case {
    bool extents;
    std::size_t bytes;
    bool accepted;
  };
  // The limits are 48 bytes for six doubles and 72 for nine, each tried one byte short as well.
  // Lengths 60 and 100 are not multiples of eight, so a trailing part of a double must not cause a
  // refusal.
  const Case cases[] = {
      {false, 0, false}, {false, 3, false}, {false, 47, false}, {false, 48, true}, {false, 60, true},
      {true, 0, false},  {true, 8, false},  {true, 71, false},  {true, 72, true},  {true, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    HostCamera host;
    host.eye = {0, -30, 5};
    host.lookAt = {0, 0, 0};
    host_.View().PlaceCamera(host);
    host_.SetWindow(std::nullopt);
    std::vector<double> values = c.extents ? std::vector<double>{0, 0, 0, 2, 2, 2, 0, -1, 0}
                                           : std::vector<double>{1, 2, 3, 4, 5, 6};
    while (values.size() * 8 < c.bytes) values.push_back(7);
    // The list is first filled up to at least the wanted length, then cut: 60 bytes come from
    // eight doubles, 64 bytes, less four. A length of 0 leaves a block that is present but empty,
    // unlike a payload with no blocks.
    DataBinExtention payload = Doubles(values);
    payload.blocks[0].resize(c.bytes);
    const int calls = host_.View().SetCameraCalls();
    const bool answer = c.extents ? extents_.OnCustomData(payload, out_) : camera_.OnCustomData(payload, out_);
    EXPECT_EQ(answer, c.accepted);
    EXPECT_EQ(host_.View().SetCameraCalls(), calls + (c.accepted ? 1 : 0));
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
