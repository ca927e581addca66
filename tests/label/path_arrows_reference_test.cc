// Path arrows against a second, plain working of their rules (label_reference.h)
// on tables and seeded random paths, cameras and settings: how many arrows,
// where each shaft, head and mark lies, the host calls in their order with
// their arguments, the placement record, and the turn a later pass gives
// every mark and arrow. A mark that the rules would leave unreadable is
// turned anew on purpose (label_legibility.h); there the test asks only that
// the host's matrix shows it readably.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/ge.h"
#include "label/path_arrows.h"
#include "label/pipe_label_mng.h"
#include "label/reorient_labels.h"
#include "label_reference.h"
#include "label_reference_checks.h"
#include "recording_host.h"

namespace label_test {
namespace {

namespace ref = label_reference;
using QxVantAppAsynchCMDManager::CPipeLabelMng;
using QxVantAppAsynchCMDManager::PathLabelPlacement;
using ref::M4;
using ref::Of;
using ref::V3;
using ref::ExpectNearV;
using ref::NearM;
using ref::Scale;
using ref::ToHostM;
using ref::ToM4;

// The arc-length walk of a polyline, done plainly.
struct Walk {
  std::vector<V3> points;
  std::vector<double> at;  // arc length at each point
  // The first entry is 0 and each later one adds the length of its segment, so the values never
  // fall; a repeated point gets the same value as the one before it.
  explicit Walk(const std::vector<V3>& p) : points(p), at(p.size(), 0) {
    for (std::size_t i = 1; i < p.size(); ++i) at[i] = at[i - 1] + ref::Length(p[i] - p[i - 1]);
  }
  double Length() const { return at.empty() ? 0 : at.back(); }
  // Takes the first segment that ends at or after s and goes the remaining share along it. With
  // points at arc lengths 0, 3, 6 and 11, s = 4 falls in the second segment with f = (4 - 3) / 3.
  // A value past the end is carried on along the last segment. The path must have at least one
  // point.
  V3 PointAt(double s) const {
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (s <= at[i] || i + 1 == points.size()) {
        const double piece = at[i] - at[i - 1];
        // A repeated point makes a segment of length 0, where the division would give NaN.
        const double f = piece > 0 ? (s - at[i - 1]) / piece : 0;
        return points[i - 1] + f * (points[i] - points[i - 1]);
      }
    }
    // Reached by a path of one point, which has no segment to walk.
    return points[0];
  }
};

// One arrow as the rules place it.
struct Arrow {
  // p0 and p1 lie on the path, e is the unit chord between them and f the unit direction away from
  // the path. The shaft runs from a0 to a1, where the head has its tip; w1 and w2 are the corners
  // of its base. The marks start at t0 and t1.
  V3 p0, p1, e, f, a0, a1, w1, w2, t0, t1;
};

// Apply copies these to the manager and PlaceArrows works from the same values, so both sides see
// one set. The pipe distance and the base offset are added together before use.
struct Settings {
  double total = 2, space = 2, length_scale = 0.2, width_scale = 0.2;
  double pipe_distance = 0.3, text_distance = 0.5, text_height = 0.6, base_offset = 0;
};

// Starts lie total + space apart, and an arrow is placed only if its whole stretch fits. With the
// defaults a path of length 10 has stretches 0 to 2, 4 to 6 and 8 to 10, so three arrows; at
// length 9.9 the third no longer fits. The sum of total and space must be above 0, or the loop
// would not end.
std::vector<Arrow> PlaceArrows(const std::vector<V3>& path, const Settings& s) {
  std::vector<Arrow> arrows;
  const Walk walk(path);
  const double length = walk.Length();
  for (int k = 0;; ++k) {
    const double at = (s.total + s.space) * k;
    // Written as a negation so that a NaN length ends the loop as well.
    if (!(at <= length)) break;
    const double end = at + s.total;
    if (end > length) break;
    Arrow a;
    a.p0 = walk.PointAt(at);
    a.p1 = walk.PointAt(end);
    // The chord joins the two path points directly, even across a bend. It has length 0 when the
    // path doubles back to where the arrow began or when the total is 0.
    a.e = ref::Unit(a.p1 - a.p0);
    a.f = ref::Unit(ref::LabelUp(a.e));
    const double h = s.pipe_distance + s.base_offset;
    a.a0 = a.p0 + h * a.f;
    a.a1 = a.p1 + h * a.f;
    // With the defaults the head is 0.2 * 2 = 0.4 long and reaches 0.2 * 2 * 0.5 = 0.2 to each
    // side of the shaft.
    const double head = s.length_scale * s.total, half = s.width_scale * s.total * 0.5;
    a.w1 = a.a1 - head * a.e + half * a.f;
    a.w2 = a.a1 - head * a.e - half * a.f;
    // The text distance is counted from the shaft, not from the path: by default a mark starts 0.3
    // + 0.5 = 0.8 away from the path.
    a.t0 = a.a0 + s.text_distance * a.f;
    a.t1 = a.a1 + s.text_distance * a.f;
    arrows.push_back(a);
  }
  return arrows;
}

class PathArrowsReferenceTest : public ref::ReferenceTest {
 protected:
  void Apply(const Settings& s) {
    mng_->TotalLength = s.total;
    mng_->SpaceLength = s.space;
    mng_->LengthScale = s.length_scale;
    mng_->WidthScale = s.width_scale;
    mng_->PathArrowPipeDistance = s.pipe_distance;
    mng_->PathArrowTextDistance = s.text_distance;
    mng_->TextHeight = s.text_height;
    mng_->PathBaseOffset = s.base_offset;
  }

