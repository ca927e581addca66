// The label geometry tools as another plug-in calls them: through the public
// headers and the shared library only, with a host block of this program's
// own (a view whose camera it sets, a scene whose origin offset it sets)
// handed over by the entry function, as the host hands over its block.
// Every expected value here is worked out by hand from the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace {

using QxVantAppAsynchCMDManager::CVantAsynchEventTools;
using Point = Qx3DViewAPI::AcGePoint3d;
using Vector = Qx3DViewAPI::AcGeVector3d;
using Matrix = Qx3DViewAPI::AcGeMatrix3d;
using Camera = Qx3DViewAPI::HostCamera;

const double kPi = std::acos(-1.0);

class TestView : public QxVant::APP::IHostView {
 public:
  bool GetCamera(Camera& camera) override {
    if (!answers) return false;
    camera = current;
    return true;
  }
  bool SetCamera(const Camera& camera) override {
    current = camera;
    return true;
  }
  Camera current;
  bool answers = true;
};

class TestScene : public QxVant::APP::IHostScene {
 public:
  Vector GetOriginOffset() override { return offset; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return nullptr; }
  bool FindEntityInfo(const std::string&, Qx3DViewAPI::EntityInfo&) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return false; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return false; }
  bool IntersectEntity(const Point&, const Vector&, const Qx3DViewAPI::EntityInfo&, Point&,
                       Qx3DViewAPI::HitCandidate&) override {
    return false;
  }
  bool RemoveModel(const std::string&, int32_t, int32_t) override { return false; }
  Vector offset;
};

// Each test binds its own block: the view and, when asked, the scene.
class LabelTools : public ::testing::Test {
 protected:
  void Bind(bool with_view, bool with_scene) {
    QxVant::APP::HostBlock block;
    if (with_scene) block.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene_);
    if (with_view) block.entries[2] = static_cast<QxVant::APP::IHostView*>(&view_);
    EntryCommand command;
    command.code = 3;
    command.argument = &block;
    ASSERT_TRUE(QxVantAPPEntryPoint(&command));
  }
  void SetUp() override { Bind(true, true); }
  void TearDown() override { Bind(false, false); }

  void LookFrom(Point eye, Vector up = Vector{0, 0, 1}) {
    view_.current.eye = eye;
    view_.current.up = up;
  }

  TestView view_;
  TestScene scene_;
};

void ExpectMatrix(const Matrix& m, std::initializer_list<double> rows) {
  int i = 0;
  for (double expected : rows) {
    EXPECT_NEAR(m.m[i], expected, 1e-12) << "entry " << i;
    ++i;
  }
}

bool AllFinite(const Matrix& m) {
  for (double x : m.m) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// Seen from (0, -10, 0) with +Z up, the point (0, 0, 0) has the screen's
// right along +X and its up along +Z.
TEST_F(LabelTools, TextDirectionComparesWithTheScreenAxesAtThePoint) {
  LookFrom(Point{0, -10, 0});
  struct Case {
    Vector reading, up;
    bool backwards, upside_down;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, false, false},
      {{-1, 0, 0}, {0, 0, -1}, true, true},
      {{-1, 0, 0}, {0, 0, 1}, true, false},
      {{2, 0, 0}, {0, 0, -0.5}, false, true},
      // Along the line of sight: a dot product of exactly 0 sets no flag.
      {{0, 1, 0}, {0, 1, 0}, false, false},
  };
  for (const Case& c : cases) {
    bool backwards = !c.backwards;
    bool upside_down = !c.upside_down;
    ASSERT_TRUE(CVantAsynchEventTools::GetTextDirection(Point{0, 0, 0}, c.reading, c.up, backwards, upside_down));
    EXPECT_EQ(backwards, c.backwards) << c.reading.x << " " << c.up.z;
    EXPECT_EQ(upside_down, c.upside_down) << c.reading.x << " " << c.up.z;
  }
}

