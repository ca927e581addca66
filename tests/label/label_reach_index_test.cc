#include "label/label_reach_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "label/pipe_label_removal.h"
#include "label/pipe_labels.h"
#include "label_fixture.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::LabelReachIndex;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using QxVantAppAsynchCMDManager::RemovePipeLabels;
using QxVantAppAsynchCMDManager::UpdatePipeLabels;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<PipeLabelInfo> Labels(const std::vector<ge::Point3d>& points) {
  std::vector<PipeLabelInfo> labels(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) labels[i].LabelPoints = {points[i]};
  return labels;
}

// What a test of every label finds: the view pass's own arithmetic.
std::vector<uint32_t> Brute(const std::vector<PipeLabelInfo>& labels, const ge::Point3d& eye,
                            const ge::Vector3d& offset, double reach) {
  std::vector<uint32_t> out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i].LabelPoints.empty() &&
        QxVantAppAsynchCMDManager::EyeDistance(eye, labels[i].LabelPoints[0] + offset) <= reach) {
      out.push_back(static_cast<uint32_t>(i));
    }
  }
  return out;
}

// Scenes of many shapes (spread, flat, in a line, all in one point, far from
// the origin, with damaged points) and look-ups of every kind find exactly
// the labels a test of each label finds.
TEST(LabelReachIndex, FindsWhatATestOfEveryLabelFinds) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Scene {
    const char* what;
    ge::Vector3d scale;
    ge::Vector3d shift;
  };
  const Scene scenes[] = {{"spread", {100, 100, 100}, {0, 0, 0}},
                          {"flat", {100, 100, 0}, {0, 0, 5}},
                          {"a line", {0, 0, 50}, {3, 3, 0}},
                          {"one point", {0, 0, 0}, {1, 2, 3}},
                          {"far from the origin", {10, 10, 10}, {3e8, -4e8, 1e7}}};
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    std::vector<ge::Point3d> points;
    for (int i = 0; i < 3000; ++i) {
      points.push_back(ge::Point3d(scene.scale.x * unit(random), scene.scale.y * unit(random),
                                   scene.scale.z * unit(random)) + scene.shift);
    }
    points[5] = {kNaN, 0, 0};
    points[6] = {kInf, 0, 0};
    std::vector<PipeLabelInfo> labels = Labels(points);
    labels[7].LabelPoints.clear();
    LabelReachIndex index;
    index.Sync(labels);
    for (int q = 0; q < 200; ++q) {
      const ge::Point3d eye = points[static_cast<std::size_t>(q * 13 + 20)] +
                              ge::Vector3d(5 * unit(random) - 2.5, 5 * unit(random) - 2.5, 5 * unit(random) - 2.5);
      const ge::Vector3d offset = q % 3 == 0 ? ge::Vector3d(0.5, -0.25, 2) : ge::Vector3d();
      const double reach = (q % 4) * scene.scale.length() / 8 + unit(random);
      std::vector<uint32_t> found;
      index.Within(labels, eye + offset, offset, reach, found);
      EXPECT_EQ(found, Brute(labels, eye + offset, offset, reach)) << q;
    }
    // A reach exactly at a label's distance takes it in.
    std::vector<uint32_t> found;
    const double exact = points[100].distanceTo(points[200]);
    index.Within(labels, points[100], {}, exact, found);
    EXPECT_EQ(found, Brute(labels, points[100], {}, exact));
    EXPECT_NE(std::find(found.begin(), found.end(), 200u), found.end());
    // Reaches and eyes that are not finite, below zero or zero.
    for (double reach : {kInf, kNaN, -1.0, 0.0, -0.0, 1e300}) {
      for (const ge::Point3d& eye : {points[10], ge::Point3d(kInf, 0, 0), ge::Point3d(kNaN, 1, 1)}) {
        index.Within(labels, eye, {}, reach, found);
        EXPECT_EQ(found, Brute(labels, eye, {}, reach)) << reach;
      }
      index.Within(labels, points[10], {kInf, 0, 0}, reach, found);
      EXPECT_EQ(found, Brute(labels, points[10], {kInf, 0, 0}, reach)) << reach;
    }
  }
}