  // Whether `m` shows the mark built at `t` along `reading` with `up`
  // readably, judged about each of `axes`.
  bool Legible(V3 t, V3 reading, V3 up, double height, const std::vector<V3>& axes,
               const Qx3DViewAPI::AcGeMatrix3d& m) {
    // A mark stands on t and rises by its full height along up, so its centre is half a height
    // above t.
    const QxVantAppAsynchCMDManager::BuiltText built{ref::GePoint(t + (height / 2) * up), ref::Ge(reading),
                                                     ref::Ge(up), true, height / 2};
    return ref::Legible(host_.view.Camera(), Offset(), built, axes, m);
  }

  struct Outcome {
    // Handed on to CheckPass, which needs the arrows of earlier paths as they were made.
    std::vector<Arrow> placed;
    int arrows = 0;
    int mended = 0;  // marks turned anew for legibility
    int checked = 0;  // transforms compared with the rules' matrix
  };

  // Runs CreatePathArrows on `path` and checks every host call against the
  // rules; returns what was seen.
  Outcome CheckCreation(const std::vector<V3>& path, const Settings& s) {
    Outcome out;
    Apply(s);
    mng_->PathPoints.clear();
    for (V3 p : path) mng_->PathPoints.push_back(ref::GePoint(p));
    // The cursor below starts at 0, so calls left from an earlier run must go first. The manager's
    // own lists are not cleared but grow from path to path, which is why their sizes are noted
    // here and only the increase is checked.
    host_.entities.calls.clear();
    const std::size_t placements = mng_->PathLabelPlacements.size();
    const std::size_t entity_ids = mng_->PathLabelEntities.size();
    const std::size_t material_ids = mng_->PathLabelMaterials.size();
    const std::size_t texture_ids = mng_->PathLabelTextures.size();
    const std::size_t companion_ids = mng_->PathLabelCompanions.size();
    // Arrow pieces are given the manager's ArrowTransform, which outlives a run. Until a mark of
    // this path is turned by an angle, they take what an earlier label left there.
    const ge::Matrix3d arrow_before = mng_->ArrowTransform;
    // Only a path without points is refused. One too short for an arrow still succeeds and stores
    // a placement with empty lists.
    EXPECT_EQ(QxVantAppAsynchCMDManager::CreatePathArrows(*mng_, host_.Block()), !path.empty());
    if (path.empty()) {
      EXPECT_EQ(mng_->PathLabelPlacements.size(), placements);
      EXPECT_TRUE(host_.entities.calls.empty());
      return out;
    }
    EXPECT_EQ(mng_->PathLabelPlacements.size(), placements + 1);
    if (mng_->PathLabelPlacements.size() != placements + 1) return out;
    const PathLabelPlacement& r = mng_->PathLabelPlacements.back();
    const std::vector<Arrow> arrows = PlaceArrows(path, s);
    out.arrows = static_cast<int>(arrows.size());
    out.placed = arrows;
    // Each arrow has a shaft, a head and two marks: four entities, materials and companions, but
    // two textures, since only marks carry an image. Three arrows thus add 12 entities and 6
    // textures.
    EXPECT_EQ(r.ArrowEntityIds.size(), 2 * arrows.size());
    EXPECT_EQ(r.TextAnchors.size(), 2 * arrows.size());
    EXPECT_EQ(mng_->PathLabelEntities.size(), entity_ids + 4 * arrows.size());
    EXPECT_EQ(mng_->PathLabelMaterials.size(), material_ids + 4 * arrows.size());
    EXPECT_EQ(mng_->PathLabelTextures.size(), texture_ids + 2 * arrows.size());
    EXPECT_EQ(mng_->PathLabelCompanions.size(), companion_ids + 4 * arrows.size());
    if (!arrows.empty()) {
      EXPECT_EQ(host_.entities.textColour, 0xFFFF901Eu);
      EXPECT_EQ(host_.entities.secondColour, 0x00FF901Eu);
    }
    // Only companions, materials and transforms are held to a number here; the other kinds of call
    // are passed over.
    for (const EntityCall& call : host_.entities.calls) {
      const int32_t number = call.op == "SetEntityTransform" ? 0 : 1;
      if (call.op == "CreateCompanion" || call.op == "CreateMaterial" || number == 0) {
        EXPECT_EQ(call.number, number) << call.op;
      }
    }
    // The expectations above do not stop the test, so a wrong count must end the check before the
    // loops index these lists.
    if (r.ArrowEntityIds.size() != 2 * arrows.size() || r.TextAnchors.size() != 2 * arrows.size()) return out;

    const Qx3DViewAPI::HostCamera camera = host_.view.Camera();
    const V3 offset = Offset();
    const std::vector<EntityCall>& calls = host_.entities.calls;
    std::size_t c = 0;
    // Takes the next call and checks its kind. It moves on even after a mismatch, and gives null
    // only when the calls have run out. Since this cursor passes over each call once, the order of
    // the loops below is itself the expected order.
    auto next = [&](const char* op) -> const EntityCall* {
      if (c >= calls.size()) {
        ADD_FAILURE() << "missing " << op;
        return nullptr;
      }
      EXPECT_EQ(calls[c].op, op) << "call " << c;
      return &calls[c++];
    };
    // Turned off when a mark was mended or lay too near a bound, and it stays off across arrows
    // until a later mark has a clear angle above 0.
    bool arrow_known = true;  // the arrow transform is the one the rules give
    double arrow_scale = 1;
    M4 arrow_transform;
    for (int i = 0; i < 16; ++i) arrow_transform[i] = arrow_before.m[i];

    for (std::size_t k = 0; k < arrows.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "arrow " << k);
      const Arrow& a = arrows[k];
      // The S mark belongs to the start of the stretch and the E mark to its end, and each turns
      // about its own path point.
      for (int mark = 0; mark < 2; ++mark) {
        const V3 t = mark == 0 ? a.t0 : a.t1;
        const V3 anchor_point = mark == 0 ? a.p0 : a.p1;
        const QxVantAppAsynchCMDManager::TextAnchor& anchor = r.TextAnchors[2 * k + mark];
        EXPECT_TRUE(anchor.ReservedId.IsNull());
        ExpectNearV(Of(anchor.Position), t, 1e-12, "anchor position");
        next("RenderTextImage");
        next("CreateTexture");
        const EntityCall* material = next("CreateMaterial");
        next("CreateCompanion");
        const EntityCall* mesh = next("CreateMeshEntity");
        if (material == nullptr || mesh == nullptr) return out;
        EXPECT_EQ(material->number, 1);
        EXPECT_EQ(mesh->id, anchor.TextEntityId);
        const vanthost::EntityRecord* record = host_.entities.FindEntity(mesh->id);
        if (record == nullptr) return out;
        EXPECT_EQ(host_.entities.EntityText(*record), mark == 0 ? "S" : "E");
        EXPECT_EQ(record->name, QxVant::IdToText(mesh->id));
        const vanthost::MaterialRecord* text_material = host_.entities.FindMaterial(material->id);
        const vanthost::TextureRecord* texture =
            text_material != nullptr ? host_.entities.FindTexture(text_material->info.textureId) : nullptr;
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr) return out;
        EXPECT_EQ(text_material->info.kind, 2);
        // This width is laid off to both sides of t, so the quad is 2 * w wide. An image of 100 by
        // 50 at height 0.6 gives w = 1.2 and a quad of 2.4 by 0.6.
        const double w = s.text_height * texture->info.image.width / texture->info.image.height;
        const std::vector<Qx3DViewAPI::VertexInfo>& quad = record->mesh.meshes.at(0).vertexChunks.at(0);
        EXPECT_EQ(quad.size(), 4u);
        if (quad.size() != 4) return out;
        // The corners start on the far side along e, go back along the lower edge, then return
        // along the upper one.
        ExpectNearV(Of(quad[0]), t + w * a.e, 1e-12, "quad 0");
        ExpectNearV(Of(quad[1]), t - w * a.e, 1e-12, "quad 1");
        ExpectNearV(Of(quad[2]), t + s.text_height * a.f - w * a.e, 1e-12, "quad 2");
        ExpectNearV(Of(quad[3]), t + s.text_height * a.f + w * a.e, 1e-12, "quad 3");

        // The turn at creation: the axis-label turn at the anchor point with
        // the side N x D; half turns about the mark's position first, then
        // the turn about the arrow through the anchor point.
        const V3 normal = ref::Cross(a.e, {0, 0, 1});
        // This is the part of the vertical that is square to the arrow: (0, 0, 1) for an arrow
        // along x. For a vertical arrow both cross products are zero.
        const V3 side = ref::Cross(normal, a.e);
        // Without a camera: no angle, no flags, and no mend.
        const bool seen = host_.view.answer;
        ref::AxisTurn turn;
        if (seen) turn = ref::AxisLabelTurn(camera, offset, anchor_point, a.e, side);
        // So close to a bound, rounding may tip the angle or a flag either way, so neither the
        // mark nor the arrows that follow can be compared.
        if (turn.margin < 1e-7) arrow_known = false;
        const bool turned = turn.angle > 0 || turn.f1 || turn.f2;
        // Transforms are worked about points moved by the origin offset, while the corners checked
        // above are compared without it.
        const M4 text = ref::TextTurn(turn.angle, a.e, anchor_point + offset, turn.f1, turn.f2, side, t + offset);
        // At creation a mark that needs no turn gets no call at all, so the next call is only
        // looked at here and taken further down.
        const bool has_call = c < calls.size() && calls[c].op == "SetEntityTransform" && calls[c].id == mesh->id;
        Qx3DViewAPI::AcGeMatrix3d identity;
        // A mark of no reading direction shows nothing, and nothing can mend it.
        const bool rules_legible = !seen || ref::Length(a.e) == 0 ||
                                   Legible(t, a.e, a.f, s.text_height, {a.e}, turned ? ToHostM(text) : identity);
        // There are three outcomes: a clear and legible mark must match the rules, an illegible
        // one must be mended, and a legible one near a bound is left unjudged with its call
        // skipped.
        if (rules_legible && turn.margin >= 1e-7) {
          EXPECT_EQ(has_call, turned);
          if (has_call) {
            EXPECT_TRUE(NearM(calls[c].matrix, text, 1e-9, Scale(anchor_point + offset)))
                << "angle " << turn.angle << " f1 " << turn.f1 << " f2 " << turn.f2 << " margin " << turn.margin
                << "\n got " << testing::PrintToString(calls[c].matrix.m) << "\nwant " << testing::PrintToString(text)
                << "\n e " << a.e.x << "," << a.e.y << "," << a.e.z << " k " << k;
            ++out.checked;
          }
          // Half turns alone leave the arrow transform as it was. When both marks turn by an
          // angle, the E mark comes last and its turn is the one the arrow gets.
          if (turn.angle > 0) {
            arrow_transform = ref::Rotation(turn.angle, a.e, anchor_point + offset);
            arrow_scale = Scale(anchor_point + offset);
            arrow_known = true;
          }
        } else if (!rules_legible) {
          ++out.mended;
          arrow_known = false;
          EXPECT_TRUE(has_call);
          if (has_call) {
            // The mend is free in how it turns the mark, so the matrix is judged by what it shows
            // and not by its entries.
            EXPECT_TRUE(Legible(t, a.e, a.f, s.text_height, {a.e}, calls[c].matrix));
          }
        }
        if (has_call) ++c;
      }
      for (int piece = 0; piece < 2; ++piece) {
        const EntityCall* material = next("CreateMaterial");
        next("CreateCompanion");
        const EntityCall* entity = next("CreatePrimitiveEntity");
        // Unlike the marks, shaft and head get a transform here even when nothing was turned.
        const EntityCall* transform = next("SetEntityTransform");
        if (material == nullptr || entity == nullptr || transform == nullptr) return out;
        EXPECT_EQ(entity->id, r.ArrowEntityIds[2 * k + piece]);
        EXPECT_EQ(transform->id, entity->id);
        if (arrow_known) {
          EXPECT_TRUE(NearM(transform->matrix, arrow_transform, 1e-9, arrow_scale));
          ++out.checked;
        }
        const vanthost::EntityRecord* record = host_.entities.FindEntity(entity->id);
        if (record == nullptr) return out;
        const Qx3DViewAPI::PrimitiveInfo& p = record->primitive;
        EXPECT_EQ(p.lineFlag, piece == 0 ? 1 : 0);
        EXPECT_EQ(p.colour[0], 30);
        EXPECT_EQ(p.colour[1], 144);
        EXPECT_EQ(p.colour[2], 255);
        EXPECT_EQ(p.colour[3], 0);
        // The head goes from one base corner over the tip to the other; the shaft has just its two
        // ends.
        const std::vector<V3> want = piece == 0 ? std::vector<V3>{a.a0, a.a1} : std::vector<V3>{a.w1, a.a1, a.w2};
        EXPECT_EQ(p.vertices.size(), want.size());
        for (std::size_t v = 0; v < want.size() && v < p.vertices.size(); ++v) {
          ExpectNearV(Of(p.vertices[v]), want[v], 1e-12, piece == 0 ? "shaft" : "head");
          EXPECT_EQ(p.vertices[v].normal[0], 0);
          EXPECT_EQ(p.vertices[v].normal[1], 0);
          EXPECT_EQ(p.vertices[v].normal[2], 1);
          EXPECT_EQ(p.vertices[v].u, 0);
          EXPECT_EQ(p.vertices[v].v, 0);
        }
        const vanthost::MaterialRecord* m = host_.entities.FindMaterial(material->id);
        if (m != nullptr) {
          // Materials hold colours as fractions, so the byte 30 of the primitive must appear as 30
          // / 255.
          EXPECT_FLOAT_EQ(m->info.colour2[0], 30 / 255.0f);
          EXPECT_FLOAT_EQ(m->info.colour3[2], 1.0f);
          EXPECT_EQ(m->info.colour2[3], 0.0f);
        }
      }
    }
    // A call left over would be one the rules do not know.
    EXPECT_EQ(c, calls.size());
    if (!arrows.empty()) {
      // The record keeps one direction and one pivot for the whole path, those of its last arrow.
      // A later pass turns all marks of the path about them, even where earlier arrows point
      // elsewhere.
      const Arrow& last = arrows.back();
      const V3 normal = ref::Cross(last.e, {0, 0, 1});
      ExpectNearV(Of(r.Direction), last.e, 1e-12, "direction");
      ExpectNearV(Of(r.Normal), normal, 1e-12, "normal");
      ExpectNearV(Of(r.UpVector), ref::Cross(normal, last.e), 1e-12, "up");
      ExpectNearV(Of(r.PivotPoint), last.p1, 1e-12, "pivot");
    } else {
      // Without an arrow the record keeps its zero direction and the origin as pivot.
      EXPECT_TRUE(Of(r.Direction).x == 0 && Of(r.Direction).y == 0 && Of(r.Direction).z == 0);
      EXPECT_TRUE(r.PivotPoint == ge::Point3d());
    }
    return out;
  }

  // Runs a re-orientation pass over the path placements and checks each
  // transform against the rules: one turn from the last arrow of a path for
  // all its marks (half turns about each mark's position) and arrows (the
  // plain turn, only for an angle above 0); `placed` holds the arrows of
  // each placement, as made, and `heights` their text heights.
  Outcome CheckPass(const std::vector<std::vector<Arrow>>& placed, const std::vector<double>& heights) {
    Outcome out;
    host_.entities.calls.clear();
    EXPECT_TRUE(QxVantAppAsynchCMDManager::ReorientPathLabels(host_.Block(), mng_->PathLabelPlacements));
    ExpectOnlyTransforms(0);
    const Qx3DViewAPI::HostCamera camera = host_.view.Camera();
    const V3 offset = Offset();
    const std::vector<EntityCall>& calls = host_.entities.calls;
    std::size_t c = 0;
    for (std::size_t n = 0; n < mng_->PathLabelPlacements.size(); ++n) {
      const PathLabelPlacement& r = mng_->PathLabelPlacements[n];
      // Heights and placed arrows are matched to placements by position, so a caller must add to
      // and clear all three together; the checked access throws when a list is short.
      const double height = heights.at(n);
      const V3 dir = Of(r.Direction), pivot = Of(r.PivotPoint), up = Of(r.UpVector);
      // Without a camera: no angle, no flags, and no mend.
      const bool seen = host_.view.answer;
      ref::AxisTurn turn;
      if (seen) turn = ref::AxisLabelTurn(camera, offset, pivot, dir, up);
      const bool exact = turn.margin >= 1e-7;
      bool any_mended = false;
      for (std::size_t i = 0; i < r.TextAnchors.size(); ++i) {
        const QxVantAppAsynchCMDManager::TextAnchor& anchor = r.TextAnchors[i];
        const M4 text = ref::TextTurn(turn.angle, dir, pivot + offset, turn.f1, turn.f2, up, Of(anchor.Position) + offset);
        // Anchors come in pairs, S then E, so marks 4 and 5 both belong to arrow 2.
        const Arrow* own = &placed.at(n).at(i / 2);
        // The mark was built along its own arrow but is turned about the direction of the last
        // one, so it is judged about both axes.
        const bool legible =
            !seen || ref::Length(own->e) == 0 || Legible(Of(anchor.Position), own->e, own->f, height, {own->e, dir}, ToHostM(text));
        // Each mark takes two calls with the same matrix, the first under a null id and the second
        // under the id of its text. Here they come even for an angle of 0, unlike at creation.
        if (c + 1 >= calls.size()) {
          ADD_FAILURE() << "missing the transforms of mark " << i;
          return out;
        }
        EXPECT_EQ(calls[c].op, "SetEntityTransform");
        EXPECT_TRUE(calls[c].id.IsNull());
        EXPECT_EQ(calls[c + 1].op, "SetEntityTransform");
        EXPECT_EQ(calls[c + 1].id, anchor.TextEntityId);
        if (legible && exact) {
          EXPECT_TRUE(NearM(calls[c].matrix, text, 1e-9, Scale(pivot + offset))) << "mark " << i;
          EXPECT_TRUE(NearM(calls[c + 1].matrix, text, 1e-9, Scale(pivot + offset))) << "mark " << i;
          out.checked += 2;
        } else if (!legible) {
          any_mended = true;
          ++out.mended;
          // The mend itself is checked by the legibility tests; here both
          // calls carry one finite matrix.
          EXPECT_TRUE(NearM(calls[c].matrix, ToM4(calls[c + 1].matrix), 0));
          for (double v : calls[c + 1].matrix.m) EXPECT_TRUE(std::isfinite(v));
        }
        c += 2;
      }
      if (any_mended || !exact) {
        // The arrows of a path with a mended mark may follow it; skip their calls.
        while (c < calls.size() && std::find(r.ArrowEntityIds.begin(), r.ArrowEntityIds.end(), calls[c].id) !=
                                       r.ArrowEntityIds.end()) {
          // The calls are recognised by id, since it is not known beforehand whether the arrows
          // got any.
          ++c;
        }
        continue;
      }
      if (turn.angle > 0) {
        const M4 arrow = ref::Rotation(turn.angle, dir, pivot + offset);
        for (const QxVant::ID& id : r.ArrowEntityIds) {
          if (c >= calls.size()) {
            ADD_FAILURE() << "missing an arrow transform";
            return out;
          }
          EXPECT_EQ(calls[c].op, "SetEntityTransform");
          EXPECT_EQ(calls[c].id, id);
          EXPECT_TRUE(NearM(calls[c].matrix, arrow, 1e-9, Scale(pivot + offset)));
          ++out.checked;
          ++c;
        }
      }
    }
    EXPECT_EQ(c, calls.size());
    return out;
  }
};

