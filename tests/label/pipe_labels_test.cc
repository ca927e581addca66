/*
 * Checks pipe labels by hand-worked cases, from the bytes of a label block to the entities in the
 * host. A block is decoded into a record, the record is added to the manager, and an add or view
 * pass compares its distance from the eye with the show distance, makes the text and any flow
 * arrow on first need, and hides or shows them afterwards. The tests share the manager and the
 * recording host of the fixture, so those that loop clear the lists or set up anew. The last test
 * sends extreme numbers through the whole path and asks only that what reaches the host is finite.
 */
#include "label/pipe_labels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "label/reorient_labels.h"
#include "label_fixture.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::AddPipeLabel;
using QxVantAppAsynchCMDManager::CollectPipeLabel;
using QxVantAppAsynchCMDManager::CreatePipeLabel;
using QxVantAppAsynchCMDManager::DecodePipeLabelData;
using QxVantAppAsynchCMDManager::MakeLabelUpVector;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using QxVantAppAsynchCMDManager::SetPipeLabelHidden;
using QxVantAppAsynchCMDManager::UpdatePipeLabels;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kDegree = std::acos(-1.0) / 180.0;

// ---------------------------------------------------------------- up vector

struct UpCase {
  // Goes into the trace message, so a failing row can be told from the others.
  const char* name;
  ge::Vector3d direction;
  ge::Vector3d expected;
};

TEST(MakeLabelUpVectorTest, GivesThePartOfUpAcrossTheDirectionOrTheVerticalFallback) {
  // The sine appears twice in the expected 45 degree row: the result is 0.707 long and itself
  // leans at 45 degrees, which makes its parts -0.5 and 0.5.
  const double s = std::sin(45 * kDegree);
  // Lengths other than 1 are included, as only the direction may matter. A zero direction has no
  // angle at all and is expected to take the vertical fallback.
  const UpCase cases[] = {
      {"along x", {1, 0, 0}, {0, 0, 1}},
      {"along y, not unit", {0, 2, 0}, {0, 0, 1}},
      {"45 degrees up: length sin 45", {1, 0, 1}, {-s * s, 0, s * s}},
      {"straight up", {0, 0, 1}, {-1, 0, 0}},
      {"straight down", {0, 0, -3}, {-1, 0, 0}},
      {"half a degree from up", {std::sin(0.5 * kDegree), 0, std::cos(0.5 * kDegree)}, {-1, 0, 0}},
      {"half a degree from down", {0, std::sin(0.5 * kDegree), -std::cos(0.5 * kDegree)}, {-1, 0, 0}},
      {"zero direction", {0, 0, 0}, {-1, 0, 0}},
  };
  for (const UpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(MakeLabelUpVector(c.direction), c.expected, 1e-12);
  }
}

TEST(MakeLabelUpVectorTest, JustBeyondOneDegreeFromVerticalUsesTheProjection) {
  // Half a degree outside the fallback the projection is short but valid: its length is sin 1.5
  // degrees, about 0.026, and its z part the square of that, about 0.0007. The fallback would give
  // z = 0 and length 1.
  const ge::Vector3d d(std::sin(1.5 * kDegree), 0, std::cos(1.5 * kDegree));
  const ge::Vector3d up = MakeLabelUpVector(d);
  EXPECT_GT(up.z, 0);
  EXPECT_NEAR(up.dotProduct(d), 0, 1e-12);
  EXPECT_NEAR(up.length(), std::sin(1.5 * kDegree), 1e-12);
}

TEST(MakeLabelUpVectorTest, ATinyDirectionStaysFinite) {
  // The square of 1e-300 is zero in a double, so a length taken from plain squares would be 0 and
  // dividing by it would not stay finite. The test asks for finite parts, not for a particular
  // vector.
  const ge::Vector3d up = MakeLabelUpVector({1e-300, 0, 0});
  EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z));
}

// ------------------------------------------------------------------ decoding

std::vector<uint8_t> CountsBlock(int32_t a, int32_t b, int32_t c) {
  datablock::CDataBlockFile out;
  // A short text and three counts with no points behind them, so any count above zero claims more
  // than the block holds.
  out.WriteString("T");
  out.WriteInt32(a);
  out.WriteInt32(b);
  out.WriteInt32(c);
  return out.TakeBytes();
}

TEST(DecodePipeLabelDataTest, ReadsTextAndThreeArrays) {
  // The second array has two items and the others one, which shows that each array goes by its own
  // count.
  const auto block = LabelBlock("DN100 i=0.3%", {{1, 2, 3}}, {{4, 5, 6}, {7, 8, 9}}, {{0, 1, 0}});
  PipeLabelInfo record;
  ASSERT_TRUE(DecodePipeLabelData(1001, "P7", record, block));
  EXPECT_EQ(record.Name, "P7");
  EXPECT_EQ(record.PipeKind, 1001);
  EXPECT_EQ(record.Text, "DN100 i=0.3%");
  ASSERT_EQ(record.AxisPoints.size(), 1u);
  ASSERT_EQ(record.LabelPoints.size(), 2u);
  ASSERT_EQ(record.Directions.size(), 1u);
  ExpectNear(record.AxisPoints[0], {1, 2, 3});
  ExpectNear(record.LabelPoints[1], {7, 8, 9});
  ExpectNear(record.Directions[0], {0, 1, 0});
  // A decoded record is only data: it has no entities yet, and it is not shown until a creation
  // succeeds.
  EXPECT_FALSE(record.Shown);
  EXPECT_TRUE(record.EntityIds.empty());
}

