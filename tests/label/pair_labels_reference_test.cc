// The pair label against a second, plain working of its rules
// (label_reference.h) on tables and seeded random point pairs, cameras and
// settings: which point is the lower end, the shaft, the two heads and the
// text rectangle, the host calls in their order with their arguments, the
// placement record, and the turns of the pass that follows at once and of a
// later pass from another camera. A text that the rules would leave
// unreadable is turned anew on purpose (label_legibility.h); there the test
// asks only that one finite matrix is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "label/pair_labels.h"
#include "label/pipe_label_mng.h"
#include "label/reorient_labels.h"
#include "label_reference.h"
#include "label_reference_checks.h"
#include "recording_host.h"

namespace label_test {
namespace {

namespace ref = label_reference;
using QxVantAppAsynchCMDManager::CPipeLabelMng;
using QxVantAppAsynchCMDManager::PairLabelPlacement;
using QxVantAppAsynchCMDManager::PairResult;
using ref::ExpectNearV;
using ref::M4;
using ref::NearM;
using ref::Of;
using ref::Scale;
using ref::V3;

struct Settings {
  double total = 2, length_scale = 0.2, width_scale = 0.2, text_distance = 0.3, text_height = 0.6;
};

// The label as the rules lay it out.
struct Layout {
  V3 g, u, j, k, m0, q;
  std::vector<V3> shaft, first_head, second_head;
};

Layout LayOut(V3 first, V3 second, const Settings& s) {
  Layout l;
  l.g = first.z <= second.z ? first : second;
  l.u = first.z <= second.z ? second : first;
  l.j = ref::Unit(l.u - l.g);
  l.k = ref::Unit(ref::LabelUp(l.j));
  const double a = s.total * s.length_scale, w = s.total * s.width_scale;
  l.shaft = {l.g, l.u};
  l.first_head = {l.g + a * l.j + w * l.k, l.g, l.g + a * l.j - w * l.k};
  l.second_head = {l.u - a * l.j + w * l.k, l.u, l.u - a * l.j - w * l.k};
  l.m0 = 0.5 * (l.g + l.u);
  l.q = l.m0 + s.text_distance * l.k;
  return l;
}

class PairLabelsReferenceTest : public ref::ReferenceTest {
 protected:
  void Apply(const Settings& s) {
    mng_->TotalLength = s.total;
    mng_->LengthScale = s.length_scale;
    mng_->WidthScale = s.width_scale;
    mng_->ArrowTextDistance = s.text_distance;
    mng_->TextHeight = s.text_height;
  }

  struct Counts {
    int checked = 0;  // transforms compared with the rules' matrices
    int mended = 0;
  };

