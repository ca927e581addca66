// Every label text, of every family, through every kind of camera, after it
// is made and after each settle pass, is checked through a pinhole camera of
// the test's own: its front faces the eye, it reads left to right (bottom to
// top within a degree of the screen's vertical) and it is never edge-on. A
// text that the turn rules of the label geometry tools already leave
// readable keeps exactly their matrix; only the others are turned anew.
#include "label/label_legibility.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "label/pair_labels.h"
#include "label/path_arrows.h"
#include "label/pipe_labels.h"
#include "label/reorient_labels.h"
#include "label_fixture.h"
#include "pinhole_view.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::AddPipeLabel;
using QxVantAppAsynchCMDManager::CreatePairLabels;
using QxVantAppAsynchCMDManager::CreatePathArrows;
using QxVantAppAsynchCMDManager::CVantAsynchEventTools;
using QxVantAppAsynchCMDManager::PairResult;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using QxVantAppAsynchCMDManager::ReorientLabels;
using QxVantAppAsynchCMDManager::UpdatePipeLabels;
using Tools = CVantAsynchEventTools;

const double kPi = std::acos(-1.0);

struct CameraCase {
  const char* name;
  ge::Vector3d eye;  // from the scene's centre
  ge::Vector3d up;
};

constexpr double kD = 40;  // eye distance
const double kIso = kD / std::sqrt(3.0);

const CameraCase kCameras[] = {
    {"plan, up +Y", {0, 0, kD}, {0, 1, 0}},
    {"plan, up +X", {0, 0, kD}, {1, 0, 0}},
    {"plan, up -Y", {0, 0, kD}, {0, -1, 0}},
    {"plan, up -X", {0, 0, kD}, {-1, 0, 0}},
    {"plan, up (0.6, 0.8)", {0, 0, kD}, {0.6, 0.8, 0}},
    {"plan, up (-1, 1)", {0, 0, kD}, {-std::sqrt(0.5), std::sqrt(0.5), 0}},
    {"elevation from the south", {0, -kD, 0}, {0, 0, 1}},
    {"elevation from the north", {0, kD, 0}, {0, 0, 1}},
    {"elevation from the east", {kD, 0, 0}, {0, 0, 1}},
    {"elevation from the west", {-kD, 0, 0}, {0, 0, 1}},
    {"from below, up +Y", {0, 0, -kD}, {0, 1, 0}},
    {"from below, up +X", {0, 0, -kD}, {1, 0, 0}},
    {"from below, oblique", {10, -20, -30}, {0, 0, 1}},
    {"isometric (1, 1, 1)", {kIso, kIso, kIso}, {0, 0, 1}},
    {"isometric (-1, 1, 1)", {-kIso, kIso, kIso}, {0, 0, 1}},
    {"isometric (1, -1, 1)", {kIso, -kIso, kIso}, {0, 0, 1}},
    {"isometric (-1, -1, 1)", {-kIso, -kIso, kIso}, {0, 0, 1}},
    {"elevation rolled, up +X", {0, -kD, 0}, {1, 0, 0}},
    {"elevation rolled, up (0, 0.6, 0.8)", {kD, 0, 0}, {0, 0.6, 0.8}},
    {"isometric, up +Y", {kIso, kIso, kIso}, {0, 1, 0}},
    {"steep, nearly plan, up +Z", {0.3, 0.2, kD}, {0, 0, 1}},
    {"steep oblique", {5, -10, 38}, {0, 0, 1}},
    {"low oblique", {20, -30, 15}, {0, 0, 1}},
    {"between plan and elevation", {-15, 25, 25}, {0, 0, 1}},
};

const ge::Vector3d kDirections[] = {
    {1, 0, 0},   {0, 1, 0},    {0, 0, 1},   {0, 0, -1},     {1, 1, 0},      {1, -1, 0},    {1, 1, 1},
    {-1, 1, -1}, {1, 0, 0.05}, {0, 1, -0.3}, {0.2, 0, 1},   {0.05, 0, 1},  {-1, 0, 0},    {0, -1, 0},
};

