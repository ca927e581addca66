// The application listener's view events: the label update once the view
// has settled, pick mode, and the two-pipe pick sequence.
#include <random>
#include <set>
#include <string>
#include <utility>

#include "label/pipe_label_mng.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/app_listener_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

// A record in NearPipeLabels that only a label pass removes.
void PlantSentinel() {
  PipeLabelInfo sentinel;
  sentinel.Name = "sentinel";
  // Replaces the whole list, so the sentinel is its one record and its later absence means the
  // list was rewritten.
  CPipeLabelMng::GetInstance().NearPipeLabels.assign(1, sentinel);
}
// Scans for the sentinel rather than testing for an empty list, because a pass may put records of
// its own there. It also returns true when no sentinel was planted, so PlantSentinel must come
// before each check.
bool LabelPassRan() {
  for (const PipeLabelInfo& label : CPipeLabelMng::GetInstance().NearPipeLabels) {
    if (label.Name == "sentinel") return false;
  }
  return true;
}

// One pipe label beside the origin, shown within 1000.
void AddNearLabel() {
  CPipeLabelMng& labels = CPipeLabelMng::GetInstance();
  labels.ShowPipeLabel = true;
  labels.ShowDistance = 1000;
  PipeLabelInfo label;
  label.Name = "7";
  label.PipeKind = 1000;
  label.Text = "DN100";
  // Each of the three lists gets one entry, describing a single label spot ten along X, well
  // inside the distance of 1000.
  label.AxisPoints = {ge::Point3d(10, 0, 0)};
  label.LabelPoints = {ge::Point3d(10, 0, 1)};
  label.Directions = {ge::Vector3d(1, 0, 0)};
  labels.PipeLabels.push_back(label);
}

// The change is stamped at 10000. Periodic events at 10400 and 10500 are 400 and 500 later and do
// nothing, while the one at 10501 runs the pass and clears the pending flag.
TEST_F(AppListenerTest, LabelsFollowTheViewOnceItHasBeenStillForMoreThanHalfASecond) {
  AddNearLabel();
  host_.SetClock(10000);
  EXPECT_TRUE(Event(kEventViewChanged));
  EXPECT_TRUE(Labels().ViewChangePending);
  EXPECT_EQ(Labels().ViewChangeTime, 10000.0);

  PlantSentinel();
  host_.SetClock(10400);
  EXPECT_TRUE(Event(kEventPeriodic));
  EXPECT_FALSE(LabelPassRan());
  EXPECT_TRUE(host_.Entities().Entities().empty());

  host_.SetClock(10500);  // not more than 500 yet
  EXPECT_TRUE(Event(kEventPeriodic));
  EXPECT_FALSE(LabelPassRan());

  host_.SetClock(10501);
  EXPECT_TRUE(Event(kEventPeriodic));
  EXPECT_TRUE(LabelPassRan());
  EXPECT_FALSE(Labels().ViewChangePending);
  EXPECT_FALSE(host_.Entities().Entities().empty());

  // The earlier pass removed the first sentinel, so a new one is needed. 11000 is 1000 past the
  // old stamp, yet no pass runs because no view change is pending any more.
  PlantSentinel();
  host_.SetClock(11000);
  EXPECT_TRUE(Event(kEventPeriodic));
  EXPECT_FALSE(LabelPassRan());
}

// Each view change restarts the wait. 1600 is 600 after the first change but only 200 after the
// second, so nothing runs; 1901 is 501 after the second.
TEST_F(AppListenerTest, SeveralViewChangesLeadToOneUpdateAfterTheLast) {
  host_.SetClock(1000);
  Event(kEventViewChanged);
  host_.SetClock(1400);
  Event(kEventViewChanged);
  PlantSentinel();
  host_.SetClock(1600);
  Event(kEventPeriodic);
  EXPECT_FALSE(LabelPassRan());
  host_.SetClock(1901);
  Event(kEventPeriodic);
  EXPECT_TRUE(LabelPassRan());
}