// The point at an arc length and the unit tangent there, away from the
// vertices (where the derivative is the library's choice).
TEST(PathPointReferenceTest, RandomPolylines) {
  // The fixed seed gives the same polylines in each run, so a failing round can be repeated.
  std::mt19937_64 random(60);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    std::vector<V3> points;
    // The same points in the module's type, so that both walks start from equal input.
    std::vector<ge::Point3d> module_points;
    for (int i = 0; i < 2 + round % 7; ++i) {
      points.push_back({unit(random) * 50, unit(random) * 50, unit(random) * 50});
      module_points.push_back(ref::GePoint(points.back()));
    }
    const Walk walk(points);
    const ge::Polyline3d path(module_points);
    for (int n = 0; n < 8; ++n) {
      // Maps the draw from -1 to 1 onto the arc length from 0 to the full length.
      const double at = walk.Length() * (unit(random) + 1) / 2;
      std::size_t segment = 1;
      while (segment + 1 < points.size() && at > walk.at[segment]) ++segment;
      // Near a vertex rounding may pick either neighbour, and the tangents of the two differ.
      if (std::fabs(at - walk.at[segment]) < 1e-6 || std::fabs(at - walk.at[segment - 1]) < 1e-6) continue;
      ge::Vector3d tangent;
      const ge::Point3d point = QxVantAppAsynchCMDManager::GetPathPointAt(path, at, &tangent);
      ExpectNearV(Of(point), walk.PointAt(at), 1e-12, "point");
      ExpectNearV(Of(tangent), ref::Unit(points[segment] - points[segment - 1]), 1e-12, "tangent");
    }
    // Both ends are vertices, so only the points are compared and no tangent is asked for.
    ExpectNearV(Of(QxVantAppAsynchCMDManager::GetPathPointAt(path, 0)), points.front(), 1e-12, "start");
    ExpectNearV(Of(QxVantAppAsynchCMDManager::GetPathPointAt(path, walk.Length())), points.back(), 1e-12, "end");
  }
}

