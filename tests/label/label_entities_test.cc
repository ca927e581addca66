/*
 * Checks the builders that create arrow and text entities for three label families, by running
 * them against a recording host and then reading back what that host was asked to do. A test
 * places the camera, calls a builder, and compares the recorded calls, materials, meshes and
 * transforms with the ID lists that the label manager keeps. The fixture ties the two sides
 * together: the manager belongs to the module and outlives a change of host, while the records
 * belong to one host and go with it. The first tests cover call order, list contents, geometry and
 * what remains after a failure. The later ones set an origin offset and check how texts are turned
 * towards the camera, and which turn is left in the manager for the arrows.
 */
#include "label/label_entities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "host/host_entities.h"
#include "module/module.h"
#include "geometry/ge.h"
#include "label/reorient_labels.h"
#include "platform/guid.h"
#include "qxvant/vant_asynch_event_tools.h"
#include "recording_host.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::AcGeMatrix3d;
using Qx3DViewAPI::PrimitiveInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::VertexInfo;
using Tools = CVantAsynchEventTools;

const double kPi = std::acos(-1.0);

// Compares each coordinate on its own, so a failure shows which axis is off. A tolerance of 0
// demands equal values, which suits points that should not have been recomputed at all.
void ExpectNear(const ge::Point3d& a, const ge::Point3d& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Compares entry by entry in storage order, so it relies on both matrix types laying out their 16
// entries alike. The tolerance is absolute and applies to translation entries as well, which run
// into the thousands once the origin offset is set.
void ExpectMatrixNear(const AcGeMatrix3d& a, const ge::Matrix3d& b, double tol = 1e-9) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "entry " << i;
}

ge::Point3d Position(const VertexInfo& v) { return ge::PointFromArray(v.position); }

// Direction and normal are copied as given, without being brought to unit length. Some tests rely
// on this and pass a normal shorter than 1.
TextInfo MakeText(const ge::Point3d& t, const ge::Vector3d& d, const ge::Vector3d& n, double h,
                  const std::string& text = "DN300") {
  TextInfo info;
  info.position[0] = t.x, info.position[1] = t.y, info.position[2] = t.z;
  info.direction[0] = d.x, info.direction[1] = d.y, info.direction[2] = d.z;
  info.normal[0] = n.x, info.normal[1] = n.y, info.normal[2] = n.z;
  info.height = h;
  info.text = text;
  return info;
}

// The lists of one family, as sizes (entities, materials, textures, companions).
struct ListSizes {
  std::size_t entities, materials, textures, companions;
  bool operator==(const ListSizes& o) const {
    return entities == o.entities && materials == o.materials && textures == o.textures &&
           companions == o.companions;
  }
};

// GoogleTest picks this operator up when an EXPECT_EQ on two ListSizes fails, and prints the four
// counts instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ListSizes& s) {
  return out << "{" << s.entities << ", " << s.materials << ", " << s.textures << ", " << s.companions << "}";
}

// The pipe label case leaves the switch and shares the final return, so the function returns a
// value on every path. A new family needs a case of its own here and in the two functions below,
// or it is silently counted as pipe labels.
ListSizes Sizes(const CPipeLabelMng& m, LabelFamily family) {
  switch (family) {
    case LabelFamily::kPathArrow:
      return {m.PathLabelEntities.size(), m.PathLabelMaterials.size(), m.PathLabelTextures.size(),
              m.PathLabelCompanions.size()};
    case LabelFamily::kPairLabel:
      return {m.PairLabelEntities.size(), m.PairLabelMaterials.size(), m.PairLabelTextures.size(),
              m.PairLabelCompanions.size()};
    case LabelFamily::kPipeLabel:
      break;
  }
  return {m.PipeLabelEntities.size(), m.PipeLabelMaterials.size(), m.PipeLabelTextures.size(),
          m.PipeLabelCompanions.size()};
}

// Returns a reference to the manager's own list, not a copy, so a later builder call shows through
// it.
const std::vector<QxVant::ID>& EntityList(const CPipeLabelMng& m, LabelFamily family) {
  switch (family) {
    case LabelFamily::kPathArrow:
      return m.PathLabelEntities;
    case LabelFamily::kPairLabel:
      return m.PairLabelEntities;
    case LabelFamily::kPipeLabel:
      break;
  }
  return m.PipeLabelEntities;
}

const char* FamilyName(LabelFamily family) {
  switch (family) {
    case LabelFamily::kPathArrow:
      return "path arrows";
    case LabelFamily::kPairLabel:
      return "pair labels";
    case LabelFamily::kPipeLabel:
      break;
  }
  return "pipe labels";
}

constexpr LabelFamily kFamilies[] = {LabelFamily::kPipeLabel, LabelFamily::kPathArrow, LabelFamily::kPairLabel};