  // Checks the transforms that a pass over every stored placement gives,
  // from the calls starting at `c`; returns the index after them.
  std::size_t CheckPass(std::size_t c, Counts& counts) {
    const Qx3DViewAPI::HostCamera camera = host_.view.Camera();
    const V3 offset = Offset();
    const std::vector<EntityCall>& calls = host_.entities.calls;
    ExpectOnlyTransforms(c);
    for (const PairLabelPlacement& p : mng_->PairLabelPlacements) {
      const V3 axis = Of(p.Axis), pivot = Of(p.PivotPoint), reading = Of(p.TextDirection), centre = Of(p.TextCentre);
      // Without a camera: no angle, no flags, and no mend.
      const bool seen = host_.view.answer;
      ref::AxisTurn turn;
      if (seen) turn = ref::AxisLabelTurn(camera, offset, pivot, axis, reading);
      // The flags anew where the turn brings the text.
      const V3 turned_centre = ref::TurnPoint(centre, turn.angle, axis, pivot);
      const V3 turned_reading = ref::Turn(reading, turn.angle, axis);
      const ref::ScreenAxes screen = ref::AxesAt(camera, offset, turned_centre);
      const bool backwards = seen && ref::Dot(turned_reading, screen.right) < 0;
      const bool upside_down = seen && ref::Dot(axis, screen.up) < 0;
      const double margin = !seen ? 1
                                  : std::min({turn.margin, std::fabs(ref::Cosine(turned_reading, screen.right)),
                                              std::fabs(ref::Cosine(axis, screen.up))});
      const M4 text = ref::TextTurn(turn.angle, axis, pivot + offset, upside_down, backwards, reading, centre + offset);
      const QxVantAppAsynchCMDManager::BuiltText built{p.TextCentre, ref::Ge(ref::Unit(reading)),
                                                       ref::Ge(ref::Unit(axis)), false, p.TextHeight / 2};
      const bool legible = !seen || ref::Legible(camera, offset, built, {axis}, ref::ToHostM(text));
      const double size = Scale(pivot + offset);
      if (!legible || margin < 1e-7) {
        // Mended (or too near a bound to say): the arrows may follow the
        // text; skip to the text's call and ask for one finite matrix.
        if (!legible) ++counts.mended;
        while (c < calls.size() && calls[c].id != p.TextEntityId) ++c;
        if (c >= calls.size()) {
          ADD_FAILURE() << "no transform for the pair text";
          return c;
        }
        for (double v : calls[c].matrix.m) EXPECT_TRUE(std::isfinite(v));
        ++c;
        continue;
      }
      if (turn.angle > 0) {
        const M4 arrow = ref::Rotation(turn.angle, axis, pivot + offset);
        for (const QxVant::ID& id : {p.ShaftEntityId, p.FirstHeadEntityId, p.SecondHeadEntityId}) {
          if (c >= calls.size()) {
            ADD_FAILURE() << "missing an arrow transform";
            return c;
          }
          EXPECT_EQ(calls[c].op, "SetEntityTransform");
          EXPECT_EQ(calls[c].id, id);
          EXPECT_EQ(calls[c].number, 0);
          EXPECT_TRUE(NearM(calls[c].matrix, arrow, 1e-9, size));
          ++counts.checked;
          ++c;
        }
      }
      if (c >= calls.size()) {
        ADD_FAILURE() << "missing the text transform";
        return c;
      }
      EXPECT_EQ(calls[c].op, "SetEntityTransform");
      EXPECT_EQ(calls[c].id, p.TextEntityId);
      EXPECT_TRUE(NearM(calls[c].matrix, text, 1e-9, size))
          << "angle " << turn.angle << " backwards " << backwards << " upside down " << upside_down << "\n got "
          << testing::PrintToString(calls[c].matrix.m) << "\nwant " << testing::PrintToString(text);
      ++counts.checked;
      ++c;
    }
    return c;
  }