// The angle brings the label's up towards the screen's up projected across
// the axis, or towards the screen's right for an axis within 10 degrees of
// +Z; the flags are taken after the turn.
TEST_F(LabelTools, AxisLabelAngleTurnsTheUpTowardsTheScreen) {
  const double s10 = std::sin(kPi / 18.0);
  const double c10 = std::cos(kPi / 18.0);
  const double s11 = std::sin(kPi * 11.0 / 180.0);
  const double c11 = std::cos(kPi * 11.0 / 180.0);
  struct Case {
    const char* what;
    Point eye;
    Vector axis, up;
    double angle, orthogonal;
    bool f1, f2;
  };
  const Case cases[] = {
      {"horizontal axis, up along the view", {0, -10, 0}, {1, 0, 0}, {0, 1, 0}, kPi / 2, kPi / 2, false, false},
      {"horizontal axis, up towards the eye", {0, -10, 0}, {1, 0, 0}, {0, -1, 0}, 3 * kPi / 2, 3 * kPi / 2,
       false, false},
      {"horizontal axis, up down", {0, -10, 0}, {1, 0, 0}, {0, 0, -1}, kPi, kPi, false, false},
      {"already facing", {0, -10, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0, false, false},
      {"axis reading to the left", {0, -10, 0}, {-1, 0, 0}, {0, 0, 1}, 0, 0, true, false},
      {"a third of a half turn", {0, -10, 0}, {1, 0, 0}, {0, std::sqrt(3.0) / 2, 0.5}, kPi / 3, kPi / 2, false,
       false},
      {"vertical axis: towards the screen's right", {0, -10, 0}, {0, 0, 1}, {0, 1, 0}, 3 * kPi / 2, 3 * kPi / 2,
       false, false},
      // Turned onto the screen's right within the plane across the tilted axis,
      // the up leans below the horizon: upside down.
      {"exactly 10 degrees from +Z: the screen's right", {0, -10, 0}, {s10, 0, c10}, {0, 1, 0}, 3 * kPi / 2,
       3 * kPi / 2, false, true},
      {"11 degrees from +Z: the projection", {0, -10, 0}, {s11, 0, c11}, {0, 1, 0}, kPi / 2, kPi / 2, false,
       false},
      {"vertical axis seen from above", {0, -10, 10}, {0, 0, 1}, {1, 0, 0}, 0, 0, false, false},
      {"straight down uses the projection", {0, -10, 10}, {0, 0, -1}, {1, 0, 0}, 3 * kPi / 2, 3 * kPi / 2, false,
       false},
  };
  for (const Case& c : cases) {
    LookFrom(c.eye);
    double angle = -1;
    bool f1 = !c.f1;
    bool f2 = !c.f2;
    ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{0, 0, 0}, c.axis, c.up, angle, f1, f2))
        << c.what;
    // 0 and 2 pi are the same turn.
    EXPECT_NEAR(std::remainder(angle - c.angle, 2 * kPi), 0, 1e-9) << c.what << ": " << angle;
    EXPECT_GE(angle, 0) << c.what;
    EXPECT_LT(angle, 2 * kPi) << c.what;
    EXPECT_EQ(f1, c.f1) << c.what;
    EXPECT_EQ(f2, c.f2) << c.what;

    double snapped = -1;
    f1 = !c.f1;
    f2 = !c.f2;
    ASSERT_TRUE(
        CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(Point{0, 0, 0}, c.axis, c.up, snapped, f1, f2))
        << c.what;
    EXPECT_NEAR(std::remainder(snapped - c.orthogonal, 2 * kPi), 0, 1e-9) << c.what << ": " << snapped;
    EXPECT_EQ(f1, c.f1) << c.what;
    EXPECT_EQ(f2, c.f2) << c.what;
  }
}

// The camera sees absolute points: the label point plus the origin offset.
TEST_F(LabelTools, TheAnglesSeeThePointThroughTheOriginOffset) {
  scene_.offset = Vector{5, 5, 5};
  LookFrom(Point{5, -5, 5});
  double angle = -1;
  bool f1 = true;
  bool f2 = true;
  ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0},
                                                             angle, f1, f2));
  EXPECT_NEAR(angle, kPi / 2, 1e-12);
  EXPECT_FALSE(f1);
  EXPECT_FALSE(f2);

  // Without a scene the offset is zero: the eye then looks at (0, 0, 0)
  // along (-1, 1, -1), whose up across +X is (0, 1, 2).
  Bind(true, false);
  ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0},
                                                             angle, f1, f2));
  EXPECT_NEAR(angle, std::atan2(2.0, 1.0), 1e-12);
}

TEST_F(LabelTools, WithoutACameraTheAngleFunctionsFailAndWriteNothing) {
  for (bool with_view : {false, true}) {
    view_.answers = false;
    Bind(with_view, true);
    double angle = 7;
    bool f1 = true;
    bool f2 = true;
    EXPECT_FALSE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{}, Vector{1, 0, 0}, Vector{0, 1, 0}, angle,
                                                                f1, f2));
    EXPECT_FALSE(CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(Point{}, Vector{1, 0, 0},
                                                                          Vector{0, 1, 0}, angle, f1, f2));
    EXPECT_FALSE(CVantAsynchEventTools::GetTextDirection(Point{}, Vector{-1, 0, 0}, Vector{0, 0, -1}, f1, f2));
    EXPECT_EQ(angle, 7);
    EXPECT_TRUE(f1 && f2);
    // The matrix and point functions need no camera.
    Matrix m;
    EXPECT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi, Vector{0, 0, 1}, Point{}, m));
    EXPECT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(kPi, Vector{0, 0, 1}, Point{}, true, true,
                                                              Vector{1, 0, 0}, Point{}, m));
    Point p;
    EXPECT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{1, 2, 3}, m, p));
  }
}

