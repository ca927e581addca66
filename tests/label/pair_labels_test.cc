/*
 * Checks CreatePairLabels against coordinates worked by hand, and its refusals against a host that
 * records what it is given. A test stores results in the shared manager, runs the creation, then
 * reads the new placement and looks up its entities by the ids kept there. Store appends, so a
 * test that wants a second label must clear the first result, or the creation sees two and
 * refuses. The camera has to be set before the creation, because that ends with a turning pass.
 */
#include "label/pair_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "label_fixture.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::CreatePairLabels;
using QxVantAppAsynchCMDManager::PairLabelPlacement;
using QxVantAppAsynchCMDManager::PairResult;

class PairLabelTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    LookFrom({2, -40, 10}, {2, 0, 0});
  }

  void Store(const ge::Point3d& first, const ge::Point3d& second, const std::string& text = "1.25m") {
    PairResult result;
    result.FirstPoint = first;
    result.SecondPoint = second;
    result.Text = text;
    mng_->PairResults.push_back(result);
  }

  // The checked access throws when no placement was stored, so a creation that failed unnoticed
  // cannot lead to a read past the end.
  const PairLabelPlacement& Placement() const { return mng_->PairLabelPlacements.at(0); }
};

TEST_F(PairLabelTest, OneResultGivesTextShaftAndTwoHeads) {
  Store({0, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  ASSERT_EQ(mng_->PairLabelPlacements.size(), 1u);
  const auto& all = entities_.Entities();
  // The entities stand in order of creation: text, shaft, head at the lower end, head at the upper
  // end.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].id, Placement().TextEntityId);
  EXPECT_EQ(all[1].id, Placement().ShaftEntityId);
  EXPECT_EQ(all[2].id, Placement().FirstHeadEntityId);
  EXPECT_EQ(all[3].id, Placement().SecondHeadEntityId);
  EXPECT_EQ(TextOf(Placement().TextEntityId), "1.25m");
  EXPECT_EQ(all[1].primitive.lineFlag, 1);
  EXPECT_EQ(all[2].primitive.lineFlag, 0);
  EXPECT_EQ(all[3].primitive.lineFlag, 0);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(all[i].primitive.colour, (Qx3DViewAPI::Colour{127, 255, 0, 0}));
  }
  // Each of the four pieces has an entity, a material and a companion of its own; only the text
  // carries an image, hence the single texture.
  EXPECT_EQ(mng_->PairLabelEntities.size(), 4u);
  EXPECT_EQ(mng_->PairLabelTextures.size(), 1u);
  EXPECT_EQ(mng_->PairLabelMaterials.size(), 4u);
  EXPECT_EQ(mng_->PairLabelCompanions.size(), 4u);
}

TEST_F(PairLabelTest, HeadsAreTwiceAsWideAsPathHeads) {
  Store({0, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  const auto shaft = Vertices(Placement().ShaftEntityId);
  ExpectNear(shaft.at(0), {0, 0, 0});
  ExpectNear(shaft.at(1), {5, 0, 0});
  const auto low = Vertices(Placement().FirstHeadEntityId);
  ASSERT_EQ(low.size(), 3u);
  // The length scale 0.2 times the total length 2 gives 0.4 along the shaft. The same product for
  // the width is laid off to each side here, while a path head takes half of it.
  ExpectNear(low[0], {0.4, 0, 0.4});  // 0.4 long, 0.8 wide at its base
  ExpectNear(low[1], {0, 0, 0});
  ExpectNear(low[2], {0.4, 0, -0.4});
  const auto high = Vertices(Placement().SecondHeadEntityId);
  ASSERT_EQ(high.size(), 3u);
  ExpectNear(high[0], {4.6, 0, 0.4});
  ExpectNear(high[1], {5, 0, 0});
  ExpectNear(high[2], {4.6, 0, -0.4});
  // The text starts beside the middle and reads away from the line.
  ExpectNear(Placement().PivotPoint, {2.5, 0, 0});
  ExpectNear(Placement().Axis, {1, 0, 0});
  ExpectNear(Placement().TextDirection, {0, 0, 1});
  // The centre lies half the text width beyond the start at z = 0.3, and that width depends on the
  // rendered image, so z has only a lower bound.
  EXPECT_NEAR(Placement().TextCentre.x, 2.5, 1e-12);
  EXPECT_GT(Placement().TextCentre.z, 0.3);
  const auto quad = Quad(Placement().TextEntityId);
  ASSERT_EQ(quad.size(), 4u);
  // The start is (2.5, 0, 0) moved 0.3 along z, and half of the text height 0.6 back along the
  // line gives x = 2.5 - 0.3 = 2.2.
  ExpectNear(PointOf(quad[0]), {2.2, 0, 0.3});  // Q - h/2 along the line
}

struct OrderCase {
  const char* name;
  ge::Point3d first;
  ge::Point3d second;
  ge::Point3d low;
};

TEST_F(PairLabelTest, TheFirstHeadSitsAtTheLowerPointOrAtTheFirstOnEqualHeights) {
  const OrderCase cases[] = {
      {"first lower", {0, 0, 0}, {5, 0, 1}, {0, 0, 0}},
      {"second lower", {5, 0, 1}, {0, 0, 0}, {0, 0, 0}},
      {"same height", {5, 0, 0}, {0, 0, 0}, {5, 0, 0}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to drop the stored result and the placement too: a leftover result would make two,
    // and Placement reads the first entry.
    mng_->ClearPairLabels(block_);
    Store(c.first, c.second);
    ASSERT_TRUE(CreatePairLabels(*mng_, block_));
    // Vertex 1 of a head is its tip, between the two base corners, and vertex 0 of the shaft is
    // its lower end; both must meet at the same point.
    ExpectNear(Vertices(Placement().FirstHeadEntityId).at(1), c.low);
    ExpectNear(Vertices(Placement().ShaftEntityId).at(0), c.low);
    EXPECT_GE(Placement().Axis.z, 0);
  }
}

TEST_F(PairLabelTest, AVerticalPairReadsAlongMinusX) {
  Store({1, 1, 4}, {1, 1, 0});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  ExpectNear(Placement().Axis, {0, 0, 1});
  ExpectNear(Placement().TextDirection, {-1, 0, 0});
  ExpectNear(Placement().PivotPoint, {1, 1, 2});
  const auto quad = Quad(Placement().TextEntityId);
  // From the pivot (1, 1, 2) the text starts 0.3 along minus x, at (0.7, 1, 2); half the text
  // height down the upward axis gives z = 1.7.
  ExpectNear(PointOf(quad.at(0)), {0.7, 1, 1.7});
}

TEST_F(PairLabelTest, EmptyResultsMakeNothingButStillTurnTheStoredLabel) {
  Store({0, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  const ID text = Placement().TextEntityId;
  mng_->PairResults.clear();
  entities_.transform_calls.clear();
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  EXPECT_EQ(entities_.Entities().size(), 4u);
  EXPECT_EQ(mng_->PairLabelPlacements.size(), 1u);
  bool text_turned = false;
  // The text is sought by its id because the arrow pieces get a transform in a pass only when the
  // angle is above 0.
  for (const auto& call : entities_.transform_calls) text_turned = text_turned || call.id == text;
  EXPECT_TRUE(text_turned);
}

TEST_F(PairLabelTest, MoreThanOneResultMakesNothing) {
  Store({0, 0, 0}, {5, 0, 0});
  Store({0, 0, 0}, {0, 5, 0});
  EXPECT_FALSE(CreatePairLabels(*mng_, block_));
  EXPECT_TRUE(entities_.Entities().empty());
  EXPECT_TRUE(mng_->PairLabelPlacements.empty());
  EXPECT_TRUE(entities_.transform_calls.empty());
}

TEST_F(PairLabelTest, CoincidentPointsGiveFiniteGeometry) {
  Store({3, 3, 3}, {3, 3, 3});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  // Equal points give no direction to lay the text across, so it reads as it does beside a
  // vertical pair.
  ExpectNear(Placement().TextDirection, {-1, 0, 0});
  ExpectFiniteGeometry();
  // Every transform given, not only the last one of each entity.
  for (const auto& call : entities_.transform_calls) {
    for (double m : call.matrix.m) EXPECT_TRUE(std::isfinite(m));
  }
}

// Two points whose sum runs past the largest double still have a middle in
// range: the label is drawn there, as between any two points.
TEST_F(PairLabelTest, PointsNearTheLargestDoubleHaveTheirMiddleInRange) {
  // Adding the two y values first would give 3e308, past the limit of about 1.8e308, and so
  // infinity. Halves add up to exactly the same y, which is why the pivot is compared without a
  // tolerance.
  const double big = 1.5e308;
  Store({0, big, 0}, {0, big, 4});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  ASSERT_EQ(mng_->PairLabelPlacements.size(), 1u);
  EXPECT_EQ(Placement().PivotPoint.y, big);
  EXPECT_EQ(Placement().PivotPoint.z, 2);
  ExpectFiniteGeometry();
}

TEST_F(PairLabelTest, ADamagedPointDrawsNothing) {
  Store({0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0});
  EXPECT_FALSE(CreatePairLabels(*mng_, block_));
  EXPECT_TRUE(entities_.Entities().empty());
  // No texture either: the point must be refused before the text is rendered, not when the
  // geometry is built.
  EXPECT_TRUE(entities_.Textures().empty());
  EXPECT_TRUE(mng_->PairLabelPlacements.empty());
}

TEST_F(PairLabelTest, AFailingHeadStopsWithoutPlacementOrTurn) {
  // Primitives count from 0 and the text is a mesh, so the shaft is 0 and the first head 1.
  entities_.fail_primitive_at = 2;  // the second head
  Store({0, 0, 0}, {5, 0, 0});
  EXPECT_FALSE(CreatePairLabels(*mng_, block_));
  EXPECT_TRUE(mng_->PairLabelPlacements.empty());
  // Ids are noted as the pieces are made, while the placement comes only once all exist; that is
  // how ClearPairLabels can still remove a half-made label.
  EXPECT_EQ(mng_->PairLabelEntities.size(), 3u);  // text, shaft, first head: cleared with the family
  EXPECT_TRUE(entities_.transform_calls.empty());
  mng_->ClearPairLabels(block_);
  EXPECT_TRUE(entities_.Entities().empty());
}

TEST_F(PairLabelTest, TheNewLabelIsTurnedAtOnce) {
  Store({0, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(CreatePairLabels(*mng_, block_));
  EXPECT_TRUE(Entity(Placement().TextEntityId).transform.has_value());
}

}  // namespace
}  // namespace label_test