  // Stores one result, runs CreatePairLabels and checks everything it hands
  // the host against the rules.
  void CheckCreation(V3 first, V3 second, const std::string& words, const Settings& s, Counts& counts) {
    Apply(s);
    PairResult result;
    result.FirstPoint = ref::GePoint(first);
    result.SecondPoint = ref::GePoint(second);
    result.Text = words;
    mng_->PairResults = {result};
    host_.entities.calls.clear();
    const std::size_t placements = mng_->PairLabelPlacements.size();
    // Left by an earlier label, and left alone by this one.
    mng_->ArrowTransform = ge::Matrix3d::rotation(0.25, {0, 0, 1}, {1, 2, 3});
    const ge::Matrix3d arrow_transform = mng_->ArrowTransform;
    ASSERT_TRUE(QxVantAppAsynchCMDManager::CreatePairLabels(*mng_, host_.Block()));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mng_->ArrowTransform.m[i], arrow_transform.m[i]);
    ASSERT_EQ(mng_->PairLabelPlacements.size(), placements + 1);
    const PairLabelPlacement& p = mng_->PairLabelPlacements.back();
    const Layout l = LayOut(first, second, s);
    const std::vector<EntityCall>& calls = host_.entities.calls;
    const char* const order[] = {"RenderTextImage", "CreateTexture", "CreateMaterial", "CreateCompanion",
                                 "CreateMeshEntity", "CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity",
                                 "CreateMaterial", "CreateCompanion", "CreatePrimitiveEntity", "CreateMaterial",
                                 "CreateCompanion", "CreatePrimitiveEntity"};
    ASSERT_GE(calls.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(calls[i].op, order[i]) << i;
    EXPECT_EQ(host_.entities.renderedText, words);
    EXPECT_EQ(host_.entities.textColour, 0xFF00FF7Fu);
    EXPECT_EQ(host_.entities.secondColour, 0x0000FF7Fu);
    EXPECT_EQ(calls[4].id, p.TextEntityId);
    EXPECT_EQ(calls[7].id, p.ShaftEntityId);
    EXPECT_EQ(calls[10].id, p.FirstHeadEntityId);
    EXPECT_EQ(calls[13].id, p.SecondHeadEntityId);

    // The text rectangle, starting at Q and centred across the reading
    // direction K, J as its up.
    const vanthost::EntityRecord* text = host_.entities.FindEntity(p.TextEntityId);
    const vanthost::MaterialRecord* material = host_.entities.FindMaterial(calls[2].id);
    ASSERT_TRUE(text != nullptr && material != nullptr);
    const vanthost::TextureRecord* texture = host_.entities.FindTexture(material->info.textureId);
    ASSERT_NE(texture, nullptr);
    const double h = s.text_height;
    const double t = h * texture->info.image.width / texture->info.image.height;
    EXPECT_EQ(text->name, QxVant::IdToText(p.TextEntityId));
    ASSERT_EQ(text->mesh.meshes.size(), 1u);
    const auto& quad = text->mesh.meshes[0].vertexChunks.at(0);
    ASSERT_EQ(quad.size(), 4u);
    const V3 corners[] = {l.q - (h / 2) * l.j, l.q + t * l.k - (h / 2) * l.j, l.q + t * l.k + (h / 2) * l.j,
                          l.q + (h / 2) * l.j};
    const double uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      ExpectNearV(Of(quad[i]), corners[i], 1e-12, "text corner");
      EXPECT_EQ(quad[i].u, uv[i][0]);
      EXPECT_EQ(quad[i].v, uv[i][1]);
      EXPECT_TRUE(quad[i].normal[0] == 0 && quad[i].normal[1] == 0 && quad[i].normal[2] == 0);
    }
    const auto& triangles = text->mesh.meshes[0].triangleChunks.at(0);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(triangles[0].index[0] == 0 && triangles[0].index[1] == 1 && triangles[0].index[2] == 2);
    EXPECT_TRUE(triangles[1].index[0] == 0 && triangles[1].index[1] == 2 && triangles[1].index[2] == 3);

    // The placement the text builder completes.
    ExpectNearV(Of(p.TextCentre), l.q + (t / 2) * l.k, 1e-12, "text centre");
    ExpectNearV(Of(p.PivotPoint), l.m0, 1e-12, "pivot");
    ExpectNearV(Of(p.TextDirection), l.k, 1e-12, "text direction");
    ExpectNearV(Of(p.Axis), l.j, 1e-12, "axis");

    // Shaft and heads.
    const QxVant::ID ids[] = {p.ShaftEntityId, p.FirstHeadEntityId, p.SecondHeadEntityId};
    const std::vector<V3>* pieces[] = {&l.shaft, &l.first_head, &l.second_head};
    for (int i = 0; i < 3; ++i) {
      const vanthost::EntityRecord* piece = host_.entities.FindEntity(ids[i]);
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(piece->primitive.lineFlag, i == 0 ? 1 : 0);
      EXPECT_EQ(piece->primitive.colour, (Qx3DViewAPI::Colour{127, 255, 0, 0}));
      ASSERT_EQ(piece->primitive.vertices.size(), pieces[i]->size());
      for (std::size_t v = 0; v < pieces[i]->size(); ++v) {
        ExpectNearV(Of(piece->primitive.vertices[v]), (*pieces[i])[v], 1e-12, "arrow piece");
        EXPECT_EQ(piece->primitive.vertices[v].normal[2], 1);
      }
      const vanthost::MaterialRecord* m = host_.entities.FindMaterial(calls[5 + 3 * i].id);
      ASSERT_NE(m, nullptr);
      EXPECT_FLOAT_EQ(m->info.colour2[0], 127 / 255.0f);
      EXPECT_FLOAT_EQ(m->info.colour3[1], 1.0f);
      EXPECT_EQ(m->info.colour2[3], 0.0f);
    }