const char* DirectionName(std::size_t i) {
  static const char* const kNames[] = {"+X",       "+Y",        "+Z",        "-Z",          "(1,1,0)",
                                       "(1,-1,0)", "(1,1,1)",   "(-1,1,-1)", "(1,0,0.05)",  "(0,1,-0.3)",
                                       "(0.2,0,1)", "(0.05,0,1)", "-X",      "-Y"};
  return kNames[i];
}

const ge::Point3d kCentre{10, 1, 2};

// Where the labels of direction i sit: a grid across the scene's centre.
ge::Point3d Spot(std::size_t i) {
  return kCentre + ge::Vector3d(6.0 * (static_cast<double>(i % 5) - 2.0), 6.0 * (static_cast<double>(i / 5) - 1.0), 0);
}

// One text to check: its entity, the axis it turns about, and the matrix
// the turn rules alone give it (what the label code gave before the mend).
struct Text {
  std::string name;
  ID entity;
  ge::Vector3d axis;
  Qx3DViewAPI::AcGeMatrix3d rules;
  bool rules_set = true;  // false: the rules give no transform at all
  std::vector<ID> arrows;  // pipe labels: shaft and head
  double angle = 0;        // the rules' angle for the arrows
};

bool SameMatrix(const Qx3DViewAPI::AcGeMatrix3d& a, const Qx3DViewAPI::AcGeMatrix3d& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

class LegibilityTest : public LabelTest, public ::testing::WithParamInterface<CameraCase> {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    mng_->ShowDistance = 1e6;
  }

  void Look() {
    const CameraCase& c = GetParam();
    LookFrom(kCentre + c.eye, kCentre, c.up);
  }

  void MakeLabels() {
    const ge::Point3d eye = ge::FromHost(view_.Camera().eye);
    for (std::size_t i = 0; i < std::size(kDirections); ++i) {
      const ge::Vector3d d = kDirections[i].normal();
      const ge::Point3d at = Spot(i);
      PipeLabelInfo record;
      record.Name = std::string("P") + DirectionName(i);
      record.PipeKind = 1001;
      record.Text = "DN100 " + record.Name;
      record.AxisPoints = {at};
      record.LabelPoints = {at + 0.4 * MakeSideOf(d)};
      record.Directions = {kDirections[i]};
      ASSERT_TRUE(AddPipeLabel(record, *mng_, block_, eye));

      mng_->PathPoints = {at + ge::Vector3d(0, 0, 2.5), at + ge::Vector3d(0, 0, 2.5) + 2.0 * d};
      ASSERT_TRUE(CreatePathArrows(*mng_, block_));

      PairResult pair;
      pair.FirstPoint = at - ge::Vector3d(0, 0, 2.5);
      pair.SecondPoint = pair.FirstPoint + 3.0 * d;
      pair.Text = "1.25m";
      mng_->PairResults = {pair};
      ASSERT_TRUE(CreatePairLabels(*mng_, block_));
    }
    mng_->PathArrowsShown = true;
    mng_->PairLabelsShown = true;
  }

  static ge::Vector3d MakeSideOf(const ge::Vector3d& d) {
    const ge::Vector3d side = d.crossProduct(ge::Vector3d::kZAxis);
    return side.length() > 1e-9 ? side.normal() : ge::Vector3d(0, 1, 0);
  }

  // The texts and, for each, what the turn rules alone give it now.
  std::vector<Text> Texts(bool at_creation) const {
    std::vector<Text> texts;
    for (const auto& p : mng_->PipeLabelPlacements) {
      Text t{p.Name, p.TextEntityId, p.Direction, {}, true, {p.ShaftEntityId, p.HeadEntityId}, 0};
      bool f1 = false, f2 = false;
      EXPECT_TRUE(Tools::GetAxisLabelRotateAngle(ge::ToHost(p.AnchorPoint), ge::ToHost(p.Direction),
                                                 ge::ToHost(p.UpVector), t.angle, f1, f2));
      Tools::GetRotateAngleMatrixEx(t.angle, ge::ToHost(p.Direction), ge::ToHost(p.AnchorPoint), f1, f2,
                                    ge::ToHost(p.UpVector), ge::ToHost(p.TextCentre), t.rules);
      // At creation the text gets a transform only when it turns.
      t.rules_set = !at_creation || t.angle > 0 || f1 || f2;
      texts.push_back(t);
    }
    std::size_t i = 0;
    for (const auto& path : mng_->PathLabelPlacements) {
      double angle = 0;
      bool f1 = false, f2 = false;
      Tools::GetAxisLabelRotateAngle(ge::ToHost(path.PivotPoint), ge::ToHost(path.Direction),
                                     ge::ToHost(path.UpVector), angle, f1, f2);
      for (const auto& anchor : path.TextAnchors) {
        Text t{"path " + std::string(DirectionName(i)) + " mark", anchor.TextEntityId, path.Direction, {}, true, {}, 0};
        Tools::GetRotateAngleMatrixEx(angle, ge::ToHost(path.Direction), ge::ToHost(path.PivotPoint), f1, f2,
                                      ge::ToHost(path.UpVector), ge::ToHost(anchor.Position), t.rules);
        // Marks are made with their own arrow's turn; only the settle pass
        // turns them all with the path's.
        t.rules_set = !at_creation;
        texts.push_back(t);
      }
      ++i;
    }
    i = 0;
    for (const auto& p : mng_->PairLabelPlacements) {
      Text t{"pair " + std::string(DirectionName(i++)), p.TextEntityId, p.Axis, {}, true, {}, 0};
      double angle = 0;
      bool f1 = false, f2 = false;
      Tools::GetAxisLabelRotateAngle(ge::ToHost(p.PivotPoint), ge::ToHost(p.Axis), ge::ToHost(p.TextDirection), angle,
                                     f1, f2);
      ge::Point3d centre = p.TextCentre;
      centre.rotateBy(angle, p.Axis, p.PivotPoint);
      ge::Vector3d reading = p.TextDirection;
      reading.rotateBy(angle, p.Axis);
      Tools::GetTextDirection(ge::ToHost(centre), ge::ToHost(reading), ge::ToHost(p.Axis), f1, f2);
      Tools::GetRotateAngleMatrixEx(angle, ge::ToHost(p.Axis), ge::ToHost(p.PivotPoint), f2, f1,
                                    ge::ToHost(p.TextDirection), ge::ToHost(p.TextCentre), t.rules);
      texts.push_back(t);
    }
    return texts;
  }

  ge::Matrix3d Shown(const ID& id) const {
    const auto& record = Entity(id);
    return record.transform ? ge::FromHost(*record.transform) : ge::Matrix3d();
  }

  // Checks every text; counts those the rules already served and those
  // turned anew.
  void CheckTexts(const char* when, bool at_creation) {
    const Pinhole camera(view_.Camera());
    for (const Text& t : Texts(at_creation)) {
      SCOPED_TRACE(std::string(when) + " / " + t.name);
      const auto quad = Quad(t.entity);
      ASSERT_EQ(quad.size(), 4u);
      const ShownQuad shown = ShowQuad(quad, Shown(t.entity), ge::Vector3d());
      ASSERT_GT(camera.Depth(shown.centre), 0);
      EXPECT_EQ(BrokenRules(camera, shown, t.axis), "");

      if (t.name.rfind("path", 0) == 0 && at_creation) continue;
      const ge::Matrix3d rules = t.rules_set ? ge::FromHost(t.rules) : ge::Matrix3d();
      if (BrokenRules(camera, ShowQuad(quad, rules, ge::Vector3d()), t.axis).empty()) {
        // The rules serve: the text keeps their matrix exactly.
        ++kept_;
        const auto& record = Entity(t.entity);
        if (t.rules_set) {
          ASSERT_TRUE(record.transform.has_value());
          EXPECT_TRUE(SameMatrix(*record.transform, t.rules));
          if (!at_creation && t.angle > 0) {
            Qx3DViewAPI::AcGeMatrix3d plain;
            Tools::GetRotateAngleMatrix(t.angle, ge::ToHost(t.axis), ge::ToHost(Placement(t.entity).AnchorPoint),
                                        plain);
            for (const ID& arrow : t.arrows) EXPECT_TRUE(SameMatrix(*Entity(arrow).transform, plain));
          }
        } else {
          EXPECT_FALSE(record.transform.has_value());
        }
      } else {
        ++mended_;
      }
    }
  }

  const QxVantAppAsynchCMDManager::LabelPlacement& Placement(const ID& text) const {
    for (const auto& p : mng_->PipeLabelPlacements) {
      if (p.TextEntityId == text) return p;
    }
    static const QxVantAppAsynchCMDManager::LabelPlacement kNone;
    ADD_FAILURE() << "no placement";
    return kNone;
  }

  void Settle() {
    const ge::Point3d eye = ge::FromHost(view_.Camera().eye);
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, eye));
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
  }

  int kept_ = 0;
  int mended_ = 0;
};

