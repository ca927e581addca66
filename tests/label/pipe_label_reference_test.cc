// Pipe labels against a second implementation of what they promise: the up
// vector, where a new label's text rectangle and flow arrow lie, what the
// host is asked for and in which order, what the records and placements
// hold afterwards, and which labels the add and view passes create, show
// and hide. Seeded random settings, points and views, and a few tables.
// A new text's turn is the rules' turn with its half turns first (the
// arrows get the plain turn by the angle) unless that leaves it illegible
// from the camera; then it is only checked to read.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "forget_label_objects.h"
#include "host/host_model_data.h"
#include "label/label_entities.h"
#include "label/label_legibility.h"
#include "label/pipe_labels.h"
#include "module/module.h"
#include "qxvant/codec/data_block_file.h"
#include "recording_host.h"
#include "reference_math.h"
#include "tools_reference.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxVant::ID;
using ref::V;

// The angle whose cosine is -1, which gives pi in double precision without relying on a constant
// that standard C++ of any age may lack.
const double kPi = std::acos(-1.0);

// These four carry values between the reference's V and the ge types of the code under test, so
// that the expected geometry is worked out on V alone and shares no vector operators with what it
// checks.
V Of(const ge::Vector3d& v) { return {v.x, v.y, v.z}; }
V Of(const ge::Point3d& v) { return {v.x, v.y, v.z}; }
ge::Point3d Pt(V v) { return {v.x, v.y, v.z}; }
ge::Vector3d Vec(V v) { return {v.x, v.y, v.z}; }

// ---------------------------------------------------------------- reference

V UpVector(V v) {
  const V d = ref::Unit(v);
  const double degree = kPi / 180;
  // Less than one degree from vertical, the cross product with Z is too short to give a steady
  // sideways direction, so a fixed one is used. Both ends count: a pipe running down gets the same
  // (-1, 0, 0) as one running up.
  if (ref::Angle(d, {0, 0, 1}) < degree || ref::Angle(d, {0, 0, -1}) < degree) return {-1, 0, 0};
  // The part of Z that lies across d, deliberately not scaled to unit length: its length is the
  // sine of the angle to the vertical. For v = (1, 0, 1), d is (0.707, 0, 0.707), the inner
  // product (0, -0.707, 0), and the result (-0.5, 0, 0.5), of length 0.707.
  return ref::Cross(ref::Cross(d, {0, 0, 1}), d);
}

// Filled by position in braces, as in Use({2, 0.2, 0.2, 0.3, 0.6}), so the order of the members is
// part of how the tests read: total length 2, both scales 0.2, gap 0.3, text height 0.6.
struct Settings {
  double total_length, length_scale, width_scale, arrow_text_distance, text_height;
};

// What one label's creation makes, for image width x height.
struct Expected {
  // t is the middle of the text's lower edge, d and u are the unit direction and unit up. n and s
  // are left at their natural length, which shrinks towards zero as the pipe nears the vertical,
  // and u does not.
  V t, d, u, n, s, centre, anchor;
  V quad[4];
  double uv[4][2];
  bool gravity = false;
  // The arrow is worked out for every kind of label, but the test looks at it only for a gravity
  // label, where the host has entities to compare it with.
  V shaft[2];
  V head[3];
};

Expected Reference(const Settings& k, V axis_point, V base, V direction, bool gravity, uint32_t width,
                   uint32_t height) {
  Expected e;
  e.d = ref::Unit(direction);
  // UpVector gives a shorter vector the steeper the pipe is, and the distances below are true
  // lengths along up, so it has to be scaled to unit length here.
  e.u = ref::Unit(UpVector(e.d));
  e.t = base + k.arrow_text_distance * e.u;
  // n and s come from the pipe direction itself and not from u. Near the vertical u switches to
  // -X, while n and s just become tiny, so the two must not be swapped for each other.
  e.n = ref::Cross(e.d, {0, 0, 1});
  e.s = ref::Cross(e.n, e.d);
  // The gap lifts the lower edge off the base point and half the text height leads on to the
  // middle: with a gap of 0.3 and a height of 0.6 the centre lies 0.3 + 0.3 = 0.6 from the base.
  e.centre = base + (k.text_height * 0.5 + k.arrow_text_distance) * e.u;
  e.anchor = axis_point;
  const double h = k.text_height;
  // The multiplication by the double comes first, so the two pixel counts are never divided as
  // integers. w is the reach to each side of the middle: a height of 0.6 and an image of 200 x 100
  // give w = 1.2 and a rectangle 2.4 wide.
  const double w = h * width / height;
  // Corner order matters, since the triangle indices checked later refer to it: lower far end,
  // lower near end, upper near end, upper far end, seen along d. The texture's v is 1 on the lower
  // edge and 0 on the upper one, because image rows count downwards.
  const V quad[4] = {e.t + w * e.d, e.t - w * e.d, e.t + h * e.u - w * e.d, e.t + h * e.u + w * e.d};
  const double uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    e.quad[i] = quad[i];
    e.uv[i][0] = uv[i][0];
    e.uv[i][1] = uv[i][1];
  }
  e.gravity = gravity;
  // The shaft is centred on the base point and runs with the flow. For length 2 and scales of 0.2
  // it goes from -1 to +1 along d; the head's back edge lies a = 0.4 behind the tip, and its
  // corners hw = 0.2 to either side.
  const double half = k.total_length * 0.5;
  const V s1 = base - half * e.d, s2 = base + half * e.d;
  const V back = ref::Unit(s1 - s2);
  const double a = k.length_scale * k.total_length;
  const double hw = k.width_scale * k.total_length * 0.5;
  const V c = s2 + a * back;
  e.shaft[0] = s1;
  e.shaft[1] = s2;
  // Side, tip, side: the tip is the middle vertex and coincides with the end of the shaft.
  e.head[0] = c + hw * e.u;
  e.head[1] = s2;
  e.head[2] = c - hw * e.u;
  return e;
}

// ------------------------------------------------------------------ fixture

