// The exported label geometry tools as another plug-in calls them once the
// host has bound the module: through the shared library only, with a host
// block of the test's own whose view answers a fixed camera and whose scene
// reports an origin offset. Every expected value is worked out by hand.
//
// The camera: eye (10, -10, 0) absolute, up +Z; origin offset (10, 0, 0).
// At the scene point (0, 0, 0), absolute (10, 0, 0), the viewing direction is
// +Y, so the screen's right is +X and its up +Z.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qxvant/entry.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/host_records.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace {

using QxVantAppAsynchCMDManager::CVantAsynchEventTools;
using Point = Qx3DViewAPI::AcGePoint3d;
using Vector = Qx3DViewAPI::AcGeVector3d;
using Matrix = Qx3DViewAPI::AcGeMatrix3d;
using QxVant::APP::HostBlock;
using QxVant::APP::IHostScene;
using QxVant::APP::IHostView;

const double kPi = std::acos(-1.0);

class FixedView : public IHostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera& camera) override {
    ++queries;
    if (!answers) return false;
    camera.eye = Point{10, -10, 0};
    camera.lookAt = Point{10, 0, 0};
    camera.up = Vector{0, 0, 1};
    return true;
  }
  bool SetCamera(const Qx3DViewAPI::HostCamera& /*camera*/) override { return false; }

  bool answers = true;
  int queries = 0;
};

class OffsetScene : public IHostScene {
 public:
  Vector GetOriginOffset() override { return Vector{10, 0, 0}; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return nullptr; }
  bool FindEntityInfo(const std::string& /*key*/, Qx3DViewAPI::EntityInfo& /*entity*/) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& /*type*/) override { return false; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& /*type*/) override { return false; }
  bool IntersectEntity(const Point& /*origin*/, const Vector& /*direction*/, const Qx3DViewAPI::EntityInfo& /*entity*/,
                       Point& /*hitPoint*/, Qx3DViewAPI::HitCandidate& /*candidate*/) override {
    return false;
  }
  bool RemoveModel(const std::string& /*name*/, int32_t /*a*/, int32_t /*b*/) override { return false; }
};

bool Bind(IHostView* view, IHostScene* scene) {
  HostBlock block;
  block.entries[1] = scene;
  block.entries[2] = view;
  EntryCommand command;
  command.code = 3;
  command.argument = &block;
  return QxVantAPPEntryPoint(&command);
}

void ExpectMatrix(const Matrix& m, const std::vector<double>& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-12) << "entry " << i;
}

class ExportedLabelTools : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Bind(&view_, &scene_)); }
  void TearDown() override { Bind(nullptr, nullptr); }

  FixedView view_;
  OffsetScene scene_;
};

TEST_F(ExportedLabelTools, TextDirectionFlagsFollowTheScreenAxes) {
  struct Row {
    Point p;
    Vector v1, v2;
    bool backwards, upside_down;
  };
  const Row rows[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false, false},
      {{0, 0, 0}, {-1, 0, 0}, {0, 0, -1}, true, true},
      {{0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, true, false},
      // Along the viewing direction: dot products of exactly 0 set no flag.
      {{0, 0, 0}, {0, 1, 0}, {0, -1, 0}, false, false},
      // The view is along +Y only with the offset added; from the scene
      // point itself the screen's right would be (1, 1, 0) and this reading
      // direction backwards.
      {{0, 0, 0}, {1, -2, 0}, {0, 0, 1}, false, false},
  };
  for (const Row& row : rows) {
    bool backwards = !row.backwards;
    bool upside_down = !row.upside_down;
    ASSERT_TRUE(CVantAsynchEventTools::GetTextDirection(row.p, row.v1, row.v2, backwards, upside_down));
    EXPECT_EQ(backwards, row.backwards) << row.v1.x << " " << row.v1.y << " " << row.v1.z;
    EXPECT_EQ(upside_down, row.upside_down) << row.v2.x << " " << row.v2.y << " " << row.v2.z;
  }
}

TEST_F(ExportedLabelTools, AxisLabelAnglesTurnTheUpDirectionTowardsTheScreen) {
  const double c = std::cos(20 * kPi / 180);
  const double s = std::sin(20 * kPi / 180);
  struct Row {
    Vector v1, v2;
    double angle, snapped;
    bool f1;
  };
  const Row rows[] = {
      // A level axis: the reference is the screen's up (+Z).
      {{1, 0, 0}, {0, 1, 0}, kPi / 2, kPi / 2, false},
      {{1, 0, 0}, {0, -1, 0}, 3 * kPi / 2, 3 * kPi / 2, false},
      {{-1, 0, 0}, {0, 1, 0}, 3 * kPi / 2, 3 * kPi / 2, true},
      // 110 degrees from the reference, a quarter turn once snapped.
      {{1, 0, 0}, {0, c, -s}, 110 * kPi / 180, kPi / 2, false},
      // A vertical axis: the reference is the screen's right (+X).
      {{0, 0, 1}, {0, 1, 0}, 3 * kPi / 2, 3 * kPi / 2, false},
  };
  for (const Row& row : rows) {
    double angle = -1;
    bool f1 = !row.f1;
    bool f2 = true;
    ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{0, 0, 0}, row.v1, row.v2, angle, f1, f2));
    EXPECT_NEAR(angle, row.angle, 1e-9) << row.v2.y << " " << row.v2.z;
    EXPECT_EQ(f1, row.f1);
    EXPECT_FALSE(f2);

    angle = -1;
    f1 = !row.f1;
    f2 = true;
    ASSERT_TRUE(
        CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(Point{0, 0, 0}, row.v1, row.v2, angle, f1, f2));
    EXPECT_NEAR(angle, row.snapped, 1e-12) << row.v2.y << " " << row.v2.z;
    EXPECT_EQ(f1, row.f1);
    EXPECT_FALSE(f2);
  }
}

