// The three members of both label builders against what they promise: the
// host calls in order, the colours, the rectangle of each family, what the
// family's lists and the completed records hold, and, for every host call
// that answers false, where the builder stops and what stays recorded.
// Seeded random texts, rectangles and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forget_label_objects.h"
#include "label/label_entities.h"
#include "label/label_legibility.h"
#include "module/module.h"
#include "recording_host.h"
#include "reference_math.h"
#include "tools_reference.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxVant::ID;
using ref::V;

V Of(const ge::Point3d& p) { return {p.x, p.y, p.z}; }
V Of(const ge::Vector3d& p) { return {p.x, p.y, p.z}; }

// Pointers into the manager's own vectors, not copies: they show the lists as they are when read,
// and they own nothing.
struct Lists {
  std::vector<ID>*entities, *materials, *textures, *companions;
};

// The pipe label case leaves the switch for the last return, so every path returns a value. The
// order of the four pointers must match the members of Lists, because all of them have the same
// type and a swap would still compile.
Lists ListsOf(CPipeLabelMng& m, LabelFamily family) {
  switch (family) {
    case LabelFamily::kPathArrow:
      return {&m.PathLabelEntities, &m.PathLabelMaterials, &m.PathLabelTextures, &m.PathLabelCompanions};
    case LabelFamily::kPairLabel:
      return {&m.PairLabelEntities, &m.PairLabelMaterials, &m.PairLabelTextures, &m.PairLabelCompanions};
    case LabelFamily::kPipeLabel:
      break;
  }
  return {&m.PipeLabelEntities, &m.PipeLabelMaterials, &m.PipeLabelTextures, &m.PipeLabelCompanions};
}

// The other families' lists, which a builder must leave alone.
std::size_t OtherListsSize(CPipeLabelMng& m, LabelFamily family) {
  // Sums the eight lists of the two other families. The callers expect 0, which works because
  // NewHost has emptied all twelve lists before the builder runs.
  std::size_t n = 0;
  for (LabelFamily f : {LabelFamily::kPipeLabel, LabelFamily::kPathArrow, LabelFamily::kPairLabel}) {
    if (f == family) continue;
    const Lists l = ListsOf(m, f);
    n += l.entities->size() + l.materials->size() + l.textures->size() + l.companions->size();
  }
  return n;
}

// The random tests pick a family with i % 3, so 300 rounds give each family 100 cases.
const LabelFamily kFamilies[] = {LabelFamily::kPipeLabel, LabelFamily::kPathArrow, LabelFamily::kPairLabel};

// Text colour of each family as the 32-bit value handed to the host (bytes
// from the lowest: red, green, blue, alpha).
uint32_t TextColour(LabelFamily family) {
  // Worked out for the path arrow: red 30 is 0x1E, green 144 is 0x90, blue and alpha are 0xFF,
  // which gives 0xFFFF901E. The u on 255u << 24 matters, as the result does not fit a signed
  // 32-bit int.
  switch (family) {
    case LabelFamily::kPathArrow:
      return 30u | 144u << 8 | 255u << 16 | 255u << 24;
    case LabelFamily::kPairLabel:
      return 127u | 255u << 8 | 0u << 16 | 255u << 24;
    case LabelFamily::kPipeLabel:
      break;
  }
  return 0xFFFFFFFFu;
}

// Holds one recording host, the block its Install returned and the manager under test. A full
// module reset happens once before and once after each test; inside the loops NewHost swaps only
// the host. The manager is therefore shared by all rounds of a test, and whatever NewHost does not
// clear carries over to the next round.
class BuilderReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { qxvant::Module::Reset(); }
  void Fresh() {
    // The reset comes first, so that the host is installed into the new module state and m_ is
    // fetched after it.
    qxvant::Module::Reset();
    host_ = std::make_unique<label_test::RecordingHost>();
    block_ = host_->Install();
    m_ = &CPipeLabelMng::GetInstance();
  }
  // A fresh host for the same manager, whose host object lists and
  // placements are emptied.
  void NewHost() {
    // Assigning host_ destroys the previous host, so block_ has to be taken again from the new one
    // before a builder is called. ArrowTransform is not among the things emptied here; a test that
    // looks at it sets it in each round.
    host_ = std::make_unique<label_test::RecordingHost>();
    block_ = host_->Install();
    label_test::ForgetLabelObjects(*m_);
  }

  std::unique_ptr<label_test::RecordingHost> host_;
  QxVant::APP::HostBlock block_;
  // Not owned; it stays valid through NewHost because the module is not reset there.
  CPipeLabelMng* m_ = nullptr;
};