// The recording host's entities with the visibility calls logged as well.
class PassEntities : public label_test::RecordingEntities {
 public:
  // The call is logged before it is passed on and whatever it returns, so that repeated calls and
  // their order stay visible, which the final hidden flag of an entity alone would not show.
  bool SetEntityHidden(const ID& id, bool hidden) override {
    hidden_calls.emplace_back(id, hidden);
    return RecordingEntities::SetEntityHidden(id, hidden);
  }
  // Grows for the life of the host. The pass test notes the length before a step and compares only
  // what follows.
  std::vector<std::pair<ID, bool>> hidden_calls;
};

// Owns the three host parts that the block points into. The block holds plain addresses, so this
// object has to stay where it is and outlive each use of the block, which is why the fixture keeps
// it behind a unique_ptr.
struct PassHost {
  label_test::RecordingView view;
  vanthost::HostScene scene;
  PassEntities entities;

  QxVant::APP::HostBlock Install() {
    QxVant::APP::HostBlock block;
    block.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene);
    block.entries[2] = static_cast<QxVant::APP::IHostView*>(&view);
    block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&entities);
    // The block is both returned and stored in the module, because the code under test gets it as
    // an argument while other code may ask the module for it.
    qxvant::Module::Host() = block;
    return block;
  }
};

class PipeLabelReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { qxvant::Module::Reset(); }

  // The module is reset first and the manager fetched afterwards, so that records, flags and
  // settings of an earlier test or run are gone. A caller that added further entries to block_ has
  // to add them again, since block_ is replaced.
  void Fresh() {
    qxvant::Module::Reset();
    host_ = std::make_unique<PassHost>();
    block_ = host_->Install();
    m_ = &CPipeLabelMng::GetInstance();
    m_->ShowPipeLabel = true;
    m_->ShowDistance = 200;
  }
  // A fresh host for the same manager, whose host object lists and
  // placements are emptied.
  void NewHost() {
    host_ = std::make_unique<PassHost>();
    block_ = host_->Install();
    label_test::ForgetLabelObjects(*m_);
  }
  void Use(const Settings& k) {
    m_->TotalLength = k.total_length;
    m_->LengthScale = k.length_scale;
    m_->WidthScale = k.width_scale;
    m_->ArrowTextDistance = k.arrow_text_distance;
    m_->TextHeight = k.text_height;
  }
  void Camera(V eye, V look_at, V up) {
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ref::P(eye);
    camera.lookAt = ref::P(look_at);
    camera.up = ref::W(up);
    host_->view.PlaceCamera(camera);
  }

  std::unique_ptr<PassHost> host_;
  // Holds addresses inside *host_; the two are replaced together in Fresh and NewHost, and
  // replacing just one would leave dangling pointers.
  QxVant::APP::HostBlock block_;
  // Not owned: the manager belongs to the module, and Fresh fetches it again after each reset.
  CPipeLabelMng* m_ = nullptr;
};

PipeLabelInfo Record(const std::string& name, int32_t kind, V axis_point, V base, V direction) {
  PipeLabelInfo r;
  r.Name = name;
  r.PipeKind = kind;
  r.Text = "DN" + name;
  // One item in each of the three arrays is what a label needs to be created. Axis point and label
  // point are separate arguments so that a test can tell which of them a result was taken from.
  r.AxisPoints = {Pt(axis_point)};
  r.LabelPoints = {Pt(base)};
  r.Directions = {Vec(direction)};
  return r;
}

// A coordinate that is not a number makes the gap not a number too, and then both EXPECT_LT and a
// comparison with 0 fail, so damaged results cannot slip through.
double Gap(V a, V b) { return ref::Norm(a - b); }

// ---------------------------------------------------------------- up vector

TEST(PipeLabelUpVectorReference, RandomAndNearVerticalDirections) {
  std::mt19937_64 rng(5201);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 3000; ++i) {
    V v = ref::RandomVector(rng, 10);
    // Random directions rarely fall near the vertical, so every second case is placed there on
    // purpose: the tilt runs from 0 to 3 degrees, which puts about a third of these cases inside
    // the fallback.
    if (i % 2 == 0) {
      // Within a few degrees of up or down, either side of the 1 degree rule.
      const double tilt = unit(rng) * 3 * kPi / 180, turn = unit(rng) * 2 * kPi;
      // The result jumps at one degree, from (-1, 0, 0) to a vector about 0.017 long. So close to
      // the limit, rounding may send the two implementations to different sides without either
      // being wrong.
      if (std::fabs(tilt - kPi / 180) < 1e-9) continue;
      // Lengths from 0.01 to about 100 show that the answer depends on the direction alone.
      const double length = 0.01 + 100 * unit(rng);
      v = length * V{std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt)};
      // Mirrors half of the near-vertical cases, so that steep falls are tried as often as steep
      // rises.
      if (i % 4 == 0) v = -1.0 * v;
    }
    SCOPED_TRACE(i);
    const V got = Of(MakeLabelUpVector(Vec(v)));
    EXPECT_LT(Gap(got, UpVector(v)), 1e-12) << got.x << " " << got.y << " " << got.z;
  }
}

// ------------------------------------------------------------------ creation