TEST(DecodePipeLabelDataTest, CountsOfZeroOrLessMeanNoItems) {
  // Negative counts down to the smallest int are taken as empty arrays and not as an error, so the
  // text still arrives.
  for (const auto& counts : {std::vector<int32_t>{0, 0, 0}, {-5, 0, -1}, {INT32_MIN, -1, 0}}) {
    PipeLabelInfo record;
    ASSERT_TRUE(DecodePipeLabelData(1000, "N", record, CountsBlock(counts[0], counts[1], counts[2])));
    EXPECT_EQ(record.Text, "T");
    EXPECT_TRUE(record.AxisPoints.empty());
    EXPECT_TRUE(record.LabelPoints.empty());
    EXPECT_TRUE(record.Directions.empty());
  }
}

TEST(DecodePipeLabelDataTest, ACountBeyondTheBytesLeftFailsAndLeavesTheRecord) {
  PipeLabelInfo record;
  record.Name = "old";
  record.Text = "kept";
  // Two billion points claimed by a block of a few bytes: refused before any
  // allocation.
  EXPECT_FALSE(DecodePipeLabelData(1000, "N", record, CountsBlock(INT32_MAX, 0, 0)));
  // Here two arrays are read before the third asks for 24 bytes that are not there, so the record
  // must not be filled while reading.
  EXPECT_FALSE(DecodePipeLabelData(1000, "N", record, CountsBlock(0, 0, 1)));
  EXPECT_EQ(record.Name, "old");
  EXPECT_EQ(record.Text, "kept");
  // The points have to be untouched as well, not just the name and the text.
  EXPECT_TRUE(record.AxisPoints.empty());
}

TEST(DecodePipeLabelDataTest, EveryTruncationFailsAndLeavesTheRecord) {
  const auto block = LabelBlock("AB", {{1, 2, 3}}, {{4, 5, 6}}, {{1, 0, 0}});
  // Goes through each shorter length, so the cut falls within the text, within a count and within
  // a coordinate in turn. The three arrays alone take 3 * (4 + 24) = 84 bytes.
  for (std::size_t cut = 0; cut < block.size(); ++cut) {
    SCOPED_TRACE(cut);
    PipeLabelInfo record;
    record.Text = "kept";
    const std::vector<uint8_t> truncated(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
    // A cut never yields a record with the arrays read so far: decoding gives the whole record or
    // leaves the old one.
    EXPECT_FALSE(DecodePipeLabelData(1000, "N", record, truncated));
    EXPECT_EQ(record.Text, "kept");
    EXPECT_TRUE(record.Name.empty());
    EXPECT_TRUE(record.AxisPoints.empty());
    EXPECT_TRUE(record.LabelPoints.empty());
    EXPECT_TRUE(record.Directions.empty());
  }
}

TEST(DecodePipeLabelDataTest, BytesAfterTheDirectionsAreIgnored) {
  auto block = LabelBlock("AB", {{1, 2, 3}}, {{4, 5, 6}}, {{1, 0, 0}});
  // Three bytes are less than a count or a point, and the decoder stops after the third array
  // without looking at them.
  block.insert(block.end(), {0xFF, 0x01, 0x02});
  PipeLabelInfo record;
  EXPECT_TRUE(DecodePipeLabelData(1000, "N", record, block));
  EXPECT_EQ(record.Directions.size(), 1u);
}

// ----------------------------------------------------------------- the fixture

class PipeLabelTest : public LabelTest {
 protected:
  // A pipe whose label sits at `base`, along `direction`, added to the scene.
  EntityInfo AddPipe(const std::string& own_name, const std::string& kind, const ge::Point3d& base,
                     const ge::Point3d& direction = {1, 0, 0}, const std::string& text = "DN100") {
    // The base serves as axis point and label point alike, so tests that must tell the two apart
    // build a record of their own.
    EntityInfo model = PipeModel(own_name, kind, LabelBlock(text, {base}, {base}, {direction}), PathBlock(0, {}));
    // The model has to be in the scene, because collecting asks the host for the model name that
    // belongs to this entity.
    scene_.AddModel(model);
    return model;
  }

  // For tests that start at the manager and need neither a block nor a model in the scene. Axis
  // point and label point coincide unless the test changes one.
  PipeLabelInfo Record(int32_t kind, const ge::Point3d& base, const ge::Point3d& direction = {1, 0, 0}) {
    PipeLabelInfo record;
    record.Name = "N";
    record.PipeKind = kind;
    record.Text = "DN100";
    record.AxisPoints = {base};
    record.LabelPoints = {base};
    record.Directions = {ge::Vector3d(direction.x, direction.y, direction.z)};
    return record;
  }

  // Counts hidden entities too, so an unchanged count means that nothing was made, whatever is
  // visible.
  std::size_t EntityCount() const { return entities_.Entities().size(); }
};

// ------------------------------------------------------------------ collecting

struct KindCase {
  const char* caption;
  int32_t kind;
  // One for the text, and two more where the kind has a flow arrow.
  std::size_t entities;
};

TEST_F(PipeLabelTest, CollectsEachPipeKindWithItsEntities) {
  const KindCase cases[] = {
      {texts::kOrdinaryPipe, 1000, 1},
      {texts::kGravityPipe, 1001, 3},
      {texts::kPressurePipe, 1002, 1},
  };
  int n = 0;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Only the records are cleared. The host keeps the entities of the earlier kinds, which is why
    // the check below takes a difference.
    mng_->PipeLabels.clear();
    const std::size_t before = EntityCount();
    CollectPipeLabel(AddPipe("P-" + std::to_string(n++), c.caption, {10, 0, 0}), block_);
    ASSERT_EQ(mng_->PipeLabels.size(), 1u);
    const PipeLabelInfo& record = mng_->PipeLabels[0];
    EXPECT_EQ(record.PipeKind, c.kind);
    EXPECT_TRUE(record.Shown);
    EXPECT_EQ(record.EntityIds.size(), c.entities);
    EXPECT_EQ(EntityCount() - before, c.entities);
  }
  // Checked after the loop, as the flag stays set once a pipe has been collected.
  EXPECT_TRUE(mng_->HasPipeDataWritten);
}

