/*
 * Checks the settle pass that sends transforms to label entities, by reading the log of transform
 * calls kept in entities_. A test places the camera, builds labels through the builders, usually
 * clears the log, runs a pass, and then asks which entities were turned, in what order and with
 * which matrix. The camera has to be placed before the labels are built, because building sends
 * transforms too. Expected matrices come from CVantAsynchEventTools or from a rotation worked out
 * in the test, so the pipe and path tests check which matrix goes to which entity rather than the
 * angle rules themselves.
 */
#include "label/reorient_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "label/pair_labels.h"
#include "label/path_arrows.h"
#include "label/pipe_labels.h"
#include "label_fixture.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::AddPipeLabel;
using QxVantAppAsynchCMDManager::CreatePairLabels;
using QxVantAppAsynchCMDManager::CreatePathArrows;
using QxVantAppAsynchCMDManager::CVantAsynchEventTools;
using QxVantAppAsynchCMDManager::PairResult;
using QxVantAppAsynchCMDManager::PathLabelPlacement;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using QxVantAppAsynchCMDManager::ReorientLabels;
using QxVantAppAsynchCMDManager::ReorientPathLabels;
using QxVantAppAsynchCMDManager::ReorientPipeLabels;
using QxVantAppAsynchCMDManager::UpdatePipeLabels;

// The tolerance is absolute, not relative, which suits the ordinary coordinates of the tests that
// call this. The test at 1e308 asks only for finite entries instead.
bool SameMatrix(const Qx3DViewAPI::AcGeMatrix3d& a, const Qx3DViewAPI::AcGeMatrix3d& b) {
  for (int i = 0; i < 16; ++i) {
    if (std::abs(a.m[i] - b.m[i]) > 1e-12) return false;
  }
  return true;
}

// The log of transform calls grows until a test clears it, so each helper below answers for the
// time since the last clear, including calls made while labels were being built.
class ReorientTest : public LabelTest {
 protected:
  // One point serves as both axis point and label point, and the name doubles as the text. The
  // name matters beyond display: a pass picks pipe labels by comparing it with the names in
  // NearPipeLabels.
  PipeLabelInfo Record(const std::string& name, int32_t kind, const ge::Point3d& base,
                       const ge::Vector3d& direction = {1, 0, 0}) {
    PipeLabelInfo record;
    record.Name = name;
    record.PipeKind = kind;
    record.Text = name;
    record.AxisPoints = {base};
    record.LabelPoints = {base};
    record.Directions = {direction};
    return record;
  }

  // The entities that received a transform since the log was last cleared.
  std::vector<ID> Turned() const {
    // Call order and repeats are kept, so comparing the result with a full list also proves that
    // no other entity was touched and none was turned twice.
    std::vector<ID> ids;
    for (const auto& call : entities_.transform_calls) ids.push_back(call.id);
    return ids;
  }

  bool WasTurned(const ID& id) const {
    for (const auto& call : entities_.transform_calls) {
      if (call.id == id) return true;
    }
    return false;
  }

  // The search does not stop at the first match, so the latest call for the id wins. The result is
  // null when the entity got no call, which tests use to tell "left alone" from "given the
  // identity". It points into the log, so do not hold it across a clear or another pass.
  const Qx3DViewAPI::AcGeMatrix3d* LastMatrix(const ID& id) const {
    const Qx3DViewAPI::AcGeMatrix3d* found = nullptr;
    for (const auto& call : entities_.transform_calls) {
      if (call.id == id) found = &call.matrix;
    }
    return found;
  }

  // One label of each family: a gravity pipe label, a path of one arrow and
  // a pair label, all shown.
  void MakeOneOfEach() {
    AddPipeLabel(Record("G", 1001, {0, 0, 0}), *mng_, block_, {0, 0, 0});
    mng_->PathPoints = {{0, 5, 0}, {2, 5, 0}};
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    mng_->PathArrowsShown = true;
    PairResult result;
    result.FirstPoint = {0, 10, 0};
    result.SecondPoint = {5, 10, 0};
    result.Text = "1m";
    mng_->PairResults = {result};
    ASSERT_TRUE(CreatePairLabels(*mng_, block_));
    mng_->PairLabelsShown = true;
    // Building sends transforms of its own; left in the log, they would make WasTurned true before
    // the pass under test has run.
    entities_.transform_calls.clear();
  }
};

