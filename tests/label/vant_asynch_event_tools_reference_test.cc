// The exported label geometry tools against a second implementation of what
// they promise (screen axes from the camera, the reading flags, the turn
// about an axis towards the screen, the quarter-turn snap, the rotation
// matrices about absolute centres), on seeded random views and on the
// boundary cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "module/module.h"
#include "qxvant/vant_asynch_event_tools.h"
#include "recording_host.h"
#include "reference_math.h"
#include "tools_reference.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Tools = CVantAsynchEventTools;
using ref::V;
using Reference = ref::ToolsReference;

const double kPi = std::acos(-1.0);

class ToolsReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }

  // Installs the host (with or without a scene) and the reference's camera.
  void Use(const Reference& r, bool with_scene = true) {
    host_.scene.SetOriginOffset(ref::W(r.offset));
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ref::P(r.eye);
    camera.up = ref::W(r.up);
    camera.lookAt = ref::P(r.eye + V{1, 2, 3});  // not read by the tools
    host_.view.PlaceCamera(camera);
    host_.Install(with_scene);
  }

  label_test::RecordingHost host_;
};

// A dot product this close to zero (against the lengths) may fall on either
// side through rounding: such random cases decide nothing.
bool Clear(V a, V b) { return std::fabs(ref::Dot(a, b)) > 1e-9 * ref::Norm(a) * ref::Norm(b); }

TEST_F(ToolsReferenceTest, RandomViewsAgreeWithTheReference) {
  std::mt19937_64 rng(20261225);
  std::uniform_real_distribution<double> unit(0, 1);
  int compared_angles = 0;
  for (int i = 0; i < 3000; ++i) {
    Reference r;
    r.eye = ref::RandomVector(rng, 100);
    r.up = ref::RandomVector(rng, 1);
    const bool with_scene = i % 5 != 0;
    r.offset = with_scene ? ref::RandomVector(rng, 50) : V{};
    Use(r, with_scene);

    const V p = ref::RandomVector(rng, 100);
    V v1 = ref::RandomVector(rng, 2);
    if (i % 3 == 0) {
      // Axes near straight up or down, either side of the ten-degree rule.
      const double tilt = unit(rng) * kPi / 9;
      const double turn = unit(rng) * 2 * kPi;
      v1 = {std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt)};
      if (i % 2 == 0) v1 = -1.0 * v1;
    }
    const V v2 = ref::RandomVector(rng, 2);
    SCOPED_TRACE(i);

    V ra, rb;
    r.Axes(p, ra, rb);
    Qx3DViewAPI::AcGeVector3d a, b;
    ASSERT_TRUE(Tools::GetScreenAxes(ref::P(p), a, b));
    EXPECT_LT(ref::Norm(ref::Unit(ref::Of(a)) - ref::Unit(ra)), 1e-9);
    EXPECT_LT(ref::Norm(ref::Unit(ref::Of(b)) - ref::Unit(rb)), 1e-9);

    bool f1 = false, f2 = false, e1 = false, e2 = false;
    ASSERT_TRUE(Tools::GetTextDirection(ref::P(p), ref::W(v1), ref::W(v2), f1, f2));
    r.TextDirection(p, v1, v2, e1, e2);
    if (Clear(v1, ra)) {
      EXPECT_EQ(f1, e1);
    }
    if (Clear(v2, rb)) {
      EXPECT_EQ(f2, e2);
    }

    // Away from the ten-degree bound, where rounding could pick either rule.
    if (std::fabs(ref::Angle(v1, {0, 0, 1}) - kPi / 18) > 1e-9) {
      for (bool snap : {false, true}) {
        double theta = -1, expected = 0;
        bool g1 = false, g2 = false;
        const bool ok = snap
                            ? Tools::GetAxisLabelOrthogonalRotateAngle(ref::P(p), ref::W(v1), ref::W(v2), theta, g1, g2)
                            : Tools::GetAxisLabelRotateAngle(ref::P(p), ref::W(v1), ref::W(v2), theta, g1, g2);
        ASSERT_TRUE(ok);
        r.RotateAngle(p, v1, v2, snap, expected, e1, e2);
        double raw = 0;
        bool unused1, unused2;
        r.RotateAngle(p, v1, v2, false, raw, unused1, unused2);
        // A raw angle on a snap bound (or at 0 / 2pi) may round either way.
        bool on_bound = std::fabs(std::remainder(raw - kPi / 4, kPi / 2)) < 1e-7 || ref::AngleGap(raw, 0) < 1e-7;
        if (snap && on_bound) continue;
        EXPECT_GE(theta, 0);
        EXPECT_LT(theta, 2 * kPi);
        EXPECT_LT(ref::AngleGap(theta, expected), 1e-7) << theta << " " << expected << (snap ? " snapped" : "");
        if (Clear(v1, ra)) {
          EXPECT_EQ(g1, e1);
        }
        if (Clear(ref::Rotate(v2, expected, v1), rb)) {
          EXPECT_EQ(g2, e2);
        }
        ++compared_angles;
      }
    }

    std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
    const double theta = angle(rng);
    const V v = ref::RandomVector(rng, 3), u = ref::RandomVector(rng, 3);
    const V q = ref::RandomVector(rng, 100);
    Qx3DViewAPI::AcGeMatrix3d m;
    ASSERT_TRUE(Tools::GetRotateAngleMatrix(theta, ref::W(v), ref::P(p), m));
    EXPECT_LT(ref::Distance(ref::Of(m), r.RotateMatrix(theta, v, p)), 1e-9);
    const bool h1 = (i & 1) != 0, h2 = (i & 2) != 0;
    ASSERT_TRUE(Tools::GetRotateAngleMatrixEx(theta, ref::W(v), ref::P(p), h1, h2, ref::W(u), ref::P(q), m));
    EXPECT_LT(ref::Distance(ref::Of(m), r.RotateMatrixEx(theta, v, p, h1, h2, u, q)), 1e-9);

    Qx3DViewAPI::AcGePoint3d moved;
    ASSERT_TRUE(Tools::GetTransMatrixPoint(ref::P(q), m, moved));
    EXPECT_LT(ref::Norm(ref::Of(moved) - r.TransPoint(q, ref::Of(m))), 1e-9);
  }
  EXPECT_GT(compared_angles, 5000);
}