// Owns the host and holds the two things each builder call needs, the manager and the host block.
// Tests choose between FreshModule, which starts the manager's lists again, and NewHost, which
// only starts the host's records again.
class LabelEntitiesTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshModule(); }

  // A fresh module on a fresh host (which keeps the camera and origin offset
  // of the one before).
  void FreshModule() {
    // The manager is fetched again after the reset, so m_ does not hold a pointer obtained before
    // it. Tests that loop over failures expect exact list sizes in every pass, which works only
    // because the lists are empty again after this.
    qxvant::Module::Reset();
    NewHost();
    m_ = &CPipeLabelMng::GetInstance();
  }

  // A fresh host with the camera and origin offset of the one before.
  void NewHost() {
    // The new host is prepared while the old one still exists, because the camera and offset are
    // read from the old one. On the first call there is no old host and the defaults stay.
    auto next = std::make_unique<label_test::RecordingHost>();
    if (host_) {
      next->view.PlaceCamera(host_->view.Camera());
      next->scene.SetOriginOffset(host_->scene.GetOriginOffset());
    }
    // This assignment destroys the previous host, and with it the entity records that earlier
    // FindEntity results point to. Such pointers must not be used after NewHost or FreshModule.
    // The block is then taken anew, since it came from the host just replaced.
    host_ = std::move(next);
    block_ = host_->Install();
  }
  // Runs before the fixture's members are destroyed, so the host still exists while the module is
  // reset.
  void TearDown() override { qxvant::Module::Reset(); }

  // Places the eye at `relative` from the absolute point scene + offset.
  void EyeFrom(const ge::Point3d& scene_point, const ge::Vector3d& relative) {
    // The camera works in absolute coordinates, while the tests state points without the origin
    // offset, so the offset is added to both eye and target. With the offset (1000, 2000, 30), the
    // point (4, 5, 6) and relative (0, -10, 0), the eye is at (1004, 1995, 36) and looks at (1004,
    // 2005, 36).
    const ge::Vector3d o = ge::FromHost(host_->scene.GetOriginOffset());
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ge::ToHost(scene_point + o + relative);
    camera.lookAt = ge::ToHost(scene_point + o);
    camera.up = {0, 0, 1};
    host_->view.PlaceCamera(camera);
  }

  // Calls the text builder of `family` with the same geometry for each.
  bool CreateText(LabelFamily family, const TextInfo& text, const ge::Vector3d& up, QxVant::ID& entity) {
    // The three overloads differ only in the placement type they fill. The placement is local and
    // just its text entity ID is handed out, on failure too, so a caller can check that a failed
    // build left the ID null.
    const ge::Point3d anchor{0, 0, 0};
    switch (family) {
      case LabelFamily::kPipeLabel: {
        LabelPlacement placement;
        const bool ok = CreateTextEntity(*m_, block_, placement, anchor, text, up);
        entity = placement.TextEntityId;
        return ok;
      }
      case LabelFamily::kPathArrow: {
        TextAnchor mark;
        const bool ok = CreateTextEntity(*m_, block_, mark, anchor, text, up);
        entity = mark.TextEntityId;
        return ok;
      }
      case LabelFamily::kPairLabel: {
        PairLabelPlacement placement;
        const bool ok = CreateTextEntity(*m_, block_, placement, anchor, text, up);
        entity = placement.TextEntityId;
        return ok;
      }
    }
    // Reached only for a value outside the enumeration, since each case above returns.
    return false;
  }

  std::unique_ptr<label_test::RecordingHost> host_;
  QxVant::APP::HostBlock block_;
  CPipeLabelMng* m_ = nullptr;
};

// A segment of length 2 along X. Its fourth colour byte is 0 while the other three are 255, so a
// test can tell whether that byte is carried into the material or replaced by a full value.
PrimitiveInfo Shaft() {
  PrimitiveInfo p;
  VertexInfo a, b;
  a.position[0] = -1;
  b.position[0] = 1;
  p.vertices = {a, b};
  p.colour = {255, 255, 255, 0};
  p.lineFlag = 1;
  return p;
}

// ---- arrows ------------------------------------------------------------------

TEST_F(LabelEntitiesTest, ArrowEntityInEachFamily) {
  for (LabelFamily family : kFamilies) {
    SCOPED_TRACE(FamilyName(family));
    // Only the host is renewed between families. The manager's lists carry over, which is what
    // lets the checks after the loop see that each family added to its own lists and left the
    // others alone.
    NewHost();
    const ge::Matrix3d marker = ge::Matrix3d::rotation(0.3, ge::Vector3d::kZAxis, {1, 2, 3});
    // A rotation with a translation, which is unlikely to arise by chance. Finding exactly this
    // matrix on the arrow shows that it came from ArrowTransform.
    m_->ArrowTransform = marker;
    const ListSizes before = Sizes(*m_, family);

    QxVant::ID entity;
    ASSERT_TRUE(CreateArrowEntity(family, *m_, block_, Shaft(), entity));
    ASSERT_FALSE(entity.IsNull());

    // Arrows of pair labels get no transform, so their call list ends with the creation of the
    // entity. For the other two families the transform comes last, because it needs the ID of an
    // existing entity.
    const bool turned = family != LabelFamily::kPairLabel;
    std::vector<std::string> order = {"CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity"};
    if (turned) order.push_back("SetEntityTransform");
    EXPECT_EQ(host_->entities.Ops(), order);

    ASSERT_EQ(host_->entities.Materials().size(), 1u);
    const Qx3DViewAPI::MaterialInfo& material = host_->entities.Materials()[0].info;
    EXPECT_FALSE(material.id.IsNull());
    EXPECT_EQ(host_->entities.calls[0].id, material.id);
    EXPECT_EQ(host_->entities.calls[0].number, 1);
    EXPECT_EQ(material.kind, 1);
    EXPECT_TRUE(material.textureId.IsNull());
    // The shaft's bytes divided by 255: 255 gives 1 and the fourth byte 0 gives 0. The same values
    // go to colour2 and colour3, while colour1 is a fixed grey that does not depend on the
    // primitive.
    const float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(material.colour2[i], colour[i]);
      EXPECT_EQ(material.colour3[i], colour[i]);
      EXPECT_EQ(material.colour1[i], grey[i]);
    }
    EXPECT_EQ(material.flag, 0);

    EXPECT_TRUE(host_->entities.calls[1].id.IsNull());  // the host fills the companion's id
    EXPECT_EQ(host_->entities.calls[1].number, 1);

    const vanthost::EntityRecord* recorded = host_->entities.FindEntity(entity);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->primitive.vertices.size(), 2u);
    EXPECT_EQ(recorded->primitive.lineFlag, 1);
    EXPECT_EQ(recorded->primitive.colour, (Qx3DViewAPI::Colour{255, 255, 255, 0}));
    if (turned) {
      ASSERT_TRUE(recorded->transform.has_value());
      ExpectMatrixNear(*recorded->transform, marker, 0);
      EXPECT_EQ(host_->entities.calls[3].number, 0);
    } else {
      EXPECT_FALSE(recorded->transform.has_value());
    }

    const ListSizes after = Sizes(*m_, family);
    EXPECT_EQ(after, (ListSizes{before.entities + 1, before.materials + 1, before.textures,
                                before.companions + 1}));
    EXPECT_EQ(EntityList(*m_, family).back(), entity);
  }
  // Each family kept to its own lists.
  EXPECT_EQ(Sizes(*m_, LabelFamily::kPipeLabel), (ListSizes{1, 1, 0, 1}));
  EXPECT_EQ(Sizes(*m_, LabelFamily::kPathArrow), (ListSizes{1, 1, 0, 1}));
  EXPECT_EQ(Sizes(*m_, LabelFamily::kPairLabel), (ListSizes{1, 1, 0, 1}));
}

