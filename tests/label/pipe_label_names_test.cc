// The entity-name index of the pipe labels answers as a walk from the start
// would, through appends, in-place replacements, removals and duplicates.
#include "label/pipe_label_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {
namespace {

PipeLabelInfo Label(const std::string& entity) {
  PipeLabelInfo record;
  record.EntityName = entity;
  return record;
}

std::size_t Walk(const std::vector<PipeLabelInfo>& labels, const std::string& name) {
  const auto found = std::find_if(labels.begin(), labels.end(),
                                  [&name](const PipeLabelInfo& r) { return r.EntityName == name; });
  return found == labels.end() ? PipeLabelNames::kNone : static_cast<std::size_t>(found - labels.begin());
}

TEST(PipeLabelNamesTest, FindsTheFirstRecordOfAnEntityAndNothingForAStranger) {
  std::vector<PipeLabelInfo> labels = {Label("a"), Label("b"), Label("a")};
  PipeLabelNames names;
  EXPECT_EQ(names.Find(labels, "a"), 0u);
  EXPECT_EQ(names.Find(labels, "b"), 1u);
  EXPECT_EQ(names.Find(labels, "c"), PipeLabelNames::kNone);
  EXPECT_EQ(names.Find({}, "a"), PipeLabelNames::kNone);
}

TEST(PipeLabelNamesTest, AppendedRecordsAreFoundWithoutAMark) {
  std::vector<PipeLabelInfo> labels = {Label("a")};
  PipeLabelNames names;
  EXPECT_EQ(names.Find(labels, "b"), PipeLabelNames::kNone);
  labels.push_back(Label("b"));
  EXPECT_EQ(names.Find(labels, "b"), 1u);
}

TEST(PipeLabelNamesTest, ShorterOrUnmarkedChangedLabelsAreIndexedAfresh) {
  std::vector<PipeLabelInfo> labels = {Label("a"), Label("b"), Label("c")};
  PipeLabelNames names;
  EXPECT_EQ(names.Find(labels, "c"), 2u);
  labels.erase(labels.begin());  // shorter: noticed without a mark
  EXPECT_EQ(names.Find(labels, "c"), 1u);
  labels[0] = Label("d");  // same length, unmarked: the stale hit is caught
  labels[1] = Label("b");
  EXPECT_EQ(names.Find(labels, "b"), 1u);
}

// Random scans and removals, each followed by look-ups of every name seen,
// compared with a walk of the records.
TEST(PipeLabelNamesTest, AgreesWithAWalkThroughRandomScansAndRemovals) {
  std::mt19937 random(7);
  std::vector<PipeLabelInfo> labels;
  PipeLabelNames names;
  for (int step = 0; step < 2000; ++step) {
    const std::string name = "p" + std::to_string(random() % 60);
    switch (random() % 4) {
      case 0:
      case 1:
        if (names.Find(labels, name) == PipeLabelNames::kNone) labels.push_back(Label(name));
        break;
      case 2: {
        const std::size_t before = labels.size();
        labels.erase(std::remove_if(labels.begin(), labels.end(),
                                    [&name](const PipeLabelInfo& r) { return r.EntityName == name; }),
                     labels.end());
        if (labels.size() != before) names.MarkStale();
        break;
      }
      default:
        if (!labels.empty()) labels[random() % labels.size()].Text = "changed";  // in place, same entity
    }
    for (int k = 0; k < 60; ++k) {
      const std::string probe = "p" + std::to_string(k);
      ASSERT_EQ(names.Find(labels, probe), Walk(labels, probe)) << "step " << step << " " << probe;
    }
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