// The rule's bound and the axes straight up and down, looking along +Y and
// down a little, +Z up: screen right is +X, the two rules' references lie a
// quarter turn apart.
TEST_F(ToolsReferenceTest, TenDegreeRuleTable) {
  Reference r;
  r.eye = {0, -50, 30};
  r.up = {0, 0, 1};
  r.offset = {3, -4, 5};
  Use(r);
  const V p = V{0, 0, 0} - r.offset;  // absolute origin
  const double ten = kPi * 10 / 180;
  const struct {
    V axis;
    bool projection;
  } cases[] = {
      {{0, 0, 1}, false},
      {{0, 0, -1}, true},
      {{0, std::sin(ten * 0.999), std::cos(ten * 0.999)}, false},
      {{0, std::sin(ten * 1.001), std::cos(ten * 1.001)}, true},
      {{0, -std::sin(ten * 1.001), -std::cos(ten * 1.001)}, true},
      {{1, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis.y << " " << c.axis.z);
    V a, b;
    r.Axes(p, a, b);
    const V ref_dir = c.projection ? ref::Cross(ref::Cross(c.axis, b), c.axis) : a;
    // An up direction at right angles to the axis, a quarter turn off the reference.
    const V v2 = ref::Rotate(ref::Unit(ref_dir), -kPi / 2, c.axis);
    double theta = 0;
    bool f1 = true, f2 = true;
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle(ref::P(p), ref::W(c.axis), ref::W(v2), theta, f1, f2));
    EXPECT_NEAR(theta, kPi / 2, 1e-9);
  }
}

TEST_F(ToolsReferenceTest, BothFlagsOffAndNoAngleIsTheIdentity) {
  Reference r;
  r.offset = {10, 20, 30};
  Use(r);
  Qx3DViewAPI::AcGeMatrix3d m;
  m.m[3] = 99;
  ASSERT_TRUE(Tools::GetRotateAngleMatrixEx(0, {0, 0, 1}, {1, 2, 3}, false, false, {1, 0, 0}, {4, 5, 6}, m));
  EXPECT_LT(ref::Distance(ref::Of(m), ref::M{}), 1e-15);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