TEST_F(LabelEntitiesTest, ArrowColourBytesBecomeFractions) {
  PrimitiveInfo head = Shaft();
  head.colour = {30, 144, 255, 128};
  head.lineFlag = 0;
  QxVant::ID entity;
  ASSERT_TRUE(CreateArrowEntity(LabelFamily::kPipeLabel, *m_, block_, head, entity));
  const Qx3DViewAPI::MaterialInfo& material = host_->entities.Materials()[0].info;
  // Each byte divided by 255, for example 30 / 255 is about 0.118 and 128 / 255 about 0.502. The
  // four bytes differ from one another, so swapped channels would show, which the white shaft of
  // the test before cannot reveal.
  const double expected[4] = {30 / 255.0, 144 / 255.0, 1.0, 128 / 255.0};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(material.colour2[i], static_cast<float>(expected[i]));
  EXPECT_EQ(host_->entities.FindEntity(entity)->primitive.lineFlag, 0);
}

TEST_F(LabelEntitiesTest, ArrowFailureKeepsWhatWasCreated) {
  struct Case {
    const char* refuse;
    ListSizes left;
  };
  // The counts read entities, materials, textures, companions. Nothing is rolled back: when the
  // companion is refused, the material made before it stays in its list, and when the entity is
  // refused, both stay. Arrows have no texture, so the third count is 0 throughout.
  const Case cases[] = {
      {"CreateMaterial", {0, 0, 0, 0}},
      {"CreateCompanion", {0, 1, 0, 0}},
      {"CreatePrimitiveEntity", {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    FreshModule();
    host_->entities.refuse = c.refuse;
    QxVant::ID entity;
    EXPECT_FALSE(CreateArrowEntity(LabelFamily::kPathArrow, *m_, block_, Shaft(), entity));
    EXPECT_TRUE(entity.IsNull());
    EXPECT_EQ(Sizes(*m_, LabelFamily::kPathArrow), c.left);
    EXPECT_EQ(host_->entities.Count("SetEntityTransform"), 0);
  }
  // A default-constructed host block has to give a plain false as well.
  QxVant::ID entity;
  EXPECT_FALSE(CreateArrowEntity(LabelFamily::kPipeLabel, *m_, QxVant::APP::HostBlock(), Shaft(), entity));
}

// ---- texts -------------------------------------------------------------------

TEST_F(LabelEntitiesTest, TextEntityRecordsAndRectangle) {
  // Fixing the image size makes the rectangle predictable. The height times the image's width over
  // its height is 0.6 x 200 / 50 = 2.4, and this family lays that length out to both sides of the
  // text position, which gives 4.8 in all.
  host_->entities.imageSize = std::make_pair(200u, 50u);
  EyeFrom({1, 2, 2.5}, {0, -10, 0});  // reads as built: no turn, no flag
  const ge::Point3d t{1, 2, 3};
  const ge::Vector3d d{1, 0, 0}, n{0, -1, 0}, u{0, 0, 1};
  LabelPlacement placement;
  placement.TextCentre = {1, 2, 3.3};
  ASSERT_TRUE(CreateTextEntity(*m_, block_, placement, {1, 2, 2.5}, MakeText(t, d, n, 0.6, "DN300"), u));

  EXPECT_EQ(host_->entities.Ops(), (std::vector<std::string>{"RenderTextImage", "CreateTexture", "CreateMaterial",
                                                   "CreateCompanion", "CreateMeshEntity"}));
  // Font and colours.
  const Qx3DViewAPI::LogFont& font = host_->entities.font;
  EXPECT_EQ(host_->entities.renderedText, "DN300");
  EXPECT_EQ(font.height, 64);
  EXPECT_EQ(font.width, 32);
  EXPECT_EQ(font.escapement, 0);
  EXPECT_EQ(font.orientation, 0);
  EXPECT_EQ(font.weight, 500);
  EXPECT_EQ(font.italic, 0);
  EXPECT_EQ(font.underline, 0);
  EXPECT_EQ(font.strikeOut, 0);
  EXPECT_EQ(font.charSet, 134);
  EXPECT_EQ(font.outPrecision, 3);
  EXPECT_EQ(font.clipPrecision, 2);
  EXPECT_EQ(font.quality, 2);
  EXPECT_EQ(font.pitchAndFamily, 2);
  EXPECT_STREQ(font.faceName, texts::kFontFace);
  EXPECT_EQ(host_->entities.textColour, 0xFFFFFFFFu);
  EXPECT_EQ(host_->entities.secondColour, 0x00FFFFFFu);

  // Texture and textured material.
  ASSERT_EQ(host_->entities.Textures().size(), 1u);
  const QxVant::ID texture = host_->entities.Textures()[0].id;
  EXPECT_EQ(m_->PipeLabelTextures, std::vector<QxVant::ID>{texture});
  ASSERT_EQ(host_->entities.Materials().size(), 1u);
  const Qx3DViewAPI::MaterialInfo& material = host_->entities.Materials()[0].info;
  EXPECT_EQ(m_->PipeLabelMaterials, std::vector<QxVant::ID>{material.id});
  EXPECT_EQ(material.kind, 2);
  EXPECT_EQ(material.textureId, texture);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(material.colour1[i], 1.0f);
    EXPECT_EQ(material.colour2[i], 1.0f);
    EXPECT_EQ(material.colour3[i], 1.0f);
  }
  EXPECT_EQ(material.colour4[3], 1.0f);
  EXPECT_EQ(material.value1, 0.0f);
  EXPECT_EQ(material.value2, 1.0f);
  EXPECT_EQ(material.value3, 0.1f);
  EXPECT_EQ(material.flag, 1);
  EXPECT_EQ(m_->PipeLabelCompanions.size(), 1u);

  // The entity: named by its ID, one rectangle 4.8 long (200 x 50 pixels at
  // height 0.6) and 0.6 high, lower edge centred on T.
  const QxVant::ID entity = placement.TextEntityId;
  ASSERT_FALSE(entity.IsNull());
  EXPECT_EQ(m_->PipeLabelEntities, std::vector<QxVant::ID>{entity});
  const vanthost::EntityRecord* recorded = host_->entities.FindEntity(entity);
  ASSERT_NE(recorded, nullptr);
  // The mesh name is the text form of the entity's own ID, so the ID has to be known before the
  // mesh is handed to the host.
  EXPECT_EQ(recorded->mesh.name, QxVant::IdToText(entity));
  EXPECT_EQ(recorded->mesh.name.front(), '{');
  ASSERT_EQ(recorded->mesh.meshes.size(), 1u);
  const Qx3DViewAPI::MeshInfo& mesh = recorded->mesh.meshes[0];
  ASSERT_EQ(mesh.vertexChunks.size(), 1u);
  ASSERT_EQ(mesh.vertexChunks[0].size(), 4u);
  ASSERT_EQ(mesh.triangleChunks.size(), 1u);
  ASSERT_EQ(mesh.triangleChunks[0].size(), 2u);
  const auto& v = mesh.vertexChunks[0];
  // Corners run from the +D end of the lower edge to its other end, then up. Along X they lie at 1
  // - 2.4 = -1.4 and 1 + 2.4 = 3.4, and the height 0.6 lifts Z from 3 to 3.6.
  const ge::Point3d expected[4] = {{3.4, 2, 3}, {-1.4, 2, 3}, {-1.4, 2, 3.6}, {3.4, 2, 3.6}};
  // The lower edge has v = 1 and the upper edge v = 0, so the first image row ends up at the top.
  // u grows along D, which points to the right for an eye on the -Y side.
  const double uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(Position(v[i]), expected[i], 1e-12);
    EXPECT_EQ(v[i].u, uv[i][0]);
    EXPECT_EQ(v[i].v, uv[i][1]);
    EXPECT_EQ(v[i].normal[0], 0);
    EXPECT_EQ(v[i].normal[1], 0);
    EXPECT_EQ(v[i].normal[2], 0);
  }
  EXPECT_NEAR(Position(v[0]).distanceTo(Position(v[1])), 4.8, 1e-12);
  EXPECT_NEAR(Position(v[3]).distanceTo(Position(v[0])), 0.6, 1e-12);
  const auto& tri = mesh.triangleChunks[0];
  // Both triangles start at corner 0 and share the diagonal to corner 2, so together they cover
  // the rectangle once.
  EXPECT_EQ(tri[0].index[0], 0);
  EXPECT_EQ(tri[0].index[1], 1);
  EXPECT_EQ(tri[0].index[2], 2);
  EXPECT_EQ(tri[1].index[0], 0);
  EXPECT_EQ(tri[1].index[1], 2);
  EXPECT_EQ(tri[1].index[2], 3);

  // The placement: direction, side axis N x D, normal.
  EXPECT_EQ(placement.Direction, d);
  // The stored up vector is N x D, not the up argument of the call. Here both are (0, 0, 1), so
  // the test fixes the value but cannot tell the two apart; the tilted pipes further down can,
  // because their N is shorter than 1.
  EXPECT_EQ(placement.UpVector, n.crossProduct(d));
  EXPECT_EQ(placement.Normal, n);
  EXPECT_FALSE(recorded->transform.has_value());
}

