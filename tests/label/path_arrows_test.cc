/*
 * Checks how arrows are laid along a pipe's path and how a mouse pick shows or removes them. The
 * placing tests write PathPoints and settings straight into the manager and call CreatePathArrows.
 * The picking tests put a pipe model into the scene, set the picked name and call ShowPathArrows,
 * which looks the model up, reads its handle and path and draws from them. Results are read from
 * two sides: the manager's placement records and lists, and the entities the host ended up with.
 * Manager state outlives a call, so tests that run several cases on one fixture depend on what the
 * previous case left behind.
 */
#include "label/path_arrows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "label_fixture.h"
#include "qxvant/ogre_app_tools.h"

namespace label_test {
namespace {

using QxVantAppAsynchCMDManager::CreatePathArrows;
using QxVantAppAsynchCMDManager::GetPathPointAt;
using QxVantAppAsynchCMDManager::PathLabelPlacement;
using QxVantAppAsynchCMDManager::ShowPathArrows;

// The picked pipe's full name as the host's mouse selection gives it.
std::string PickedName(const std::string& own_name) { return std::string(texts::kScenePipeNode) + "." + own_name; }

// The path is 7 long with its corner at 4, so distance 5 lies 1 along the second piece, at (4, 1,
// 0), and the tangent is that piece's direction. The last call leaves the tangent out, which is
// allowed, and asks for exactly the full length, which must give the end point.
TEST(GetPathPointAtTest, WalksTheArcLengthAndGivesTheTangent) {
  const ge::Polyline3d path({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  ge::Vector3d tangent;
  ExpectNear(GetPathPointAt(path, 0, &tangent), {0, 0, 0});
  ExpectNear(tangent, {1, 0, 0});
  ExpectNear(GetPathPointAt(path, 5, &tangent), {4, 1, 0});
  ExpectNear(tangent, {0, 1, 0});
  ExpectNear(GetPathPointAt(path, 7), {4, 3, 0});
}

// With no length there is no direction to normalise, so the tangent falls back to +X. The second
// path has two equal points, and distance 0.5 is already past its length of 0, so the point is
// held at the path's end.
TEST(GetPathPointAtTest, APathWithoutLengthHasTheFallbackTangent) {
  ge::Vector3d tangent;
  ExpectNear(GetPathPointAt(ge::Polyline3d({{1, 2, 3}}), 0, &tangent), {1, 2, 3});
  ExpectNear(tangent, {1, 0, 0});
  ExpectNear(GetPathPointAt(ge::Polyline3d({{1, 2, 3}, {1, 2, 3}}), 0.5, &tangent), {1, 2, 3});
  ExpectNear(tangent, {1, 0, 0});
}

// Fixture for both kinds of test. The picked name is kept outside the fixture object, so it is
// cleared before and after each test; otherwise a pick could leak into the next one.
class PathArrowTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    QxVant::APP::SetMouseSelectedModel(nullptr);
    // Comes after the base SetUp because the view is set through a LabelTest helper.
    LookFrom({5, -40, 10}, {5, 0, 0});
  }
  void TearDown() override {
    QxVant::APP::SetMouseSelectedModel(nullptr);
    LabelTest::TearDown();
  }

  // Needs at least one placement, since back() on an empty vector is undefined. The reference, and
  // any taken from its members, is only good until the next placement is appended, so tests fetch
  // it again after each CreatePathArrows.
  const PathLabelPlacement& Placement() const { return mng_->PathLabelPlacements.back(); }

  // A pipe model "Custom.<key>" in the scene with a path and a handle.
  EntityInfo AddPipe(const std::string& key, const std::vector<ge::Point3d>& path, const std::string& handle = "H1") {
    // Tests below reach into the children of this model by index: 0 is the handle and 2 is the
    // path. Changing the order in which they are built breaks those tests.
    EntityInfo model = PipeModel("Custom." + key, texts::kGravityPipe,
                                 LabelBlock("T", {{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}), PathBlock(0, path), handle);
    scene_.AddModel(model);
    return model;
  }

  void Pick(const std::string& name) { QxVant::APP::SetMouseSelectedModel(name.c_str()); }
};

// ------------------------------------------------------------- arrow placing

struct CountCase {
  const char* name;
  std::vector<ge::Point3d> path;
  std::size_t arrows;
};

// With an arrow length of 2 and a gap of 2 an arrow starts every 4 units, and only where its whole
// length still fits. Length 10 gives floor((10 - 2) / 4) + 1 = 3 and length 9.9 gives floor(7.9 /
// 4) + 1 = 2. Splitting the same 10 units into three pieces must not change the count, because
// only arc length matters.
TEST_F(PathArrowTest, ArrowCountFollowsThePathLength) {
  const CountCase cases[] = {
      {"length 10", {{0, 0, 0}, {10, 0, 0}}, 3},
      {"length 9.9", {{0, 0, 0}, {9.9, 0, 0}}, 2},
      {"length 6", {{0, 0, 0}, {6, 0, 0}}, 2},
      {"exactly TotalLength", {{0, 0, 0}, {2, 0, 0}}, 1},
      {"shorter than TotalLength", {{0, 0, 0}, {1.99, 0, 0}}, 0},
      {"one point", {{3, 3, 3}}, 0},
      {"length 10 in three pieces", {{0, 0, 0}, {3, 0, 0}, {7, 0, 0}, {10, 0, 0}}, 3},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    mng_->PathPoints = c.path;
    // Nothing is cleared between the cases, so placements and entities pile up and each case is
    // measured by its growth.
    const std::size_t placements = mng_->PathLabelPlacements.size();
    const std::size_t entities = entities_.Entities().size();
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    // A path too short for an arrow still succeeds and still appends one record, with empty lists.
    ASSERT_EQ(mng_->PathLabelPlacements.size(), placements + 1);
    EXPECT_EQ(Placement().ArrowEntityIds.size(), 2 * c.arrows);
    ASSERT_EQ(Placement().TextAnchors.size(), 2 * c.arrows);
    // Each arrow makes four entities: shaft, head and two text marks. Only the shaft and head are
    // listed in ArrowEntityIds; the marks are found through TextAnchors.
    EXPECT_EQ(entities_.Entities().size() - entities, 4 * c.arrows);
    for (std::size_t i = 0; i < Placement().TextAnchors.size(); ++i) {
      const auto& anchor = Placement().TextAnchors[i];
      EXPECT_TRUE(anchor.ReservedId.IsNull());
      // Anchors come in pairs per arrow, so even indices are the start marks and odd ones the end
      // marks.
      EXPECT_EQ(TextOf(anchor.TextEntityId), i % 2 == 0 ? "S" : "E");
    }
  }
}

// An empty path is the case that returns false and records nothing, unlike a single point, which
// succeeds with an empty record.
TEST_F(PathArrowTest, NoPointsNoPlacement) {
  mng_->PathPoints.clear();
  EXPECT_FALSE(CreatePathArrows(*mng_, block_));
  EXPECT_TRUE(mng_->PathLabelPlacements.empty());
}

// Pins the exact geometry of a straight path along X. The ids alternate shaft, head, so arrow i
// owns ids 2i and 2i + 1, and its two marks sit at the same indices in TextAnchors.
TEST_F(PathArrowTest, ArrowsCoverTheirStretchesLiftedBesideThePath) {
  mng_->PathPoints = {{0, 0, 0}, {10, 0, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  const auto& ids = Placement().ArrowEntityIds;
  ASSERT_EQ(ids.size(), 6u);
  const double starts[] = {0, 4, 8};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto shaft = Vertices(ids[2 * i]);
    ASSERT_EQ(shaft.size(), 2u);
    // The arrow is raised 0.3 along the up vector, here +Z, so that it runs beside the path and
    // not on it.
    ExpectNear(shaft[0], {starts[i], 0, 0.3});
    ExpectNear(shaft[1], {starts[i] + 2, 0, 0.3});
    EXPECT_EQ(Entity(ids[2 * i]).primitive.lineFlag, 1);
    EXPECT_EQ(Entity(ids[2 * i]).primitive.colour, (Qx3DViewAPI::Colour{30, 144, 255, 0}));
    // Each head 0.4 long and 0.4 wide at its base.
    const auto head = Vertices(ids[2 * i + 1]);
    ASSERT_EQ(head.size(), 3u);
    // The base of the head is 0.4 behind the tip, at 2 - 0.4 = 1.6, and its corners are 0.2 above
    // and below the shaft's height: 0.3 + 0.2 = 0.5 and 0.3 - 0.2 = 0.1.
    ExpectNear(head[0], {starts[i] + 1.6, 0, 0.5});
    ExpectNear(head[1], {starts[i] + 2, 0, 0.3});
    ExpectNear(head[2], {starts[i] + 1.6, 0, 0.1});
    EXPECT_EQ(Entity(ids[2 * i + 1]).primitive.lineFlag, 0);
    // The marks 0.5 beyond the arrow's ends, their lower edges centred there.
    ExpectNear(Placement().TextAnchors[2 * i].Position, {starts[i], 0, 0.8});
    ExpectNear(Placement().TextAnchors[2 * i + 1].Position, {starts[i] + 2, 0, 0.8});
    const auto quad = Quad(Placement().TextAnchors[2 * i].TextEntityId);
    ASSERT_EQ(quad.size(), 4u);
    // Vertices 0 and 1 of the quad are its lower edge. Their mean must be the anchor, at height
    // 0.3 + 0.5 = 0.8, so the text is centred whatever its width.
    EXPECT_NEAR((quad[0].position[0] + quad[1].position[0]) / 2, starts[i], 1e-12);
    EXPECT_NEAR(quad[0].position[2], 0.8, 1e-12);
  }
  ExpectNear(Placement().Direction, {1, 0, 0});
  // Normal is E x Z, here (1, 0, 0) x (0, 0, 1) = (0, -1, 0), and UpVector is Normal x E = (0, 0,
  // 1).
  ExpectNear(Placement().Normal, {0, -1, 0});
  ExpectNear(Placement().UpVector, {0, 0, 1});
  // The pivot stays on the path itself: its z is 0, without the lift.
  ExpectNear(Placement().PivotPoint, {10, 0, 0});
}

// The lift becomes 0.3 + 1.2 = 1.5.
TEST_F(PathArrowTest, TheBaseOffsetAddsToTheLift) {
  mng_->PathPoints = {{0, 0, 0}, {2, 0, 0}};
  mng_->PathBaseOffset = 1.2;
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  ExpectNear(Vertices(Placement().ArrowEntityIds.at(0)).at(0), {0, 0, 1.5});
}

// The arrow covers 2 units of arc length, from s = 0 to s = 2, but is drawn straight between those
// two points. Its drawn length is therefore sqrt(2), and Direction is the chord's unit vector, not
// the path's tangent at either end.
TEST_F(PathArrowTest, ABentStretchGivesAStraightArrowAlongTheChord) {
  mng_->PathPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  const auto shaft = Vertices(Placement().ArrowEntityIds.at(0));
  ExpectNear(shaft.at(0), {0, 0, 0.3});
  ExpectNear(shaft.at(1), {1, 1, 0.3});
  const double r = std::sqrt(0.5);
  ExpectNear(Placement().Direction, {r, r, 0});
  ExpectNear(Placement().PivotPoint, {1, 1, 0});
}

// For a chord parallel to Z the product E x Z is zero, so there is no up vector to lift along. The
// lift then uses (-1, 0, 0), while the record keeps the zero Normal and UpVector.
TEST_F(PathArrowTest, AVerticalChordLiftsAlongMinusX) {
  mng_->PathPoints = {{0, 0, 0}, {0, 0, 2}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  const auto shaft = Vertices(Placement().ArrowEntityIds.at(0));
  ExpectNear(shaft.at(0), {-0.3, 0, 0});
  ExpectNear(shaft.at(1), {-0.3, 0, 2});
  ExpectNear(Placement().Direction, {0, 0, 1});
  ExpectNear(Placement().Normal, {0, 0, 0});
  ExpectNear(Placement().UpVector, {0, 0, 0});
}

// Any chord within 1 degree of +Z or -Z is lifted along -X; the record's
// Normal = E x Z and UpVector = (E x Z) x E stay those of the chord, at most
// sin 1 degree long.
TEST_F(PathArrowTest, ANearVerticalChordLiftsAlongMinusXWithShortAxes) {
  const double degree = std::acos(-1.0) / 180;
  struct Case {
    const char* name;
    ge::Point3d end;  // of a one-arrow path from the origin, length 3
  };
  const Case cases[] = {
      {"half a degree from up", {3 * std::sin(0.5 * degree), 0, 3 * std::cos(0.5 * degree)}},
      {"half a degree from down", {0, -3 * std::sin(0.5 * degree), -3 * std::cos(0.5 * degree)}},
      {"straight down", {0, 0, -3}},
      {"0.99 degrees from up", {0, 3 * std::sin(0.99 * degree), 3 * std::cos(0.99 * degree)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mng_->PathPoints = {{0, 0, 0}, c.end};
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    ASSERT_EQ(Placement().ArrowEntityIds.size(), 2u);
    const auto shaft = Vertices(Placement().ArrowEntityIds[0]);
    ASSERT_EQ(shaft.size(), 2u);
    ExpectNear(shaft[0], {-0.3, 0, 0}, 1e-12);
    const ge::Point3d tip(c.end.x * 2 / 3, c.end.y * 2 / 3, c.end.z * 2 / 3);  // arc length 2
    ExpectNear(shaft[1], {tip.x - 0.3, tip.y, tip.z}, 1e-12);
    const auto head = Vertices(Placement().ArrowEntityIds[1]);
    ASSERT_EQ(head.size(), 3u);
    // The wings lie along the lift direction, not along the tiny up vector, so the head keeps its
    // full width of 0.4 even when the chord is almost vertical.
    EXPECT_NEAR(head[0].x - head[2].x, -0.4, 1e-12);  // wings 0.2 to either side along X
    EXPECT_NEAR(head[0].y - head[2].y, 0, 1e-12);
    EXPECT_NEAR(head[0].z - head[2].z, 0, 1e-12);
    // The start mark is 0.5 beyond the lifted shaft: -0.3 - 0.5 = -0.8.
    ExpectNear(Placement().TextAnchors.at(0).Position, {-0.8, 0, 0}, 1e-12);

    const ge::Vector3d e = (tip - ge::Point3d(0, 0, 0)).normal();
    const ge::Vector3d normal = e.crossProduct(ge::Vector3d::kZAxis);
    ExpectNear(Placement().Direction, e, 1e-12);
    ExpectNear(Placement().Normal, normal, 1e-12);
    ExpectNear(Placement().UpVector, normal.crossProduct(e), 1e-12);
    // E is a unit vector, so E x Z has the sine of the angle to the vertical as its length, and
    // crossing it with E again keeps that length.
    EXPECT_LT(Placement().Normal.length(), std::sin(degree));
    EXPECT_LT(Placement().UpVector.length(), std::sin(degree));
  }
}

// The path is 2 long, so one arrow fits, but both of its ends fall on the origin. Normalising that
// chord must not divide by zero: Direction stays zero and the lift takes the same -X fallback as a
// vertical chord.
TEST_F(PathArrowTest, ACoincidentChordStaysFinite) {
  // Out and back: the arrow's two ends are the same point.
  mng_->PathPoints = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  ASSERT_EQ(Placement().ArrowEntityIds.size(), 2u);
  ExpectNear(Placement().Direction, {0, 0, 0});
  ExpectFiniteGeometry();
  ExpectNear(Vertices(Placement().ArrowEntityIds[0]).at(0), {-0.3, 0, 0});
}

struct GuardCase {
  const char* name;
  double total;
  double space;
};

// The position advances by TotalLength + SpaceLength. A step that is zero, negative or not finite
// would not walk to the path's end, for example 2 + -5 = -3, so such settings give a successful
// call with an empty record.
TEST_F(PathArrowTest, SettingsThatCannotEndThePlacementGiveNoArrows) {
  const double inf = std::numeric_limits<double>::infinity();
  const GuardCase cases[] = {
      {"step of zero", 2, -2},
      {"step of zero without arrow length", 0, 0},
      {"negative step", 2, -5},
      {"infinite gap", 2, inf},
      {"not a number", std::nan(""), 2},
  };
  mng_->PathPoints = {{0, 0, 0}, {10, 0, 0}};
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    mng_->TotalLength = c.total;
    mng_->SpaceLength = c.space;
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    EXPECT_TRUE(Placement().ArrowEntityIds.empty());
    EXPECT_TRUE(Placement().TextAnchors.empty());
  }
  EXPECT_TRUE(entities_.Entities().empty());
}

// An arrow length of zero or less still steps along the path by the positive
// sum: floor((L - TotalLength) / (TotalLength + SpaceLength)) + 1 arrows, each
// drawn between the path points at s and s + TotalLength, all finite.
TEST_F(PathArrowTest, AnArrowLengthOfZeroOrLessStillStepsAlongThePath) {
  struct Case {
    const char* name;
    double total, space;
    std::size_t arrows;
    double first_tail_x, first_tip_x, second_tail_x, second_tip_x;
  };
  // Counts follow the formula above: floor((10 - 0) / 2) + 1 = 6, and floor((10 + 1) / 3) + 1 = 4.
  // In the second case the first tip would be at s = -1 and is held at 0.
  const Case cases[] = {
      // s = 0, 2, ..., 10: arrows of no length, whose zero chord is lifted
      // along the vertical fallback (-1, 0, 0).
      {"no arrow length", 0, 2, 6, -0.3, -0.3, 1.7, 1.7},
      // s = 0, 3, 6, 9 with tips 1 back: the first tip stays at the start
      // (a zero chord again), the others point against the path.
      {"negative arrow length", -1, 4, 4, -0.3, -0.3, 3, 2},
  };
  mng_->PathPoints = {{0, 0, 0}, {10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mng_->TotalLength = c.total;
    mng_->SpaceLength = c.space;
    ASSERT_TRUE(CreatePathArrows(*mng_, block_));
    const auto& ids = Placement().ArrowEntityIds;
    ASSERT_EQ(ids.size(), 2 * c.arrows);
    EXPECT_EQ(Placement().TextAnchors.size(), 2 * c.arrows);
    EXPECT_NEAR(Vertices(ids[0]).at(0).x, c.first_tail_x, 1e-12);
    EXPECT_NEAR(Vertices(ids[0]).at(1).x, c.first_tip_x, 1e-12);
    // Index 2 is the shaft of the second arrow. Its chord in the negative case runs from x = 3
    // back to x = 2 and is lifted along Z, so the lift does not show in x.
    EXPECT_NEAR(Vertices(ids[2]).at(0).x, c.second_tail_x, 1e-12);
    EXPECT_NEAR(Vertices(ids[2]).at(1).x, c.second_tip_x, 1e-12);
    ExpectFiniteGeometry();
  }
}

// Both an infinite length and an offset that is not a number are caught before anything reaches
// the host. The call still succeeds, as it does for unusable settings.
TEST_F(PathArrowTest, APathThatIsNotFiniteGivesNoArrows) {
  mng_->PathPoints = {{0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  EXPECT_TRUE(Placement().ArrowEntityIds.empty());
  mng_->PathPoints = {{0, 0, 0}, {10, 0, 0}};
  mng_->PathBaseOffset = std::nan("");
  ASSERT_TRUE(CreatePathArrows(*mng_, block_));
  EXPECT_TRUE(Placement().ArrowEntityIds.empty());
  EXPECT_TRUE(entities_.Entities().empty());
}

TEST_F(PathArrowTest, AFailingPieceStopsWithoutAPlacementAndKeepsWhatWasMade) {
  // Makes the host refuse the first primitive, which is the first arrow's shaft. The marks are not
  // primitives and are made before it, so they are already there when the call stops.
  entities_.fail_primitive_at = 0;
  mng_->PathPoints = {{0, 0, 0}, {10, 0, 0}};
  EXPECT_FALSE(CreatePathArrows(*mng_, block_));
  // The record is appended only after all the pieces succeed. The lists checked below still hold
  // the pieces that were made, including the refused shaft's material and companion, so they can
  // be deleted later.
  EXPECT_TRUE(mng_->PathLabelPlacements.empty());
  EXPECT_EQ(mng_->PathLabelEntities.size(), 2u);  // the two marks
  EXPECT_EQ(mng_->PathLabelTextures.size(), 2u);
  EXPECT_EQ(mng_->PathLabelMaterials.size(), 3u);  // and the shaft's material
  EXPECT_EQ(mng_->PathLabelCompanions.size(), 3u);
}

// A host that only counts, for a path far too long to mark completely.
class CountingEntities : public QxVant::APP::IHostEntities {
 public:
  // Gives the image a size but fills in no pixels.
  bool RenderTextImage(const std::string&, const Qx3DViewAPI::LogFont&, uint32_t, uint32_t,
                       Qx3DViewAPI::TextImage& image) override {
    image.width = 32;
    image.height = 64;
    return true;
  }
  // Counts up before assigning, so ids start at 1 and differ from one texture to the next.
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override {
    texture.id.data1 = ++textures;
    return true;
  }
  bool CreateMaterial(const ID&, int32_t, const Qx3DViewAPI::MaterialInfo&) override { return true; }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo&, const ID&) override {
    ++primitives;
    return true;
  }
  bool CreateMeshEntity(const EntityInfo&, const ID&) override { return true; }
  bool CreateNamedEntity(const std::string&, const ID&) override { return true; }
  bool CreateCompanion(ID& id, int32_t) override {
    id.data1 = 1;
    return true;
  }
  bool HasCompanion(const ID&) override { return true; }
  bool SetEntityTransform(const ID&, const Qx3DViewAPI::AcGeMatrix3d&, int32_t) override { return true; }
  bool DeleteEntity(const ID&) override { return true; }
  bool DeleteCompanion(const ID&) override { return true; }
  bool DeleteTexture(const ID&) override { return true; }
  bool DeleteMaterial(const ID&) override { return true; }
  bool SetEntityHidden(const ID&, bool) override { return true; }

  uint32_t textures = 0;
  long primitives = 0;
};

TEST_F(PathArrowTest, AnEndlesslyLongPathIsMarkedAlongItsFirstStretchOnly) {
  CountingEntities counting;
  HostBlock block = block_;
  // The slot takes a pointer to the interface, so the derived object is converted to that type
  // before it is stored.
  block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&counting);
  UseBlock(block);
  // A block of a few bytes can claim a path of 1e12 units: 2.5e11 arrows.
  mng_->PathPoints = {{0, 0, 0}, {1e12, 0, 0}};
  ASSERT_TRUE(CreatePathArrows(*mng_, block));
  const std::size_t arrows = Placement().ArrowEntityIds.size() / 2;
  // At one arrow per 4 units, 1e12 units would need 2.5e11 arrows. The test only brackets the
  // limit, so its exact value may change within these bounds.
  EXPECT_GT(arrows, 1000u);
  EXPECT_LT(arrows, 100000u);
  // Two primitives per arrow, the shaft and the head; the text marks go through other calls.
  EXPECT_EQ(counting.primitives, static_cast<long>(2 * arrows));
}

// --------------------------------------------------------------- picking

TEST_F(PathArrowTest, APickedPipeShowsItsArrowsAndGivesItsHandle) {
  AddPipe("A_B_7", {{0, 0, 0}, {10, 0, 0}}, "HANDLE-7");
  Pick(PickedName("Custom.A_B_7"));
  std::string handle;
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(handle, "HANDLE-7");
  EXPECT_EQ(mng_->PathPipeName, "HANDLE-7");
  EXPECT_TRUE(mng_->PathArrowsShown);
  EXPECT_EQ(mng_->PathPoints.size(), 2u);
  ASSERT_EQ(mng_->PathLabelPlacements.size(), 1u);
  EXPECT_EQ(Placement().ArrowEntityIds.size(), 6u);
  EXPECT_EQ(mng_->PathLabelEntities.size(), 12u);
  EXPECT_EQ(entities_.Entities().size(), 12u);
}

// The first pick leaves 12 entities. The second must delete them before drawing, leaving one
// arrow's 4 entities, with one texture for each mark and one material for each entity.
TEST_F(PathArrowTest, AnotherPickReplacesTheShownArrows) {
  AddPipe("A_B_1", {{0, 0, 0}, {10, 0, 0}}, "H1");
  AddPipe("A_B_2", {{0, 5, 0}, {2, 5, 0}}, "H2");
  std::string handle;
  Pick(PickedName("Custom.A_B_1"));
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  Pick(PickedName("Custom.A_B_2"));
  handle.clear();
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(handle, "H2");
  EXPECT_EQ(entities_.Entities().size(), 4u);  // one arrow, its two marks
  EXPECT_EQ(mng_->PathLabelEntities.size(), 4u);
  EXPECT_TRUE(entities_.Textures().size() == 2u && entities_.Materials().size() == 4u);
}

// Old arrows are deleted before the new pick is known to be usable, so a failed pick leaves none
// on screen. The caller's handle keeps its former value. Only the first case finds arrows to
// delete; the others start from none.
TEST_F(PathArrowTest, AFailedPickDeletesTheShownArrowsAndShowsNone) {
  AddPipe("A_B_1", {{0, 0, 0}, {10, 0, 0}});
  std::string handle;
  Pick(PickedName("Custom.A_B_1"));
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));

  struct FailCase {
    const char* name;
    const char* picked;  // null: nothing picked
  };
  // The case table keeps raw pointers into these strings, so they must outlive the loop. The first
  // two names end in the key of a model that does exist, so only the lack of the pipe word can
  // make them fail.
  const std::string no_pipe = "Scene.Custom.A_B_1";
  // The bytes of the pipe word, but starting on a trail byte: not the word.
  const std::string straddling = std::string("\xC1") + texts::kPipe + "\x40.A_B_1";
  const std::string unknown = PickedName("Custom.A_B_404");
  const FailCase cases[] = {
      {"nothing picked", nullptr},
      {"no pipe in the name", no_pipe.c_str()},
      {"pipe bytes across characters", straddling.c_str()},
      {"no such model", unknown.c_str()},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    QxVant::APP::SetMouseSelectedModel(c.picked);
    handle = "before";
    EXPECT_FALSE(ShowPathArrows(handle, *mng_, block_));
    EXPECT_EQ(handle, "before");
    EXPECT_FALSE(mng_->PathArrowsShown);
    EXPECT_TRUE(mng_->PathPipeName.empty());
    EXPECT_TRUE(mng_->PathLabelEntities.empty());
    EXPECT_TRUE(entities_.Entities().empty());
  }
}

// The key is what follows the last dot, here A_B_7, so extra pieces before it make no difference.
TEST_F(PathArrowTest, OnlyTheLastPieceOfTheNameIsTheKey) {
  AddPipe("A_B_7", {{0, 0, 0}, {2, 0, 0}});
  Pick(PickedName("x.y.z.Custom.A_B_7"));
  std::string handle;
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(handle, "H1");
  EXPECT_EQ(Placement().ArrowEntityIds.size(), 2u);
}

// Once both picked pipes are set, a pick removes the arrows and returns true without touching the
// handle. A true result therefore doesn't mean that arrows are shown; PathArrowsShown tells that.
TEST_F(PathArrowTest, WhileTwoPipesArePickedAPickOnlyDeletesTheArrows) {
  AddPipe("A_B_1", {{0, 0, 0}, {10, 0, 0}});
  std::string handle;
  Pick(PickedName("Custom.A_B_1"));
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  mng_->FirstPickedPipe = "H0";
  mng_->SecondPickedPipe = "H1";
  handle = "unchanged";
  EXPECT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(handle, "unchanged");
  EXPECT_FALSE(mng_->PathArrowsShown);
  EXPECT_TRUE(entities_.Entities().empty());
  // The record left is the first pick's: deleting the arrows does not remove their placement.
  EXPECT_EQ(mng_->PathLabelPlacements.size(), 1u);  // no new placement
}

// Handle children are read in order and a later one overrides an earlier one. An unreadable last
// child fails the whole pick, even though the first child still holds a good handle.
TEST_F(PathArrowTest, TheLastHandleChildWinsAndAnUnreadableOneFails) {
  EntityInfo model = AddPipe("A_B_1", {{0, 0, 0}, {2, 0, 0}}, "first");
  model.customData.children.push_back(Child(texts::kPipeHandle, {StringBlock("second")}));
  scene_.AddModel(model);
  Pick(PickedName("Custom.A_B_1"));
  std::string handle;
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(handle, "second");

  model.customData.children.back().blocks.clear();
  scene_.AddModel(model);
  EXPECT_FALSE(ShowPathArrows(handle, *mng_, block_));
  model.customData.children.back().blocks = {{0x00, 0x10}};  // cut inside the length
  scene_.AddModel(model);
  EXPECT_FALSE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_FALSE(mng_->PathArrowsShown);
  EXPECT_TRUE(entities_.Entities().empty());
}

// Separates the three outcomes: failed, succeeded without showing, and shown, possibly with no
// arrows. The third child must exist and hold a block or the pick fails. If its caption differs or
// its block can't be read, the pick counts as shown but has no arrows.
TEST_F(PathArrowTest, ExtensionDataOfAnotherShapeDrawsWhatItAllows) {
  struct ShapeCase {
    const char* name;
    void (*shape)(EntityInfo&);
    bool result;
    bool shown;
    std::size_t arrows;
  };
  const ShapeCase cases[] = {
      {"another caption: handle only", [](EntityInfo& m) { m.customData.caption = "other"; }, true, false, 0},
      {"no handle child", [](EntityInfo& m) { m.customData.children[0].caption = "x"; }, true, true, 1},
      {"no path child", [](EntityInfo& m) { m.customData.children.resize(2); }, false, false, 0},
      {"path child without block", [](EntityInfo& m) { m.customData.children[2].blocks.clear(); }, false, false, 0},
      {"path child of another caption", [](EntityInfo& m) { m.customData.children[2].caption = "x"; }, true, true, 0},
      {"damaged path block", [](EntityInfo& m) { m.customData.children[2].blocks[0] = {1, 2, 3}; }, true, true, 0},
      {"no extension data at all", [](EntityInfo& m) { m.customData = DataBinExtention(); }, true, false, 0},
  };
  // The second case draws an arrow and fills PathPoints. The cases after it expect none, so they
  // also prove that neither old entities nor old points carry over.
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EntityInfo model = AddPipe("A_B_1", {{0, 0, 0}, {2, 0, 0}});
    c.shape(model);
    scene_.AddModel(model);
    Pick(PickedName("Custom.A_B_1"));
    std::string handle;
    EXPECT_EQ(ShowPathArrows(handle, *mng_, block_), c.result);
    EXPECT_EQ(mng_->PathArrowsShown, c.shown);
    EXPECT_EQ(entities_.Entities().size(), 4 * c.arrows);
  }
}

// The block announces 3 points but holds coordinates for only 2. Those two are kept, giving a path
// 6 long and floor((6 - 2) / 4) + 1 = 2 arrows, so 4 ids.
TEST_F(PathArrowTest, ATruncatedPathUsesThePointsReadBeforeTheCut) {
  EntityInfo model = AddPipe("A_B_1", {});
  datablock::CDataBlockFile out;
  out.WriteDouble(0);
  out.WriteInt32(3);
  for (double x : {0.0, 0.0, 0.0, 6.0, 0.0, 0.0}) out.WriteDouble(x);
  model.customData.children[2].blocks[0] = out.TakeBytes();
  scene_.AddModel(model);
  Pick(PickedName("Custom.A_B_1"));
  std::string handle;
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_EQ(mng_->PathPoints.size(), 2u);
  EXPECT_EQ(Placement().ArrowEntityIds.size(), 4u);
}

// One point has no length, so no arrow fits, but the pick still counts as shown and leaves one
// empty record.
TEST_F(PathArrowTest, AOnePointPathShowsAnEmptyPlacement) {
  AddPipe("A_B_1", {{1, 1, 1}});
  Pick(PickedName("Custom.A_B_1"));
  std::string handle;
  ASSERT_TRUE(ShowPathArrows(handle, *mng_, block_));
  EXPECT_TRUE(mng_->PathArrowsShown);
  ASSERT_EQ(mng_->PathLabelPlacements.size(), 1u);
  EXPECT_TRUE(Placement().ArrowEntityIds.empty());
  EXPECT_TRUE(Placement().TextAnchors.empty());
  EXPECT_TRUE(entities_.Entities().empty());
}

}  // namespace
}  // namespace label_test