Qx3DViewAPI::TextInfo Text(V t, V d, V n, double h, const std::string& text) {
  Qx3DViewAPI::TextInfo info;
  info.position[0] = t.x, info.position[1] = t.y, info.position[2] = t.z;
  info.direction[0] = d.x, info.direction[1] = d.y, info.direction[2] = d.z;
  info.normal[0] = n.x, info.normal[1] = n.y, info.normal[2] = n.z;
  info.height = h;
  info.text = text;
  return info;
}

// Every family's text builder on random geometry, without a camera (so no
// family turns its text): calls, colours, rectangle, lists, record.
TEST_F(BuilderReferenceTest, TextBuildersOnRandomRectangles) {
  // The fixed seed makes a failing round repeatable, and SCOPED_TRACE names it. The standard fixes
  // the engine's numbers but not those of the distributions, so another standard library may draw
  // different cases.
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<uint32_t> pixels(1, 500);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    NewHost();
    host_->view.answer = false;
    const LabelFamily family = kFamilies[i % 3];
    const V t = ref::RandomVector(rng, 100), d = ref::Unit(ref::RandomVector(rng, 1));
    // The up vector is deliberately compared at its drawn length: the expected corners use h * up
    // as it stands, so a builder that normalised it would fail here.
    const V n = ref::Unit(ref::RandomVector(rng, 1)), up = ref::RandomVector(rng, 3);
    const V anchor = ref::RandomVector(rng, 100);
    // Lies between 0.05 and 3.05, so the rectangle never collapses to a line.
    const double h = 0.05 + 3 * unit(rng);
    const uint32_t width = pixels(rng), height = pixels(rng);
    host_->entities.imageSize = std::make_pair(width, height);
    const ge::Matrix3d before_arrows = ge::Matrix3d::rotation(unit(rng), {1, 2, 3}, {4, 5, 6});
    // A recognisable, non-trivial transform, so that a builder that overwrote it, even with the
    // identity, would be noticed.
    m_->ArrowTransform = before_arrows;
    const Qx3DViewAPI::TextInfo info = Text(t, d, n, h, "T" + std::to_string(i));
    const ge::Point3d a{anchor.x, anchor.y, anchor.z};
    const ge::Vector3d u{up.x, up.y, up.z};

    ID entity;
    LabelPlacement pipe;
    TextAnchor mark;
    PairLabelPlacement pair;
    bool ok = false;
    switch (family) {
      case LabelFamily::kPipeLabel:
        ok = CreateTextEntity(*m_, block_, pipe, a, info, u);
        entity = pipe.TextEntityId;
        break;
      case LabelFamily::kPathArrow:
        ok = CreateTextEntity(*m_, block_, mark, a, info, u);
        entity = mark.TextEntityId;
        break;
      case LabelFamily::kPairLabel:
        ok = CreateTextEntity(*m_, block_, pair, a, info, u);
        entity = pair.TextEntityId;
        break;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(host_->entities.Ops(), (std::vector<std::string>{"RenderTextImage", "CreateTexture", "CreateMaterial",
                                                               "CreateCompanion", "CreateMeshEntity"}));
    EXPECT_EQ(host_->entities.textColour, TextColour(family));
    // The second colour is the text colour with its alpha byte cleared: 0xFFFF901E becomes
    // 0x00FF901E for the path arrow.
    EXPECT_EQ(host_->entities.secondColour, TextColour(family) & 0x00FFFFFFu);
    EXPECT_EQ(host_->entities.renderedText, info.text);
    const auto& calls = host_->entities.calls;
    // The indices follow the operations checked above: 2 is the material, 3 the companion, 4 the
    // mesh entity.
    EXPECT_EQ(calls[2].number, 1);
    EXPECT_TRUE(calls[3].id.IsNull());  // the host fills the companion's ID
    EXPECT_EQ(calls[3].number, 1);
    EXPECT_EQ(calls[4].id, entity);

    const Lists l = ListsOf(*m_, family);
    EXPECT_EQ(*l.entities, std::vector<ID>{entity});
    ASSERT_EQ(host_->entities.Textures().size(), 1u);
    EXPECT_EQ(*l.textures, std::vector<ID>{host_->entities.Textures()[0].id});
    ASSERT_EQ(host_->entities.Materials().size(), 1u);
    EXPECT_EQ(*l.materials, std::vector<ID>{host_->entities.Materials()[0].id});
    EXPECT_EQ(calls[2].id, host_->entities.Materials()[0].id);
    EXPECT_EQ(*l.companions, host_->entities.Companions());
    EXPECT_EQ(l.companions->size(), 1u);
    EXPECT_EQ(OtherListsSize(*m_, family), 0u);
    EXPECT_EQ(ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Of(ge::ToHost(before_arrows))), 0);

    const vanthost::EntityRecord* e = host_->entities.FindEntity(entity);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mesh.name, ref::GuidText(entity));
    EXPECT_FALSE(e->transform.has_value());
    ASSERT_EQ(e->mesh.meshes.size(), 1u);
    ASSERT_EQ(e->mesh.meshes[0].vertexChunks.size(), 1u);
    const auto& quad = e->mesh.meshes[0].vertexChunks[0];
    ASSERT_EQ(quad.size(), 4u);
    // The width keeps the image's proportions: h = 0.6 with an image of 20 by 10 pixels gives 1.2.
    // Because h is a double and comes first, no integer division takes place.
    const double w = h * width / height;
    V corners[4];
    double uv[4][2];
    if (family == LabelFamily::kPairLabel) {
      // A pair text starts at t and runs w along d, with half its height on either side. With t at
      // the origin, d along x, up along z, h = 0.6 and w = 1.2, the corners are (0, 0, -0.3),
      // (1.2, 0, -0.3), (1.2, 0, 0.3) and (0, 0, 0.3).
      const V low = t - (h / 2) * up, high = t + (h / 2) * up;
      const V c[4] = {low, low + w * d, high + w * d, high};
      const double k[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      std::copy(c, c + 4, corners);
      std::copy(&k[0][0], &k[0][0] + 8, &uv[0][0]);
      EXPECT_LT(ref::Norm(Of(pair.TextCentre) - (t + (w / 2) * d)), 1e-9);
      EXPECT_EQ(ref::Norm(Of(pair.PivotPoint) - anchor), 0);
      EXPECT_LT(ref::Norm(Of(pair.TextDirection) - d), 1e-12);
      EXPECT_EQ(ref::Norm(Of(pair.Axis) - up), 0);
    } else {
      // For the other two families t is the middle of the bottom edge and w reaches out to both
      // sides, so the rectangle is 2w wide and h high. With the same numbers it spans x from -1.2
      // to 1.2 and z from 0 to 0.6. The corners start at the bottom right, and the bottom edge has
      // v = 1.
      const V c[4] = {t + w * d, t - w * d, t + h * up - w * d, t + h * up + w * d};
      const double k[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
      std::copy(c, c + 4, corners);
      std::copy(&k[0][0], &k[0][0] + 8, &uv[0][0]);
    }
    if (family == LabelFamily::kPipeLabel) {
      EXPECT_LT(ref::Norm(Of(pipe.Direction) - d), 1e-12);
      EXPECT_LT(ref::Norm(Of(pipe.Normal) - n), 1e-12);
      // The stored up vector is derived from the normal and the direction; it is not the up
      // argument that spans the rectangle.
      EXPECT_LT(ref::Norm(Of(pipe.UpVector) - ref::Cross(n, d)), 1e-12);
    }
    for (int c = 0; c < 4; ++c) {
      EXPECT_LT(ref::Norm(ref::Of(quad[c].position) - corners[c]), 1e-9) << "corner " << c;
      EXPECT_EQ(ref::Norm(ref::Of(quad[c].normal)), 0);
      EXPECT_EQ(quad[c].u, uv[c][0]) << "corner " << c;
      EXPECT_EQ(quad[c].v, uv[c][1]) << "corner " << c;
    }
    const auto& triangles = e->mesh.meshes[0].triangleChunks;
    ASSERT_EQ(triangles.size(), 1u);
    ASSERT_EQ(triangles[0].size(), 2u);
    // Both triangles share the diagonal from corner 0 to corner 2, so the corner order checked
    // above also decides how the quad is covered.
    const int expected[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 2; ++k) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(triangles[0][k].index[c], expected[k][c]);
    }
  }
}

