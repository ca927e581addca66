// A host operation that answers false while path arrows or a pair label are
// made: the builder stops at once, the objects made before stay in the host
// and in the family's lists (and the next clear deletes exactly those), no
// placement is appended and nothing is turned. Through ShowPathArrows the
// pick still answers true and shows the path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system_texts.h"
#include "label/pair_labels.h"
#include "label/path_arrows.h"
#include "label_fixture.h"
#include "label_reference_checks.h"
#include "qxvant/ogre_app_tools.h"

namespace label_test {
namespace {

// What one family's lists hold after the failure.
struct Made {
  std::size_t entities, textures, materials, companions;
};

struct FailureCase {
  const char* op;
  Made path;  // at the first arrow: marks S and E, then shaft and head
  Made pair;  // the text, then shaft and heads
};

// Text builder: image, texture, material, companion, entity; arrow builder:
// material, companion, entity. Each identifier is kept once its object is made.
const FailureCase kFailures[] = {
    {"RenderTextImage", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"CreateTexture", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"CreateMaterial", {0, 1, 0, 0}, {0, 1, 0, 0}},
    {"CreateCompanion", {0, 1, 1, 0}, {0, 1, 1, 0}},
    {"CreateMeshEntity", {0, 1, 1, 1}, {0, 1, 1, 1}},
    {"CreatePrimitiveEntity", {2, 2, 3, 3}, {1, 1, 2, 2}},
};

class LabelHostFailureTest : public label_reference::ReferenceTest {
 protected:
  void SetUp() override {
    ReferenceTest::SetUp();
    QxVant::APP::SetMouseSelectedModel(nullptr);
    Look({5, -40, 10}, {5, 0, 0}, {0, 0, 1});
    mng_->TotalLength = 2;
    mng_->SpaceLength = 2;
    mng_->TextHeight = 0.6;
  }
  void TearDown() override {
    QxVant::APP::SetMouseSelectedModel(nullptr);
    ReferenceTest::TearDown();
  }

  // The lists hold `made`, and the calls end with the refused one.
  void ExpectStoppedAt(const char* op, const Made& made, const std::vector<QxVant::ID>& entities,
                       const std::vector<QxVant::ID>& textures, const std::vector<QxVant::ID>& materials,
                       const std::vector<QxVant::ID>& companions) {
    EXPECT_EQ(entities.size(), made.entities);
    EXPECT_EQ(textures.size(), made.textures);
    EXPECT_EQ(materials.size(), made.materials);
    EXPECT_EQ(companions.size(), made.companions);
    ASSERT_FALSE(host_.entities.calls.empty());
    EXPECT_EQ(host_.entities.calls.back().op, op);
    EXPECT_EQ(host_.entities.Count(op), 1);
  }

  // Clearing deletes exactly the listed objects: entities, companions,
  // materials, textures.
  void ExpectClearDeletes(const std::vector<QxVant::ID>& entities, const std::vector<QxVant::ID>& textures,
                          const std::vector<QxVant::ID>& materials, const std::vector<QxVant::ID>& companions,
                          bool pair) {
    std::vector<std::pair<std::string, QxVant::ID>> expected;
    for (const QxVant::ID& id : entities) expected.emplace_back("DeleteEntity", id);
    for (const QxVant::ID& id : companions) expected.emplace_back("DeleteCompanion", id);
    for (const QxVant::ID& id : materials) expected.emplace_back("DeleteMaterial", id);
    for (const QxVant::ID& id : textures) expected.emplace_back("DeleteTexture", id);
    host_.entities.refuse.clear();
    host_.entities.calls.clear();
    if (pair) {
      mng_->ClearPairLabels(host_.Block());
    } else {
      mng_->ClearPathArrows(host_.Block());
    }
    std::vector<std::pair<std::string, QxVant::ID>> deleted;
    for (const EntityCall& call : host_.entities.calls) deleted.emplace_back(call.op, call.id);
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(host_.entities.Entities().empty());
    EXPECT_TRUE(host_.entities.Materials().empty());
    EXPECT_TRUE(host_.entities.Textures().empty());
    EXPECT_TRUE(host_.entities.Companions().empty());
  }
};

TEST_F(LabelHostFailureTest, PathArrowsStopAtTheFailingCall) {
  EntityInfo model = PipeModel("Custom.A_B_1", texts::kGravityPipe,
                               LabelBlock("T", {{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}),
                               PathBlock(0, {{0, 0, 0}, {10, 0, 0}}), "H-9");
  host_.scene.AddModel(model);
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.op);
    host_.entities.refuse = c.op;
    host_.entities.calls.clear();
    QxVant::APP::SetMouseSelectedModel((std::string(texts::kScenePipeNode) + ".Custom.A_B_1").c_str());
    const std::size_t placements = mng_->PathLabelPlacements.size();
    std::string handle;
    EXPECT_TRUE(QxVantAppAsynchCMDManager::ShowPathArrows(handle, *mng_, host_.Block()));
    EXPECT_EQ(handle, "H-9");
    EXPECT_EQ(mng_->PathPipeName, "H-9");
    EXPECT_TRUE(mng_->PathArrowsShown);
    EXPECT_EQ(mng_->PathLabelPlacements.size(), placements);
    ExpectStoppedAt(c.op, c.path, mng_->PathLabelEntities, mng_->PathLabelTextures, mng_->PathLabelMaterials,
                    mng_->PathLabelCompanions);
    ExpectClearDeletes(mng_->PathLabelEntities, mng_->PathLabelTextures, mng_->PathLabelMaterials,
                       mng_->PathLabelCompanions, false);
  }
}

TEST_F(LabelHostFailureTest, APairLabelStopsAtTheFailingCallAndIsNotTurned) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.op);
    QxVantAppAsynchCMDManager::PairResult result;
    result.FirstPoint = {0, 0, 0};
    result.SecondPoint = {4, 1, 2};
    result.Text = "0.75m";
    mng_->PairResults = {result};
    host_.entities.refuse = c.op;
    host_.entities.calls.clear();
    EXPECT_FALSE(QxVantAppAsynchCMDManager::CreatePairLabels(*mng_, host_.Block()));
    EXPECT_TRUE(mng_->PairLabelPlacements.empty());
    EXPECT_EQ(host_.entities.Count("SetEntityTransform"), 0);
    ExpectStoppedAt(c.op, c.pair, mng_->PairLabelEntities, mng_->PairLabelTextures, mng_->PairLabelMaterials,
                    mng_->PairLabelCompanions);
    ExpectClearDeletes(mng_->PairLabelEntities, mng_->PairLabelTextures, mng_->PairLabelMaterials,
                       mng_->PairLabelCompanions, true);
    EXPECT_TRUE(mng_->PairResults.empty());
  }
}

}  // namespace
}  // namespace label_test
