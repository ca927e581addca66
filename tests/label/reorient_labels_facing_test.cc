// After the settle pass every shown text must read towards the screen's
// right and stand towards the screen's up, as far as the labels' turning
// rules can promise it. The rules work with the screen axes at one point of
// each label, as seen from the eye: right A = D x up and up B = A x D, with D
// the direction from the eye to that point (for a camera aimed at the point,
// exactly the screen's right and up at the centre of the picture). Each case
// aims the camera at that point:
//   - pipe labels: the anchor point; a text reads along its pipe, flipped to
//     read rightwards, and is turned about the pipe until its up is the
//     screen's up across the pipe.
//   - path marks: the last arrow's tip (one axis, pivot and angle for the
//     whole path; the path here is straight, so every mark shares the axis).
//   - pair labels: the text centre after the turn, where the flags are taken.
//
// What the screen axes at one point leave open, and so is not asserted here
// (legibility_test.cc checks every text through a pinhole camera instead):
//   - A pipe or path seen end-on, or lying along the screen's vertical: the
//     pipe itself has no left or right there; such a text is turned to face
//     the eye (below: looking along pipe P0).
//   - A vertical pipe: its label's up vector (Normal x Direction) is zero,
//     so the rules find no turn; the text is turned to face the viewer from
//     whichever side it is seen (below).
//   - A pair label whose line is more than 10 degrees from vertical turns its
//     reading direction towards the screen's up (the text stands across the
//     line), so only the weak promise holds: it never reads leftwards and
//     never stands upside down; it reads along the screen's vertical.
//   - A vertical pair seen from straight above or below has no up on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "label/pair_labels.h"
#include "label/path_arrows.h"
#include "label/pipe_labels.h"
#include "label/reorient_labels.h"
#include "label_fixture.h"
#include "pinhole_view.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::AddPipeLabel;
using QxVantAppAsynchCMDManager::CreatePairLabels;
using QxVantAppAsynchCMDManager::CreatePathArrows;
using QxVantAppAsynchCMDManager::PairResult;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using QxVantAppAsynchCMDManager::ReorientLabels;
using QxVantAppAsynchCMDManager::UpdatePipeLabels;

// Below this a direction counts as lying along the line of sight or the
// screen's vertical: the rules give no side there.
constexpr double kDegenerate = 0.05;

enum class Promise { kFull, kWeak, kNone };

struct ScreenAxes {
  ge::Vector3d right;
  ge::Vector3d up;
};

ScreenAxes AxesAt(const ge::Point3d& point, const Qx3DViewAPI::HostCamera& camera) {
  const ge::Vector3d d = (point - ge::FromHost(camera.eye)).normal();
  const ge::Vector3d right = d.crossProduct(ge::FromHost(camera.up)).normal();
  return {right, right.crossProduct(d).normal()};
}

// A text entity's reading and up directions and its centre, as shown.
struct ShownText {
  ge::Vector3d reading;
  ge::Vector3d up;
  ge::Point3d centre;
  bool finite = true;
};

struct Label {
  std::string name;
  ID text;
  ge::Point3d aim;   // where the camera looks: the point the rules work at
  ge::Vector3d axis;  // the direction the label lies along
  Promise promise;
  bool at_text_centre = false;  // the rules' point is the shown text centre
};

struct CameraCase {
  const char* name;
  ge::Vector3d offset;  // eye = aim + offset
};

class FacingTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    mng_->ShowDistance = 1e6;
    LookFrom({0, -60, 10}, {0, 0, 0});
    AddPipe("P0", {0, 0, 0}, {1, 0, 0});
    AddPipe("P1", {20, 0, 0}, {0, 1, 0});
    AddPipe("P2", {0, 20, 0}, {1, 1, 0});
    AddPipe("P3", {20, 20, 0}, {1, 0, 0.5});
    AddPipe("P4", {-20, 0, 0}, {0, 0, 1});
    mng_->PathPoints = {{0, -20, 0}, {8.0, -24.0, 1.0}};
    EXPECT_TRUE(CreatePathArrows(*mng_, block_));
    mng_->PathArrowsShown = true;
    AddPair({10, -10, 0}, {10, -10, 5});
    AddPair({-10, -10, 0}, {-5, -10, 0});
    AddPair({-10, 10, 1}, {-6, 13, 4});
    mng_->PairLabelsShown = true;
  }

  void AddPipe(const std::string& name, const ge::Point3d& at, const ge::Vector3d& direction) {
    PipeLabelInfo record;
    record.Name = name;
    record.PipeKind = 1001;
    record.Text = name + " DN100";
    record.AxisPoints = {at};
    record.LabelPoints = {at};
    record.Directions = {direction};
    AddPipeLabel(record, *mng_, block_, {0, 0, 0});
  }

  void AddPair(const ge::Point3d& a, const ge::Point3d& b) {
    PairResult result;
    result.FirstPoint = a;
    result.SecondPoint = b;
    result.Text = "1.25m";
    mng_->PairResults = {result};
    EXPECT_TRUE(CreatePairLabels(*mng_, block_));
  }

  std::vector<Label> Labels() const {
    std::vector<Label> labels;
    for (const auto& p : mng_->PipeLabelPlacements) {
      const bool vertical = p.UpVector.length() == 0;
      labels.push_back({p.Name, p.TextEntityId, p.AnchorPoint, p.Direction, vertical ? Promise::kNone : Promise::kFull});
    }
    const auto& path = mng_->PathLabelPlacements.at(0);
    for (std::size_t i = 0; i < path.TextAnchors.size(); ++i) {
      labels.push_back({"path mark " + std::to_string(i), path.TextAnchors[i].TextEntityId, path.PivotPoint,
                        path.Direction, Promise::kFull});
    }
    for (std::size_t i = 0; i < mng_->PairLabelPlacements.size(); ++i) {
      const auto& p = mng_->PairLabelPlacements[i];
      const bool vertical = p.Axis.angleTo(ge::Vector3d(0, 0, 1)) <= std::acos(-1.0) / 18;
      labels.push_back({"pair " + std::to_string(i), p.TextEntityId, p.PivotPoint, p.Axis,
                        vertical ? Promise::kFull : Promise::kWeak, true});
    }
    return labels;
  }

  ShownText Shown(const ID& id) const {
    const auto quad = Quad(id);
    EXPECT_EQ(quad.size(), 4u);
    ge::Point3d bottom_left, bottom_right, top_left, centre;
    for (const auto& v : quad) {
      if (v.u == 0 && v.v == 1) bottom_left = PointOf(v);
      if (v.u == 1 && v.v == 1) bottom_right = PointOf(v);
      if (v.u == 0 && v.v == 0) top_left = PointOf(v);
      centre = centre + 0.25 * (PointOf(v) - ge::Point3d());
    }
    ge::Matrix3d m;
    const auto& record = Entity(id);
    if (record.transform) m = ge::FromHost(*record.transform);
    ShownText shown;
    for (double x : m.m) shown.finite = shown.finite && std::isfinite(x);
    shown.reading = (m * (bottom_right - bottom_left)).normal();
    shown.up = (m * (top_left - bottom_left)).normal();
    shown.centre = m * centre;
    return shown;
  }

  // The settle pass after the view came to rest at `camera`.
  void Settle(const ge::Point3d& eye, const ge::Point3d& aim) {
    LookFrom(eye, aim);
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, eye));
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
  }

  Qx3DViewAPI::HostCamera Camera() const { return view_.Camera(); }
};

const CameraCase kCameras[] = {
    {"above", {6, -8, 60}},       {"below", {-5, 7, -60}},     {"left side", {-60, 5, 8}},
    {"right side", {60, -5, 8}},  {"front", {3, -60, 5}},      {"behind", {-3, 60, 5}},
    {"low oblique", {40, 40, -20}}, {"along pipe P0", {-60, 0, 0}},
};