TEST_F(PipeLabelTest, GravityLabelIsTextThenShaftThenHead) {
  CollectPipeLabel(AddPipe("G", texts::kGravityPipe, {10, 0, 0}), block_);
  ASSERT_EQ(mng_->PipeLabels.size(), 1u);
  const auto& ids = mng_->PipeLabels[0].EntityIds;
  ASSERT_EQ(ids.size(), 3u);
  const auto& all = entities_.Entities();
  // The scene holds these three entities and no others, so their order here is the order in which
  // they were made.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, ids[0]);
  EXPECT_EQ(all[0].kind, vanthost::EntityKind::kMesh);
  // The text is a mesh and the arrow pieces are primitives, the line first and then the filled
  // head; later turns rely on knowing which id is which.
  EXPECT_EQ(TextOf(ids[0]), "DN100");
  EXPECT_EQ(all[1].id, ids[1]);
  EXPECT_EQ(all[1].primitive.lineFlag, 1);
  EXPECT_EQ(all[2].id, ids[2]);
  EXPECT_EQ(all[2].primitive.lineFlag, 0);
  ASSERT_EQ(mng_->PipeLabelPlacements.size(), 1u);
  EXPECT_EQ(mng_->PipeLabelPlacements[0].TextEntityId, ids[0]);
  EXPECT_EQ(mng_->PipeLabelPlacements[0].ShaftEntityId, ids[1]);
  EXPECT_EQ(mng_->PipeLabelPlacements[0].HeadEntityId, ids[2]);
}

TEST_F(PipeLabelTest, LabelNameIsTheLastDashPieceOfTheModelName) {
  CollectPipeLabel(AddPipe("WS-DN100-7", texts::kOrdinaryPipe, {10, 0, 0}), block_);
  ASSERT_EQ(mng_->PipeLabels.size(), 1u);
  EXPECT_EQ(mng_->PipeLabels[0].Name, "7");
  ASSERT_EQ(mng_->PipeLabelPlacements.size(), 1u);
  // The short name has to reach the record, the placement and the near copy alike.
  EXPECT_EQ(mng_->PipeLabelPlacements[0].Name, "7");
  ASSERT_EQ(mng_->NearPipeLabels.size(), 1u);
  EXPECT_EQ(mng_->NearPipeLabels[0].Name, "7");
}