// One label made from random settings, points, direction, image size, origin
// offset and camera: the host calls in order and their arguments, the record,
// the placement and the manager's lists.
TEST_F(PipeLabelReferenceTest, RandomLabelsAreMadeAsTheReferenceSays) {
  // The engine's numbers are fixed by the standard, but those of the distributions are not, so
  // another standard library draws other cases. The limits at the end therefore have to leave
  // room.
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<uint32_t> pixels(1, 400);
  const int32_t kinds[] = {1000, 1001, 1002};
  // Count how often each kind of turn came up; without them the test could pass while one of the
  // branches at its end was never entered.
  int turned = 0, mended = 0;
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    // With a new host and emptied lists each round, the log and the lists hold this one label, and
    // the exact sizes below can be checked.
    NewHost();
    // Braces evaluate their parts from left to right, so each member always gets the same draw.
    // Total length and text height start above zero, which keeps the shaft and the rectangle from
    // collapsing.
    const Settings k{0.1 + 5 * unit(rng), unit(rng), unit(rng), 2 * unit(rng), 0.05 + 2 * unit(rng)};
    Use(k);
    // Every fourth round has no offset, so a failure seen only in the others points to the
    // handling of the offset.
    const V offset = i % 4 == 0 ? V{} : ref::RandomVector(rng, 500);
    host_->scene.SetOriginOffset(ref::W(offset));
    const V base = ref::RandomVector(rng, 100);
    // Up to a short way from the base, so that taking the axis point for the label point, or the
    // reverse, changes the result.
    const V axis_point = base + ref::RandomVector(rng, 2);
    V direction = ref::RandomVector(rng, 5);
    // At most 0.001 sideways on a height of 3 is a tilt of about 0.02 degrees, well inside the
    // fallback. Multiples of 10 point up, the other multiples of 5 down.
    if (i % 5 == 0) direction = V{0.001 * unit(rng), 0, i % 10 == 0 ? 3.0 : -3.0};  // (nearly) vertical
    const V eye = base + offset + ref::RandomVector(rng, 50), camera_up = ref::Unit(ref::RandomVector(rng, 1));
    // The camera is placed in absolute coordinates, base plus offset, whereas the record holds its
    // points without the offset.
    Camera(eye, base + offset, camera_up);
    const uint32_t width = pixels(rng), height = pixels(rng);
    host_->entities.imageSize = std::make_pair(width, height);
    const int32_t kind = kinds[i % 3];
    const bool gravity = kind == 1001;

    PipeLabelInfo record = Record("L" + std::to_string(i), kind, axis_point, base, direction);
    const Expected e = Reference(k, axis_point, base, direction, gravity, width, height);
    // Taken before the creation, because a text that needs no turn by an angle must leave this
    // matrix as it was, and after the call there would be nothing to compare with.
    const ge::Matrix3d arrows_before = m_->ArrowTransform;
    ASSERT_TRUE(CreatePipeLabel(*m_, block_, record));

    // The record and its placement.
    EXPECT_TRUE(record.Shown);
    // An assertion that stops the test, since the ids are indexed below: text first, then shaft
    // and head for a gravity label.
    ASSERT_EQ(record.EntityIds.size(), gravity ? 3u : 1u);
    ASSERT_EQ(m_->PipeLabelPlacements.size(), 1u);
    const LabelPlacement& l = m_->PipeLabelPlacements[0];
    EXPECT_EQ(l.Name, record.Name);
    EXPECT_LT(Gap(Of(l.TextCentre), e.centre), 1e-9);
    EXPECT_LT(Gap(Of(l.AnchorPoint), e.anchor), 1e-12);
    EXPECT_LT(Gap(Of(l.Direction), e.d), 1e-12);
    EXPECT_LT(Gap(Of(l.Normal), e.n), 1e-12);
    EXPECT_LT(Gap(Of(l.UpVector), e.s), 1e-12);
    EXPECT_EQ(l.TextEntityId, record.EntityIds[0]);
    // A label without an arrow keeps null ids in its placement, so later code can tell that there
    // are no pieces to turn along with the text.
    EXPECT_EQ(l.ShaftEntityId, gravity ? record.EntityIds[1] : ID());
    EXPECT_EQ(l.HeadEntityId, gravity ? record.EntityIds[2] : ID());
    EXPECT_EQ(m_->PipeLabelEntities, record.EntityIds);

    // The host calls, in order.
    const auto& calls = host_->entities.calls;
    // Each step uses what the one before gave: the image goes into the texture, the texture into
    // the material, and the mesh comes last.
    std::vector<std::string> expected_ops = {"RenderTextImage", "CreateTexture", "CreateMaterial", "CreateCompanion",
                                             "CreateMeshEntity"};
    std::size_t at = 0;
    ASSERT_GE(calls.size(), expected_ops.size());
    for (; at < expected_ops.size(); ++at) EXPECT_EQ(calls[at].op, expected_ops[at]);
    EXPECT_EQ(calls[2].number, 1);
    EXPECT_EQ(calls[3].number, 1);
    EXPECT_EQ(calls[4].id, record.EntityIds[0]);
    // The text gets a transform only if it needs turning. The call is accepted here when present;
    // whether it had to be there is settled at the end of the round.
    if (at < calls.size() && calls[at].op == "SetEntityTransform") {
      EXPECT_EQ(calls[at].id, record.EntityIds[0]);
      EXPECT_EQ(calls[at].number, 0);
      ++at;
    }
    if (gravity) {
      // Shaft and head each get a material and a companion of their own and always a transform, so
      // an arrow adds eight calls to the log.
      for (int piece = 1; piece <= 2; ++piece) {
        const char* ops[] = {"CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity", "SetEntityTransform"};
        for (const char* op : ops) {
          ASSERT_LT(at, calls.size());
          EXPECT_EQ(calls[at].op, op);
          ++at;
        }
        // at already stands behind the four calls, hence the offsets counted backwards from it.
        EXPECT_EQ(calls[at - 4].number, 1);
        EXPECT_EQ(calls[at - 3].number, 1);
        EXPECT_EQ(calls[at - 2].id, record.EntityIds[piece]);
        EXPECT_EQ(calls[at - 1].id, record.EntityIds[piece]);
        EXPECT_EQ(calls[at - 1].number, 0);
      }
    }
    // Nothing may follow the expected calls, so a stray extra request to the host fails here.
    EXPECT_EQ(at, calls.size());

    // The text: colours, texture, material, rectangle, entity record.
    EXPECT_EQ(host_->entities.renderedText, record.Text);
    EXPECT_EQ(host_->entities.textColour, 0xFFFFFFFFu);
    EXPECT_EQ(host_->entities.secondColour, 0x00FFFFFFu);

    ASSERT_EQ(host_->entities.Textures().size(), 1u);
    const auto& texture = host_->entities.Textures()[0];
    EXPECT_EQ(m_->PipeLabelTextures, std::vector<ID>{texture.id});
    EXPECT_TRUE(texture.info.name.empty());
    EXPECT_EQ(texture.info.image.width, width);
    EXPECT_EQ(texture.info.image.height, height);

    const auto& materials = host_->entities.Materials();
    ASSERT_EQ(materials.size(), gravity ? 3u : 1u);
    ASSERT_EQ(m_->PipeLabelMaterials.size(), materials.size());
    ASSERT_EQ(m_->PipeLabelCompanions.size(), materials.size());
    // Materials are made in the order text, shaft, head, so index 0 is the text and the manager's
    // lists have to run in step with the host's.
    for (std::size_t j = 0; j < materials.size(); ++j) {
      const auto& mat = materials[j];
      const bool text = j == 0;
      EXPECT_EQ(m_->PipeLabelMaterials[j], mat.id);
      EXPECT_FALSE(mat.id.IsNull());
      EXPECT_EQ(mat.number, 1);
      EXPECT_EQ(mat.info.id, mat.id);
      EXPECT_TRUE(mat.info.name.empty());
      EXPECT_EQ(mat.info.kind, text ? 2 : 1);
      // The arrow pieces are plainly coloured and refer to no texture, which shows as a null id.
      EXPECT_EQ(mat.info.textureId, text ? texture.id : ID());
      EXPECT_EQ(mat.info.value1, 0.0f);
      EXPECT_EQ(mat.info.value2, 1.0f);
      EXPECT_EQ(mat.info.value3, 0.1f);
      EXPECT_EQ(mat.info.flag, text ? 1 : 0);
      // The text is full white in colour1 and the arrow 0.6 grey, while the fourth part is 1 for
      // both. In colour2 and colour3 it is the fourth part that differs: 1 for the text, 0 for the
      // arrow.
      const float c1 = text ? 1.0f : 0.6f;
      const float c23[4] = {1.0f, 1.0f, 1.0f, text ? 1.0f : 0.0f};
      const float c4[4] = {0, 0, 0, 1};
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(mat.info.colour1[c], c == 3 ? 1.0f : c1);
        EXPECT_EQ(mat.info.colour2[c], c23[c]);
        EXPECT_EQ(mat.info.colour3[c], c23[c]);
        EXPECT_EQ(mat.info.colour4[c], c4[c]);
      }
      EXPECT_FALSE(m_->PipeLabelCompanions[j].IsNull());
    }

    const vanthost::EntityRecord* text = host_->entities.FindEntity(record.EntityIds[0]);
    ASSERT_NE(text, nullptr);
    const Qx3DViewAPI::EntityInfo& info = text->mesh;
    // The host name of the text is its own id written out, so the id has to exist before the
    // entity record is filled.
    EXPECT_EQ(info.name, ref::GuidText(record.EntityIds[0]));
    EXPECT_EQ(info.flag, 0);
    EXPECT_EQ(info.colour, (Qx3DViewAPI::Colour{0, 0, 0, 0}));
    EXPECT_TRUE(info.triangles.empty());
    EXPECT_TRUE(info.texts.empty());
    EXPECT_TRUE(info.children.empty());
    EXPECT_TRUE(info.customData.caption.empty());
    ASSERT_EQ(info.meshes.size(), 1u);
    ASSERT_EQ(info.meshes[0].vertexChunks.size(), 1u);
    ASSERT_EQ(info.meshes[0].triangleChunks.size(), 1u);
    const auto& quad = info.meshes[0].vertexChunks[0];
    ASSERT_EQ(quad.size(), 4u);
    for (int c = 0; c < 4; ++c) {
      EXPECT_LT(Gap(ref::Of(quad[c].position), e.quad[c]), 1e-9) << "corner " << c;
      // The rectangle carries zero normals, unlike the arrow vertices below, which carry (0, 0,
      // 1).
      EXPECT_EQ(ref::Norm(ref::Of(quad[c].normal)), 0) << "corner " << c;
      EXPECT_EQ(quad[c].u, e.uv[c][0]) << "corner " << c;
      EXPECT_EQ(quad[c].v, e.uv[c][1]) << "corner " << c;
    }
    const auto& triangles = info.meshes[0].triangleChunks[0];
    ASSERT_EQ(triangles.size(), 2u);
    // Both triangles share the diagonal from corner 0 to corner 2 and go round in the same sense;
    // a different corner order would fold the rectangle.
    const int expected_triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; ++t) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(triangles[t].index[c], expected_triangles[t][c]);
    }

    // The flow arrow.
    if (gravity) {
      const vanthost::EntityRecord* shaft = host_->entities.FindEntity(record.EntityIds[1]);
      const vanthost::EntityRecord* head = host_->entities.FindEntity(record.EntityIds[2]);
      ASSERT_NE(shaft, nullptr);
      ASSERT_NE(head, nullptr);
      // The shaft is a line of two vertices, the head a filled triangle of three, and lineFlag is
      // what tells the host which of the two it gets.
      const struct {
        const vanthost::EntityRecord* entity;
        const V* points;
        std::size_t n;
        uint8_t line;
      } pieces[] = {{shaft, e.shaft, 2, 1}, {head, e.head, 3, 0}};
      for (const auto& piece : pieces) {
        const auto& p = piece.entity->primitive;
        EXPECT_EQ(p.lineFlag, piece.line);
        EXPECT_EQ(p.colour, (Qx3DViewAPI::Colour{255, 255, 255, 0}));
        ASSERT_EQ(p.vertices.size(), piece.n);
        for (std::size_t c = 0; c < piece.n; ++c) {
          EXPECT_LT(Gap(ref::Of(p.vertices[c].position), piece.points[c]), 1e-9) << "vertex " << c;
          EXPECT_EQ(Gap(ref::Of(p.vertices[c].normal), {0, 0, 1}), 0);
          EXPECT_EQ(p.vertices[c].u, 0);
          EXPECT_EQ(p.vertices[c].v, 0);
        }
        // The arrow pieces take what the text left in ArrowTransform.
        ASSERT_TRUE(piece.entity->transform.has_value());
        // Compared exactly, because the pieces get a copy of the matrix and no new calculation. If
        // this text needed no turn by an angle, that matrix is the one an earlier label left
        // there.
        EXPECT_EQ(ref::Distance(ref::Of(*piece.entity->transform), ref::Of(ge::ToHost(m_->ArrowTransform))), 0);
      }
    }

    // The turn of the new text: the rules' angle and flags at the anchor
    // (screen axes there, the axis D, the side S), the half turns about the
    // text centre first, then the angle about D through the anchor, and the
    // arrows get the plain turn by the angle. Only a text that this leaves
    // illegible from the camera is turned otherwise.
    struct {
      double angle;
      bool f1, f2;
    } turn;
    // The axis point goes in without the offset, which the reference adds by itself. The rotations
    // below work in absolute coordinates and add it explicitly.
    ref::ToolsReference{eye, camera_up, offset}.RotateAngle(axis_point, e.d, e.s, false, turn.angle, turn.f1, turn.f2);
    ref::M today = ref::Rotation(turn.angle, e.d, axis_point + offset);
    const V centre = e.centre + offset;
    // The factor multiplied on last acts first: the half turn about the side, then the one about
    // the direction, then the turn by the angle. The half turns pass through the text centre, so
    // they flip the text in place, while the angle swings it round the anchor.
    if (turn.f2) today = ref::Mul(today, ref::Rotation(kPi, e.d, centre));
    if (turn.f1) today = ref::Mul(today, ref::Rotation(kPi, e.s, centre));
    Qx3DViewAPI::HostCamera camera = host_->view.Camera();
    // Whether a text reads is decided by the library's own IsLegible and not by a second
    // implementation, so this test relies on it to choose which of the branches below applies.
    const LabelView view = MakeLabelView(camera, Vec(offset));
    // The text before any turn. Its centre, half the height above the lower edge, is the same
    // point as e.centre.
    const BuiltText built{Pt(e.t + (k.text_height / 2) * e.u), Vec(e.d), Vec(e.u), true, k.text_height / 2};
    ge::Matrix3d today_ge;
    std::copy(today.m, today.m + 16, today_ge.m);
    // Rounding errors grow with the size of the coordinates, which reach several hundred with the
    // offset, so the tolerance grows with them.
    const double scale = 1 + ref::Norm(axis_point + offset) + ref::Norm(centre);
    if (!IsLegible(view, built, Vec(e.d), today_ge)) {
      // Turned anew, so that it reads from the camera.
      ++mended;
      ASSERT_TRUE(text->transform.has_value());
      // The replacement turn is not pinned to one matrix; any turn that reads from this camera
      // passes.
      EXPECT_TRUE(IsLegible(view, built, Vec(e.d), ge::FromHost(*text->transform)));
    } else if (turn.angle > 0 || turn.f1 || turn.f2) {
      ++turned;
      ASSERT_TRUE(text->transform.has_value());
      EXPECT_LT(ref::Distance(ref::Of(*text->transform), today), 1e-9 * scale);
      // Only a turn by an angle reaches the arrows. Half turns put the text the right way up and
      // leave the arrow matrix exactly as it was.
      if (turn.angle > 0) {
        EXPECT_LT(
            ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Rotation(turn.angle, e.d, axis_point + offset)),
            1e-9 * scale);
      } else {
        EXPECT_EQ(ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Of(ge::ToHost(arrows_before))), 0);
      }
    } else {
      // With no angle and no half turn the host must not have been asked for a transform at all.
      EXPECT_FALSE(text->transform.has_value());
      EXPECT_EQ(ref::Distance(ref::Of(ge::ToHost(m_->ArrowTransform)), ref::Of(ge::ToHost(arrows_before))), 0);
    }
  }
  // Of 400 rounds more than half have to be compared with the exact matrix and more than 50 have
  // to need mending, so that neither branch goes untested unnoticed.
  EXPECT_GT(turned, 200);
  EXPECT_GT(mended, 50);
}