TEST_P(LegibilityTest, EveryTextReadsFromTheFrontLeftToRightAndNeverEdgeOn) {
  Look();
  MakeLabels();
  CheckTexts("at creation", true);
  Settle();
  CheckTexts("after the settle pass", false);

  // Another pass without a camera change changes nothing.
  std::vector<Qx3DViewAPI::AcGeMatrix3d> first;
  for (const auto& e : entities_.Entities()) first.push_back(e.transform.value_or(Qx3DViewAPI::AcGeMatrix3d()));
  Settle();
  std::size_t i = 0;
  for (const auto& e : entities_.Entities()) {
    EXPECT_TRUE(SameMatrix(e.transform.value_or(Qx3DViewAPI::AcGeMatrix3d()), first[i++]));
  }
  ExpectFiniteGeometry();
  // Both kinds occur in every view: texts the rules serve, texts they fail.
  EXPECT_GT(kept_, 0);
  EXPECT_GT(mended_, 0);
}

// A camera that moves: each settle pass answers for the camera of that
// moment, whatever the texts showed before.
TEST_P(LegibilityTest, ASettlePassAnswersForTheNewCamera) {
  LookFrom(kCentre + ge::Vector3d(3, -30, 20), kCentre);
  MakeLabels();
  Settle();
  Look();
  Settle();
  CheckTexts("after moving", false);
}