// The elapsed time has to be taken modulo 2^32: 0x100 - 0xFFFFFF00 gives 0x200, which is 512 and
// above 500. A plain signed or floating-point difference would be hugely negative and the labels
// would stay stale.
TEST_F(AppListenerTest, ViewChangeJustBeforeTheTickCountWrapsIsNotHeldBack) {
  host_.SetClock(0xFFFFFF00u);
  Event(kEventViewChanged);
  PlantSentinel();
  host_.SetClock(0x00000100u);  // 512 ms later
  EXPECT_TRUE(Event(kEventPeriodic));
  EXPECT_TRUE(LabelPassRan());
  EXPECT_FALSE(Labels().ViewChangePending);
}

// Seeded random runs of view changes and periodic events on a rising clock:
// a label pass runs exactly at the periodic events that come more than
// 500 ms after the last view change not yet followed by a pass.
TEST_F(AppListenerTest, RandomViewChangesAndPeriodicEventsUpdateAsTheStepsSay) {
  std::mt19937 rng(500);
  uint32_t now = 1000;
  bool pending = false;
  uint32_t stamp = 0;
  for (int step = 0; step < 2000; ++step) {
    // About one step in four jumps 495 to 506, so the waits fall on both sides of the 500 limit;
    // the others add 0 to 299. After 2000 steps the clock is still near a million at most, so it
    // does not wrap here.
    now += static_cast<uint32_t>(rng() % 4 == 0 ? 495 + rng() % 12 : rng() % 300);
    host_.SetClock(now);
    if (rng() % 3 == 0) {
      ASSERT_TRUE(Event(kEventViewChanged));
      pending = true;
      // A further change overwrites the stamp even while one is pending, which is what pushes the
      // expected pass back.
      stamp = now;
      continue;
    }
    // Worked out before the event is sent, since the event may clear the manager's own flag. With
    // a stamp of 1000, a periodic event at 1500 expects no pass and one at 1501 does.
    const bool want = pending && now - stamp > 500;
    PlantSentinel();
    ASSERT_TRUE(Event(kEventPeriodic));
    ASSERT_EQ(LabelPassRan(), want) << "step " << step << " at " << now << ", change at " << stamp;
    if (want) pending = false;
    ASSERT_EQ(Labels().ViewChangePending, pending) << "step " << step;
  }
}

// Takes away one interface at a time. The periodic event then reports false and leaves the change
// pending, even though 5000 has passed since the view change.
TEST_F(AppListenerTest, PeriodicEventNeedsTheViewAndEntryEight) {
  struct Case {
    const char* what;
    bool view;
    bool entry8;
  };
  for (const Case& c : {Case{"no view", false, true}, Case{"no entry 8", true, false}}) {
    vanthost::InterfaceSelection selection;
    selection.view = c.view;
    selection.entry8 = c.entry8;
    Rebind(selection);
    host_.SetClock(0);
    Event(kEventViewChanged);
    PlantSentinel();
    host_.SetClock(5000);
    EXPECT_FALSE(Event(kEventPeriodic)) << c.what;
    EXPECT_FALSE(LabelPassRan()) << c.what;
    EXPECT_TRUE(Labels().ViewChangePending) << c.what;
  }
}

TEST_F(AppListenerTest, PickModeEvents) {
  EXPECT_TRUE(Event(kEventPickModeOn));
  EXPECT_TRUE(Labels().PickMode);
  EXPECT_TRUE(Event(kEventPickModeOff));
  EXPECT_FALSE(Labels().PickMode);
  // Pick mode is switched on again first; otherwise the flag would already be false and the second
  // way of leaving would prove nothing.
  Event(kEventPickModeOn);
  EXPECT_TRUE(Event(kEventPickModeOffClear));
  EXPECT_FALSE(Labels().PickMode);
}

// Four pipes whose scene names A to D go with the handles HA to HD: picks select by name, while
// the manager remembers handles and collision records use them. The pipes have no path, so a pick
// draws no arrows that could be mistaken for a pair label.
class PickTest : public AppListenerTest {
 protected:
  void SetUp() override {
    AppListenerTest::SetUp();
    for (const char* name : {"A", "B", "C", "D"}) {
      host_.Scene().AddModel(PipeModel(name, std::string("H") + name, /*path=*/false));
    }
    Event(kEventPickModeOn);
  }