    // Nothing turned at creation; the pass over every stored label follows.
    const std::size_t end = CheckPass(14, counts);
    EXPECT_EQ(end, calls.size());
  }
};

TEST_F(PairLabelsReferenceTest, TableOfPairs) {
  Look({2, -40, 10}, {2, 0, 0}, {0, 0, 1});
  struct Case {
    const char* what;
    V3 first, second;
  };
  const Case cases[] = {
      {"level", {0, 0, 0}, {5, 0, 0}},
      {"level, the first is the lower end", {5, 0, 0}, {0, 0, 0}},
      {"rising", {0, 0, 0}, {3, 4, 5}},
      {"falling: the second is the lower end", {3, 4, 5}, {0, 0, 0}},
      {"vertical", {1, 1, 0}, {1, 1, 6}},
      {"half a degree off vertical", {0, 0, 0}, {std::sin(0.5 * ref::kPi / 180), 0, std::cos(0.5 * ref::kPi / 180)}},
      {"coincident", {2, 2, 2}, {2, 2, 2}},
  };
  Counts counts;
  Settings wide;
  wide.total = 3;
  wide.width_scale = 0.4;
  wide.length_scale = 0.1;
  wide.text_distance = -0.5;
  wide.text_height = 1.1;
  for (const Settings& s : {Settings(), wide}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      mng_->PairLabelPlacements.clear();
      CheckCreation(c.first, c.second, "1.25m", s, counts);
    }
  }
  EXPECT_GT(counts.checked, 10);
}

TEST_F(PairLabelsReferenceTest, RandomPairsAndCameras) {
  Counts counts;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const V3 first{Unit() * 30, Unit() * 30, Unit() * 10};
    V3 second = first + V3{Unit() * 8, Unit() * 8, Unit() * 8};
    if (round % 9 == 0) second = first + V3{0, 0, 4 * Unit()};
    if (round % 11 == 0) second.z = first.z;
    Settings s;
    if (round % 3 != 0) {
      s.total = (1.55 + 1.45 * Unit());
      s.length_scale = (1.55 + 1.45 * Unit()) / 6;
      s.width_scale = (1.55 + 1.45 * Unit()) / 6;
      s.text_distance = Unit();
      s.text_height = (1.55 + 1.45 * Unit());
    }
    const V3 middle = 0.5 * (first + second);
    LookAtRandomly(middle, 50, round % 4 == 0);
    OffsetRandomly(round, 1e3);
    // A few labels at a time: each pass turns all of them.
    if (round % 4 == 0) mng_->PairLabelPlacements.clear();
    CheckCreation(first, second, round % 2 == 0 ? "0.5m" : "R12 mm", s, counts);
    // A later pass from another camera.
    LookAtRandomly(middle, 50, round % 5 == 0);
    host_.entities.calls.clear();
    host_.view.answer = round % 13 != 0;
    EXPECT_TRUE(QxVantAppAsynchCMDManager::ReorientPairLabels(host_.Block(), mng_->PairLabelPlacements));
    EXPECT_EQ(CheckPass(0, counts), host_.entities.calls.size());
    host_.view.answer = true;
    if (HasFailure()) break;
  }
  EXPECT_GT(counts.checked, 1000);
}

// More than one result makes nothing and turns nothing; no result makes
// nothing and still turns the stored labels.
TEST_F(PairLabelsReferenceTest, ResultCounts) {
  Look({2, -40, 10}, {2, 0, 0}, {0, 0, 1});
  Counts counts;
  CheckCreation({0, 0, 0}, {5, 1, 2}, "x", Settings(), counts);
  Look({30, 20, -10}, {2, 0, 0}, {0, 0, 1});
  PairResult result;
  mng_->PairResults = {result, result};
  host_.entities.calls.clear();
  EXPECT_FALSE(QxVantAppAsynchCMDManager::CreatePairLabels(*mng_, host_.Block()));
  EXPECT_TRUE(host_.entities.calls.empty());
  EXPECT_EQ(mng_->PairLabelPlacements.size(), 1u);
  mng_->PairResults.clear();
  EXPECT_TRUE(QxVantAppAsynchCMDManager::CreatePairLabels(*mng_, host_.Block()));
  EXPECT_EQ(mng_->PairLabelPlacements.size(), 1u);
  EXPECT_EQ(CheckPass(0, counts), host_.entities.calls.size());
  EXPECT_FALSE(host_.entities.calls.empty());
}

}  // namespace
}  // namespace label_test