INSTANTIATE_TEST_SUITE_P(Cameras, LegibilityTest, ::testing::ValuesIn(kCameras),
                         [](const ::testing::TestParamInfo<CameraCase>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c != 0; ++c) {
                             if (*c == '+') name += "plus";
                             else if (*c == '-') name += "minus";
                             else name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// The plan view a designer starts from: pipes along X and Y and a riser.
class PlanViewTest : public LabelTest {};

TEST_F(PlanViewTest, PipesAlongXAndYAndARiserReadWellFromAbove) {
  LookFrom({10, 1, 25}, {10, 1, 2}, {0, 1, 0});
  const ge::Point3d eye{10, 1, 25};
  const std::pair<const char*, ge::Vector3d> pipes[] = {
      {"X", {1, 0, 0}}, {"Y1", {0, 1, 0}}, {"Y2", {0, -1, 0}}, {"Z", {0, 0, 1}}};
  double x = 4;
  for (const auto& [name, d] : pipes) {
    PipeLabelInfo record;
    record.Name = name;
    record.PipeKind = 1000;
    record.Text = name;
    record.AxisPoints = record.LabelPoints = {ge::Point3d(x, 1, 2)};
    record.Directions = {d};
    AddPipeLabel(record, *mng_, block_, eye);
    x += 4;
  }
  const Pinhole camera(view_.Camera());
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& p : mng_->PipeLabelPlacements) {
      SCOPED_TRACE(p.Name + (pass == 0 ? " at creation" : " settled"));
      const ShownQuad shown = ShowQuad(Quad(p.TextEntityId), ge::FromHost(Entity(p.TextEntityId).transform.value_or(
                                                                 Qx3DViewAPI::AcGeMatrix3d())),
                                       ge::Vector3d());
      EXPECT_EQ(BrokenRules(camera, shown, p.Direction), "");
      // As full a face as the pipe lets it show; the riser, seen end-on,
      // looks straight at the eye.
      const ge::Vector3d sight = (eye - shown.centre).normal();
      const double along = p.Direction.normal().dotProduct(sight);
      EXPECT_GT(shown.Normal().dotProduct(sight), 0.99 * (p.Name == "Z" ? 1.0 : std::sqrt(1 - along * along)));
    }
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, eye));
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
  }
}