// ------------------------------------------------------------------- passes

// What the add and view passes do to a set of records, step by step.
struct PassModel {
  // What the model remembers of a record: enough to foretell the host calls without knowing any
  // ids.
  struct Rec {
    V base;
    bool gravity = false;
    // Means that a creation has succeeded, not that the label is visible now: hiding a label
    // leaves it set, so that coming back within reach makes nothing new.
    bool shown = false;
    // A count and not a fixed 1 or 3, since failed creations leave their text behind.
    std::size_t entities = 0;
  };
  std::vector<Rec> recs;
  // Entities are named by position because their ids exist only once the code under test has run;
  // the test turns the positions into ids afterwards.
  std::vector<std::pair<std::size_t, std::pair<std::size_t, bool>>> hidden;  // record, entity, flag
  std::vector<std::size_t> near;
  std::size_t placements = 0;

  void Hide(std::size_t i, bool flag) {
    // Goes over everything the record has gathered, the leftovers of failed creations included. A
    // record without entities adds nothing.
    for (std::size_t k = 0; k < recs[i].entities; ++k) hidden.push_back({i, {k, flag}});
  }
  // A creation makes the text, then (gravity) the two arrow pieces; with
  // primitives refused the text stays and the creation fails.
  void Create(std::size_t i, bool refuse_primitives) {
    Rec& r = recs[i];
    r.entities += 1;
    // shown stays false, so the next visit within reach starts again with a further text. Two
    // refusals and then a success leave 1 + 1 + 3 = 5 entities and one placement.
    if (r.gravity && refuse_primitives) return;
    if (r.gravity) r.entities += 2;
    r.shown = true;
    ++placements;
  }
  void Visit(std::size_t i, V eye, V offset, bool show, double reach, bool refuse) {
    Rec& r = recs[i];
    if (!show) {
      // With labels off a visit hides whatever the record has, shown or not, which also covers a
      // text left by a failed creation.
      Hide(i, true);
      return;
    }
    const double d = ref::Norm(eye - (r.base + offset));
    // A distance that is not a number fails this comparison, so such a record counts as out of
    // reach and is never made.
    if (d <= reach) {
      if (!r.shown) Create(i, refuse);
      // Follows even a failed creation: the text that was left is still switched to visible, and
      // the record still joins the near list.
      Hide(i, false);
      near.push_back(i);
    } else if (r.shown) {
      Hide(i, true);
    }
  }
  void Add(Rec r, V eye, V offset, bool show, double reach, bool refuse) {
    // The near list is emptied even when labels are off, so it holds the new record or nothing.
    near.clear();
    recs.push_back(r);
    // Labels off: the new record is neither made nor hidden.
    if (show) Visit(recs.size() - 1, eye, offset, show, reach, refuse);
  }
  void Update(V eye, V offset, bool show, double reach, bool refuse) {
    near.clear();
    for (std::size_t i = 0; i < recs.size(); ++i) Visit(i, eye, offset, show, reach, refuse);
  }
};