TEST_F(LabelEntitiesTest, RectangleFollowsTheMeasuredText) {
  EyeFrom({0, 0, 0}, {0, -10, 0});
  LabelPlacement placement;
  // The string literal is split in two because a hex escape takes every hex digit that follows it.
  // Without the split the D of DN300 would be read as part of the last escape.
  ASSERT_TRUE(CreateTextEntity(*m_, block_, placement, {0, 0, 0},
                               MakeText({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.6, "\xB9\xDC\xBE\xB6" "DN300"),
                               {0, 0, 1}));
  ASSERT_EQ(host_->entities.Textures().size(), 1u);
  const Qx3DViewAPI::TextImage& image = host_->entities.Textures()[0].info.image;
  ASSERT_GT(image.width, 0u);
  ASSERT_GT(image.height, 0u);
  const auto& v = host_->entities.FindEntity(placement.TextEntityId)->mesh.meshes[0].vertexChunks[0];
  const double length = Position(v[0]).distanceTo(Position(v[1]));
  const double height = Position(v[3]).distanceTo(Position(v[0]));
  EXPECT_NEAR(height, 0.6, 1e-12);
  // No image size is set here, so the ratio has to follow whatever size the rendered image came
  // out with. The factor 2 comes from laying the width out to both sides of the text position.
  EXPECT_NEAR(length / height, 2.0 * image.width / image.height, 1e-9);
}

TEST_F(LabelEntitiesTest, TextColoursAndListsPerFamily) {
  struct Case {
    LabelFamily family;
    uint32_t colour, second;
  };
  // Red sits in the lowest byte: 30 is 0x1E, 144 is 0x90 and 255 is 0xFF, which gives 0x..FF901E.
  // The second colour repeats the first with the highest byte set to 0.
  const Case cases[] = {
      {LabelFamily::kPipeLabel, 0xFFFFFFFFu, 0x00FFFFFFu},
      {LabelFamily::kPathArrow, 0xFFFF901Eu, 0x00FF901Eu},  // 30, 144, 255
      {LabelFamily::kPairLabel, 0xFF00FF7Fu, 0x0000FF7Fu},  // 127, 255, 0
  };
  EyeFrom({0, 0, 0}, {0, -10, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(FamilyName(c.family));
    QxVant::ID entity;
    ASSERT_TRUE(CreateText(c.family, MakeText({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.6), {0, 0, 1}, entity));
    EXPECT_EQ(host_->entities.textColour, c.colour);
    EXPECT_EQ(host_->entities.secondColour, c.second);
    // No reset is needed between the cases, because each family is built once and has its own
    // lists. A count of 2 would mean that one family wrote into the lists of another.
    EXPECT_EQ(Sizes(*m_, c.family), (ListSizes{1, 1, 1, 1}));
    EXPECT_EQ(EntityList(*m_, c.family).back(), entity);
  }
}

TEST_F(LabelEntitiesTest, ImageWithoutRowsGivesARectangleWithoutWidth) {
  EyeFrom({0, 0, 0}, {0, -10, 0});
  for (LabelFamily family : kFamilies) {
    SCOPED_TRACE(FamilyName(family));
    // The image has a width but no rows, so width over height would divide by zero. The builder
    // has to take the length as 0, and all four corners then share the text position's coordinate
    // along D, which is 1.
    host_->entities.imageSize = std::make_pair(120u, 0u);
    QxVant::ID entity;
    ASSERT_TRUE(CreateText(family, MakeText({1, 2, 3}, {1, 0, 0}, {0, -1, 0}, 0.6), {0, 0, 1}, entity));
    const auto& v = host_->entities.FindEntity(entity)->mesh.meshes[0].vertexChunks[0];
    for (const VertexInfo& vertex : v) {
      for (double c : vertex.position) EXPECT_TRUE(std::isfinite(c));
      EXPECT_DOUBLE_EQ(vertex.position[0], 1);  // no extent along D
    }
  }
}

// A text so high (a finite height from the settings file) that its
// rectangle's width, height x image width / image height, or a corner runs
// past the largest double: no corner that is not finite reaches the host.
// The builder fails as at a refused entity: the texture, material and
// companion made before stay recorded, no entity and no transform is made.
TEST_F(LabelEntitiesTest, ARectangleBeyondTheRangeOfDoublesIsNotMade) {
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> image;
    double height;
    ge::Point3d position;
  };
  // The largest double is about 1.8e308. In the first case the width is 1e308 x 400 / 50 = 8e308.
  // In the second the width, 1e308, is still finite, but added to the position 1.5e308 it gives
  // 2.5e308. The third overflows towards minus infinity, which a check against an upper bound
  // alone would miss.
  const Case cases[] = {
      {"width overflows", {400u, 50u}, 1e308, {0, 0, 0}},
      {"corner overflows", {100u, 100u}, 1e308, {1.5e308, 0, 1.5e308}},
      {"height below zero overflows", {400u, 50u}, -1e308, {0, 0, 0}},
  };
  for (LabelFamily family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FamilyName(family)) + ": " + c.what);
      FreshModule();
      EyeFrom({0, 0, 0}, {0, -10, 0});
      host_->entities.imageSize = c.image;
      QxVant::ID entity;
      EXPECT_FALSE(CreateText(family, MakeText(c.position, {1, 0, 0}, {0, -1, 0}, c.height), {0, 0, 1}, entity));
      EXPECT_TRUE(entity.IsNull());
      EXPECT_EQ(Sizes(*m_, family), (ListSizes{0, 1, 1, 1}));
      EXPECT_EQ(host_->entities.Count("CreateMeshEntity"), 0);
      EXPECT_EQ(host_->entities.Count("SetEntityTransform"), 0);
    }
  }
}