// Every family's text builder under a random camera and origin offset. The
// pipe-label and path-arrow texts get the rules' turn at the pivot (about D,
// with S = N x D as the up), half turns first about their centre (the
// placement's TextCentre, the mark's Position), and their arrows the plain
// turn by the angle; only a text that this leaves illegible from the camera
// is turned otherwise, and then it reads. A pair text is never turned.
TEST_F(BuilderReferenceTest, TextTurnOfEachFamily) {
  std::mt19937_64 rng(616);
  std::uniform_real_distribution<double> unit(0, 1);
  const double pi = std::acos(-1.0);
  // Count which of the two outcomes each pipe-label or path-arrow round took, so that the end of
  // the test can prove that both were really exercised.
  int kept = 0, mended = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    NewHost();
    const LabelFamily family = kFamilies[i % 3];
    const V offset = ref::RandomVector(rng, 200);
    host_->scene.SetOriginOffset(ref::W(offset));
    const V t = ref::RandomVector(rng, 100), d = ref::Unit(ref::RandomVector(rng, 1));
    const V n = ref::Unit(ref::RandomVector(rng, 1)), up = ref::Unit(ref::RandomVector(rng, 1));
    const V pivot = t + ref::RandomVector(rng, 3), centre = t + ref::RandomVector(rng, 3);
    // The text is given without the origin offset while the camera is placed with it, so the
    // offset is added to the eye and the look-at point here, and to the pivot and the centre
    // further down.
    const V eye = t + offset + ref::RandomVector(rng, 60), camera_up = ref::Unit(ref::RandomVector(rng, 1));
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ref::P(eye);
    camera.lookAt = ref::P(t + offset);
    camera.up = ref::W(camera_up);
    host_->view.PlaceCamera(camera);
    const double h = 0.05 + 3 * unit(rng);
    host_->entities.imageSize = std::make_pair(120u, 40u);
    const ge::Matrix3d before_arrows = ge::Matrix3d::rotation(unit(rng), {1, 2, 3}, {4, 5, 6});
    m_->ArrowTransform = before_arrows;
    const Qx3DViewAPI::TextInfo info = Text(t, d, n, h, "T");
    const ge::Point3d a{pivot.x, pivot.y, pivot.z};
    const ge::Vector3d u{up.x, up.y, up.z};

    ID entity;
    LabelPlacement pipe;
    // Filled in before the call, because the builder reads these centres for its half turns.
    pipe.TextCentre = {centre.x, centre.y, centre.z};
    TextAnchor mark;
    mark.Position = {centre.x, centre.y, centre.z};
    PairLabelPlacement pair;
    bool ok = false;
    if (family == LabelFamily::kPipeLabel) ok = CreateTextEntity(*m_, block_, pipe, a, info, u);
    if (family == LabelFamily::kPathArrow) ok = CreateTextEntity(*m_, block_, mark, a, info, u);
    if (family == LabelFamily::kPairLabel) ok = CreateTextEntity(*m_, block_, pair, a, info, u);
    ASSERT_TRUE(ok);
    // The ID is taken from the family's list, which NewHost emptied, so one line serves all three
    // record types.
    entity = ListsOf(*m_, family).entities->at(0);
    const vanthost::EntityRecord* e = host_->entities.FindEntity(entity);
    ASSERT_NE(e, nullptr);
    const double unchanged_arrows =
        ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Of(ge::ToHost(before_arrows)));
    if (family == LabelFamily::kPairLabel) {
      EXPECT_FALSE(e->transform.has_value());
      EXPECT_EQ(unchanged_arrows, 0);
      continue;
    }

    const V s = ref::Cross(n, d);
    double angle = 0;
    bool f1 = false, f2 = false;
    ref::ToolsReference{eye, camera_up, offset}.RotateAngle(pivot, d, s, false, angle, f1, f2);
    // The order of the factors counts: the pivot and the centre are different points, so
    // exchanging the turn by the angle with a half turn would shift the text. The flag f2 adds the
    // half turn about D, f1 the one about S.
    ref::M today = ref::Rotation(angle, d, pivot + offset);
    if (f2) today = ref::Mul(today, ref::Rotation(pi, d, centre + offset));
    if (f1) today = ref::Mul(today, ref::Rotation(pi, s, centre + offset));
    ge::Matrix3d today_ge;
    std::copy(today.m, today.m + 16, today_ge.m);
    const LabelView view = MakeLabelView(camera, {offset.x, offset.y, offset.z});
    // Describes the rectangle by its middle. As t lies on the bottom edge, the middle is h / 2
    // further along up, 0.3 for h = 0.6, and the same h / 2 closes the record as the half height.
    // These are values without the offset; the view was given the offset separately.
    const BuiltText built{
        {t.x + h / 2 * up.x, t.y + h / 2 * up.y, t.z + h / 2 * up.z}, {d.x, d.y, d.z}, {up.x, up.y, up.z}, true, h / 2};
    // Rounding errors in a turn about a distant point grow with its distance from the origin, so
    // the tolerance grows too. With both points 200 away the scale is 401 and the limit about
    // 4e-7.
    const double scale = 1 + ref::Norm(pivot + offset) + ref::Norm(centre + offset);
    // Where the reference turn leaves the text illegible, the test asks only that the builder's
    // transform makes it legible, not which turn was chosen. The arrow transform is not compared
    // in these rounds.
    if (!IsLegible(view, built, {d.x, d.y, d.z}, today_ge)) {
      ++mended;
      ASSERT_TRUE(e->transform.has_value());
      EXPECT_TRUE(IsLegible(view, built, {d.x, d.y, d.z}, ge::FromHost(*e->transform)));
      continue;
    }
    ++kept;
    // With no angle and no half turn the builder makes no transform call at all, so the entity
    // must have no transform rather than an identity.
    if (angle > 0 || f1 || f2) {
      ASSERT_TRUE(e->transform.has_value());
      EXPECT_LT(ref::Distance(ref::Of(*e->transform), today), 1e-9 * scale);
      EXPECT_EQ(host_->entities.calls.back().op, "SetEntityTransform");
      EXPECT_EQ(host_->entities.calls.back().number, 0);
    } else {
      EXPECT_FALSE(e->transform.has_value());
    }
    // The arrows follow the turn by the angle but never the half turns. With angle 0 and only a
    // half turn, the text has a transform while ArrowTransform keeps its earlier value exactly.
    if (angle > 0) {
      EXPECT_LT(ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Rotation(angle, d, pivot + offset)),
                1e-9 * scale);
    } else {
      EXPECT_EQ(unchanged_arrows, 0);
    }
  }
  // Of the 300 rounds 200 reach the counters. Without these limits a change to the random ranges
  // could leave one branch untested and the test would still pass.
  EXPECT_GT(kept, 40);
  EXPECT_GT(mended, 40);
}