TEST_F(PipeLabelReferenceTest, RandomPassesCreateShowAndHideAsTheReferenceSays) {
  std::mt19937_64 rng(31337);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    Fresh();
    Use({2, 0.2, 0.2, 0.3, 0.6});
    Camera({0, 0, 50}, {0, 0, 0}, {0, 1, 0});
    PassModel model;
    V offset{};
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      // About one step in five has labels off, often enough to turn shown labels off and on again
      // within a run.
      const bool show = unit(rng) > 0.2;
      // Now and then a reach of almost the largest double (an edited settings file).
      const double reach = unit(rng) < 0.1 ? 1e308 : 20 + 80 * unit(rng);
      const bool refuse = unit(rng) < 0.15;
      if (unit(rng) < 0.1) offset = ref::RandomVector(rng, 30);
      host_->scene.SetOriginOffset(ref::W(offset));
      // Now and then a host block without a scene: no origin offset then.
      const bool with_scene = unit(rng) > 0.1;
      // Changes go into a copy, so that the scene is back in the next step. The module and the
      // argument both get the same copy.
      QxVant::APP::HostBlock block = block_;
      if (!with_scene) block.entries[1] = nullptr;
      qxvant::Module::Host() = block;
      // What the code under test can know: without a scene the offset set just above cannot be
      // read, so the model has to count with zero.
      const V used_offset = with_scene ? offset : V{};
      m_->ShowPipeLabel = show;
      m_->ShowDistance = reach;
      // Set anew each step, so a refusal covers the creations of one pass and a later pass can
      // succeed where this one failed.
      host_->entities.refuse = refuse ? "CreatePrimitiveEntity" : "";
      V eye = ref::RandomVector(rng, 150);
      // Sometimes beside a far label, whose squared distance from the
      // origin overflows.
      const std::size_t far = static_cast<std::size_t>(unit(rng) * static_cast<double>(model.recs.size()));
      if (far < model.recs.size() && std::isfinite(ref::Norm(model.recs[far].base)) &&
          ref::Norm(model.recs[far].base) > 1e100 && unit(rng) < 0.5) {
        // At 1e300 the added offset and random part vanish in rounding, so that axis contributes a
        // difference of 0 and the other axes decide whether the label is within reach.
        eye = model.recs[far].base + used_offset + ref::RandomVector(rng, 100);
      }
      // The log runs through the whole run; this marks where the step's own calls begin.
      const std::size_t before = host_->entities.hidden_calls.size();
      model.hidden.clear();
      // The first 25 steps fill the manager, after which about one step in five still adds and the
      // others are view passes.
      if (step < 25 || unit(rng) < 0.2) {
        PassModel::Rec r;
        r.base = ref::RandomVector(rng, 150);
        if (unit(rng) < 0.15) {
          // Damaged or far label points from the CAD side.
          const double extremes[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 1.7e308, 1e200};
          const std::size_t which = static_cast<std::size_t>(unit(rng) * 7);
          (unit(rng) < 0.5 ? r.base.x : r.base.y) = extremes[which];
        }
        r.gravity = unit(rng) < 0.5;
        // The name carries the record's index, taken before the model grows, which lets the near
        // lists be compared by name below.
        const std::string name = "R" + std::to_string(model.recs.size());
        model.Add(r, eye, used_offset, show, reach, refuse);
        // Adding reports success even if the creation inside it was refused or the label lies out
        // of reach; what happened shows in the record.
        ASSERT_TRUE(
            AddPipeLabel(Record(name, r.gravity ? 1001 : 1000, r.base, r.base, {1, 2, 0.5}), *m_, block, Pt(eye)));
      } else {
        model.Update(eye, used_offset, show, reach, refuse);
        ASSERT_TRUE(UpdatePipeLabels(*m_, block, Pt(eye)));
      }

      ASSERT_EQ(m_->PipeLabels.size(), model.recs.size());
      for (std::size_t i = 0; i < model.recs.size(); ++i) {
        EXPECT_EQ(m_->PipeLabels[i].Shown, model.recs[i].shown) << "record " << i;
        // Must hold before the ids are looked up, as the positions noted by the model index into
        // them.
        ASSERT_EQ(m_->PipeLabels[i].EntityIds.size(), model.recs[i].entities) << "record " << i;
      }
      EXPECT_EQ(m_->PipeLabelPlacements.size(), model.placements);
      std::vector<std::pair<ID, bool>> expected;
      for (const auto& h : model.hidden) {
        expected.emplace_back(m_->PipeLabels[h.first].EntityIds[h.second.first], h.second.second);
      }
      const std::vector<std::pair<ID, bool>> got(host_->entities.hidden_calls.begin() + before,
                                                 host_->entities.hidden_calls.end());
      EXPECT_EQ(got, expected);
      std::vector<std::string> near_names, expected_near;
      for (const auto& r : m_->NearPipeLabels) near_names.push_back(r.Name);
      for (std::size_t i : model.near) expected_near.push_back("R" + std::to_string(i));
      // Order counts as well: near records have to come in the order in which they are stored.
      EXPECT_EQ(near_names, expected_near);
      for (std::size_t j = 0; j < m_->NearPipeLabels.size() && j < model.near.size(); ++j) {
        const PipeLabelInfo& copy = m_->NearPipeLabels[j];
        const PipeLabelInfo& stored = m_->PipeLabels[model.near[j]];
        // The near list holds copies, so this shows that they were taken after the creation;
        // earlier ones would lack the new ids and the Shown flag.
        EXPECT_EQ(copy.EntityIds, stored.EntityIds);
        EXPECT_EQ(copy.Shown, stored.Shown);
        EXPECT_EQ(copy.Text, stored.Text);
        EXPECT_EQ(copy.PipeKind, stored.PipeKind);
        ASSERT_EQ(copy.LabelPoints.size(), 1u);
        // A record within reach has finite coordinates, so equal points really give 0 here and not
        // a value that is not a number.
        EXPECT_EQ(Gap(Of(copy.LabelPoints[0]), Of(stored.LabelPoints[0])), 0);
      }
      // After a first mismatch model and manager drift apart, and the remaining steps would only
      // bury the cause.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ------------------------------------------------------------------ decoding

// The label data block after its text: three counted arrays of (x, y, z),
// every value raw and little-endian; a count of 0 or less means no items.
struct Decoded {
  // In the order of the block: axis points, label points, directions.
  std::vector<V> arrays[3];
};

bool ReferenceDecode(const std::vector<uint8_t>& bytes, std::size_t at, Decoded& out) {
  const auto take = [&](std::size_t n, void* into) {
    // Compares with what is left instead of adding to at, which cannot overflow. It does need at
    // to lie within the block, as the subtraction would wrap around otherwise; the caller checks
    // that.
    if (bytes.size() - at < n) return false;
    std::memcpy(into, bytes.data() + at, n);
    at += n;
    return true;
  };
  for (auto& array : out.arrays) {
    int32_t count = 0;
    if (!take(4, &count)) return false;
    // A zero or negative count skips the loop. A huge one ends at the first item that is not fully
    // there, without reserving memory for the number claimed.
    for (int32_t k = 0; k < count; ++k) {
      double c[3];
      if (!take(24, c)) return false;
      array.push_back({c[0], c[1], c[2]});
    }
  }
  return true;
}

// Copies the bytes as they lie in memory, the counterpart of the memcpy in the decoder above.
void PutRaw(std::vector<uint8_t>& bytes, const void* data, std::size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), b, b + n);
}