TEST_F(LabelEntitiesTest, TextFailureKeepsWhatWasCreated) {
  struct Case {
    const char* refuse;
    ListSizes left;
  };
  // The counts read entities, materials, textures, companions, and each step adds its ID only
  // after the host accepted it. A refused texture therefore leaves all lists empty, and a refused
  // material leaves just the texture.
  const Case cases[] = {
      {"RenderTextImage", {0, 0, 0, 0}}, {"CreateTexture", {0, 0, 0, 0}},
      {"CreateMaterial", {0, 0, 1, 0}},  {"CreateCompanion", {0, 1, 1, 0}},
      {"CreateMeshEntity", {0, 1, 1, 1}},
  };
  for (LabelFamily family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FamilyName(family)) + ": " + c.refuse);
      FreshModule();
      host_->entities.refuse = c.refuse;
      EyeFrom({0, 0, 0}, {0, 10, 10});  // would turn and flip
      // The camera is placed so that a finished text would write a new ArrowTransform. Finding the
      // old value unchanged afterwards, even when only the entity was refused, shows that the
      // builder writes it after the entity exists and not before.
      const ge::Matrix3d before = m_->ArrowTransform;
      QxVant::ID entity;
      EXPECT_FALSE(CreateText(family, MakeText({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.6), {0, 0, 1}, entity));
      EXPECT_TRUE(entity.IsNull());
      EXPECT_EQ(Sizes(*m_, family), c.left);
      EXPECT_EQ(host_->entities.Count("SetEntityTransform"), 0);
      ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), before, 0);
    }
  }
  LabelPlacement placement;
  EXPECT_FALSE(CreateTextEntity(*m_, QxVant::APP::HostBlock(), placement, {0, 0, 0},
                                MakeText({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.6), {0, 0, 1}));
}

// The pipe-label text fills its placement's axes once the companion exists,
// before the entity is made, and its entity only once the entity exists: a
// refused entity leaves the axes written and no entity; a failure before
// leaves the placement as the caller gave it.
TEST_F(LabelEntitiesTest, TextFailureLeavesThePlacementAsFarAsItGot) {
  const ge::Vector3d d{1, 0, 0}, n{0, -1, 0}, u{0, 0, 1};
  const ge::Vector3d side = n.crossProduct(d);  // (0, 0, 1)
  struct Case {
    const char* refuse;
    bool axes_written;
  };
  const Case cases[] = {{"RenderTextImage", false}, {"CreateTexture", false}, {"CreateMaterial", false},
                        {"CreateCompanion", false}, {"CreateMeshEntity", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    FreshModule();
    host_->entities.refuse = c.refuse;
    EyeFrom({0, 0, 0}, {0, -10, 0});
    LabelPlacement placement;
    // The caller's own fields get recognisable values first, so the checks can tell a field left
    // alone from one reset to its default.
    placement.Name = "kept";
    placement.TextCentre = {0, 0, 0.6};
    placement.AnchorPoint = {0, 0, -1};
    EXPECT_FALSE(CreateTextEntity(*m_, block_, placement, {0, 0, -1}, MakeText({0, 0, 0.3}, d, n, 0.6), u));
    EXPECT_EQ(placement.Name, "kept");
    ExpectNear(placement.TextCentre, {0, 0, 0.6}, 0);
    ExpectNear(placement.AnchorPoint, {0, 0, -1}, 0);
    const ge::Vector3d zero;
    const auto expect_vector = [](const ge::Vector3d& got, const ge::Vector3d& want) {
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.z, want.z);
    };
    // Expects either all three axes or none. The up vector is compared with N x D, the value the
    // builder stores once it gets past the companion.
    expect_vector(placement.Direction, c.axes_written ? d : zero);
    expect_vector(placement.UpVector, c.axes_written ? side : zero);
    expect_vector(placement.Normal, c.axes_written ? n : zero);
    EXPECT_TRUE(placement.TextEntityId.IsNull());
    EXPECT_TRUE(placement.ShaftEntityId.IsNull());
    EXPECT_TRUE(placement.HeadEntityId.IsNull());
  }
}