// Label points near both ends of the range of doubles span a box wider than
// the largest double: the index still finds what a test of every label finds
// (and must not size its grid from that box).
TEST(LabelReachIndex, LabelsAtBothEndsOfTheRangeOfDoubles) {
  const double largest = std::numeric_limits<double>::max();
  for (double big : {1e308, 1.7e308, largest}) {
    SCOPED_TRACE(big);
    std::vector<PipeLabelInfo> labels =
        Labels({{-big, 0, 0}, {big, -big, big}, {0, 0, 0}, {1, 0, 0}, {0, big, -big}, {big, big, big}});
    LabelReachIndex index;
    index.Sync(labels);
    struct Look {
      ge::Point3d eye;
      double reach;
    };
    for (const Look& look : {Look{{0, 0, 0}, 10}, Look{{big, big, big}, 1}, Look{{-big, 0, 0}, 1e300},
                             Look{{0, 0, 0}, largest}, Look{{0, 0, 0}, kInf}}) {
      std::vector<uint32_t> found;
      index.Within(labels, look.eye, {}, look.reach, found);
      EXPECT_EQ(found, Brute(labels, look.eye, {}, look.reach)) << look.reach;
    }
  }
}

// The index follows its labels: marked stale it is built anew, and a change
// of the count is noticed on its own.
TEST(LabelReachIndex, FollowsItsLabels) {
  std::vector<PipeLabelInfo> labels = Labels({{0, 0, 0}, {10, 0, 0}});
  LabelReachIndex index;
  index.Sync(labels);
  std::vector<uint32_t> found;
  index.Within(labels, {10, 0, 0}, {}, 1, found);
  EXPECT_EQ(found, std::vector<uint32_t>{1});
  labels.push_back(labels[1]);
  index.Sync(labels);
  index.Within(labels, {10, 0, 0}, {}, 1, found);
  EXPECT_EQ(found, (std::vector<uint32_t>{1, 2}));
  labels[1].LabelPoints = {{50, 0, 0}};
  labels[1].EntityIds = {ID(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
  index.MarkStale();
  index.Sync(labels);
  index.Within(labels, {10, 0, 0}, {}, 1, found);
  EXPECT_EQ(found, std::vector<uint32_t>{2});
  EXPECT_EQ(index.WithEntities(), std::vector<uint32_t>{1});
}

// The view pass through the index makes the host calls a visit of every
// label makes, in the same order: labels made, shown, hidden, and with
// labels off every label with entities hidden.
class ReachPassTest : public LabelTest {};

TEST_F(ReachPassTest, HostCallsComeAsAVisitOfEveryLabelMakesThem) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  mng_->ShowDistance = 40;
  LookFrom({0, 0, 300}, {0, 0, 0});
  for (int i = 0; i < 400; ++i) {
    PipeLabelInfo record;
    record.Name = std::to_string(i);
    record.PipeKind = i % 3 == 0 ? 1001 : 1000;
    record.Text = record.Name;
    record.AxisPoints = record.LabelPoints = {ge::Point3d(coordinate(random), coordinate(random), 0)};
    record.Directions = {{1, 0, 0}};
    AddPipeLabel(record, *mng_, block_, {0, 0, 300});
  }
  const ge::Point3d eyes[] = {{0, 0, 10}, {30, 30, 5}, {-60, 20, 0}, {0, 0, 10}, {500, 0, 0}};
  for (int pass = 0; pass < 7; ++pass) {
    SCOPED_TRACE(pass);
    const ge::Point3d eye = eyes[pass % 5];
    mng_->ShowPipeLabel = pass != 5;
    // What a visit of every label does: the records' state before the pass.
    std::vector<bool> was_shown;
    std::vector<std::string> expected_near;
    std::size_t created = 0;
    for (const PipeLabelInfo& r : mng_->PipeLabels) {
      was_shown.push_back(r.Shown);
      const bool within = eye.distanceTo(r.LabelPoints[0]) <= mng_->ShowDistance;
      if (mng_->ShowPipeLabel && within) {
        created += r.Shown ? 0 : 1;
        expected_near.push_back(r.Name);
      }
    }
    entities_.hidden_calls.clear();
    const std::size_t entities_before = entities_.Entities().size();
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, eye));
    std::vector<std::string> near;
    for (const PipeLabelInfo& r : mng_->NearPipeLabels) near.push_back(r.Name);
    EXPECT_EQ(near, expected_near);
    // Making a label only appends to its entities, so the calls follow from
    // the records as they stand now.
    std::vector<std::pair<ID, bool>> expected;
    for (std::size_t i = 0; i < mng_->PipeLabels.size(); ++i) {
      const PipeLabelInfo& r = mng_->PipeLabels[i];
      const bool within = eye.distanceTo(r.LabelPoints[0]) <= mng_->ShowDistance;
      if (!mng_->ShowPipeLabel || (!within && was_shown[i])) {
        for (const ID& id : r.EntityIds) expected.emplace_back(id, true);
      } else if (within) {
        for (const ID& id : r.EntityIds) expected.emplace_back(id, false);
      }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(entities_.hidden_calls, expected);
    EXPECT_GE(entities_.Entities().size(), entities_before + created);
  }
}