TEST_F(ReorientTest, EachFamilyIsTurnedOnlyWhileItIsShown) {
  LookFrom({3, -30, 20}, {0, 5, 0});
  MakeOneOfEach();
  const ID pipe_text = mng_->PipeLabelPlacements.at(0).TextEntityId;
  const ID path_text = mng_->PathLabelPlacements.at(0).TextAnchors.at(0).TextEntityId;
  const ID pair_text = mng_->PairLabelPlacements.at(0).TextEntityId;
  struct GateCase {
    bool pipe, path, pair;
  };
  // All on, each family off by itself, then all off: a flag wired to the wrong family shows up in
  // one of the three middle cases.
  for (const GateCase& c : {GateCase{true, true, true}, GateCase{false, true, true}, GateCase{true, false, true},
                            GateCase{true, true, false}, GateCase{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.pipe) + std::to_string(c.path) + std::to_string(c.pair));
    mng_->ShowPipeLabel = c.pipe;
    mng_->PathArrowsShown = c.path;
    mng_->PairLabelsShown = c.pair;
    // Without this, a turn from an earlier case would still be found and a hidden family would
    // look turned.
    entities_.transform_calls.clear();
    // The pass reports success even when all three flags are off and there is nothing to do.
    EXPECT_TRUE(ReorientLabels(*mng_, block_));
    EXPECT_EQ(WasTurned(pipe_text), c.pipe);
    EXPECT_EQ(WasTurned(path_text), c.path);
    EXPECT_EQ(WasTurned(pair_text), c.pair);
  }
}

TEST_F(ReorientTest, APipeLabelThatIsNotNearIsNotTouched) {
  LookFrom({3, -30, 20}, {0, 0, 0});
  AddPipeLabel(Record("A", 1001, {0, 0, 0}), *mng_, block_, {0, 0, 0});
  AddPipeLabel(Record("B", 1001, {150, 0, 0}), *mng_, block_, {0, 0, 0});
  // From this point A is 100 away and B is 250 away, and the show distance falls between the two.
  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {-100, 0, 0}));  // A near, B beyond
  ASSERT_EQ(mng_->NearPipeLabels.size(), 1u);
  entities_.transform_calls.clear();
  ASSERT_TRUE(ReorientPipeLabels(*mng_, block_, mng_->PipeLabelPlacements));
  // Every entity of B is checked, arrows as well as text, since a label that is not near must keep
  // all its transforms.
  for (const ID& id : mng_->PipeLabels[1].EntityIds) EXPECT_FALSE(WasTurned(id));
  EXPECT_TRUE(WasTurned(mng_->PipeLabels[0].EntityIds[0]));
}

TEST_F(ReorientTest, AtAngleZeroTheTextStillGetsAMatrixAndTheArrowsKeepTheirs) {
  // Seen square on from -Y, a pipe along X already faces the viewer.
  LookFrom({0, -50, 0}, {0, 0, 0});
  AddPipeLabel(Record("A", 1001, {0, 0, 0}), *mng_, block_, {0, 0, 0});
  const auto& placement = mng_->PipeLabelPlacements.at(0);
  Qx3DViewAPI::AcGeMatrix3d marked;
  // The value must differ from the default matrix, otherwise arrows reset to the default could not
  // be told from arrows left alone.
  marked.m[3] = 7;  // a transform the arrows carried before
  entities_.SetEntityTransform(placement.ShaftEntityId, marked, 0);
  entities_.SetEntityTransform(placement.HeadEntityId, marked, 0);
  entities_.transform_calls.clear();

  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  // Exactly one call is expected. The text is sent a matrix even at angle 0, so a turn left from
  // an earlier view is cleared.
  ASSERT_EQ(Turned(), std::vector<ID>{placement.TextEntityId});
  EXPECT_TRUE(SameMatrix(entities_.transform_calls[0].matrix, Qx3DViewAPI::AcGeMatrix3d()));
  EXPECT_TRUE(SameMatrix(*Entity(placement.ShaftEntityId).transform, marked));
  EXPECT_TRUE(SameMatrix(*Entity(placement.HeadEntityId).transform, marked));
}