// The turning texts ask for the camera once the companion exists and before
// the entity is made, so a refused entity has still cost exactly one camera
// query; the pair text never turns and never asks.
TEST_F(LabelEntitiesTest, TheCameraIsAskedBeforeTheEntityIsMade) {
  struct Case {
    const char* refuse;
    int queries_turning;
  };
  const Case cases[] = {{"CreateCompanion", 0}, {"CreateMeshEntity", 1}, {"", 1}};
  for (LabelFamily family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FamilyName(family)) + ": refuse '" + c.refuse + "'");
      FreshModule();
      host_->entities.refuse = c.refuse;
      EyeFrom({0, 0, 0}, {0, 10, 10});
      QxVant::ID entity;
      // The result is ignored on purpose, since some cases fail; what counts is how often the
      // camera was asked. FreshModule made a new host, so the count covers this call alone, and
      // placing the camera does not add to it.
      CreateText(family, MakeText({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.6), {0, 0, 1}, entity);
      EXPECT_EQ(host_->view.queries, family == LabelFamily::kPairLabel ? 0 : c.queries_turning);
    }
  }
}

// ---- turning at creation -------------------------------------------------------

// A pipe label of a pipe along `d` through the origin, laid out as the pipe
// label generator lays it out; the scene has an origin offset.
class TextTurningTest : public LabelEntitiesTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, because it creates the host and the manager used below. The
    // large offset makes any mix-up of scene and absolute coordinates show as an error of hundreds
    // of units, and the marker shows whether ArrowTransform was written.
    LabelEntitiesTest::SetUp();
    host_->scene.SetOriginOffset({1000, 2000, 30});
    m_->ArrowTransform = marker_;
  }

  void Layout(const ge::Vector3d& d) {
    // For d = (1, 0, 0), n is (0, -1, 0), up and side are (0, 0, 1), the base is (4, 5, 6.5) and
    // the centre (4, 5, 7.1). When d leans towards Z, n and side get shorter while up is
    // normalised; 5 degrees off Z they are about 0.087 long. A direction parallel to Z would make
    // n zero and must not be passed.
    d_ = d.normal();
    n_ = d_.crossProduct(ge::Vector3d::kZAxis);
    up_ = n_.crossProduct(d_).normal();
    side_ = n_.crossProduct(d_);
    base_ = anchor_ + 0.5 * up_;
    centre_ = base_ + 0.6 * up_;
  }

  bool Create(LabelPlacement& placement) {
    // The centre has to be set before the call, because the half turns go about it. The text's
    // lower edge lies 0.3 above the base and its height is 0.6, so its middle is 0.6 above the
    // base, which is exactly centre_.
    placement.TextCentre = centre_;
    placement.AnchorPoint = anchor_;
    return CreateTextEntity(*m_, block_, placement, anchor_, MakeText(base_ + 0.3 * up_, d_, n_, 0.6), up_);
  }

  ge::Vector3d Offset() const { return ge::FromHost(host_->scene.GetOriginOffset()); }

  const ge::Matrix3d marker_ = ge::Matrix3d::rotation(0.3, ge::Vector3d::kZAxis, {1, 2, 3});
  const ge::Point3d anchor_{4, 5, 6};
  ge::Vector3d d_, n_, up_, side_;
  ge::Point3d base_, centre_;
};

TEST_F(TextTurningTest, EachFlagCaseAndTheArrowTransform) {
  struct Case {
    const char* what;
    ge::Vector3d direction;
    ge::Vector3d eye;  // from the anchor
    bool turned, backwards, upside_down;
  };
  const double tilt = 5 * kPi / 180;
  const Case cases[] = {
      {"no turn, no flag", {1, 0, 0}, {0, -10, 0}, false, false, false},
      {"backwards only", {1, 0, 0}, {0, 10, 0}, false, true, false},
      {"turned, no flag", {1, 0, 0}, {0, -10, 10}, true, false, false},
      {"turned and backwards", {1, 0, 0}, {0, 10, 10}, true, true, false},
      // Within 10 degrees of +Z the up is turned towards the screen's right
      // about a tilted axis and can end below the horizon of the screen.
      {"turned and upside down", {std::sin(tilt), 0, std::cos(tilt)}, {0, -10, 0}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewHost();
    // A turned case overwrites ArrowTransform, and NewHost leaves the manager as it was, so the
    // marker is put back for each case.
    m_->ArrowTransform = marker_;
    Layout(c.direction);
    EyeFrom(anchor_, c.eye);

    // The case is what the camera gives.
    double theta = 0;
    bool f1 = false, f2 = false;
    // Asks for the angle and flags with the same anchor, direction and side axis that the builder
    // stores, passed without the offset. The asserts below make sure each camera really produces
    // the case it is listed under; otherwise a row could pass without testing anything.
    ASSERT_TRUE(Tools::GetAxisLabelRotateAngle(ge::ToHost(anchor_), ge::ToHost(d_), ge::ToHost(side_), theta, f1, f2));
    ASSERT_EQ(theta > 0, c.turned) << theta;
    ASSERT_EQ(f1, c.backwards);
    ASSERT_EQ(f2, c.upside_down);

    LabelPlacement placement;
    ASSERT_TRUE(Create(placement));
    const vanthost::EntityRecord* text = host_->entities.FindEntity(placement.TextEntityId);
    ASSERT_NE(text, nullptr);

    const ge::Vector3d o = Offset();
    const ge::Matrix3d turn = ge::Matrix3d::rotation(theta, d_, anchor_ + o);
    // Half turns about the text's own centre first, then the turn.
    ge::Matrix3d expected = turn;
    // Multiplying on the right makes the half turn act on the text before the turn does. The
    // half-turn axes pass through the untouched centre, so they leave it in place; applied after
    // the turn, they would swing the text about a point it has already left.
    if (f1) expected.postMultBy(ge::Matrix3d::rotation(kPi, side_, centre_ + o));
    if (f2) expected.postMultBy(ge::Matrix3d::rotation(kPi, d_, centre_ + o));

    // With nothing to do, the builder makes no transform call at all, rather than setting an
    // identity matrix.
    if (!c.turned && !c.backwards && !c.upside_down) {
      EXPECT_EQ(host_->entities.TransformCalls(text->id), 0);
    } else {
      EXPECT_EQ(host_->entities.TransformCalls(text->id), 1);
      ASSERT_TRUE(text->transform.has_value());
      ExpectMatrixNear(*text->transform, expected);
      EXPECT_EQ(host_->entities.calls.back().number, 0);
    }
    // The arrows get the plain turn whenever there is one; otherwise what an
    // earlier label left.
    ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), c.turned ? turn : marker_);
    // The text centre ends where the arrows' turn puts it.
    const ge::Matrix3d applied = text->transform ? ge::FromHost(*text->transform) : ge::Matrix3d();
    ExpectNear(applied * (centre_ + o), turn * (centre_ + o));
  }
}