// The mend's arithmetic never hands the host a NaN or an infinity: a label
// at the eye, a camera that looks nowhere or whose up runs along its view, a
// pipe without a direction, a pair of coincident points.
TEST_F(PlanViewTest, DegenerateCamerasAndLabelsGiveFiniteMatrices) {
  struct Case {
    const char* what;
    ge::Point3d eye, look_at;
    ge::Vector3d up;
  };
  const Case cases[] = {
      {"eye on the look-at", {0, 0, 5}, {0, 0, 5}, {0, 0, 1}},
      {"up along the view", {0, 0, 30}, {0, 0, 0}, {0, 0, 1}},
      {"up of no length", {3, -20, 5}, {0, 0, 0}, {0, 0, 0}},
      {"eye on a label", {0, 0, 0}, {10, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qxvant::Module::Reset();
    SetUp();
    mng_->ShowDistance = 1e6;
    LookFrom(c.eye, c.look_at, c.up);
    for (const ge::Vector3d& d : {ge::Vector3d(0, 0, 0), ge::Vector3d(0, 1, 0), ge::Vector3d(0, 0, 1)}) {
      PipeLabelInfo record;
      record.Name = "P";
      record.PipeKind = 1001;
      record.Text = "P";
      record.AxisPoints = record.LabelPoints = {ge::Point3d(0, 0, 0)};
      record.Directions = {d};
      AddPipeLabel(record, *mng_, block_, c.eye);
    }
    PairResult pair;
    pair.FirstPoint = pair.SecondPoint = {0, 0, 0};
    pair.Text = "0";
    mng_->PairResults = {pair};
    EXPECT_TRUE(CreatePairLabels(*mng_, block_));
    mng_->PathPoints = {{0, 0, 0}, {0, 0, 2}};
    EXPECT_TRUE(CreatePathArrows(*mng_, block_));
    mng_->PathArrowsShown = mng_->PairLabelsShown = true;
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, c.eye));
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
    ExpectFiniteGeometry();
  }
}