TEST_F(ReorientTest, ATurnedPipeLabelGivesItsArrowsThePlainTurnAndItsTextTheComposedOne) {
  LookFrom({4, -20, 30}, {0, 0, 0});
  AddPipeLabel(Record("A", 1001, {0, 0, 0}, {1, 0.5, 0}), *mng_, block_, {0, 0, 0});
  const auto placement = mng_->PipeLabelPlacements.at(0);
  entities_.transform_calls.clear();
  ASSERT_TRUE(ReorientLabels(*mng_, block_));

  double angle = 0;
  bool f1 = false, f2 = false;
  // The inputs are the placement's own anchor, direction and up vector, the same values the pass
  // has to use. Handing over another point or axis there would give a different matrix below.
  ASSERT_TRUE(CVantAsynchEventTools::GetAxisLabelRotateAngle(ge::ToHost(placement.AnchorPoint),
                                                             ge::ToHost(placement.Direction),
                                                             ge::ToHost(placement.UpVector), angle, f1, f2));
  // The camera and the slanted pipe are chosen to need a turn. At angle 0 the arrows would get no
  // call and the list of three ids below would not hold.
  ASSERT_GT(angle, 0);
  Qx3DViewAPI::AcGeMatrix3d turn, text;
  CVantAsynchEventTools::GetRotateAngleMatrix(angle, ge::ToHost(placement.Direction), ge::ToHost(placement.AnchorPoint),
                                              turn);
  // The text needs more than the arrows do: the two flags, the up vector and its own centre let it
  // be flipped to stay readable, while arrows look right after the plain turn alone.
  CVantAsynchEventTools::GetRotateAngleMatrixEx(angle, ge::ToHost(placement.Direction),
                                                ge::ToHost(placement.AnchorPoint), f1, f2,
                                                ge::ToHost(placement.UpVector), ge::ToHost(placement.TextCentre), text);
  ASSERT_EQ(Turned(), (std::vector<ID>{placement.ShaftEntityId, placement.HeadEntityId, placement.TextEntityId}));
  EXPECT_TRUE(SameMatrix(entities_.transform_calls[0].matrix, turn));
  EXPECT_TRUE(SameMatrix(entities_.transform_calls[1].matrix, turn));
  EXPECT_TRUE(SameMatrix(entities_.transform_calls[2].matrix, text));
}

TEST_F(ReorientTest, TwoPipeLabelsOfTheSameNameAreBothTurned) {
  LookFrom({4, -20, 30}, {0, 0, 0});
  AddPipeLabel(Record("N", 1000, {0, 0, 0}), *mng_, block_, {0, 0, 0});
  AddPipeLabel(Record("N", 1000, {3, 0, 0}), *mng_, block_, {0, 0, 0});
  AddPipeLabel(Record("M", 1000, {6, 0, 0}), *mng_, block_, {0, 0, 0});
  // Only "N" is near.
  mng_->NearPipeLabels = {mng_->PipeLabels[0]};
  entities_.transform_calls.clear();
  // The near list holds only the first record, yet both placements called "N" must turn, because
  // the match is by name and not by record or position. "M" shows that the list still filters.
  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  EXPECT_TRUE(WasTurned(mng_->PipeLabelPlacements[0].TextEntityId));
  EXPECT_TRUE(WasTurned(mng_->PipeLabelPlacements[1].TextEntityId));
  EXPECT_FALSE(WasTurned(mng_->PipeLabelPlacements[2].TextEntityId));
}

TEST_F(ReorientTest, APathPlacementWithoutArrowsSetsNothing) {
  mng_->ShowPipeLabel = false;
  mng_->PathArrowsShown = true;
  mng_->PathLabelPlacements = {PathLabelPlacement()};
  // A default placement has no marks and no arrows. It must neither fail the pass nor lead to a
  // call with an empty id.
  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  EXPECT_TRUE(entities_.transform_calls.empty());
}