// A quarter turn about the vertical line through (1, 0, 0), in absolute
// coordinates: with the offset (0, 2, 0) the line runs through (1, 2, 0).
TEST_F(LabelTools, RotationMatricesTurnAboutTheAbsoluteCentre) {
  Matrix m;
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi / 2, Vector{0, 0, 1}, Point{1, 0, 0}, m));
  ExpectMatrix(m, {0, -1, 0, 1, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1});

  scene_.offset = Vector{0, 2, 0};
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi / 2, Vector{0, 0, 1}, Point{1, 0, 0}, m));
  ExpectMatrix(m, {0, -1, 0, 3, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1});

  // Back into scene coordinates: (2, 0, 0) turned about the line through
  // the scene point (1, 0, 0) lands on (1, 1, 0).
  Point turned;
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{2, 0, 0}, m, turned));
  EXPECT_NEAR(turned.x, 1, 1e-12);
  EXPECT_NEAR(turned.y, 1, 1e-12);
  EXPECT_NEAR(turned.z, 0, 1e-12);
}

// The half turns act first, about their own centre, then the turn by the
// angle about the axis through the pivot.
TEST_F(LabelTools, TheTextMatrixMakesItsHalfTurnsBeforeTheTurn) {
  struct Case {
    const char* what;
    double angle;
    bool f1, f2;
    std::initializer_list<double> rows;
  };
  // Half turn about X through (0, 1, 0): (x, 2 - y, -z); about Z through it:
  // (-x, 2 - y, z); a quarter turn about Z through the origin: (-y, x, z).
  const Case cases[] = {
      {"nothing", 0, false, false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"second axis, then the turn", kPi / 2, true, false, {0, 1, 0, -2, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {"axis half turn, then the turn", kPi / 2, false, true, {0, 1, 0, -2, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"both half turns through one centre", 0, true, true, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.m[3] = 99;
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(c.angle, Vector{0, 0, 1}, Point{0, 0, 0}, c.f1, c.f2,
                                                              Vector{1, 0, 0}, Point{0, 1, 0}, m))
        << c.what;
    SCOPED_TRACE(c.what);
    ExpectMatrix(m, c.rows);
  }
}

// Degenerate input never gives a NaN or an infinity: an axis or up of no
// length, a label point at the eye, an up along the line of sight, a camera
// whose look-at is its eye and whose field of view is zero.
TEST_F(LabelTools, DegenerateInputGivesFiniteAnswers) {
  struct Case {
    const char* what;
    Point eye, look_at;
    Vector up;
    double fov;
    Vector axis, label_up;
  };
  const Case cases[] = {
      {"axis of no length", {0, -10, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2, {0, 0, 0}, {0, 0, 1}},
      {"up of no length", {0, -10, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 0, 0}},
      {"up along the axis", {0, -10, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2, {1, 0, 0}, {1, 0, 0}},
      {"point at the eye", {0, 0, 0}, {100, 0, 0}, {0, 0, 1}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
      {"point at the eye, look-at at the eye", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, {0, 1, 0}, {0, 0, 1}},
      {"camera up along the view", {0, -10, 0}, {0, 0, 0}, {0, 1, 0}, kPi / 2, {1, 0, 0}, {0, 0, 1}},
      {"camera up of no length", {0, -10, 0}, {0, 0, 0}, {0, 0, 0}, 0, {1, 0, 0}, {0, 0, 1}},
      {"axis along the screen's up", {0, -10, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2, {0, 0, -1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    view_.current.eye = c.eye;
    view_.current.lookAt = c.look_at;
    view_.current.up = c.up;
    view_.current.fov = c.fov;
    Vector right, up;
    ASSERT_TRUE(CVantAsynchEventTools::GetScreenAxes(Point{0, 0, 0}, right, up)) << c.what;
    for (double x : {right.x, right.y, right.z, up.x, up.y, up.z}) EXPECT_TRUE(std::isfinite(x)) << c.what;

    double angle = -1;
    bool f1 = false;
    bool f2 = false;
    ASSERT_TRUE(
        CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{0, 0, 0}, c.axis, c.label_up, angle, f1, f2))
        << c.what;
    EXPECT_TRUE(angle >= 0 && angle < 2 * kPi) << c.what << ": " << angle;
    ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(Point{0, 0, 0}, c.axis, c.label_up,
                                                                         angle, f1, f2))
        << c.what;
    EXPECT_TRUE(angle == 0 || angle == kPi / 2 || angle == kPi || angle == 3 * kPi / 2) << c.what << ": " << angle;

    Matrix m;
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(angle, c.axis, Point{1, 2, 3}, m));
    EXPECT_TRUE(AllFinite(m)) << c.what;
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(angle, c.axis, Point{1, 2, 3}, true, true,
                                                              c.label_up, Point{4, 5, 6}, m));
    EXPECT_TRUE(AllFinite(m)) << c.what;
    Point p;
    ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{1, 1, 1}, m, p));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
  }
}

// Only the directions of the vectors count: an axis, an up or a distance to
// the eye far beyond the square root of the largest double turns a label as
// the same directions of ordinary length do.
TEST_F(LabelTools, LongVectorsTurnAsTheirDirectionsDo) {
  struct Case {
    const char* what;
    Point eye, p;
    Vector axis, up;
  };
  const Case cases[] = {
      {"ordinary", {0, -10, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"long axis and up", {0, -10, 0}, {0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}},
      {"long axis", {0, -10, 0}, {0, 0, 0}, {1e300, 0, 0}, {0, 1, 0}},
      {"long up", {0, -10, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1e300, 0}},
      {"eye far away", {0, -1e300, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"point far away", {0, -10, 0}, {0, 1e300, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    LookFrom(c.eye);
    double angle = -1;
    bool f1 = true;
    bool f2 = true;
    ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(c.p, c.axis, c.up, angle, f1, f2)) << c.what;
    EXPECT_NEAR(angle, kPi / 2, 1e-12) << c.what;
    EXPECT_FALSE(f1) << c.what;
    EXPECT_FALSE(f2) << c.what;
    ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(c.p, c.axis, c.up, angle, f1, f2));
    EXPECT_EQ(angle, kPi / 2) << c.what;
    Vector right, up;
    ASSERT_TRUE(CVantAsynchEventTools::GetScreenAxes(c.p, right, up));
    EXPECT_GT(right.x, 0) << c.what;
    EXPECT_GT(up.z, 0) << c.what;
  }

  // A quarter turn about a long vertical axis through (1, 0, 0).
  for (double length : {1.0, 1e200, 1e300}) {
    Matrix m;
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi / 2, Vector{0, 0, length}, Point{1, 0, 0}, m));
    SCOPED_TRACE(length);
    ExpectMatrix(m, {0, -1, 0, 1, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1});
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(kPi / 2, Vector{0, 0, length}, Point{0, 0, 0}, true,
                                                              false, Vector{length, 0, 0}, Point{0, 1, 0}, m));
    ExpectMatrix(m, {0, 1, 0, -2, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
  }
}

// A turn about a centre near the largest double moves the centre's
// neighbourhood by more than a double holds: such a matrix, and a point it
// would carry past the largest double, are never handed out. The turn is
// then given as no turn (the identity) and the point stays where it is.
TEST_F(LabelTools, TurnsBeyondTheLargestDoubleAreNoTurn) {
  const double big = 1e308;
  const Matrix identity;
  Matrix m;
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi, Vector{0, 0, 1}, Point{big, 0, 0}, m));
  EXPECT_TRUE(AllFinite(m));
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  for (bool f1 : {false, true}) {
    for (bool f2 : {false, true}) {
      ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(0, Vector{0, 0, 1}, Point{0, 0, 0}, f1, f2,
                                                                Vector{0, 0, 1}, Point{big, 0, 0}, m));
      EXPECT_TRUE(AllFinite(m)) << f1 << f2;
      SCOPED_TRACE(f1 * 2 + f2);
      ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
  }
  // Through the origin offset too.
  scene_.offset = Vector{big, 0, 0};
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi, Vector{0, 0, 1}, Point{big, 0, 0}, m));
  EXPECT_TRUE(AllFinite(m));

  Matrix shift = identity;
  shift.m[3] = big;
  Point moved;
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{big, 1, 2}, shift, moved));
  EXPECT_EQ(moved.x, big);
  EXPECT_EQ(moved.y, 1);
  EXPECT_EQ(moved.z, 2);
  // A point that comes back into range is carried as usual.
  scene_.offset = Vector{};
  shift.m[3] = -big;
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{big, 1, 2}, shift, moved));
  EXPECT_EQ(moved.x, 0);
}

}  // namespace
