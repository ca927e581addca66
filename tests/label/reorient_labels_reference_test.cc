// The re-orientation pass of pipe labels, and which families a whole pass
// turns, against a second, plain working of the rules (label_reference.h) on
// seeded random placements and cameras: only labels whose name is near,
// arrows turned plainly and only for an angle above 0, the text by the half
// turns about its centre and then the turn, in that order of calls. A text
// that the rules would leave unreadable is turned anew on purpose
// (label_legibility.h); there the test asks only for one finite matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "label/pipe_label_mng.h"
#include "label/reorient_labels.h"
#include "label_reference.h"
#include "label_reference_checks.h"
#include "recording_host.h"

namespace label_test {
namespace {

namespace ref = label_reference;
using QxVantAppAsynchCMDManager::CPipeLabelMng;
using QxVantAppAsynchCMDManager::LabelPlacement;
using QxVantAppAsynchCMDManager::PipeLabelInfo;
using ref::M4;
using ref::NearM;
using ref::Of;
using ref::Scale;
using ref::V3;

class ReorientReferenceTest : public ref::ReferenceTest {
 protected:

  // A pipe label placement as the pipe label builder leaves it: the text's
  // up is the label up vector of its axis, the side N x D as its up vector.
  static LabelPlacement Placement(const std::string& name, V3 anchor, V3 direction, double height, bool arrows) {
    LabelPlacement p;
    p.Name = name;
    const V3 d = ref::Unit(direction);
    const V3 up = ref::Unit(ref::LabelUp(d));
    p.AnchorPoint = ref::GePoint(anchor);
    p.TextCentre = ref::GePoint(anchor + 0.3 * up + (height / 2) * up);
    p.Direction = ref::Ge(d);
    p.Normal = ref::Ge(ref::Cross(up, d));
    p.UpVector = ref::Ge(ref::Cross(ref::Cross(up, d), d));
    p.TextEntityId = QxVant::NewId();
    if (arrows) {
      p.ShaftEntityId = QxVant::NewId();
      p.HeadEntityId = QxVant::NewId();
    }
    p.TextHeight = height;
    return p;
  }
};

TEST_F(ReorientReferenceTest, RandomPipeLabelsAndCameras) {
  int checked = 0, untouched = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<LabelPlacement> placements;
    const char* const names[] = {"P-1", "P-2", "P-3", "p-1"};
    for (int i = 0; i < 6; ++i) {
      V3 direction = RandomVector();
      if (i == 5) direction = {0, 0, 1};
      placements.push_back(Placement(names[(round + i) % 4], {Unit() * 20, Unit() * 20, Unit() * 5},
                                     direction, 0.3 + Unit() * 0.2 + 0.3, i % 2 == 0));
    }
    mng_->NearPipeLabels.clear();
    for (const char* name : {"P-1", "P-3"}) {
      PipeLabelInfo near;
      near.Name = name;
      mng_->NearPipeLabels.push_back(near);
    }
    LookAtRandomly(RandomVector(), 50, round % 4 == 0);
    OffsetRandomly(round, 1e3);
    host_.view.answer = round % 17 != 0;
    host_.entities.calls.clear();
    EXPECT_TRUE(QxVantAppAsynchCMDManager::ReorientPipeLabels(*mng_, host_.Block(), placements));
    ExpectOnlyTransforms(0);

    const Qx3DViewAPI::HostCamera camera = host_.view.Camera();
    const V3 offset = Offset();
    const std::vector<EntityCall>& calls = host_.entities.calls;
    std::size_t c = 0;
    for (const LabelPlacement& l : placements) {
      const bool near = l.Name == "P-1" || l.Name == "P-3";  // exact, case and all
      if (!near || !host_.view.answer) {
        ++untouched;
        continue;
      }
      const V3 anchor = Of(l.AnchorPoint), dir = Of(l.Direction), up = Of(l.UpVector), centre = Of(l.TextCentre);
      const ref::AxisTurn turn = ref::AxisLabelTurn(camera, offset, anchor, dir, up);
      const M4 text = ref::TextTurn(turn.angle, dir, anchor + offset, turn.f1, turn.f2, up, centre + offset);
      const QxVantAppAsynchCMDManager::BuiltText built{l.TextCentre, l.Direction,
                                                       ref::Ge(ref::Unit(ref::LabelUp(dir))), true, l.TextHeight / 2};
      const bool legible = ref::Legible(camera, offset, built, {dir}, ref::ToHostM(text));
      const double size = Scale(anchor + offset);
      if (!legible || turn.margin < 1e-7) {
        while (c < calls.size() && calls[c].id != l.TextEntityId) ++c;
        if (c >= calls.size()) {
          ADD_FAILURE() << "no transform for a near label's text";
          break;
        }
        for (double v : calls[c].matrix.m) EXPECT_TRUE(std::isfinite(v));
        ++c;
        continue;
      }
      if (turn.angle > 0) {
        const M4 arrow = ref::Rotation(turn.angle, dir, anchor + offset);
        for (const QxVant::ID& id : {l.ShaftEntityId, l.HeadEntityId}) {
          // Null for a label without arrows; the call is made all the same.
          if (c >= calls.size()) break;
          EXPECT_EQ(calls[c].id, id);
          EXPECT_TRUE(NearM(calls[c].matrix, arrow, 1e-9, size));
          ++checked;
          ++c;
        }
      }
      if (c >= calls.size()) {
        ADD_FAILURE() << "missing a text transform";
        break;
      }
      EXPECT_EQ(calls[c].op, "SetEntityTransform");
      EXPECT_EQ(calls[c].id, l.TextEntityId);
      EXPECT_EQ(calls[c].number, 0);
      EXPECT_TRUE(NearM(calls[c].matrix, text, 1e-9, size));
      ++checked;
      ++c;
    }
    EXPECT_EQ(c, calls.size());
    host_.view.answer = true;
    if (HasFailure()) break;
  }
  EXPECT_GT(checked, 200);
  EXPECT_GT(untouched, 300);
}

// Which families a whole pass turns follows the three flags, each alone and
// together; no flag changes a field of the manager.
TEST_F(ReorientReferenceTest, APassTurnsTheFamiliesThatAreShown) {
  Look({5, -40, 10}, {0, 0, 0}, {0, 0, 1});
  mng_->PipeLabelPlacements = {Placement("P-1", {0, 0, 0}, {1, 0.3, 0}, 0.6, true)};
  PipeLabelInfo near;
  near.Name = "P-1";
  mng_->NearPipeLabels = {near};
  QxVantAppAsynchCMDManager::PathLabelPlacement path;
  path.Direction = {1, 0, 0};
  path.UpVector = {0, 0, 1};
  path.PivotPoint = {2, 0, 0};
  path.ArrowEntityIds = {QxVant::NewId()};
  QxVantAppAsynchCMDManager::TextAnchor mark;
  mark.TextEntityId = QxVant::NewId();
  path.TextAnchors = {mark};
  mng_->PathLabelPlacements = {path};
  QxVantAppAsynchCMDManager::PairLabelPlacement pair;
  pair.Axis = {0, 1, 0};
  pair.TextDirection = {0, 0, 1};
  pair.TextEntityId = QxVant::NewId();
  mng_->PairLabelPlacements = {pair};

  for (int flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    mng_->ShowPipeLabel = (flags & 1) != 0;
    mng_->PathArrowsShown = (flags & 2) != 0;
    mng_->PairLabelsShown = (flags & 4) != 0;
    host_.entities.calls.clear();
    EXPECT_TRUE(QxVantAppAsynchCMDManager::ReorientLabels(*mng_, host_.Block()));
    EXPECT_EQ(host_.entities.TransformCalls(mng_->PipeLabelPlacements[0].TextEntityId), (flags & 1) ? 1 : 0);
    EXPECT_EQ(host_.entities.TransformCalls(mark.TextEntityId), (flags & 2) ? 1 : 0);
    EXPECT_EQ(host_.entities.TransformCalls(pair.TextEntityId), (flags & 4) ? 1 : 0);
    EXPECT_EQ(host_.entities.calls.size(), static_cast<std::size_t>(host_.entities.Count("SetEntityTransform")));
    EXPECT_EQ(mng_->PathLabelPlacements.size(), 1u);
    EXPECT_EQ(mng_->PairLabelPlacements.size(), 1u);
  }
}

}  // namespace
}  // namespace label_test