// Arrow counts and stretches of a table of paths under a few settings.
TEST_F(PathArrowsReferenceTest, TableOfPaths) {
  Look({5, -40, 10}, {5, 0, 0}, {0, 0, 1});
  struct Case {
    const char* what;
    std::vector<V3> path;
    Settings s;
    int arrows;
  };
  // The pitch is 1.5 + 0.25 = 1.75. On the path of length 10 the fifth arrow ends at 8.5 and a
  // sixth would end at 10.25, hence five.
  Settings tight;
  tight.total = 1.5;
  tight.space = 0.25;
  tight.base_offset = 0.7;
  // The sloped path is about 8.77 long: arrows end at 3 and 6.5, and a third would need 10. The
  // negative pipe distance puts the shafts on the other side of the path.
  Settings odd;
  odd.total = 3;
  odd.space = 0.5;
  odd.length_scale = 0.3;
  odd.width_scale = 0.1;
  odd.pipe_distance = -0.2;
  odd.text_distance = 1.25;
  odd.text_height = 0.9;
  // The starts 0, 3, 6 and 9 each give an arrow whose two ends coincide, so it has no direction.
  Settings pointlike;
  pointlike.total = 0;
  pointlike.space = 3;
  const Case cases[] = {
      {"length 10", {{0, 0, 0}, {10, 0, 0}}, {}, 3},
      {"arrows of no length", {{0, 0, 0}, {10, 0, 0}}, pointlike, 4},
      {"doubling back onto itself", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {}, 1},
      {"length 9.9", {{0, 0, 0}, {9.9, 0, 0}}, {}, 2},
      {"exactly TotalLength", {{1, 1, 1}, {1, 3, 1}}, {}, 1},
      {"short", {{0, 0, 0}, {0, 1.5, 0}}, {}, 0},
      {"one point", {{3, 3, 3}}, {}, 0},
      {"no points", {}, {}, 0},
      {"bent", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {3, 3, 5}}, {}, 3},
      {"vertical", {{0, 0, 0}, {0, 0, 10}}, {}, 3},
      {"down", {{0, 0, 10}, {0, 0, 0}}, tight, 5},
      {"sloped", {{0, 0, 0}, {8, 3, 2}}, odd, 2},
      {"repeated points", {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {8, 0, 0}}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Placements pile up from case to case, which CheckCreation allows for by comparing sizes
    // before and after.
    const Outcome out = CheckCreation(c.path, c.s);
    EXPECT_EQ(out.arrows, c.arrows);
  }
}