TEST_F(PipeLabelTest, EntitiesWithoutUsableLabelDataLeaveNoTrace) {
  struct StopCase {
    const char* name;
    // Changes one thing in an otherwise good pipe, so that a row fails for the reason in its name.
    void (*spoil)(EntityInfo&);
  };
  // The rows go from missing parts through unknown captions to blocks that cannot be decoded. Two
  // of them decode without error and are still rejected, because a label needs an item in each
  // array.
  const StopCase cases[] = {
      {"only one child", [](EntityInfo& m) { m.customData.children.resize(1); }},
      {"child 1 without a block", [](EntityInfo& m) { m.customData.children[1].blocks.clear(); }},
      {"another caption", [](EntityInfo& m) { m.customData.caption = "other"; }},
      {"unknown kind", [](EntityInfo& m) { m.customData.children[1].caption = "abc"; }},
      {"empty kind", [](EntityInfo& m) { m.customData.children[1].caption.clear(); }},
      {"all counts 0", [](EntityInfo& m) { m.customData.children[1].blocks[0] = CountsBlock(0, 0, 0); }},
      {"no directions", [](EntityInfo& m) { m.customData.children[1].blocks[0] = LabelBlock("T", {{1, 1, 1}}, {{1, 1, 1}}, {}); }},
      {"truncated block", [](EntityInfo& m) { m.customData.children[1].blocks[0].resize(9); }},
      {"damaged block", [](EntityInfo& m) { m.customData.children[1].blocks[0].assign(40, 0xFF); }},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so the damage of one row does not carry over into the next.
    EntityInfo model = PipeModel("P", texts::kGravityPipe, LabelBlock("T", {{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}),
                                 PathBlock(0, {}));
    c.spoil(model);
    // Added after the damage, so that the name lookup is not what stops the row.
    scene_.AddModel(model);
    CollectPipeLabel(model, block_);
    // Checked after each row without clearing anything, which works because no row may leave a
    // record, an object or the flag behind.
    EXPECT_TRUE(mng_->PipeLabels.empty());
    EXPECT_EQ(EntityCount(), 0u);
    EXPECT_TRUE(entities_.Textures().empty());
    EXPECT_TRUE(entities_.Materials().empty());
    EXPECT_FALSE(mng_->HasPipeDataWritten);
  }
}

TEST_F(PipeLabelTest, NothingIsCollectedWithoutModelDataViewOrModelName) {
  const EntityInfo model = AddPipe("P", texts::kOrdinaryPipe, {1, 0, 0});
  // Copies of the block with a single entry removed; block_ itself stays complete for the last
  // call.
  HostBlock no_model_data = block_;
  no_model_data.entries[7] = nullptr;
  HostBlock no_view = block_;
  no_view.entries[2] = nullptr;
  CollectPipeLabel(model, no_model_data);
  CollectPipeLabel(model, no_view);
  EntityInfo unknown = model;
  unknown.name = "not in the scene";  // the host knows no model name for it
  CollectPipeLabel(unknown, block_);
  EXPECT_TRUE(mng_->PipeLabels.empty());
  EXPECT_EQ(EntityCount(), 0u);
}

TEST_F(PipeLabelTest, WithLabelsOffARecordIsStoredAndNothingIsMadeOrHidden) {
  mng_->ShowPipeLabel = false;
  CollectPipeLabel(AddPipe("P", texts::kGravityPipe, {1, 0, 0}), block_);
  ASSERT_EQ(mng_->PipeLabels.size(), 1u);
  // The record waits with Shown false, which is what lets a later view pass make its entities once
  // labels are on.
  EXPECT_FALSE(mng_->PipeLabels[0].Shown);
  EXPECT_EQ(EntityCount(), 0u);
  EXPECT_TRUE(entities_.hidden_calls.empty());
  EXPECT_TRUE(mng_->NearPipeLabels.empty());
  // The flag tells that pipe data was taken in, not that a label was made.
  EXPECT_TRUE(mng_->HasPipeDataWritten);
}

// Adding leaves every label alone while labels are off, even a record that
// already has entities, near or far: nothing is made, nothing is hidden or
// shown, and the record is stored as it came.
TEST_F(PipeLabelTest, WithLabelsOffAddingTouchesNoEntityOfTheRecord) {
  PipeLabelInfo shown = Record(1001, {0, 0, 0});
  // Made while labels are still on, so the record already owns three entities when it is added
  // with labels off.
  ASSERT_TRUE(CreatePipeLabel(*mng_, block_, shown));
  ASSERT_EQ(shown.EntityIds.size(), 3u);
  mng_->ShowPipeLabel = false;
  // One eye at the label and one 900 away, since a near label could be shown by mistake and a far
  // one hidden.
  for (const ge::Point3d& eye : {ge::Point3d(0, 0, 0), ge::Point3d(900, 0, 0)}) {
    SCOPED_TRACE(eye.x);
    entities_.hidden_calls.clear();
    // Both rounds add to the same list, so the size is compared with the one before.
    const std::size_t stored = mng_->PipeLabels.size();
    ASSERT_TRUE(AddPipeLabel(shown, *mng_, block_, eye));
    EXPECT_TRUE(entities_.hidden_calls.empty());
    EXPECT_EQ(EntityCount(), 3u);
    EXPECT_TRUE(mng_->NearPipeLabels.empty());
    ASSERT_EQ(mng_->PipeLabels.size(), stored + 1);
    EXPECT_EQ(mng_->PipeLabels.back().EntityIds, shown.EntityIds);
    EXPECT_TRUE(mng_->PipeLabels.back().Shown);
  }
}

TEST_F(PipeLabelTest, TheEyeOfAFailedCameraQueryIsTheOrigin) {
  // The query is made to fail while the camera stands far off; collecting goes on regardless, and
  // the label's distance shows which eye was used.
  view_.fail = true;
  LookFrom({1000, 0, 0}, {0, 0, 0});
  CollectPipeLabel(AddPipe("P", texts::kOrdinaryPipe, {150, 0, 0}), block_);
  ASSERT_EQ(mng_->PipeLabels.size(), 1u);
  EXPECT_TRUE(mng_->PipeLabels[0].Shown);  // 150 from the origin, 850 from the camera
}

// --------------------------------------------------------------- distance rule

struct ReachCase {
  const char* name;
  ge::Point3d base;
  // One answer for both passes, since the add pass and the view pass have to apply the same rule.
  bool within;
};

// Within reach at d <= ShowDistance, in the pass that adds a label and in a
// view pass alike. Distances whose squares run past the largest double are
// still distances: under a show distance of 1e300 a label 1e200 away is
// within reach.
TEST_F(PipeLabelTest, ALabelExactlyAtTheShowDistanceIsWithinReach) {
  struct Table {
    double show_distance;
    std::vector<ReachCase> cases;
  };
  // In the 3-4-5 row 120 and 160 give 14400 + 25600 = 40000, the square of 200. In the second
  // table the square of 1e200 is infinite, so a comparison of squares would put these labels out
  // of reach. A distance that is not a number fails the comparison and counts as far.
  const Table tables[] = {
      {200,
       {{"exactly at the distance", {200, 0, 0}, true},
        {"3-4-5 exactly at the distance", {0, 120, 160}, true},
        {"just beyond", {200.000001, 0, 0}, false},
        {"at the eye", {0, 0, 0}, true},
        {"not a number", {kNaN, 0, 0}, false}}},
      {1e300,
       {{"1e200 along x", {1e200, 0, 0}, true},
        {"1e200 along two axes", {0, -1e200, 1e200}, true},
        {"just within", {0, 0, 9e299}, true},
        {"beyond", {2e300, 0, 0}, false}}},
  };
  for (const Table& table : tables) {
    mng_->ShowDistance = table.show_distance;
    for (const ReachCase& c : table.cases) {
      SCOPED_TRACE(c.name);
      // Keeps the record under test at index 0; entities made by earlier rows stay in the host and
      // do no harm.
      mng_->PipeLabels.clear();
      AddPipeLabel(Record(1000, c.base), *mng_, block_, {0, 0, 0});
      ASSERT_EQ(mng_->PipeLabels.size(), 1u);
      EXPECT_EQ(mng_->PipeLabels[0].Shown, c.within);
      EXPECT_EQ(mng_->NearPipeLabels.size(), c.within ? 1u : 0u);
      // The same eye again, now as a view pass. It finds the label already made or still missing
      // and has to come to the same answer.
      ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {0, 0, 0}));
      EXPECT_EQ(mng_->NearPipeLabels.size(), c.within ? 1u : 0u);
    }
  }
  // Run at the end over what the rows left in the host, labels with coordinates near 1e300
  // included.
  ExpectFiniteGeometry();
}

