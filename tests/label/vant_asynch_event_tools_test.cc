#include "qxvant/vant_asynch_event_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "module/module.h"
#include "geometry/ge.h"
#include "recording_host.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Tools = CVantAsynchEventTools;
using Qx3DViewAPI::AcGeMatrix3d;
using Qx3DViewAPI::AcGePoint3d;
using Qx3DViewAPI::AcGeVector3d;

const double kPi = std::acos(-1.0);

ge::Vector3d Unit(const AcGeVector3d& v) { return ge::FromHost(v).normal(); }

void ExpectNear(const ge::Vector3d& a, const ge::Vector3d& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectNear(const ge::Point3d& a, const ge::Point3d& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

bool AllFinite(const AcGeMatrix3d& m) {
  for (double v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

class LabelToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    host_.Install();
  }
  void TearDown() override { qxvant::Module::Reset(); }

  void Camera(ge::Point3d eye, ge::Vector3d up = ge::Vector3d::kZAxis, ge::Point3d look_at = {100, 0, 0}) {
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ge::ToHost(eye);
    camera.up = ge::ToHost(up);
    camera.lookAt = ge::ToHost(look_at);
    host_.view.PlaceCamera(camera);
  }

  label_test::RecordingHost host_;
};

TEST_F(LabelToolsTest, ScreenAxesLookingAlongX) {
  Camera({0, 0, 0});
  AcGeVector3d right, up;
  ASSERT_TRUE(Tools::GetScreenAxes({10, 0, 0}, right, up));
  ExpectNear(Unit(right), {0, -1, 0});
  ExpectNear(Unit(up), {0, 0, 1});
}

TEST_F(LabelToolsTest, ScreenAxesUseTheOriginOffset) {
  // The camera is absolute; the point becomes absolute by adding the offset.
  Camera({100, 0, 0});
  host_.scene.SetOriginOffset({100, 0, 0});
  AcGeVector3d right, up;
  ASSERT_TRUE(Tools::GetScreenAxes({10, 0, 0}, right, up));  // seen along +X
  ExpectNear(Unit(right), {0, -1, 0});

  host_.Install(/*with_scene=*/false);  // no scene: no offset, seen along -X
  ASSERT_TRUE(Tools::GetScreenAxes({10, 0, 0}, right, up));
  ExpectNear(Unit(right), {0, 1, 0});
}

TEST_F(LabelToolsTest, ScreenAxesStayFiniteInDegenerateViews) {
  struct Case {
    const char* what;
    ge::Point3d eye, look_at, point;
    ge::Vector3d up, right, screen_up;
  };
  const Case cases[] = {
      // The point is at the eye: the camera's own viewing direction serves.
      {"point at the eye", {5, 0, 0}, {5, 10, 0}, {5, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
      // ... and +X when the camera has no viewing direction either.
      {"no direction at all", {5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}},
      // Straight down with up +Z: a plan view with +Y up.
      {"up along the view", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {"zero up", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      // Along +Y with up +Y: +Z takes over.
      {"view and up along Y", {0, -10, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera(c.eye, c.up, c.look_at);
    AcGeVector3d right, up;
    ASSERT_TRUE(Tools::GetScreenAxes(ge::ToHost(c.point), right, up));
    ExpectNear(Unit(right), c.right);
    ExpectNear(Unit(up), c.screen_up);
    double angle = -1;
    bool f1 = false, f2 = false;
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle(ge::ToHost(c.point), {1, 0, 0}, {0, 0, 1}, angle, f1, f2));
    EXPECT_TRUE(std::isfinite(angle));
  }
}

TEST_F(LabelToolsTest, AngleFunctionsFailWithoutViewOrCamera) {
  for (bool with_view : {false, true}) {
    SCOPED_TRACE(with_view ? "camera refused" : "no view");
    host_.Install(true, with_view);
    host_.view.answer = false;
    double angle = 42;
    bool f1 = true, f2 = false;
    AcGeVector3d right{7, 7, 7}, up{8, 8, 8};
    EXPECT_FALSE(Tools::GetScreenAxes({1, 2, 3}, right, up));
    EXPECT_FALSE(Tools::GetTextDirection({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, f1, f2));
    EXPECT_FALSE(Tools::GetAxisLabelRotateAngle({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, angle, f1, f2));
    EXPECT_FALSE(Tools::GetAxisLabelOrthogonalRotateAngle({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, angle, f1, f2));
    EXPECT_EQ(angle, 42);
    EXPECT_TRUE(f1);
    EXPECT_FALSE(f2);
    EXPECT_EQ(right.x, 7);
    EXPECT_EQ(up.x, 8);
  }
  // The matrix and point functions need no camera.
  AcGeMatrix3d m;
  EXPECT_TRUE(Tools::GetRotateAngleMatrix(1, {0, 0, 1}, {0, 0, 0}, m));
  EXPECT_TRUE(Tools::GetRotateAngleMatrixEx(1, {0, 0, 1}, {0, 0, 0}, true, true, {1, 0, 0}, {0, 0, 0}, m));
  AcGePoint3d p;
  EXPECT_TRUE(Tools::GetTransMatrixPoint({1, 0, 0}, m, p));
}

TEST_F(LabelToolsTest, TextDirectionFlags) {
  Camera({0, 0, 0});  // screen right -Y, screen up +Z at (10, 0, 0)
  struct Case {
    AcGeVector3d reading, up;
    bool backwards, upside_down;
  };
  const Case cases[] = {
      {{0, -1, 0}, {0, 0, 1}, false, false},
      {{0, 1, 0}, {0, 0, 1}, true, false},
      {{0, -1, 0}, {0, 0, -1}, false, true},
      {{0, 1, 0}, {0, 0, -1}, true, true},
      // A dot product of exactly 0 sets no flag.
      {{1, 0, 0}, {1, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    bool f1 = !c.backwards, f2 = !c.upside_down;
    ASSERT_TRUE(Tools::GetTextDirection({10, 0, 0}, c.reading, c.up, f1, f2));
    EXPECT_EQ(f1, c.backwards) << c.reading.y;
    EXPECT_EQ(f2, c.upside_down) << c.up.z;
  }
}

TEST_F(LabelToolsTest, RotateAngleTurnsTheUpTowardsTheScreenUp) {
  Camera({0, 0, 0});  // screen right -Y, screen up +Z
  struct Case {
    const char* what;
    AcGeVector3d axis, up;
    double angle;
    bool f1, f2;
  };
  const Case cases[] = {
      {"already upright", {0, -1, 0}, {0, 0, 1}, 0, false, false},
      {"lying away from the viewer", {0, -1, 0}, {1, 0, 0}, kPi / 2, false, false},
      {"upside down", {0, -1, 0}, {0, 0, -1}, kPi, false, false},
      {"axis to the screen's left", {0, 1, 0}, {1, 0, 0}, 3 * kPi / 2, true, false},
      // Along the view the axis is across the screen's right: no flag.
      {"axis along the view", {1, 0, 0}, {0, 0, 1}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double angle = -1;
    bool f1 = !c.f1, f2 = !c.f2;
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, c.axis, c.up, angle, f1, f2));
    EXPECT_NEAR(angle, c.angle, 1e-12);
    EXPECT_EQ(f1, c.f1);
    EXPECT_EQ(f2, c.f2);
  }
}

// Screen right -Y, screen up +Z at (10, 0, 0). An axis tilted by t from +Z
// towards +X and the up (0, 1, 0): turned towards the screen's right (-Y) it
// needs a half turn, towards the projected screen up (-cos t, 0, sin t) a
// quarter turn.
double AngleForTilt(double tilt) {
  double angle = -1;
  bool f1 = false, f2 = false;
  const AcGeVector3d axis{std::sin(tilt), 0, std::cos(tilt)};
  EXPECT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, axis, {0, 1, 0}, angle, f1, f2));
  return angle;
}

TEST_F(LabelToolsTest, TenDegreeRuleNeedsStrictlyMore) {
  Camera({0, 0, 0});
  const double ten = kPi * 10.0 / 180.0;
  EXPECT_NEAR(AngleForTilt(0), kPi, 1e-9);
  EXPECT_NEAR(AngleForTilt(ten), kPi, 1e-9);  // exactly 10 degrees: the screen's right
  EXPECT_NEAR(AngleForTilt(ten + 1e-6), kPi / 2, 1e-9);
  EXPECT_NEAR(AngleForTilt(kPi / 4), kPi / 2, 1e-9);
}

TEST_F(LabelToolsTest, StraightDownUsesTheProjection) {
  // Looking down at 45 degrees: screen up (1, 0, 1) projects onto +X across
  // a -Z axis; the screen's right is -Y.
  Camera({0, 0, 10});
  double angle = -1;
  bool f1 = true, f2 = true;
  ASSERT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, {0, 0, -1}, {0, 1, 0}, angle, f1, f2));
  EXPECT_NEAR(angle, kPi / 2, 1e-12);  // (0, 1, 0) -> (1, 0, 0) about -Z
  EXPECT_FALSE(f1);                    // -Z . screen right = 0
  EXPECT_FALSE(f2);
}

TEST_F(LabelToolsTest, ZeroAxisOrUpGivesFiniteResults) {
  Camera({0, 0, 0});
  struct Case {
    AcGeVector3d axis, up;
  };
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 1}}, Case{{0, -1, 0}, {0, 0, 0}}, Case{{0, 0, 0}, {0, 0, 0}}}) {
    double angle = -1;
    bool f1 = true, f2 = true;
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, c.axis, c.up, angle, f1, f2));
    EXPECT_TRUE(std::isfinite(angle));
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 2 * kPi);
    EXPECT_FALSE(f1);
    AcGeMatrix3d m;
    Tools::GetRotateAngleMatrixEx(angle, c.axis, {1, 2, 3}, true, true, c.up, {4, 5, 6}, m);
    EXPECT_TRUE(AllFinite(m));
  }
  // An axis along the screen's up has no projected screen up: the screen's
  // right is taken instead.
  double angle = -1;
  bool f1 = true, f2 = true;
  // Looking down at 45 degrees, screen up is (1, 0, 1)/sqrt 2.
  Camera({0, 0, 10});
  ASSERT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, {1, 0, 1}, {0, 1, 0}, angle, f1, f2));
  EXPECT_NEAR(angle, kPi, 1e-12);  // (0, 1, 0) -> (0, -1, 0), the screen's right
}