  // The event is expected to report true even where the pick has no effect, so callers must check
  // the manager's state to see what happened.
  void Pick(const std::string& name) {
    host_.SetMouseSelection(std::string(texts::kScenePipeNode) + "." + name);
    EXPECT_TRUE(Event(kEventPick));
  }

  static void StoreCollision(const std::string& first, const std::string& second, const std::string& text) {
    InsectInfo info;
    info.firstPipe = first;
    info.secondPipe = second;
    info.intersects = true;
    // The two points get different X values so that a test can notice if they are swapped.
    info.firstPoint[0] = 1;
    info.secondPoint[0] = 2;
    info.text = text;
    Store().PipeCollisions[info.CollisionKey()] = info;
  }
};

// A record for HA with itself is stored on purpose: the missing pair then comes from dropping the
// repeated name, not from a failed lookup.
TEST_F(PickTest, SamePipeTwiceIsNoPair) {
  StoreCollision("HA", "HA", "self");
  Pick("A");
  Pick("A");
  EXPECT_EQ(Labels().FirstPickedPipe, "HA");
  EXPECT_EQ(Labels().SecondPickedPipe, "");
  EXPECT_TRUE(Labels().PairResults.empty());
}

TEST_F(PickTest, TwoPipesWithACollisionRecordGetTheirPairLabel) {
  StoreCollision("HA", "HB", "1.50");
  Pick("A");
  EXPECT_EQ(Labels().FirstPickedPipe, "HA");
  Pick("B");
  ASSERT_EQ(Labels().PairResults.size(), 1u);
  EXPECT_EQ(Labels().PairResults[0].Text, "1.50");
  EXPECT_EQ(Labels().PairResults[0].FirstPoint.x, 1);
  EXPECT_EQ(Labels().PairResults[0].SecondPoint.x, 2);
  EXPECT_TRUE(Labels().PairLabelsShown);
  EXPECT_FALSE(Labels().PairLabelEntities.empty());
  EXPECT_TRUE(Labels().FirstPickedPipe.empty());
  EXPECT_TRUE(Labels().SecondPickedPipe.empty());

  // Pick mode off keeps the pair label; off with clearing removes it.
  Event(kEventPickModeOff);
  EXPECT_FALSE(Labels().PairLabelEntities.empty());
  Event(kEventPickModeOn);
  // Counted before clearing, so the test also sees objects leave the host and not just the
  // manager's list.
  const std::size_t shown = host_.Entities().Entities().size();
  Event(kEventPickModeOffClear);
  EXPECT_TRUE(Labels().PairLabelEntities.empty());
  EXPECT_LT(host_.Entities().Entities().size(), shown);
}

TEST_F(PickTest, AfterAFailedQueryTheNextPickIsSkippedAndTheOneAfterPairsWithTheLaterPipe) {
  // Records exist for B-C and B-D, none for A-B.
  StoreCollision("HB", "HC", "bc");
  StoreCollision("HB", "HD", "bd");
  Pick("A");
  Pick("B");
  EXPECT_EQ(Labels().FirstPickedPipe, "HA");
  EXPECT_EQ(Labels().SecondPickedPipe, "HB");
  EXPECT_TRUE(Labels().PairResults.empty());

  // Both names are taken, so this pick only moves HB to the first place and empties the second. HC
  // is not remembered, and the stored B-C record goes unused; the next pick, D, then completes
  // B-D.
  Pick("C");
  EXPECT_EQ(Labels().FirstPickedPipe, "HB");
  EXPECT_EQ(Labels().SecondPickedPipe, "");
  EXPECT_TRUE(Labels().PairResults.empty());

  Pick("D");
  ASSERT_EQ(Labels().PairResults.size(), 1u);
  EXPECT_EQ(Labels().PairResults[0].Text, "bd");
}