// Every field of a near copy against its label.
void ExpectSameRecord(const PipeLabelInfo& copy, const PipeLabelInfo& label) {
  EXPECT_EQ(copy.Shown, label.Shown);
  EXPECT_EQ(copy.Name, label.Name);
  EXPECT_EQ(copy.PipeKind, label.PipeKind);
  EXPECT_EQ(copy.Text, label.Text);
  EXPECT_EQ(copy.AxisPoints, label.AxisPoints);
  EXPECT_EQ(copy.LabelPoints, label.LabelPoints);
  EXPECT_EQ(copy.Directions, label.Directions);
  EXPECT_EQ(copy.EntityIds, label.EntityIds);
  EXPECT_EQ(copy.EntityName, label.EntityName);
  EXPECT_EQ(copy.MaterialIds, label.MaterialIds);
  EXPECT_EQ(copy.TextureIds, label.TextureIds);
  EXPECT_EQ(copy.CompanionIds, label.CompanionIds);
}

// A pass keeps the copies an earlier pass made of unchanged labels; whatever
// changed in between (a label made, a label edited and marked, labels
// removed, the near list rewritten) still leaves true copies of the labels
// within reach, in their order.
TEST_F(ReachPassTest, NearCopiesMatchTheirLabelsAfterEveryKindOfChange) {
  mng_->ShowDistance = 20;
  LookFrom({0, 0, 300}, {0, 0, 0});
  for (int i = 0; i < 6; ++i) {
    PipeLabelInfo record;
    record.Name = "P" + std::to_string(i);
    record.PipeKind = i % 2 == 0 ? 1001 : 1000;
    record.Text = record.Name;
    record.EntityName = "Custom." + record.Name;
    record.AxisPoints = record.LabelPoints = {ge::Point3d(10.0 * i, 0, 0)};
    record.Directions = {{1, 0, 0}};
    AddPipeLabel(record, *mng_, block_, {0, 0, 300});
  }
  struct Step {
    const char* what;
    ge::Point3d eye;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"labels made", {0, 0, 0}, [] {}},
      {"the same view again", {0, 0, 0}, [] {}},
      {"more labels made", {15, 0, 0}, [] {}},
      {"a label edited and marked",
       {15, 0, 0},
       [this] {
         mng_->PipeLabels[2].Text = "edited";
         mng_->PipeLabelReach.MarkStale();
       }},
      {"labels removed",
       {15, 0, 0},
       [this] { RemovePipeLabels(*mng_, block_, {"P1"}); }},
      {"the near list rewritten", {15, 0, 0},
       [this] {
         std::vector<PipeLabelInfo>& near = mng_->NearPipeLabels;
         std::rotate(near.begin(), near.begin() + 1, near.end());
       }},
      {"a view elsewhere", {40, 0, 0}, [] {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, step.eye));
    std::vector<const PipeLabelInfo*> within;
    for (const PipeLabelInfo& r : mng_->PipeLabels) {
      if (step.eye.distanceTo(r.LabelPoints[0]) <= mng_->ShowDistance) within.push_back(&r);
    }
    ASSERT_EQ(mng_->NearPipeLabels.size(), within.size());
    for (std::size_t i = 0; i < within.size(); ++i) ExpectSameRecord(mng_->NearPipeLabels[i], *within[i]);
  }
}

}  // namespace
}  // namespace label_test