TEST(PipeLabelDecodeReference, RandomBlocksDecodeAsTheReferenceSays) {
  std::mt19937_64 rng(8086);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int32_t> small(-2, 4);
  int decoded = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    datablock::CDataBlockFile text;
    const std::string label = "L" + std::to_string(i);
    text.WriteString(label);
    std::vector<uint8_t> bytes = text.TakeBytes();
    // Measured before the arrays are added, so the reference can start behind the text without
    // knowing how a string is stored.
    const std::size_t text_size = bytes.size();
    for (int a = 0; a < 3; ++a) {
      int32_t count = small(rng);
      const int32_t items = std::max(count, 0);
      // The count then promises far more than the items written below. 1 << 28 items of 24 bytes
      // are 6442450944 bytes, a product that no longer fits 32 bits, so a size check in int would
      // be misled.
      if (unit(rng) < 0.05) count = unit(rng) < 0.5 ? INT32_MAX : (1 << 28);  // more than the block holds
      PutRaw(bytes, &count, 4);
      for (int32_t k = 0; k < items; ++k) {
        const V p = ref::RandomVector(rng, 1e3);
        const double c[3] = {p.x, p.y, p.z};
        PutRaw(bytes, c, 24);
      }
    }
    // The cut may fall anywhere, from an empty block to the whole one, and so also inside a count
    // or a coordinate.
    if (unit(rng) < 0.3) bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng));
    if (unit(rng) < 0.1) bytes.push_back(0x5A);  // trailing bytes are ignored

    Decoded expected;
    // The size check comes first and keeps the reference from starting behind the end of a
    // shortened block.
    const bool expected_ok = bytes.size() >= text_size && ReferenceDecode(bytes, text_size, expected);
    PipeLabelInfo record;
    // Filled beforehand, so that a decoder which writes part of the record and then fails is
    // noticed.
    record.Name = "before";
    record.PipeKind = 7;
    record.Text = "kept";
    const bool ok = DecodePipeLabelData(1001, "N", record, bytes);
    // A block cut inside its text may fail there (or not, when the cut
    // leaves a shorter text): only blocks with the whole text are compared.
    if (bytes.size() < text_size) {
      if (!ok) {
        EXPECT_EQ(record.Name, "before");
      }
      continue;
    }
    ASSERT_EQ(ok, expected_ok);
    if (!ok) {
      EXPECT_EQ(record.Name, "before");
      EXPECT_EQ(record.PipeKind, 7);
      EXPECT_EQ(record.Text, "kept");
      EXPECT_TRUE(record.AxisPoints.empty() && record.LabelPoints.empty() && record.Directions.empty());
      continue;
    }
    ++decoded;
    EXPECT_EQ(record.Name, "N");
    EXPECT_EQ(record.PipeKind, 1001);
    EXPECT_EQ(record.Text, label);
    // Decoding alone shows nothing; the flag is for the creation to set.
    EXPECT_FALSE(record.Shown);
    const std::size_t sizes[3] = {record.AxisPoints.size(), record.LabelPoints.size(), record.Directions.size()};
    for (int a = 0; a < 3; ++a) ASSERT_EQ(sizes[a], expected.arrays[a].size()) << "array " << a;
    for (std::size_t k = 0; k < sizes[0]; ++k) EXPECT_EQ(Gap(Of(record.AxisPoints[k]), expected.arrays[0][k]), 0);
    for (std::size_t k = 0; k < sizes[1]; ++k) EXPECT_EQ(Gap(Of(record.LabelPoints[k]), expected.arrays[1][k]), 0);
    for (std::size_t k = 0; k < sizes[2]; ++k) EXPECT_EQ(Gap(Of(record.Directions[k]), expected.arrays[2][k]), 0);
  }
  // Makes sure that at least a third of the blocks decode, as a decoder that refused too much
  // would otherwise get little to prove.
  EXPECT_GT(decoded, 1000);
}