TEST_F(ExportedLabelTools, RotationsTurnAboutTheirCentresPlusTheOriginOffset) {
  // A quarter turn about +Z through the scene point (1, 0, 0), absolute
  // (11, 0, 0).
  Matrix m;
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi / 2, Vector{0, 0, 1}, Point{1, 0, 0}, m));
  ExpectMatrix(m, {0, -1, 0, 11, 1, 0, 0, -11, 0, 0, 1, 0, 0, 0, 0, 1});

  // Applied to scene points: the centre stays, (2, 0, 0) goes to (1, 1, 0).
  Point moved;
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{1, 0, 0}, m, moved));
  EXPECT_NEAR(moved.x, 1, 1e-12);
  EXPECT_NEAR(moved.y, 0, 1e-12);
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{2, 0, 0}, m, moved));
  EXPECT_NEAR(moved.x, 1, 1e-12);
  EXPECT_NEAR(moved.y, 1, 1e-12);
  EXPECT_NEAR(moved.z, 0, 1e-12);

  // The half turns about U = +X and V = +Z through Q = (0, 0, 0), absolute
  // (10, 0, 0), then a quarter turn about V through P = (0, 0, 0):
  // (x, y, z) -> (x, -y, -z) -> (20 - x, y, -z) -> (10 - y, 10 - x, -z).
  struct Row {
    bool f1, f2;
    double angle;
    std::vector<double> expected;
  };
  const Row rows[] = {
      {false, false, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {true, false, 0, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {false, true, 0, {-1, 0, 0, 20, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {true, true, 0, {-1, 0, 0, 20, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {true, true, kPi / 2, {0, -1, 0, 10, -1, 0, 0, 10, 0, 0, -1, 0, 0, 0, 0, 1}},
  };
  for (const Row& row : rows) {
    Matrix ex;
    ex.m[3] = 99;  // replaced, not multiplied into
    ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(row.angle, Vector{0, 0, 1}, Point{0, 0, 0}, row.f1,
                                                              row.f2, Vector{1, 0, 0}, Point{0, 0, 0}, ex));
    SCOPED_TRACE(std::to_string(row.f1) + std::to_string(row.f2) + " " + std::to_string(row.angle));
    ExpectMatrix(ex, row.expected);
  }
}

TEST_F(ExportedLabelTools, AFailedCameraQueryWritesNothing) {
  view_.answers = false;
  bool f1 = true;
  bool f2 = false;
  double angle = 7;
  EXPECT_FALSE(CVantAsynchEventTools::GetTextDirection(Point{}, Vector{1, 0, 0}, Vector{0, 0, 1}, f1, f2));
  EXPECT_FALSE(CVantAsynchEventTools::GetAxisLabelRotateAngle(Point{}, Vector{1, 0, 0}, Vector{0, 1, 0}, angle, f1, f2));
  EXPECT_FALSE(
      CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(Point{}, Vector{1, 0, 0}, Vector{0, 1, 0}, angle, f1, f2));
  EXPECT_TRUE(f1);
  EXPECT_FALSE(f2);
  EXPECT_EQ(angle, 7);
  EXPECT_EQ(view_.queries, 3);
}

TEST(ExportedLabelToolsWithoutScene, RotationsTurnAboutTheGivenPointsThemselves) {
  FixedView view;
  ASSERT_TRUE(Bind(&view, nullptr));
  Matrix m;
  ASSERT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi / 2, Vector{0, 0, 1}, Point{1, 0, 0}, m));
  ExpectMatrix(m, {0, -1, 0, 1, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1});
  Point moved;
  ASSERT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{2, 0, 0}, m, moved));
  EXPECT_NEAR(moved.x, 1, 1e-12);
  EXPECT_NEAR(moved.y, 1, 1e-12);

  // The eye (10, -10, 0) sees the point (10, 0, 0) itself along +Y now.
  bool backwards = true;
  bool upside_down = true;
  ASSERT_TRUE(CVantAsynchEventTools::GetTextDirection(Point{10, 0, 0}, Vector{1, 0, 0}, Vector{0, 0, 1}, backwards,
                                                      upside_down));
  EXPECT_FALSE(backwards);
  EXPECT_FALSE(upside_down);
  Bind(nullptr, nullptr);
}

}  // namespace