TEST_F(PipeLabelTest, TheOriginOffsetMovesTheLabelAwayFromTheEye) {
  // Label points are stored without the offset and the eye with it. The second record lies at 160
  // + 50 = 210 as well, but is seen from x = 60 and so from 150.
  scene_.SetOriginOffset({50, 0, 0});
  AddPipeLabel(Record(1000, {160, 0, 0}), *mng_, block_, {0, 0, 0});  // absolute 210
  AddPipeLabel(Record(1000, {160, 0, 0}), *mng_, block_, {60, 0, 0});
  ASSERT_EQ(mng_->PipeLabels.size(), 2u);
  EXPECT_FALSE(mng_->PipeLabels[0].Shown);
  EXPECT_TRUE(mng_->PipeLabels[1].Shown);
}

TEST_F(PipeLabelTest, AddingRebuildsTheNearListWithTheNewRecordOnly) {
  // This record stays within reach of the eye, yet drops out of the near list as soon as the next
  // one is added.
  AddPipeLabel(Record(1000, {1, 0, 0}), *mng_, block_, {0, 0, 0});
  AddPipeLabel(Record(1000, {2, 0, 0}), *mng_, block_, {0, 0, 0});
  ASSERT_EQ(mng_->NearPipeLabels.size(), 1u);
  ExpectNear(mng_->NearPipeLabels[0].LabelPoints[0], {2, 0, 0});
  // A far record empties the list, even though two near ones are stored. The full list comes back
  // with the next view pass.
  AddPipeLabel(Record(1000, {900, 0, 0}), *mng_, block_, {0, 0, 0});
  EXPECT_TRUE(mng_->NearPipeLabels.empty());
  EXPECT_EQ(mng_->PipeLabels.size(), 3u);
}

TEST_F(PipeLabelTest, LabelsAppearWithinReachHideBeyondAndReappearWithoutNewEntities) {
  // Out of reach from the start, so the record is stored and nothing is made for it.
  AddPipeLabel(Record(1001, {0, 0, 0}), *mng_, block_, {500, 0, 0});
  ASSERT_FALSE(mng_->PipeLabels[0].Shown);
  EXPECT_EQ(EntityCount(), 0u);

  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {100, 0, 0}));
  ASSERT_TRUE(mng_->PipeLabels[0].Shown);
  // Copied, so that the later passes can be compared with the ids of the first creation.
  const auto ids = mng_->PipeLabels[0].EntityIds;
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(EntityCount(), 3u);
  EXPECT_EQ(mng_->NearPipeLabels.size(), 1u);
  for (const ID& id : ids) EXPECT_FALSE(Entity(id).hidden);

  // Beyond reach the entities are hidden and not deleted, which is what allows the next step to do
  // without a new creation.
  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {300, 0, 0}));
  EXPECT_TRUE(mng_->NearPipeLabels.empty());
  for (const ID& id : ids) EXPECT_TRUE(Entity(id).hidden);

  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {0, 150, 0}));
  EXPECT_EQ(EntityCount(), 3u);
  // The same ids, the same number of entities and a single placement show that the label was
  // uncovered and not built again.
  EXPECT_EQ(mng_->PipeLabels[0].EntityIds, ids);
  EXPECT_EQ(mng_->PipeLabelPlacements.size(), 1u);
  for (const ID& id : ids) EXPECT_FALSE(Entity(id).hidden);
  ASSERT_EQ(mng_->NearPipeLabels.size(), 1u);
  EXPECT_EQ(mng_->NearPipeLabels[0].EntityIds, ids);
}