// ---------------------------------------------------------------- collecting

// Model data that answers a chosen model name, and records what it was asked.
class NamingModelData : public vanthost::HostModelData {
 public:
  // No scene is needed, since the name query below answers from the fields of this class.
  NamingModelData() : HostModelData(nullptr) {}
  bool GetModelName(const std::string& text, std::string& name, int32_t n) override {
    // Noted before the answer, so that a refused question counts as asked too.
    asked.push_back(text);
    numbers.push_back(n);
    if (!answer) return false;
    name = answer_name;
    return true;
  }
  bool answer = true;
  std::string answer_name;
  std::vector<std::string> asked;
  std::vector<int32_t> numbers;
};

// A pressure pipe entity "own" whose label data holds the text DN50 and
// `counts[a]` times the point (1, 2, 3) in each of its three arrays.
Qx3DViewAPI::EntityInfo PressurePipe(const std::array<int32_t, 3>& counts) {
  datablock::CDataBlockFile label;
  label.WriteString("DN50");
  std::vector<uint8_t> block = label.TakeBytes();
  const double point[3] = {1, 2, 3};
  // A negative count is written as it is and followed by no points, which is a block that decodes
  // to an empty array.
  for (int32_t count : counts) {
    PutRaw(block, &count, 4);
    for (int32_t k = 0; k < count; ++k) PutRaw(block, point, 24);
  }
  Qx3DViewAPI::EntityInfo entity;
  entity.name = "own";
  entity.customData.caption = texts::kPipeExtensionData;
  // The pipe kind and the label block belong to child 1; child 0 stays as resize makes it.
  entity.customData.children.resize(2);
  entity.customData.children[1].caption = texts::kPressurePipe;
  entity.customData.children[1].blocks.push_back(block);
  return entity;
}