// Seeded random paths, settings, cameras and origin offsets.
TEST_F(PathArrowsReferenceTest, RandomPathsAndCameras) {
  Outcome total;
  int passes = 0;
  std::vector<std::vector<Arrow>> placed;
  std::vector<double> heights;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    // A pass turns every path shown so far; a few at a time keep it short.
    if (round % 5 == 0) {
      // The three lists are cleared together because CheckPass pairs them by index.
      mng_->PathLabelPlacements.clear();
      placed.clear();
      heights.clear();
    }
    std::vector<V3> path;
    V3 p{Unit() * 20, Unit() * 20, Unit() * 5};
    // One to six points; a single point gives a placement without arrows, which the later pass
    // must get through as well.
    const int points = 1 + round % 6;
    for (int i = 0; i < points; ++i) {
      path.push_back(p);
      V3 step = RandomVector();
      if (round % 7 == 0) step = {0, 0, 1};  // risers
      p = p + (1 + 6 * (Unit() + 1)) * step;
    }
    Settings s;
    // Every third round keeps the default settings.
    if (round % 3 != 0) {
      s.total = (1.55 + 1.45 * Unit());
      s.space = (1.55 + 1.45 * Unit()) - 0.1;
      s.length_scale = (1.55 + 1.45 * Unit()) / 6;
      s.width_scale = (1.55 + 1.45 * Unit()) / 6;
      s.pipe_distance = Unit();
      s.text_distance = Unit();
      s.text_height = (1.55 + 1.45 * Unit());
      s.base_offset = Unit();
    }
    const V3 centre = path[path.size() / 2];
    LookAtRandomly(centre, 60, round % 4 == 0);
    OffsetRandomly(round, 1e3);
    // In some rounds the host gives no camera, at creation here and in the pass below by a
    // different cycle, so that the two cases also meet separately.
    host_.view.answer = round % 11 != 5;
    const Outcome out = CheckCreation(path, s);
    host_.view.answer = true;
    total.arrows += out.arrows;
    total.mended += out.mended;
    total.checked += out.checked;
    // Another view: a pass turns every path shown so far.
    LookAtRandomly(centre + RandomVector(), 60, round % 5 == 0);
    // A path without arrows is added too, since its placement was stored and would otherwise put
    // the lists out of step.
    placed.push_back(out.placed);
    heights.push_back(s.text_height);
    host_.view.answer = round % 13 != 0;
    const Outcome pass = CheckPass(placed, heights);
    host_.view.answer = true;
    total.mended += pass.mended;
    total.checked += pass.checked;
    // Counted apart from the total, so that many checks at creation cannot hide a pass that
    // compared little.
    passes += pass.checked;
    if (HasFailure()) break;
  }
  // Mended and borderline turns are skipped above, so these bounds make sure that enough arrows
  // and matrices were really compared.
  EXPECT_GT(total.arrows, 300);
  EXPECT_GT(total.checked, 2 * total.arrows);
  EXPECT_GT(passes, 4 * total.arrows);
}

}  // namespace
}  // namespace label_test