TEST_F(LabelToolsTest, OrthogonalAngleIsSnapped) {
  Camera({0, 0, 0});  // at (10, 0, 0): screen right -Y, screen up +Z
  // Axis -Y; the up (sin p, 0, cos p) needs the turn p to reach +Z.
  struct Case {
    double degrees, snapped;
  };
  const Case cases[] = {{30, 0}, {100, kPi / 2}, {200, kPi}, {300, 3 * kPi / 2}, {340, 0}};
  for (const Case& c : cases) {
    const double p = c.degrees * kPi / 180;
    const AcGeVector3d up{std::sin(p), 0, std::cos(p)};
    double angle = -1;
    bool f1 = true, f2 = true;
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle({10, 0, 0}, {0, -1, 0}, up, angle, f1, f2));
    EXPECT_NEAR(angle, p, 1e-12);
    ASSERT_TRUE(Tools::GetAxisLabelOrthogonalRotateAngle({10, 0, 0}, {0, -1, 0}, up, angle, f1, f2));
    EXPECT_EQ(angle, c.snapped) << c.degrees;
    EXPECT_FALSE(f1);
    // Turned by the snapped angle the up is at most 45 degrees off: upright.
    EXPECT_FALSE(f2) << c.degrees;
  }
}

TEST(SnapToQuarterTurn, Bounds) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {
      {0, 0},
      {kPi / 4, 0},
      {std::nextafter(kPi / 4, 1.0), kPi / 2},
      {3 * kPi / 4, kPi / 2},
      {std::nextafter(3 * kPi / 4, 4.0), kPi},
      {kPi, kPi},
      {std::nextafter(5 * kPi / 4, 0.0), kPi},
      {5 * kPi / 4, 3 * kPi / 2},
      {std::nextafter(7 * kPi / 4, 0.0), 3 * kPi / 2},
      {7 * kPi / 4, 0},
      {2 * kPi - 1e-9, 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Tools::SnapToQuarterTurn(c.in), c.out) << c.in;
}