// Every family's arrow builder on random primitives: material colours from
// the primitive's bytes, the calls and the transform of each family.
TEST_F(BuilderReferenceTest, ArrowBuildersOnRandomPrimitives) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    NewHost();
    const LabelFamily family = kFamilies[i % 3];
    // Differs from round to round, so a transform left over from an earlier round cannot pass the
    // comparison at the end.
    m_->ArrowTransform = ge::Matrix3d::rotation(0.1 * i, {0, 1, 1}, {3, 2, 1});
    Qx3DViewAPI::PrimitiveInfo p;
    // Alternates between two and three vertices. Since the family changes with i % 3, each family
    // meets both: the pipe label has two in round 0 and three in round 3.
    p.vertices.resize(2 + i % 2);
    for (auto& v : p.vertices) {
      const V x = ref::RandomVector(rng, 50);
      v.position[0] = x.x, v.position[1] = x.y, v.position[2] = x.z;
    }
    p.colour = {static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                static_cast<uint8_t>(byte(rng))};
    p.lineFlag = p.vertices.size() == 2 ? 1 : 0;
    ID entity;
    ASSERT_TRUE(CreateArrowEntity(family, *m_, block_, p, entity));

    std::vector<std::string> ops = {"CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity"};
    // The turned families take one more call, which hands ArrowTransform to the finished entity;
    // pair arrows stay as built, like their texts.
    if (family != LabelFamily::kPairLabel) ops.push_back("SetEntityTransform");
    EXPECT_EQ(host_->entities.Ops(), ops);
    const auto& calls = host_->entities.calls;
    EXPECT_EQ(calls[0].number, 1);
    EXPECT_EQ(calls[0].id, host_->entities.Materials().at(0).id);
    EXPECT_TRUE(calls[1].id.IsNull());
    EXPECT_EQ(calls[1].number, 1);
    EXPECT_EQ(calls[2].id, entity);
    if (family != LabelFamily::kPairLabel) {
      EXPECT_EQ(calls[3].id, entity);
      EXPECT_EQ(calls[3].number, 0);
    }

    const Lists l = ListsOf(*m_, family);
    EXPECT_EQ(*l.entities, std::vector<ID>{entity});
    ASSERT_EQ(host_->entities.Materials().size(), 1u);
    const auto& mat = host_->entities.Materials()[0];
    EXPECT_EQ(*l.materials, std::vector<ID>{mat.id});
    EXPECT_TRUE(l.textures->empty());
    EXPECT_EQ(*l.companions, host_->entities.Companions());
    EXPECT_EQ(OtherListsSize(*m_, family), 0u);
    EXPECT_EQ(mat.info.id, mat.id);
    EXPECT_EQ(mat.info.kind, 1);
    EXPECT_TRUE(mat.info.textureId.IsNull());
    EXPECT_EQ(mat.info.flag, 0);
    EXPECT_EQ(mat.info.value1, 0.0f);
    EXPECT_EQ(mat.info.value2, 1.0f);
    EXPECT_EQ(mat.info.value3, 0.1f);
    for (int c = 0; c < 4; ++c) {
      // The comparison is exact, so the rounding matters: the byte is divided as a double and only
      // then narrowed to float. Byte 51 gives 0.2f and 255 exactly 1. The alpha byte passes into
      // colours 2 and 3 in the same way, whereas colours 1 and 4 have a fixed alpha of 1.
      const float share = static_cast<float>(p.colour[c] / 255.0);
      EXPECT_EQ(mat.info.colour1[c], c == 3 ? 1.0f : 0.6f);
      EXPECT_EQ(mat.info.colour2[c], share) << c;
      EXPECT_EQ(mat.info.colour3[c], share) << c;
      EXPECT_EQ(mat.info.colour4[c], c == 3 ? 1.0f : 0.0f);
    }

    const vanthost::EntityRecord* e = host_->entities.FindEntity(entity);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->primitive.lineFlag, p.lineFlag);
    EXPECT_EQ(e->primitive.colour, p.colour);
    ASSERT_EQ(e->primitive.vertices.size(), p.vertices.size());
    for (std::size_t k = 0; k < p.vertices.size(); ++k) {
      // The vertices must arrive unturned; the arrow's turn lives in the entity's transform alone,
      // and applying it to both would turn the arrow twice.
      EXPECT_EQ(ref::Norm(ref::Of(e->primitive.vertices[k].position) - ref::Of(p.vertices[k].position)), 0);
    }
    if (family == LabelFamily::kPairLabel) {
      EXPECT_FALSE(e->transform.has_value());
    } else {
      ASSERT_TRUE(e->transform.has_value());
      EXPECT_EQ(ref::Distance(ref::Of(*e->transform), ref::Of(ge::ToHost(m_->ArrowTransform))), 0);
    }
  }
}