// A bent path: every arrow's marks read along that arrow, while the settle
// pass turns the whole path with its last arrow. Each mark must still read
// well about its own arrow (and about the last one), from cameras where the
// last arrow's turn alone leaves earlier marks nearly edge-on.
TEST_F(PlanViewTest, TheMarksOfABentPathReadWellAboutTheirOwnArrows) {
  struct Case {
    ge::Point3d eye, look_at;
    ge::Vector3d up;
  };
  const Case cases[] = {
      {{31.87, 15.84, 1.71}, {-0.59, -5.73, 1.66}, {0, 0, 1}},
      {{33.55, 20.04, -9.78}, {-0.76, -4.38, -6.32}, {0, 0, 1}},
      {{-36.40, -29.34, 20.37}, {1.23, -1.65, 7.62}, {0, 0, 1}},
      {{1.78, 39.42, 33.07}, {1.34, 6.29, 2.93}, {-0.41, -0.72, -0.56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "eye " << c.eye.x << ", " << c.eye.y << ", " << c.eye.z);
    qxvant::Module::Reset();
    SetUp();
    LookFrom(c.eye, c.look_at, c.up);
    mng_->PathPoints = {{-4, -20, 0}, {4, -20, 0}, {4, -14, 0}, {4, -14, 6}, {8, -10, 9}};
    mng_->PathBaseOffset = 0.15;
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    mng_->PathArrowsShown = true;
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
    const Pinhole camera(view_.Camera());
    const auto& path = mng_->PathLabelPlacements.at(0);
    ASSERT_GT(path.TextAnchors.size(), 4u);
    for (std::size_t i = 0; i < path.TextAnchors.size(); ++i) {
      SCOPED_TRACE("mark " + std::to_string(i));
      const auto& mark = path.TextAnchors[i];
      const auto& record = Entity(mark.TextEntityId);
      const ge::Matrix3d m = record.transform ? ge::FromHost(*record.transform) : ge::Matrix3d();
      const ShownQuad shown = ShowQuad(Quad(mark.TextEntityId), m, ge::Vector3d());
      ASSERT_GT(camera.Depth(shown.centre), 0);
      EXPECT_EQ(BrokenRules(camera, shown, mark.Reading), "");
      EXPECT_EQ(BrokenRules(camera, shown, path.Direction), "");
    }
  }
}

// Texts that run within a degree or so of the screen's vertical: under
// perspective the bottom edge of a text and its middle line project a little
// apart, and it is the bottom edge, the baseline, whose direction counts.
TEST_F(PlanViewTest, ATextAlongTheScreensVerticalReadsUpwardsAlongItsBaseline) {
  struct Case {
    const char* what;
    ge::Point3d eye, look_at;
    ge::Vector3d direction;  // of the pipe; zero: a pair label instead
    ge::Point3d at;
  };
  const Case cases[] = {
      {"riser from below", {-12.81, 33.95, -15.59}, {0.41, 4.33, -4.63}, {0, 0, 1}, {0, 0, 0}},
      {"riser from below, other side", {-32.99, -32.35, -17.01}, {-6.74, -4.84, 4.05}, {0, 0, 1}, {0, 0, 0}},
      {"nearly a riser", {1.77, -26.85, -11.56}, {2.84, -7.80, 3.48}, {0.01, 0, 1}, {6, 6, -4}},
      {"pair along Y seen from the west", {-20, 5, 10}, {10, 5, 0}, {0, 0, 0}, {0, -3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qxvant::Module::Reset();
    SetUp();
    mng_->ShowDistance = 1e6;
    LookFrom(c.eye, c.look_at);
    ID text;
    ge::Vector3d axis = c.direction;
    if (c.direction.length() > 0) {
      PipeLabelInfo record;
      record.Name = record.Text = "P5";
      record.PipeKind = 1002;
      record.AxisPoints = {c.at};
      record.LabelPoints = {c.at + ge::Vector3d(0.5, 0, 0)};
      record.Directions = {c.direction};
      AddPipeLabel(record, *mng_, block_, c.eye);
      text = mng_->PipeLabelPlacements.at(0).TextEntityId;
    } else {
      PairResult pair;
      pair.FirstPoint = c.at;
      pair.SecondPoint = c.at + ge::Vector3d(0, 6, 0);
      pair.Text = "5-6";
      mng_->PairResults = {pair};
      ASSERT_TRUE(CreatePairLabels(*mng_, block_));
      mng_->PairLabelsShown = true;
      text = mng_->PairLabelPlacements.at(0).TextEntityId;
      axis = {0, 1, 0};
    }
    const Pinhole camera(view_.Camera());
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "at creation" : "settled");
      const auto& record = Entity(text);
      const ge::Matrix3d m = record.transform ? ge::FromHost(*record.transform) : ge::Matrix3d();
      EXPECT_EQ(BrokenRules(camera, ShowQuad(Quad(text), m, ge::Vector3d()), axis), "");
      ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, c.eye));
      ASSERT_TRUE(ReorientLabels(*mng_, block_));
    }
  }
}