// Label data that decodes but leaves any one of its arrays empty gives no
// record and asks the host for nothing.
TEST_F(PipeLabelReferenceTest, AnEmptyArrayCollectsNothing) {
  vanthost::HostModelData names(&host_->scene);
  // The block holds only the address of names, which therefore has to live as long as the
  // collecting calls.
  block_.entries[7] = static_cast<QxVant::APP::IHostModelData*>(&names);
  qxvant::Module::Host() = block_;
  const Qx3DViewAPI::EntityInfo reference = PressurePipe({1, 1, 1});
  // Once is enough for the four cases, because they share the entity name by which the model name
  // is looked up.
  host_->scene.AddModel(reference);
  // One array is empty in each of the first three cases. The full case has to stay last, since
  // nothing resets HasPipeDataWritten between them.
  for (const auto& counts : {std::array<int32_t, 3>{0, 1, 1}, {1, -1, 1}, {1, 1, 0}, {2, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << counts[0] << counts[1] << counts[2]);
    const std::size_t before = m_->PipeLabels.size();
    const bool full = counts[0] > 0 && counts[1] > 0 && counts[2] > 0;
    host_->entities.calls.clear();
    CollectPipeLabel(PressurePipe(counts), block_);
    EXPECT_EQ(m_->PipeLabels.size(), before + (full ? 1 : 0));
    EXPECT_EQ(host_->entities.calls.empty(), !full);
    EXPECT_EQ(m_->HasPipeDataWritten, full);
  }
}

// The label name is the last '-' piece of the model name (an empty piece
// counts when a separator ends the name after another separator); without
// a piece nothing is collected.
TEST_F(PipeLabelReferenceTest, LabelNameIsTheLastPieceOfTheModelName) {
  // Each separator closes a piece, and what follows the last one counts only if it is not empty.
  // So a- closes just a, a-- closes a and an empty piece, and an empty name has no piece at all.
  const struct {
    bool answer;
    const char* model_name;
    bool collected;
    const char* label_name;
  } cases[] = {
      {true, "x-y-z", true, "z"}, {true, "plain", true, "plain"}, {true, "a-", true, "a"}, {true, "a--", true, ""},
      {true, "-", true, ""},      {true, "-a", true, "a"},        {true, "", false, ""},   {false, "x", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model_name);
    // Gives each case empty lists and a cleared flag. It also replaces block_, so the model data
    // has to be entered again below.
    Fresh();
    NamingModelData names;
    names.answer = c.answer;
    names.answer_name = c.model_name;
    block_.entries[7] = static_cast<QxVant::APP::IHostModelData*>(&names);
    qxvant::Module::Host() = block_;
    Camera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});

    CollectPipeLabel(PressurePipe({1, 1, 1}), block_);

    // The question is asked once and with the entity's own name, whether or not an answer comes.
    EXPECT_EQ(names.asked, std::vector<std::string>{"own"});
    EXPECT_EQ(names.numbers, std::vector<int32_t>{0});
    ASSERT_EQ(m_->PipeLabels.size(), c.collected ? 1u : 0u);
    EXPECT_EQ(m_->HasPipeDataWritten, c.collected);
    if (!c.collected) {
      // The name is settled before anything is made, so a missing one leaves no objects behind in
      // the host.
      EXPECT_TRUE(host_->entities.calls.empty());
      continue;
    }
    const PipeLabelInfo& r = m_->PipeLabels[0];
    EXPECT_EQ(r.Name, c.label_name);
    EXPECT_EQ(r.PipeKind, 1002);
    EXPECT_EQ(r.Text, "DN50");
    EXPECT_TRUE(r.Shown);
    ASSERT_EQ(m_->PipeLabelPlacements.size(), 1u);
    EXPECT_EQ(m_->PipeLabelPlacements[0].Name, c.label_name);
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