TEST_F(PipeLabelTest, TurningLabelsOffHidesEveryShownLabel) {
  AddPipeLabel(Record(1001, {0, 0, 0}), *mng_, block_, {0, 0, 0});
  AddPipeLabel(Record(1000, {900, 0, 0}), *mng_, block_, {0, 0, 0});
  const auto ids = mng_->PipeLabels[0].EntityIds;
  // Drops the calls made while adding, so that the log holds just those of the pass with labels
  // off.
  entities_.hidden_calls.clear();
  mng_->ShowPipeLabel = false;
  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {0, 0, 0}));
  EXPECT_TRUE(mng_->NearPipeLabels.empty());
  ASSERT_EQ(entities_.hidden_calls.size(), 3u);  // the label never made has no entities
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entities_.hidden_calls[i].first, ids[i]);
    EXPECT_TRUE(entities_.hidden_calls[i].second);
  }
}

TEST_F(PipeLabelTest, HidingARecordWithoutEntitiesMakesNoCall) {
  SetPipeLabelHidden(block_, true, Record(1000, {0, 0, 0}));
  EXPECT_TRUE(entities_.hidden_calls.empty());
}

// ------------------------------------------------------------------- geometry

TEST_F(PipeLabelTest, GravityArrowWithTotalLengthTwo) {
  // The direction has length 2, so the arrow comes out right only if it is scaled to unit length
  // first; otherwise the shaft would be twice as long.
  PipeLabelInfo record = Record(1001, {10, 5, 2}, {2, 0, 0});
  // Moved off the label point, so that the anchor in the placement can be told from the base.
  record.AxisPoints = {{10, 4, 2}};
  ASSERT_TRUE(CreatePipeLabel(*mng_, block_, record));
  ASSERT_EQ(record.EntityIds.size(), 3u);

  const auto shaft = Vertices(record.EntityIds[1]);
  ASSERT_EQ(shaft.size(), 2u);
  // Half the total length of 2 to each side of the base at x = 10, starting upstream.
  ExpectNear(shaft[0], {9, 5, 2});
  ExpectNear(shaft[1], {11, 5, 2});
  const auto head = Vertices(record.EntityIds[2]);
  ASSERT_EQ(head.size(), 3u);
  ExpectNear(head[0], {10.6, 5, 2.2});  // 0.4 back from the tip, 0.2 to each side
  ExpectNear(head[1], {11, 5, 2});
  ExpectNear(head[2], {10.6, 5, 1.8});
  for (const ID& id : {record.EntityIds[1], record.EntityIds[2]}) {
    const auto& primitive = Entity(id).primitive;
    EXPECT_EQ(primitive.colour, (Qx3DViewAPI::Colour{255, 255, 255, 0}));
    for (const auto& v : primitive.vertices) {
      EXPECT_EQ(v.normal[2], 1.0);
      EXPECT_EQ(v.u, 0.0);
      EXPECT_EQ(v.v, 0.0);
    }
  }

  ASSERT_EQ(mng_->PipeLabelPlacements.size(), 1u);
  const auto& placement = mng_->PipeLabelPlacements[0];
  EXPECT_EQ(placement.Name, "N");
  ExpectNear(placement.AnchorPoint, {10, 4, 2});
  ExpectNear(placement.TextCentre, {10, 5, 2.6});  // 0.3 + 0.6 / 2 above the base
  ExpectNear(placement.Direction, {1, 0, 0});
  // D x Z for D = (1, 0, 0) is (0, -1, 0), and crossing that with D again gives (0, 0, 1).
  ExpectNear(placement.Normal, {0, -1, 0});
  ExpectNear(placement.UpVector, {0, 0, 1});
  // The text's lower edge is centred 0.3 above the base point.
  const auto quad = Quad(record.EntityIds[0]);
  ASSERT_EQ(quad.size(), 4u);
  ExpectNear(ge::Point3d((quad[0].position[0] + quad[1].position[0]) / 2, (quad[0].position[1] + quad[1].position[1]) / 2,
                         (quad[0].position[2] + quad[1].position[2]) / 2),
             {10, 5, 2.3});
  EXPECT_NEAR(quad[2].position[2] - quad[1].position[2], 0.6, 1e-12);
}

TEST_F(PipeLabelTest, AVerticalPipeLiftsItsLabelAlongMinusX) {
  PipeLabelInfo record = Record(1001, {0, 0, 0}, {0, 0, 5});
  ASSERT_TRUE(CreatePipeLabel(*mng_, block_, record));
  const auto& placement = mng_->PipeLabelPlacements.at(0);
  // With up = (-1, 0, 0) the gap of 0.3 and half the height of 0.6 both go along -X.
  ExpectNear(placement.TextCentre, {-0.6, 0, 0});
  // D x Z is zero for a pipe parallel to Z, and the placement keeps that zero instead of a made-up
  // axis.
  ExpectNear(placement.Normal, {0, 0, 0});
  ExpectNear(placement.UpVector, {0, 0, 0});
  const auto head = Vertices(record.EntityIds.at(2));
  // The tip is at z = 1 and the back of the head 0.4 lower, with the corners 0.2 to each side
  // along X.
  ExpectNear(head.at(0), {-0.2, 0, 0.6});
  ExpectNear(head.at(2), {0.2, 0, 0.6});
}