// The check and the mend on their own: a text laid flat along +X at the
// origin, its face up, seen from above.
class MendTest : public ::testing::Test {
 protected:
  QxVantAppAsynchCMDManager::LabelView View(const ge::Point3d& eye, const ge::Point3d& look_at,
                                            const ge::Vector3d& up) const {
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ge::ToHost(eye);
    camera.lookAt = ge::ToHost(look_at);
    camera.up = ge::ToHost(up);
    return QxVantAppAsynchCMDManager::MakeLabelView(camera, {});
  }
  const QxVantAppAsynchCMDManager::BuiltText flat_{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true};
  const QxVantAppAsynchCMDManager::TurnAxis axis_{{0, 0, 0}, {1, 0, 0}};
};

TEST_F(MendTest, AReadableTextKeepsItsMatrixAndOthersAreMended) {
  using QxVantAppAsynchCMDManager::MendTextTurn;
  const auto above = View({0, 0, 20}, {0, 0, 0}, {0, 1, 0});
  EXPECT_FALSE(MendTextTurn(above, flat_, axis_, ge::Matrix3d()).mended);
  // Upside down on the screen: turned half about the axis.
  const auto mended = MendTextTurn(above, flat_, axis_, ge::Matrix3d::rotation(kPi, {1, 0, 0}, {0, 0, 0}));
  EXPECT_TRUE(mended.mended);
  EXPECT_TRUE(mended.arrows_follow);
  // Seen from below the face turns down to the eye.
  const auto below = View({0, 0, -20}, {0, 0, 0}, {0, 1, 0});
  const auto turned = MendTextTurn(below, flat_, axis_, ge::Matrix3d());
  ASSERT_TRUE(turned.mended);
  EXPECT_LT((turned.text * ge::Vector3d(0, 0, 1)).z, -0.99);
  // Along the axis: it leaves the axis plane and keeps its arrows' turn.
  const auto along = MendTextTurn(View({-20, 0, 0}, {0, 0, 0}, {0, 0, 1}), flat_, axis_, ge::Matrix3d());
  ASSERT_TRUE(along.mended);
  EXPECT_FALSE(along.arrows_follow);
}

// Nothing the mend makes is NaN or infinite: a matrix that is not finite is
// replaced, a text at the eye or of no extent keeps what it has, and a
// camera that looks nowhere still has a screen.
TEST_F(MendTest, DegenerateInputGiveFiniteMatrices) {
  using QxVantAppAsynchCMDManager::IsLegible;
  using QxVantAppAsynchCMDManager::MendTextTurn;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto above = View({0, 0, 20}, {0, 0, 0}, {0, 1, 0});
  ge::Matrix3d broken;
  broken.m[0] = nan;
  EXPECT_FALSE(IsLegible(above, flat_, axis_.direction, broken));
  const auto mended = MendTextTurn(above, flat_, axis_, broken);
  ASSERT_TRUE(mended.mended);
  for (double x : mended.text.m) EXPECT_TRUE(std::isfinite(x));

  EXPECT_TRUE(IsLegible(View({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), flat_, axis_.direction, ge::Matrix3d()))
      << "at the eye nothing is seen";
  const QxVantAppAsynchCMDManager::BuiltText empty{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true};
  EXPECT_FALSE(MendTextTurn(above, empty, axis_, ge::Matrix3d::rotation(kPi, {1, 0, 0}, {0, 0, 0})).mended);

  for (const auto& view : {View({0, 0, 5}, {0, 0, 5}, {0, 0, 1}), View({0, 0, 5}, {0, 0, 0}, {0, 0, 1}),
                           View({0, 0, 5}, {0, 0, 0}, {0, 0, 0})}) {
    for (double x : {view.forward.x, view.right.x, view.right.y, view.up.x, view.up.y, view.up.z}) {
      EXPECT_TRUE(std::isfinite(x));
    }
    EXPECT_NEAR(view.right.length(), 1, 1e-12);
    const auto m = MendTextTurn(view, flat_, {{0, 0, 0}, {0, 0, 0}}, ge::Matrix3d::rotation(kPi, {0, 1, 0}, {}));
    for (double x : m.text.m) EXPECT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace label_test
