// Labels across a host block handed over without the entity interface: what
// would delete a label's objects cannot, so the plug-in keeps knowing them
// and deletes them once the host hands the interface over again.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_file.h"
#include "qxvant/codec/pipe_blocks.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/app_listener_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

DataBinExtention Child(const std::string& caption, std::vector<uint8_t> block) {
  DataBinExtention child;
  child.caption = caption;
  child.blocks.push_back(std::move(block));
  return child;
}

// A custom pipe "Custom.X_Y_7" with a label beside the origin and a path of
// ten along +X.
EntityInfo LabelledPipe(const std::string& text) {
  EntityInfo pipe;
  pipe.name = "Custom.X_Y_7";
  DataBinExtention& data = pipe.customData;
  data.caption = texts::kPipeExtensionData;
  datablock::CDataBlockFile handle;
  handle.WriteString("H7");
  data.children.push_back(Child(texts::kPipeHandle, handle.TakeBytes()));
  datablock::PipeLabelBlock label;
  label.text = text;
  label.axisPoints = {{5, 0, 0}};
  label.labelPoints = {{5, 0, 1}};
  label.directions = {{1, 0, 0}};
  std::vector<uint8_t> block;
  datablock::EncodePipeLabel(label, block);
  data.children.push_back(Child(texts::kOrdinaryPipe, block));
  datablock::PathBlock path;
  path.points = {{0, 0, 0}, {10, 0, 0}};
  datablock::EncodePath(path, block);
  data.children.push_back(Child(texts::kPipePath, block));
  return pipe;
}

class RebindTest : public AppListenerTest {
 protected:
  void SetUp() override {
    AppListenerTest::SetUp();
    Labels().ShowPipeLabel = true;
    Labels().ShowDistance = 1000;
    host_.Scene().AddModel(LabelledPipe("DN100"));
    ASSERT_TRUE(Event(kEventSceneScan));
    ASSERT_FALSE(Labels().PipeLabelEntities.empty());
  }

  // The label objects (meshes, primitives, materials, textures) in the host.
  std::vector<QxVant::ID> HostLabelObjects() const {
    std::vector<QxVant::ID> ids;
    for (const auto& entity : host_.Entities().Entities()) {
      if (entity.kind != vanthost::EntityKind::kNamed) ids.push_back(entity.id);
    }
    for (const auto& material : host_.Entities().Materials()) ids.push_back(material.id);
    for (const auto& texture : host_.Entities().Textures()) ids.push_back(texture.id);
    return ids;
  }
  // Every label object of the host is in one of the manager's lists.
  bool AllKnown() const {
    const CPipeLabelMng& m = Labels();
    std::vector<QxVant::ID> known;
    for (const std::vector<QxVant::ID>* list :
         {&m.PipeLabelEntities, &m.PipeLabelMaterials, &m.PipeLabelTextures, &m.PathLabelEntities,
          &m.PathLabelMaterials, &m.PathLabelTextures, &m.PairLabelEntities, &m.PairLabelMaterials,
          &m.PairLabelTextures}) {
      known.insert(known.end(), list->begin(), list->end());
    }
    for (const QxVant::ID& id : HostLabelObjects()) {
      if (std::find(known.begin(), known.end(), id) == known.end()) return false;
    }
    return true;
  }
  void WithoutEntities() {
    vanthost::InterfaceSelection selection;
    selection.entities = false;
    Rebind(selection);
  }
};

// What is done without the entity interface, and what is done once it is
// back (a clear store forgets the pipe, so its label goes with the pipe's
// delete message).
struct Forgetting {
  const char* name;
  void (*without)(vanthost::ReferenceHost& host);
  void (*with)(vanthost::ReferenceHost& host);
};

void DeletePipe(vanthost::ReferenceHost& host) {
  std::string key = "7";
  host.Messages().DeliverEvent(kMessageDelEntity, &key);
}
void ClearStore(vanthost::ReferenceHost& host) { host.Messages().DeliverEvent(kEventClearStore, nullptr); }
void ChangeLabel(vanthost::ReferenceHost& host) {
  host.Scene().AddModel(LabelledPipe("DN200"));
  host.Messages().DeliverEvent(kEventSceneScan, nullptr);
}

const Forgetting kForgettings[] = {
    {"DeleteMessage", DeletePipe, DeletePipe},
    {"ClearStore", ClearStore, DeletePipe},
    {"ChangedLabel", ChangeLabel, ChangeLabel},
};

void PrintTo(const Forgetting& forgetting, std::ostream* out) { *out << forgetting.name; }

class ForgettingTest : public RebindTest, public ::testing::WithParamInterface<Forgetting> {};

TEST_P(ForgettingTest, KeepsTheLabelUntilTheEntityInterfaceIsBack) {
  const Forgetting& forgetting = GetParam();
  const std::vector<QxVant::ID> before = HostLabelObjects();
  WithoutEntities();
  forgetting.without(host_);
  EXPECT_EQ(HostLabelObjects(), before);
  EXPECT_TRUE(AllKnown());

  Rebind(vanthost::InterfaceSelection());
  forgetting.with(host_);
  for (const QxVant::ID& id : before) {
    EXPECT_EQ(host_.Entities().FindEntity(id), nullptr);
    EXPECT_EQ(host_.Entities().FindMaterial(id), nullptr);
    EXPECT_EQ(host_.Entities().FindTexture(id), nullptr);
  }
  EXPECT_TRUE(AllKnown());
}

INSTANTIATE_TEST_SUITE_P(Labels, ForgettingTest, ::testing::ValuesIn(kForgettings),
                         [](const ::testing::TestParamInfo<Forgetting>& tested) { return tested.param.name; });

TEST_F(RebindTest, PathArrowsClearedWithoutTheEntityInterfaceGoAtTheNextClear) {
  const std::string picked = std::string(texts::kScenePipeNode) + ".Custom.X_Y_7";
  ASSERT_TRUE(host_.SetMouseSelection(picked));
  Event(kEventPickModeOn);
  Event(kEventPick);
  const std::vector<QxVant::ID> arrows = Labels().PathLabelEntities;
  ASSERT_FALSE(arrows.empty());

  WithoutEntities();
  Event(kEventPick);  // clears the shown path first
  EXPECT_EQ(Labels().PathLabelEntities, arrows);
  EXPECT_TRUE(AllKnown());

  Rebind(vanthost::InterfaceSelection());
  host_.SetMouseSelection(std::nullopt);
  Event(kEventPick);
  for (const QxVant::ID& id : arrows) EXPECT_EQ(host_.Entities().FindEntity(id), nullptr);
  EXPECT_TRUE(Labels().PathLabelEntities.empty());
  EXPECT_TRUE(AllKnown());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