// Within 1 degree of either vertical the label is lifted along -X, while the
// placement keeps Normal = D x Z and UpVector = Normal x D of the pipe itself:
// at most sin 1 degree long, and exactly zero straight up or down.
TEST_F(PipeLabelTest, NearVerticalPipesLiftAlongMinusXAndKeepTheirShortAxes) {
  struct Case {
    const char* name;
    ge::Vector3d direction;
  };
  const double a = 0.5 * kDegree;
  // The last row lies just inside the limit, where a slightly stricter comparison would already
  // pick the projection.
  const Case cases[] = {
      {"straight up", {0, 0, 1}},
      {"straight down", {0, 0, -2}},
      {"half a degree from up", {std::sin(a), 0, std::cos(a)}},
      {"half a degree from down", {0, std::sin(a), -std::cos(a)}},
      {"0.99 degrees from up", {-std::sin(0.99 * kDegree), 0, std::cos(0.99 * kDegree)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand to start each row with an empty manager, as the placement count below has to
    // be exactly 1.
    SetUp();
    PipeLabelInfo record = Record(1001, {2, 3, 4}, {c.direction.x, c.direction.y, c.direction.z});
    ASSERT_TRUE(CreatePipeLabel(*mng_, block_, record));
    ASSERT_EQ(mng_->PipeLabelPlacements.size(), 1u);
    const auto& placement = mng_->PipeLabelPlacements[0];
    const ge::Vector3d d = c.direction.normal();
    ExpectNear(placement.Direction, d, 1e-15);
    // The label's up is (-1, 0, 0): text centre 0.3 + 0.6 / 2 off, head corners
    // 0.2 to either side along X.
    ExpectNear(placement.TextCentre, {2 - 0.6, 3, 4}, 1e-12);
    const auto head = Vertices(record.EntityIds.at(2));
    ASSERT_EQ(head.size(), 3u);
    // Twice the half width of 0.2, and negative because the first corner lies on the up side,
    // which is -X.
    EXPECT_NEAR(head[0].x - head[2].x, -0.4, 1e-12);
    EXPECT_NEAR(head[0].y - head[2].y, 0, 1e-12);
    EXPECT_NEAR(head[0].z - head[2].z, 0, 1e-12);
    // Computed from the pipe direction and not from the label's up; a placement that stored the
    // lifted axes would have unit length here and fail.
    const ge::Vector3d normal = d.crossProduct(ge::Vector3d::kZAxis);
    ExpectNear(placement.Normal, normal, 1e-15);
    ExpectNear(placement.UpVector, normal.crossProduct(d), 1e-15);
    // The length of D x Z is the sine of the angle to the vertical, and crossing it with the unit
    // vector D leaves that length unchanged, so both stay below sin 1 degree.
    EXPECT_LT(placement.Normal.length(), std::sin(kDegree));
    EXPECT_LT(placement.UpVector.length(), std::sin(kDegree));
    if (d.x == 0 && d.y == 0) {
      // Exact, because each product in the cross product has a zero factor here; the tilted rows
      // must give a short vector that is not zero.
      EXPECT_EQ(placement.Normal, ge::Vector3d(0, 0, 0));
      EXPECT_EQ(placement.UpVector, ge::Vector3d(0, 0, 0));
    } else {
      EXPECT_GT(placement.Normal.length(), 0);
    }
  }
}

TEST_F(PipeLabelTest, AZeroDirectionGivesFiniteGeometry) {
  PipeLabelInfo record = Record(1001, {3, 3, 3}, {0, 0, 0});
  ASSERT_TRUE(CreatePipeLabel(*mng_, block_, record));
  ExpectFiniteGeometry();
  // Without a direction the shaft has no extent, and its first end falls on the base point.
  ExpectNear(Vertices(record.EntityIds.at(1)).at(0), {3, 3, 3});
}

TEST_F(PipeLabelTest, DamagedNumbersMakeNoHostObject) {
  // A bad direction, a bad anchor and a missing direction are refused before the first host call,
  // so not even a texture is left behind.
  PipeLabelInfo bad_direction = Record(1001, {0, 0, 0}, {kNaN, 0, 0});
  EXPECT_FALSE(CreatePipeLabel(*mng_, block_, bad_direction));
  PipeLabelInfo bad_anchor = Record(1000, {0, 0, 0});
  bad_anchor.AxisPoints = {{std::numeric_limits<double>::infinity(), 0, 0}};
  EXPECT_FALSE(CreatePipeLabel(*mng_, block_, bad_anchor));
  PipeLabelInfo empty = Record(1000, {0, 0, 0});
  empty.Directions.clear();
  EXPECT_FALSE(CreatePipeLabel(*mng_, block_, empty));
  EXPECT_EQ(EntityCount(), 0u);
  EXPECT_TRUE(entities_.Textures().empty());
  EXPECT_FALSE(bad_direction.Shown);
}

TEST_F(PipeLabelTest, AFailedHeadLeavesTheRecordUnshownAndTheNextPassTriesAgain) {
  // Counted from 0: call 0 is the shaft, call 1 the head. The later attempt makes calls 2 and 3
  // and is not affected.
  entities_.fail_primitive_at = 1;  // the head of the first arrow
  AddPipeLabel(Record(1001, {0, 0, 0}), *mng_, block_, {0, 0, 0});
  const PipeLabelInfo& record = mng_->PipeLabels.at(0);
  EXPECT_FALSE(record.Shown);
  EXPECT_EQ(record.EntityIds.size(), 2u);  // text and shaft stay with it
  // A placement is added only when the label is complete, so a turn of the labels does not meet a
  // half-made one.
  EXPECT_TRUE(mng_->PipeLabelPlacements.empty());
  EXPECT_EQ(EntityCount(), 2u);

  ASSERT_TRUE(UpdatePipeLabels(*mng_, block_, {0, 0, 0}));
  EXPECT_TRUE(mng_->PipeLabels[0].Shown);
  // The two entities of the failed attempt stay, and the new attempt adds three of its own, making
  // 5. Only the complete label gets a placement.
  EXPECT_EQ(mng_->PipeLabels[0].EntityIds.size(), 5u);
  EXPECT_EQ(EntityCount(), 5u);
  EXPECT_EQ(mng_->PipeLabelPlacements.size(), 1u);
}

TEST_F(PipeLabelTest, AFailedTextMakesNoArrow) {
  entities_.fail_mesh_at = 0;
  PipeLabelInfo record = Record(1001, {0, 0, 0});
  EXPECT_FALSE(CreatePipeLabel(*mng_, block_, record));
  EXPECT_TRUE(record.EntityIds.empty());
  // The text comes first and the creation ends with it, so the host is not even asked for the
  // shaft.
  EXPECT_EQ(entities_.primitive_calls, 0);
}

// Label data from the CAD side and settings from the file may hold any
// double: tiny, subnormal, near the largest, infinite or not a number, in
// points, directions and lengths alike. Collected, passed over by the view
// and turned towards the viewer, they reach the host only as finite
// geometry.
TEST_F(PipeLabelTest, ExtremeNumbersReachTheHostOnlyAsFiniteGeometry) {
  // The last two are not finite; `finite` draws only from the others.
  const double values[] = {
      0,     1e-320, -1e-320, 1e-170, -1e-170, 1,        -1,   0.5,
      1e150, -1e150, 1e300,   -1e300, DBL_MAX, -DBL_MAX, kNaN, std::numeric_limits<double>::infinity()};
  // Settings are extreme too, but finite and not negative. 0 collapses the arrow and the text,
  // DBL_MAX overflows as soon as it is scaled up or added to.
  const double settings[] = {0, 1e-300, 0.2, 1, 1e10, 1e300, DBL_MAX};
  std::mt19937_64 rng(1234);
  // The upper bounds are the last indices of the tables above: 15 and 13 for values, 6 for
  // settings. A changed table needs changed bounds here.
  std::uniform_int_distribution<int> any(0, 15), finite(0, 13), setting(0, 6);
  const auto point = [&](bool finite_only) {
    // Chosen by reference, so both distributions go on drawing from the one seeded engine.
    auto& pick = finite_only ? finite : any;
    return ge::Point3d(values[pick(rng)], values[pick(rng)], values[pick(rng)]);
  };
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    if (i % 40 == 0) SetUp();  // a fresh module and scene now and then keeps the passes short
    mng_->TotalLength = settings[setting(rng)];
    mng_->LengthScale = settings[setting(rng)];
    mng_->WidthScale = settings[setting(rng)];
    mng_->ArrowTextDistance = settings[setting(rng)];
    mng_->TextHeight = settings[setting(rng)];
    mng_->ShowDistance = settings[setting(rng)];
    // Offset, camera and eye are drawn from the finite values; infinities and values that are not
    // numbers enter through the label block alone.
    const ge::Point3d o = point(true);
    scene_.SetOriginOffset({o.x, o.y, o.z});
    const ge::Point3d up = point(true);
    LookFrom(point(true), point(true), {up.x, up.y, up.z});
    // Odd rounds bring an arrow with the text, even ones the text alone. Each round has a new
    // name, so that the scene can tell the models apart.
    EntityInfo model = PipeModel("P" + std::to_string(i), i % 2 ? texts::kGravityPipe : texts::kOrdinaryPipe,
                                 LabelBlock("T", {point(false)}, {point(false)}, {point(false)}), PathBlock(0, {}));
    scene_.AddModel(model);
    CollectPipeLabel(model, block_);
    // The eye of this pass is drawn apart from the camera, so labels that were out of reach while
    // collecting may be made here instead.
    UpdatePipeLabels(*mng_, block_, point(true));
    // Turning runs last, over whatever placements the two passes made, and can send further
    // transforms to the host.
    QxVantAppAsynchCMDManager::ReorientLabels(*mng_, block_);
    ExpectFiniteGeometry();
    // Stops at the first bad round, whose number is in the trace; the later ones would mostly
    // report the same entities again.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace label_test