TEST_F(TextTurningTest, BackwardsOnlyIsTheHalfTurnAboutTheSideAxis) {
  Layout({1, 0, 0});
  EyeFrom(anchor_, {0, 10, 0});
  LabelPlacement placement;
  ASSERT_TRUE(Create(placement));
  const vanthost::EntityRecord* text = host_->entities.FindEntity(placement.TextEntityId);
  ASSERT_TRUE(text->transform.has_value());
  // The side axis is vertical here, so the half turn maps X to 2008 - X and Y to 4010 - Y around
  // the centre at (1004, 2005). A point one unit to the right at X = 1005 lands at 1003, and the
  // heights stay as they were.
  ExpectMatrixNear(*text->transform, ge::Matrix3d::rotation(kPi, side_, centre_ + Offset()));
  ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), marker_, 0);
}

TEST_F(TextTurningTest, WithoutCameraTheTextKeepsItsGeometry) {
  // Makes the camera query fail. Creation still has to succeed, leaving the text as built and the
  // arrows' turn as an earlier label left it.
  host_->view.answer = false;
  Layout({1, 0, 0});
  LabelPlacement placement;
  ASSERT_TRUE(Create(placement));
  EXPECT_EQ(host_->entities.Count("SetEntityTransform"), 0);
  ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), marker_, 0);
}

// Projects the created text's reading and up directions with the camera's
// screen axes at the text, for cameras all around the label.
TEST_F(TextTurningTest, ReadsRightwardAndUprightFromEverySide) {
  const ge::Vector3d directions[] = {{1, 0, 0}, {1, 1, 0}, {0.6, -0.8, 0}, {-1, 0.2, 0.5}, {0, 1, -0.3}};
  int checked = 0;
  int turned_and_flipped = 0;
  for (const ge::Vector3d& direction : directions) {
    Layout(direction);
    // 24 azimuths and 7 elevations for each of 5 directions make 840 views. Straight up and
    // straight down are left out.
    for (int azimuth = 0; azimuth < 360; azimuth += 15) {
      for (int elevation = -75; elevation <= 75; elevation += 25) {
        const double a = azimuth * kPi / 180, e = elevation * kPi / 180;
        const ge::Vector3d relative{50 * std::cos(e) * std::cos(a), 50 * std::cos(e) * std::sin(a),
                                    50 * std::sin(e)};
        EyeFrom(centre_, relative);
        // An axis pointing (nearly) at the eye reads neither way.
        Qx3DViewAPI::AcGeVector3d right_host, screen_up_host;
        ASSERT_TRUE(Tools::GetScreenAxes(ge::ToHost(centre_), right_host, screen_up_host));
        const ge::Vector3d right = ge::FromHost(right_host).normal();
        if (std::abs(d_.dotProduct(right)) < 0.1) continue;

        // Clears the records for this view. The camera just placed carries over to the new host,
        // so the text is built for the same view that was checked above.
        NewHost();
        LabelPlacement placement;
        ASSERT_TRUE(Create(placement));
        const vanthost::EntityRecord* text = host_->entities.FindEntity(placement.TextEntityId);
        ASSERT_NE(text, nullptr);
        const ge::Matrix3d m = text->transform ? ge::FromHost(*text->transform) : ge::Matrix3d();
        const auto& v = text->mesh.meshes[0].vertexChunks[0];
        const ge::Vector3d o = Offset();
        // The mesh holds coordinates without the offset, while the transform works on absolute
        // ones, so the offset is added before the matrix is applied.
        const ge::Point3d p0 = m * (Position(v[0]) + o), p1 = m * (Position(v[1]) + o),
                          p3 = m * (Position(v[3]) + o);
        const ge::Vector3d reading = p0 - p1;  // from u = 0 to u = 1
        const ge::Vector3d text_up = p3 - p0;  // from v = 1 to v = 0
        const ge::Point3d shown_centre = m * (centre_ + o) - o;
        // The axes are taken again at the place where the text is shown, because the turn about
        // the anchor's axis moves the centre. The offset was subtracted above since this call
        // takes points without it.
        ASSERT_TRUE(Tools::GetScreenAxes(ge::ToHost(shown_centre), right_host, screen_up_host));
        const ge::Point3d eye = ge::FromHost(host_->view.Camera().eye);
        const std::string where = "direction (" + std::to_string(d_.x) + ", " + std::to_string(d_.y) + ", " +
                                  std::to_string(d_.z) + ") azimuth " + std::to_string(azimuth) +
                                  " elevation " + std::to_string(elevation);
        EXPECT_GT(reading.dotProduct(ge::FromHost(right_host)), 0) << where;
        EXPECT_GT(text_up.dotProduct(ge::FromHost(screen_up_host)), 0) << where;
        // Seen from its front, so not mirrored.
        EXPECT_GT(reading.crossProduct(text_up).dotProduct(eye - (shown_centre + o)), 0) << where;

        // A settled view without a camera change computes the same matrix
        // from the placement, so the label reads the same afterwards.
        PipeLabelInfo near;
        near.Name = placement.Name;
        m_->NearPipeLabels = {near};
        ASSERT_TRUE(ReorientPipeLabels(*m_, block_, {placement}));
        // After reorientation a transform is present even where creation set none. In that case m
        // is the identity, and the new matrix has to equal it.
        ASSERT_TRUE(text->transform.has_value()) << where;
        ExpectMatrixNear(*text->transform, m, 1e-9);
        double theta = 0;
        bool f1 = false, f2 = false;
        ASSERT_TRUE(Tools::GetAxisLabelRotateAngle(ge::ToHost(placement.AnchorPoint), ge::ToHost(placement.Direction),
                                                   ge::ToHost(placement.UpVector), theta, f1, f2));
        if (theta > 0 && f1) ++turned_and_flipped;
        ++checked;
      }
    }
  }
  // Guards against the loop passing because nearly every view was skipped, or because none of them
  // combined a turn with a half turn.
  EXPECT_GT(checked, 200);
  EXPECT_GT(turned_and_flipped, 20);  // the case that used to read backwards
}