// Seeded random pick sequences against the steps written out: which names
// stay remembered after each pick and which pairs get their label.
TEST_F(PickTest, RandomPickSequencesFollowThePairingSteps) {
  const std::string handles[] = {"HA", "HB", "HC", "HD"};
  std::mt19937 rng(9);
  for (int round = 0; round < 60; ++round) {
    // A pair without a record stays remembered, so names and records left by the previous round
    // must go before the model starts empty.
    Store().PipeCollisions.clear();
    Labels().FirstPickedPipe.clear();
    Labels().SecondPickedPipe.clear();
    std::set<std::pair<std::string, std::string>> records;
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) {
        // Leaves out about half of the pairs, so both failing and successful queries occur.
        if (rng() % 2 == 0) continue;
        StoreCollision(handles[a], handles[b], handles[a] + handles[b]);
        records.insert({handles[a], handles[b]});
      }
    }
    std::string first;
    std::string second;
    for (int step = 0; step < 12; ++step) {
      const int p = static_cast<int>(rng() % 4);
      // When both names are taken the pick counts as an empty name, which is how the model
      // expresses the skipped pick.
      const std::string name = (!first.empty() && !second.empty()) ? "" : handles[p];
      std::string paired;
      if (first.empty()) {
        first = name;
      } else {
        if (second.empty()) {
          second = name;
        } else {
          first = second;
          second = name;
        }
        if (second == first) second.clear();
        if (!first.empty() && !second.empty()) {
          // Records were inserted with the smaller handle first, so the key is sorted the same
          // way. Picking D then B looks up HB, HD and expects the text "HBHD".
          const auto key = first < second ? std::make_pair(first, second) : std::make_pair(second, first);
          if (records.count(key) != 0) {
            paired = key.first + key.second;
            first.clear();
            second.clear();
          }
        }
      }
      Pick(std::string("ABCD").substr(p, 1));
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      ASSERT_EQ(Labels().FirstPickedPipe, first) << where;
      ASSERT_EQ(Labels().SecondPickedPipe, second) << where;
      if (!paired.empty()) {
        ASSERT_EQ(Labels().PairResults.size(), 1u) << where;
        EXPECT_EQ(Labels().PairResults[0].Text, paired) << where;
        // Emptied by the test so that the next step's check sees just the result of its own pick.
        Labels().PairResults.clear();
      } else {
        EXPECT_TRUE(Labels().PairResults.empty()) << where;
      }
    }
  }
}

TEST_F(PickTest, NothingHappensOutsidePickModeOrWithoutTheInterfaces) {
  // This pipe has a path, so a pick that took effect would leave arrows in the host as well as a
  // remembered name.
  host_.Scene().AddModel(PipeModel("P", "HP", /*path=*/true));
  Event(kEventPickModeOff);
  Pick("P");
  EXPECT_TRUE(Labels().FirstPickedPipe.empty());
  EXPECT_FALSE(Labels().PathArrowsShown);
  EXPECT_TRUE(host_.Entities().Entities().empty());

  Event(kEventPickModeOn);
  for (int missing = 0; missing < 2; ++missing) {
    // The first turn withholds modelData and the second scene; the conditional yields the member
    // itself, so the assignment switches that one off.
    vanthost::InterfaceSelection selection;
    (missing == 0 ? selection.modelData : selection.scene) = false;
    Rebind(selection);
    Pick("P");
    EXPECT_TRUE(Labels().FirstPickedPipe.empty()) << missing;
    EXPECT_TRUE(host_.Entities().Entities().empty()) << missing;
  }

  // With everything present the same pick draws the path and is recorded.
  Rebind(vanthost::InterfaceSelection());
  // No pick mode event follows the rebinds, so this also relies on the mode outlasting them.
  Pick("P");
  EXPECT_EQ(Labels().FirstPickedPipe, "HP");
  EXPECT_TRUE(Labels().PathArrowsShown);
  EXPECT_FALSE(host_.Entities().Entities().empty());
}

// An empty selection still counts as a processed event: the result is true, but no name is
// remembered.
TEST_F(PickTest, APickOfNothingRecordsNothing) {
  host_.SetMouseSelection(std::nullopt);
  EXPECT_TRUE(Event(kEventPick));
  EXPECT_TRUE(Labels().FirstPickedPipe.empty());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