// Each host call refused in turn: the builder answers false right there, and
// exactly what was made before stays in the family's lists.
TEST_F(BuilderReferenceTest, EachRefusedCallStopsTheBuilderThere) {
  // Must list the calls in the order the builders make them, because the position in the list
  // decides what counts as made before the refusal.
  const std::vector<std::string> text_ops = {"RenderTextImage", "CreateTexture", "CreateMaterial", "CreateCompanion",
                                             "CreateMeshEntity"};
  const std::vector<std::string> arrow_ops = {"CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity"};
  for (LabelFamily family : kFamilies) {
    for (bool text : {true, false}) {
      const auto& ops = text ? text_ops : arrow_ops;
      // Five text calls and three arrow calls for each of three families make 24 cases.
      for (std::size_t stop = 0; stop < ops.size(); ++stop) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(family) << " " << (text ? "text " : "arrow ") << ops[stop]);
        NewHost();
        host_->entities.refuse = ops[stop];
        host_->entities.imageSize = std::make_pair(20u, 10u);
        // Starts as true, the opposite of the tests above, so a builder that was not called cannot
        // pass as one that refused.
        bool ok = true;
        if (text) {
          const Qx3DViewAPI::TextInfo info = Text({1, 2, 3}, {1, 0, 0}, {0, -1, 0}, 0.6, "X");
          LabelPlacement pipe;
          TextAnchor mark;
          PairLabelPlacement pair;
          if (family == LabelFamily::kPipeLabel) ok = CreateTextEntity(*m_, block_, pipe, {}, info, {0, 0, 1});
          if (family == LabelFamily::kPathArrow) ok = CreateTextEntity(*m_, block_, mark, {}, info, {0, 0, 1});
          if (family == LabelFamily::kPairLabel) ok = CreateTextEntity(*m_, block_, pair, {}, info, {0, 0, 1});
          // The record's entity ID stays null even when a texture, a material or a companion had
          // already been made.
          EXPECT_TRUE(pipe.TextEntityId.IsNull() && mark.TextEntityId.IsNull() && pair.TextEntityId.IsNull());
        } else {
          Qx3DViewAPI::PrimitiveInfo p;
          p.vertices.resize(2);
          ID entity;
          ok = CreateArrowEntity(family, *m_, block_, p, entity);
        }
        EXPECT_FALSE(ok);
        // The refused call is recorded too, hence stop + 1: a text builder stopped at
        // CreateTexture shows RenderTextImage and CreateTexture, and nothing after them.
        EXPECT_EQ(host_->entities.Ops(), std::vector<std::string>(ops.begin(), ops.begin() + stop + 1));
        // Gives 1 if the call came before the refused one, else 0. For a text stopped at
        // CreateCompanion (stop = 3) that means one texture, one material and no companion. An
        // arrow has no CreateTexture in its list, so its texture count is 0 at every stop.
        const auto made = [&](const char* op) {
          for (std::size_t k = 0; k < stop; ++k) {
            if (ops[k] == op) return 1u;
          }
          return 0u;
        };
        const Lists l = ListsOf(*m_, family);
        // Creating the entity is the last call in both lists, so no refusal can leave an entity
        // recorded.
        EXPECT_EQ(l.entities->size(), 0u);
        EXPECT_EQ(l.textures->size(), made("CreateTexture"));
        EXPECT_EQ(l.materials->size(), made("CreateMaterial"));
        EXPECT_EQ(l.companions->size(), made("CreateCompanion"));
        EXPECT_EQ(OtherListsSize(*m_, family), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