// ---- the other members -----------------------------------------------------------

TEST_F(TextTurningTest, PathArrowTextTurnsAboutItsMark) {
  Layout({1, 0, 0});
  EyeFrom(anchor_, {0, 10, 10});  // turned and backwards
  TextAnchor mark;
  // Pivot, mark and text position are three different points, also in height (6, 6.5 and 6.3), so
  // using one in place of another changes the matrix. The turn goes about the pivot, the half turn
  // about the mark's position.
  mark.Position = {7, 5, 6.5};
  const ge::Point3d pivot{4, 5, 6};
  ASSERT_TRUE(CreateTextEntity(*m_, block_, mark, pivot, MakeText({6, 5, 6.3}, d_, n_, 0.6), up_));
  ASSERT_FALSE(mark.TextEntityId.IsNull());
  EXPECT_TRUE(mark.ReservedId.IsNull());
  EXPECT_EQ(m_->PathLabelEntities, std::vector<QxVant::ID>{mark.TextEntityId});
  EXPECT_TRUE(m_->PipeLabelEntities.empty());

  double theta = 0;
  bool f1 = false, f2 = false;
  ASSERT_TRUE(Tools::GetAxisLabelRotateAngle(ge::ToHost(pivot), ge::ToHost(d_), ge::ToHost(side_), theta, f1, f2));
  ASSERT_GT(theta, 0);
  ASSERT_TRUE(f1);
  const ge::Vector3d o = Offset();
  const ge::Matrix3d turn = ge::Matrix3d::rotation(theta, d_, pivot + o);
  // The right-hand factor acts first, so the text is flipped about its mark and then turned with
  // the arrows. ArrowTransform, checked below, holds the turn alone.
  const ge::Matrix3d expected = turn * ge::Matrix3d::rotation(kPi, side_, mark.Position + o);
  const vanthost::EntityRecord* text = host_->entities.FindEntity(mark.TextEntityId);
  ASSERT_TRUE(text->transform.has_value());
  ExpectMatrixNear(*text->transform, expected);
  ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), turn);
}

TEST_F(TextTurningTest, PairLabelTextIsNotTurned) {
  host_->entities.imageSize = std::make_pair(200u, 50u);
  // The same kind of view that turns and flips the other families, so an untouched text here is
  // due to the family and not to a harmless camera.
  EyeFrom(anchor_, {0, 10, 10});
  const int queries = host_->view.queries;
  PairLabelPlacement placement;
  const ge::Point3d t{1, 2, 3}, pivot{0, 2, 3};
  const ge::Vector3d d{0, 1, 0}, u{0, 0, 1};
  ASSERT_TRUE(CreateTextEntity(*m_, block_, placement, pivot, MakeText(t, d, {1, 0, 0}, 0.6), u));

  const vanthost::EntityRecord* text = host_->entities.FindEntity(placement.TextEntityId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(host_->entities.TransformCalls(text->id), 0);
  EXPECT_EQ(host_->view.queries, queries);
  ExpectMatrixNear(ge::ToHost(m_->ArrowTransform), marker_, 0);
  EXPECT_EQ(m_->PairLabelEntities, std::vector<QxVant::ID>{placement.TextEntityId});

  // Starts at T and runs w = 2.4 along D, centred across U.
  const auto& v = text->mesh.meshes[0].vertexChunks[0];
  ASSERT_EQ(v.size(), 4u);
  // The length 0.6 x 200 / 50 = 2.4 is laid out once, from Y = 2 to 4.4, not to both sides as in
  // the other families. Across it the height is split evenly, 3 - 0.3 = 2.7 to 3 + 0.3 = 3.3.
  const ge::Point3d expected[4] = {{1, 2, 2.7}, {1, 4.4, 2.7}, {1, 4.4, 3.3}, {1, 2, 3.3}};
  // Corner 0 is the start of the text here and so has u = 0, whereas in the pipe label's rectangle
  // it is the far end with u = 1.
  const double uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(Position(v[i]), expected[i], 1e-12);
    EXPECT_EQ(v[i].u, uv[i][0]);
    EXPECT_EQ(v[i].v, uv[i][1]);
    EXPECT_EQ(v[i].normal[2], 0);
  }
  const auto& tri = text->mesh.meshes[0].triangleChunks[0];
  ASSERT_EQ(tri.size(), 2u);
  EXPECT_EQ(tri[1].index[2], 3);

  // The builder computes this centre itself, half the length along D from the start: 2 + 1.2 =
  // 3.2. For pipe labels the centre comes from the caller instead.
  ExpectNear(placement.TextCentre, {1, 3.2, 3}, 1e-12);
  EXPECT_EQ(placement.PivotPoint, pivot);
  EXPECT_EQ(placement.TextDirection, d);
  // Axis takes the up argument of the call as it stands, so a caller's choice of up is kept in the
  // placement.
  EXPECT_EQ(placement.Axis, u);
  EXPECT_TRUE(placement.ShaftEntityId.IsNull());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