TEST_F(ReorientTest, PathMarksGetTheirMatrixOnTheReservedIdThenTheTextAndArrowsThePlainTurn) {
  LookFrom({4, -20, 30}, {0, 0, 0});
  mng_->PathPoints = {{0, 0, 0}, {6, 3, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  const PathLabelPlacement path = mng_->PathLabelPlacements.at(0);
  // The count guards the access to TextAnchors[1] below and fixes the length of the expected list:
  // eight calls for the marks, then one for each arrow.
  ASSERT_EQ(path.TextAnchors.size(), 4u);
  entities_.transform_calls.clear();
  ASSERT_TRUE(ReorientPathLabels(block_, mng_->PathLabelPlacements));

  double angle = 0;
  bool f1 = false, f2 = false;
  CVantAsynchEventTools::GetAxisLabelRotateAngle(ge::ToHost(path.PivotPoint), ge::ToHost(path.Direction),
                                                 ge::ToHost(path.UpVector), angle, f1, f2);
  ASSERT_GT(angle, 0);
  std::vector<ID> expected;
  // The marks come first, each as a pair of reserved id and text id, and the arrows follow only
  // after the last mark. The comparison is exact, so regrouping these calls in the pass breaks the
  // test.
  for (const auto& anchor : path.TextAnchors) {
    expected.push_back(anchor.ReservedId);
    expected.push_back(anchor.TextEntityId);
  }
  for (const ID& id : path.ArrowEntityIds) expected.push_back(id);
  ASSERT_EQ(Turned(), expected);
  Qx3DViewAPI::AcGeMatrix3d turn;
  CVantAsynchEventTools::GetRotateAngleMatrix(angle, ge::ToHost(path.Direction), ge::ToHost(path.PivotPoint), turn);
  for (const ID& id : path.ArrowEntityIds) EXPECT_TRUE(SameMatrix(*LastMatrix(id), turn));
  // All marks share the path's angle, axis, pivot and flags; only the text position differs from
  // mark to mark. Checking the second mark shows that its own position is used and not the first
  // one's.
  Qx3DViewAPI::AcGeMatrix3d second;
  CVantAsynchEventTools::GetRotateAngleMatrixEx(angle, ge::ToHost(path.Direction), ge::ToHost(path.PivotPoint), f1,
                                                f2, ge::ToHost(path.UpVector),
                                                ge::ToHost(path.TextAnchors[1].Position), second);
  EXPECT_TRUE(SameMatrix(*LastMatrix(path.TextAnchors[1].TextEntityId), second));
}

// The turn a pair label gets about its line brings its reading direction
// towards the screen's right when the line is within 10 degrees of straight
// up, otherwise towards the screen's up; either as it lies across the line.
// The screen axes are those at the middle of the line: right = D x up and
// up = right x D, D from the eye to the middle. The arrow pieces carry the
// plain turn, so it is read off the shaft.
TEST_F(ReorientTest, APairLabelReadsTowardsTheScreensRightWhenNearlyUprightElseTowardsItsUp) {
  const double degree = std::acos(-1.0) / 180;
  struct Case {
    const char* name;
    ge::Point3d first, second, eye;
    bool upright;  // within 10 degrees of +Z
  };
  // The second case runs from top to bottom, so first to second is (0, 0, -4), 180 degrees from
  // +Z. It still counts as upright, which holds only if the placement's Axis is made to point up.
  // The cases at 5 and 10.5 degrees stand on either side of the limit. In the last case the
  // horizontal run is 3 times the root of 2, about 4.243, equal to the rise, hence 45 degrees.
  const Case cases[] = {
      {"vertical", {1, 1, 0}, {1, 1, 4}, {-30, -20, 5}, true},
      {"vertical, seen from behind", {1, 1, 4}, {1, 1, 0}, {20, 40, -3}, true},
      {"5 degrees off vertical", {0, 0, 0}, {4 * std::sin(5 * degree), 0, 4 * std::cos(5 * degree)}, {-25, -30, 6}, true},
      {"10.5 degrees off vertical", {0, 0, 0}, {0, 4 * std::sin(10.5 * degree), 4 * std::cos(10.5 * degree)},
       {30, -25, 8}, false},
      {"level", {0, 0, 0}, {5, 0, 0}, {10, -20, 30}, false},
      {"rising at 45 degrees", {0, 0, 0}, {3, 3, 4.242640687119285}, {-20, 15, -10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs fresh fixture state, since exactly one placement is expected below and index
    // 0 must be this case's pair.
    SetUp();
    const ge::Point3d middle((c.first.x + c.second.x) / 2, (c.first.y + c.second.y) / 2, (c.first.z + c.second.z) / 2);
    // No pass is run in this test. The matrix read below is the one CreatePairLabels sends, so the
    // eye must be in place before that call.
    LookFrom(c.eye, middle);
    mng_->PairResults = {PairResult{c.first, c.second, "1m"}};
    ASSERT_TRUE(CreatePairLabels(*mng_, block_));
    ASSERT_EQ(mng_->PairLabelPlacements.size(), 1u);
    const auto& pair = mng_->PairLabelPlacements[0];
    const ge::Vector3d axis = pair.Axis.normal();
    EXPECT_EQ(axis.angleTo(ge::Vector3d::kZAxis) <= 10 * degree, c.upright);

    const ge::Vector3d d = (pair.PivotPoint - c.eye).normal();
    const ge::Vector3d right = d.crossProduct(ge::Vector3d::kZAxis);
    const ge::Vector3d up = right.crossProduct(d);
    // For a unit axis, (axis x up) x axis is up without its part along the line. In the level case
    // D is along (-7.5, 20, -30), right along (20, 7.5, 0) and up along (-225, 600, 456.25);
    // across the X axis that leaves (0, 600, 456.25), or (0, 0.796, 0.605) as a unit vector.
    const ge::Vector3d toward = c.upright ? right : axis.crossProduct(up).crossProduct(axis);
    // Turning about the line cannot change the part along it, so that part is removed from the
    // target. This matters for the screen's right beside a tilted line; the other target already
    // lies across the line.
    const ge::Vector3d expected = (toward - toward.dotProduct(axis) * axis).normal();

    const Qx3DViewAPI::AcGeMatrix3d* turn = LastMatrix(pair.ShaftEntityId);
    ASSERT_NE(turn, nullptr) << "this view needs a turn";
    const ge::Matrix3d g = ge::FromHost(*turn);
    // The turn is the whole angle from the reading direction to the chosen
    // screen direction, signed about the line; when that direction does not
    // lie across the line (the screen's right beside a tilted line) the text
    // ends within a degree of it.
    const ge::Vector3d v2 = pair.TextDirection.normal(), r = toward.normal();
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives
    // NaN, hence the clamp.
    double angle = std::acos(std::max(-1.0, std::min(1.0, v2.dotProduct(r))));
    // acos gives only 0 to 180 degrees. A negative triple product means the target lies the other
    // way round the line, so a turn of 30 degrees backwards is written as 330 degrees forwards.
    if (axis.dotProduct(v2.crossProduct(r)) < 0) angle = 2 * std::acos(-1.0) - angle;
    const ge::Matrix3d by_angle = ge::Matrix3d::rotation(angle, pair.Axis, pair.PivotPoint);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(g.m[i], by_angle.m[i], 1e-9) << "entry " << i;
    // The difference of two moved points cancels the matrix's translation and leaves only the
    // rotated reading direction.
    const ge::Vector3d reading = (g * (pair.PivotPoint + pair.TextDirection)) - (g * pair.PivotPoint);
    EXPECT_GT(reading.normal().dotProduct(expected), std::cos(degree));
    if (!c.upright || (axis - ge::Vector3d::kZAxis).length() == 0) {
      EXPECT_NEAR(reading.normal().dotProduct(expected), 1, 1e-9);
    }
    // The whole label turns about its line: the pivot stays.
    EXPECT_NEAR((g * pair.PivotPoint).distanceTo(pair.PivotPoint), 0, 1e-9);
  }
}

TEST_F(ReorientTest, WithoutACameraPipeLabelsKeepTheirsAndOtherTextsShowTheirGeometry) {
  LookFrom({3, -30, 20}, {0, 5, 0});
  MakeOneOfEach();
  const auto& pipe = mng_->PipeLabelPlacements.at(0);
  const auto& path = mng_->PathLabelPlacements.at(0);
  const auto& pair = mng_->PairLabelPlacements.at(0);
  // The camera fails only after the labels are built and the log is cleared, so what follows is
  // the work of this pass alone.
  view_.fail = true;
  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  for (const ID& id : {pipe.TextEntityId, pipe.ShaftEntityId, pipe.HeadEntityId}) EXPECT_FALSE(WasTurned(id));
  for (const ID& id : path.ArrowEntityIds) EXPECT_FALSE(WasTurned(id));
  for (const ID& id : {pair.ShaftEntityId, pair.FirstHeadEntityId, pair.SecondHeadEntityId}) EXPECT_FALSE(WasTurned(id));
  // Path and pair texts are sent the default matrix, while their arrows get no call at all and
  // keep what they carried.
  for (const auto& anchor : path.TextAnchors) {
    ASSERT_NE(LastMatrix(anchor.TextEntityId), nullptr);
    EXPECT_TRUE(SameMatrix(*LastMatrix(anchor.TextEntityId), Qx3DViewAPI::AcGeMatrix3d()));
  }
  ASSERT_NE(LastMatrix(pair.TextEntityId), nullptr);
  EXPECT_TRUE(SameMatrix(*LastMatrix(pair.TextEntityId), Qx3DViewAPI::AcGeMatrix3d()));
}

TEST_F(ReorientTest, APassReplacesWhateverTheEntitiesCarried) {
  LookFrom({4, -20, 30}, {0, 0, 0});
  AddPipeLabel(Record("A", 1001, {0, 0, 0}, {1, 0.5, 0}), *mng_, block_, {0, 0, 0});
  const auto placement = mng_->PipeLabelPlacements.at(0);
  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  // Copied by value, because the entity's stored transform is overwritten below.
  const auto text = *Entity(placement.TextEntityId).transform;
  const auto shaft = *Entity(placement.ShaftEntityId).transform;
  Qx3DViewAPI::AcGeMatrix3d junk;
  junk.m[7] = 99;
  // The shaft can be part of this check only because this view needs a turn. At angle 0 the pass
  // would leave the junk on it.
  for (const ID& id : {placement.TextEntityId, placement.ShaftEntityId}) entities_.SetEntityTransform(id, junk, 0);
  // The camera has not moved, so the second pass must arrive at the same matrices. If it
  // multiplied onto the transform already there, the 99 would carry through.
  ASSERT_TRUE(ReorientLabels(*mng_, block_));
  EXPECT_TRUE(SameMatrix(*Entity(placement.TextEntityId).transform, text));
  EXPECT_TRUE(SameMatrix(*Entity(placement.ShaftEntityId).transform, shaft));
}

// Labels near the largest double, seen from where their texts must turn
// half about their axis (upside down from this camera): the turn moves a
// point there by twice its distance from the axis, past the range of
// doubles, so no finite matrix can say it. No matrix that is not finite
// reaches the host, at creation or in a pass; at an ordinary place the same
// labels turn as always.
TEST_F(ReorientTest, TurnsThatCannotBeSaidInDoublesAreNotHandedToTheHost) {
  // A half turn about an axis at 1e308 needs an offset of 2e308, above the largest double of about
  // 1.8e308. The round at 0 runs the same scene where the turn can be expressed.
  for (double x : {1e308, 0.0}) {
    SCOPED_TRACE(x);
    SetUp();
    entities_.transform_calls.clear();
    // Eye and labels share the same x, so their difference in x is exactly 0 and the line of sight
    // is along (0, 10, -5) in both rounds. Only the distance from the origin changes.
    const ge::Point3d eye(x, -10, 5);
    LookFrom(eye, {x, 0, 0}, {0, 0, -1});
    AddPipeLabel(Record("G", 1001, {x, 0, 0}, {0, 1, 0}), *mng_, block_, eye);
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, eye));
    mng_->PathPoints = {{x, 0, 0}, {x, 10, 0}};
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    mng_->PathArrowsShown = true;
    mng_->PairResults = {PairResult{{x, 0, 0}, {x, 10, 0}, "L"}};
    ASSERT_TRUE(CreatePairLabels(*mng_, block_));
    mng_->PairLabelsShown = true;
    ASSERT_TRUE(ReorientLabels(*mng_, block_));
    ASSERT_EQ(mng_->PipeLabelPlacements.size(), 1u);
    ASSERT_EQ(mng_->PathLabelPlacements.size(), 1u);
    ASSERT_EQ(mng_->PairLabelPlacements.size(), 1u);
    // The log was last cleared before building, so this covers matrices sent at creation, by the
    // update and by the pass.
    for (const auto& call : entities_.transform_calls) {
      for (double m : call.matrix.m) ASSERT_TRUE(std::isfinite(m));
    }
    ExpectFiniteGeometry();
    // At 1e308 the test leaves open whether an entity gets a call, only that no entry is infinite
    // or NaN. Here the turns must really be sent, which keeps a pass that sends nothing from
    // passing.
    if (x == 0) {
      EXPECT_TRUE(WasTurned(mng_->PipeLabelPlacements[0].TextEntityId));
      EXPECT_TRUE(WasTurned(mng_->PipeLabelPlacements[0].ShaftEntityId));
      EXPECT_TRUE(WasTurned(mng_->PathLabelPlacements[0].TextAnchors.at(0).TextEntityId));
      EXPECT_TRUE(WasTurned(mng_->PairLabelPlacements[0].TextEntityId));
    }
    TearDown();
  }
}

}  // namespace
}  // namespace label_test