TEST_F(FacingTest, EveryShownTextReadsRightwardsAndStandsUpAsFarAsTheRulesPromise) {
  int full_checks = 0;
  for (const CameraCase& camera : kCameras) {
    for (const Label& label : Labels()) {
      SCOPED_TRACE(std::string(camera.name) + " / " + label.name);
      const ge::Point3d eye = label.aim + camera.offset;
      Settle(eye, label.aim);
      const ShownText shown = Shown(label.text);
      ASSERT_TRUE(shown.finite);
      const ScreenAxes axes = AxesAt(label.at_text_centre ? shown.centre : label.aim, Camera());
      const double reading = shown.reading.dotProduct(axes.right);
      const double up = shown.up.dotProduct(axes.up);
      const ge::Vector3d axis = label.axis.normal();
      switch (label.promise) {
        case Promise::kFull: {
          const double side = std::abs(axis.dotProduct(axes.right));
          const double rise = std::abs(axis.dotProduct(axes.up));
          if (label.at_text_centre) {
            // A vertical pair reads across its line and stands along it.
            EXPECT_GT(reading, 0);
            if (rise > kDegenerate) {
              EXPECT_GT(up, 0);
            }
          } else {
            if (side > kDegenerate) {
              EXPECT_GT(reading, 0);
              ++full_checks;
            }
            if (1 - rise * rise > kDegenerate) {
              EXPECT_GT(up, 0);
            }
          }
          // Not mirrored: right then up turn the way the screen's do.
          if (side > kDegenerate && !label.at_text_centre) {
            const ge::Vector3d d = (label.aim - eye).normal();
            EXPECT_GT(shown.reading.crossProduct(shown.up).dotProduct(-d), 0);
          }
          break;
        }
        case Promise::kWeak:
          EXPECT_GE(reading, -1e-9);
          EXPECT_GE(up, -1e-9);
          break;
        case Promise::kNone:
          break;
      }
    }
  }
  EXPECT_GT(full_checks, 40);
}

TEST_F(FacingTest, LookingAlongAPipeTurnsItsLabelToFaceTheEye) {
  const Label p0 = Labels().at(0);
  ASSERT_EQ(p0.name, "P0");
  const ge::Point3d eye = p0.aim + ge::Vector3d(-60, 0, 0);
  Settle(eye, p0.aim);
  const ShownText shown = Shown(p0.text);
  const ScreenAxes axes = AxesAt(p0.aim, Camera());
  // Out of the pipe's plane, square to the line of sight, reading along the
  // screen's right and standing up.
  const ge::Vector3d facing = shown.reading.crossProduct(shown.up).normal();
  EXPECT_GT(facing.dotProduct((eye - shown.centre).normal()), 1 - 1e-9);
  EXPECT_GT(shown.reading.dotProduct(axes.right), 0.99);
  EXPECT_GT(shown.up.dotProduct(axes.up), 0.99);
}

TEST_F(FacingTest, AVerticalPipeLabelFacesTheViewerFromEverySide) {
  const Label p4 = Labels().at(4);
  ASSERT_EQ(p4.name, "P4");
  for (const CameraCase& camera : kCameras) {
    SCOPED_TRACE(camera.name);
    const ge::Point3d eye = p4.aim + camera.offset;
    Settle(eye, p4.aim);
    const auto& record = Entity(p4.text);
    const ShownQuad shown =
        ShowQuad(Quad(p4.text), record.transform ? ge::FromHost(*record.transform) : ge::Matrix3d(), {});
    // Seen from the side it runs up the screen and reads upwards; from above
    // or below it is seen end-on and faces the eye.
    EXPECT_EQ(BrokenRules(Pinhole(Camera()), shown, p4.axis), "");
  }
}

TEST_F(FacingTest, ATiltedPairReadsAlongTheScreensVertical) {
  const Label pair = Labels().back();
  ASSERT_EQ(pair.promise, Promise::kWeak);
  Settle(pair.aim + ge::Vector3d(3, -60, 5), pair.aim);
  const ShownText shown = Shown(pair.text);
  // Along the screen's up as seen across the line, one way or the other.
  const ge::Vector3d axis = pair.axis.normal();
  const ge::Vector3d up = AxesAt(pair.aim, Camera()).up;
  const ge::Vector3d across = (up - up.dotProduct(axis) * axis).normal();
  EXPECT_NEAR(std::abs(shown.reading.dotProduct(across)), 1, 1e-9);
}

TEST_F(FacingTest, ASecondPassWithoutACameraChangeChangesNothing) {
  for (const CameraCase& camera : kCameras) {
    SCOPED_TRACE(camera.name);
    const Label label = Labels().at(2);
    Settle(label.aim + camera.offset, label.aim);
    std::vector<Qx3DViewAPI::AcGeMatrix3d> first;
    for (const auto& e : entities_.Entities()) first.push_back(e.transform.value_or(Qx3DViewAPI::AcGeMatrix3d()));
    Settle(label.aim + camera.offset, label.aim);
    std::size_t i = 0;
    for (const auto& e : entities_.Entities()) {
      const auto now = e.transform.value_or(Qx3DViewAPI::AcGeMatrix3d());
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(now.m[k], first[i].m[k], 1e-12);
      ++i;
    }
  }
}

}  // namespace
}  // namespace label_test