TEST_F(LabelToolsTest, RotateAngleMatrixIsAboutTheAbsoluteCentre) {
  host_.scene.SetOriginOffset({10, 0, 0});
  AcGeMatrix3d m;
  ASSERT_TRUE(Tools::GetRotateAngleMatrix(kPi / 2, {0, 0, 1}, {1, 0, 0}, m));
  const ge::Matrix3d g = ge::FromHost(m);
  ExpectNear(g * ge::Point3d(11, 0, 0), {11, 0, 0});
  ExpectNear(g * ge::Point3d(12, 0, 0), {11, 1, 0});

  // Scene in, scene out: P' = M (P + O) - O.
  AcGePoint3d p;
  ASSERT_TRUE(Tools::GetTransMatrixPoint({2, 0, 0}, m, p));
  ExpectNear(ge::FromHost(p), {1, 1, 0});

  host_.Install(/*with_scene=*/false);
  ASSERT_TRUE(Tools::GetRotateAngleMatrix(kPi / 2, {0, 0, 1}, {1, 0, 0}, m));
  ExpectNear(ge::FromHost(m) * ge::Point3d(2, 0, 0), {1, 1, 0});
  ASSERT_TRUE(Tools::GetTransMatrixPoint({2, 0, 0}, m, p));
  ExpectNear(ge::FromHost(p), {1, 1, 0});
}

TEST_F(LabelToolsTest, RotateAngleMatrixExComposesHalfTurnsFirst) {
  host_.scene.SetOriginOffset({0, 0, 5});
  const ge::Vector3d v{1, 0, 0}, u{0, 0, 1};
  const ge::Point3d p{0, 0, 0}, q{0, 2, 0};
  const ge::Vector3d o{0, 0, 5};
  const double theta = 0.7;
  struct Case {
    bool f1, f2;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    AcGeMatrix3d m;
    ASSERT_TRUE(Tools::GetRotateAngleMatrixEx(theta, ge::ToHost(v), ge::ToHost(p), c.f1, c.f2, ge::ToHost(u),
                                              ge::ToHost(q), m));
    for (const ge::Point3d& x : {ge::Point3d(1, 2, 3), ge::Point3d(-4, 0.5, 2)}) {
      ge::Point3d expected = x;
      if (c.f1) expected.rotateBy(kPi, u, q + o);
      if (c.f2) expected.rotateBy(kPi, v, q + o);
      expected.rotateBy(theta, v, p + o);
      ExpectNear(ge::FromHost(m) * x, expected);
    }
  }
  AcGeMatrix3d identity;
  ASSERT_TRUE(
      Tools::GetRotateAngleMatrixEx(0, ge::ToHost(v), ge::ToHost(p), false, false, ge::ToHost(u), ge::ToHost(q), identity));
  EXPECT_TRUE(ge::FromHost(identity).isIdentity());
}

// Without a scene interface the offset is zero: every turn is about the
// points given, and the camera is read against them as they are. The offset
// the scene would have given shows the difference.
TEST_F(LabelToolsTest, WithoutASceneEveryTurnIsAboutTheGivenPoints) {
  const ge::Vector3d v{1, 0, 0}, u{0, 0, 1};
  const ge::Point3d p{0, 1, 0}, q{0, 2, 3};
  const double theta = 0.9;
  for (bool with_scene : {true, false}) {
    SCOPED_TRACE(with_scene ? "scene with an offset" : "no scene");
    host_.Install(with_scene);
    host_.scene.SetOriginOffset({0, 40, -7});
    const ge::Vector3d o = with_scene ? ge::Vector3d(0, 40, -7) : ge::Vector3d(0, 0, 0);

    AcGeMatrix3d m;
    ASSERT_TRUE(Tools::GetRotateAngleMatrix(theta, ge::ToHost(v), ge::ToHost(p), m));
    ExpectNear(ge::FromHost(m) * (p + o), p + o);
    ASSERT_TRUE(Tools::GetRotateAngleMatrixEx(theta, ge::ToHost(v), ge::ToHost(p), true, true, ge::ToHost(u),
                                              ge::ToHost(q), m));
    for (const ge::Point3d& x : {ge::Point3d(1, 2, 3), ge::Point3d(-4, 0.5, 2)}) {
      ge::Point3d expected = x;
      expected.rotateBy(kPi, u, q + o);
      expected.rotateBy(kPi, v, q + o);
      expected.rotateBy(theta, v, p + o);
      ExpectNear(ge::FromHost(m) * x, expected);
    }
    AcGePoint3d moved;
    ASSERT_TRUE(Tools::GetTransMatrixPoint(ge::ToHost(q), m, moved));
    ExpectNear(ge::FromHost(moved), (ge::FromHost(m) * (q + o)) - o);

    // Eye at the absolute origin, the point along +X (no scene) or beyond
    // the offset (scene): the screen's right follows.
    Camera({0, 0, 0}, ge::Vector3d::kZAxis, {10, 0, 0});
    AcGeVector3d right, up;
    ASSERT_TRUE(Tools::GetScreenAxes({10, 0, 0}, right, up));
    const ge::Vector3d view = (ge::Point3d(10, 0, 0) + o - ge::Point3d(0, 0, 0)).normal();
    ExpectNear(Unit(right), view.crossProduct(ge::Vector3d::kZAxis).normal());
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
