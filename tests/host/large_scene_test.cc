// A large piping scene played on the loaded plug-in, as the demo plays its
// twelve pipes: thousands of pipes with meshes, labels and paths in one CAD
// request, the scene scan, every label shown and turned, path arrows up to
// their limit, a pair label, and the document saved and loaded again. On a
// 32-bit build this keeps the whole session inside a 2 GB address space.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "host/plugin_loader.h"
#include "host/reference_host.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace vanthost {
namespace {

namespace ids = QxVantAppAsynchCMDManager;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

constexpr double kPi = 3.14159265358979323846;
constexpr int kPipes = 2000;
constexpr int kSides = 8;
constexpr int kSegments = 30;    // of 2 m each: every pipe is 60 m long
constexpr double kLongPath = 1e5;  // the last pipe's path: far more arrows than are drawn
constexpr int kMaxArrows = 10000;  // the most arrows one path gets
const char kSettings[] = "[Label]\nShowPipeLabel=1\nShowDistance=1000000\n";

std::string Handle(int key) { return "H" + std::to_string(key); }
std::string Name(int key) { return "A_B_" + std::to_string(key); }

std::vector<uint8_t> StringBlock(const std::string& text) {
  datablock::CDataBlockFile out;
  out.WriteString(text);
  return out.TakeBytes();
}

// A tube of kSides faces round the pipe's axis along +X at (y, z).
Qx3DViewAPI::MeshInfo Tube(double y, double z) {
  Qx3DViewAPI::MeshInfo mesh;
  for (int s = 0; s <= kSegments; ++s) {
    for (int k = 0; k < kSides; ++k) {
      const double angle = 2 * kPi * k / kSides;
      Qx3DViewAPI::VertexInfo vertex;
      vertex.position[0] = 2.0 * s;
      vertex.position[1] = y + 0.15 * std::cos(angle);
      vertex.position[2] = z + 0.15 * std::sin(angle);
      vertex.normal[0] = 0;
      vertex.normal[1] = std::cos(angle);
      vertex.normal[2] = std::sin(angle);
      mesh.AddVertex(vertex);
    }
  }
  for (int s = 0; s < kSegments; ++s) {
    for (int k = 0; k < kSides; ++k) {
      const int a = s * kSides + k, b = s * kSides + (k + 1) % kSides;
      Qx3DViewAPI::TriangleIndices first, second;
      first.index[0] = a;
      first.index[1] = b;
      first.index[2] = a + kSides;
      second.index[0] = b;
      second.index[1] = b + kSides;
      second.index[2] = a + kSides;
      mesh.AddTriangle(first);
      mesh.AddTriangle(second);
    }
  }
  mesh.colour = {160, 165, 172, 255};
  return mesh;
}

EntityInfo Pipe(int key, double path_length) {
  const double y = 2.0 * (key % 50), z = 2.0 * (key / 50);
  datablock::PipeLabelBlock label;
  label.text = key % 2 == 0 ? "DN150" : "DN200";
  label.axisPoints = {{30, y, z}};
  label.labelPoints = {{30, y, z + 0.35}};
  label.directions = {{1, 0, 0}};
  datablock::PathBlock path;
  path.baseOffset = 0.15;
  path.points = {{0, y, z}, {path_length, y, z}};
  DataBinExtention handle, label_child, path_child;
  handle.caption = texts::kPipeHandle;
  handle.blocks = {StringBlock(Handle(key))};
  label_child.caption = texts::kOrdinaryPipe;
  label_child.blocks.emplace_back();
  datablock::EncodePipeLabel(label, label_child.blocks.back());
  path_child.caption = texts::kPipePath;
  path_child.blocks.emplace_back();
  datablock::EncodePath(path, path_child.blocks.back());

  EntityInfo pipe;
  pipe.name = Name(key);
  pipe.colour = {160, 165, 172, 255};
  pipe.meshes = {Tube(y, z)};
  pipe.customData.caption = texts::kPipeExtensionData;
  pipe.customData.type = "PipeData";
  pipe.customData.children = {handle, label_child, path_child};
  if (key == 0) {
    // The collision record of pipes 0 and 1, which the pair label shows.
    QxVantAppAsynchCMDManager::InsectInfo insect;
    insect.firstPipe = Handle(0);
    insect.secondPipe = Handle(1);
    insect.intersects = true;
    insect.secondPoint[1] = 2;
    insect.text = "2.00m";
    DataBinExtention collisions;
    collisions.caption = texts::kCollisionCaption;
    collisions.type = texts::kPipeInsectionType;
    collisions.blocks.emplace_back();
    QxVantAppAsynchCMDManager::EncodeInsectInfo(insect, collisions.blocks.back());
    pipe.customData.children.push_back(collisions);
  }
  return pipe;
}

// The CAD side's add request for all pipes: one entity whose children are
// the pipes, in the payload's first block.
DataBinExtention AddPipesExchange() {
  EntityInfo all;
  all.name = "large";
  for (int key = 0; key < kPipes; ++key) all.children.push_back(Pipe(key, key + 1 == kPipes ? kLongPath : 60));
  datablock::CDataBlockExt stream;
  EXPECT_TRUE(stream.WriteEntity(all));
  DataBinExtention payload;
  payload.blocks.push_back(stream.TakeBytes());
  DataBinExtention addressed;
  addressed.id = ids::ID_PIPE_ADD_ENTITY;
  addressed.children = {payload};
  DataBinExtention request;
  request.id = ids::ID_REQ_CUSTOM_DATA;
  request.caption = request.type = texts::kCadEnvelopeText;
  request.number = 100;
  request.children = {addressed};
  DataBinExtention exchange;
  exchange.children = {request, DataBinExtention()};
  return exchange;
}

class LargeSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loader_.Load(QXVANT_PLUGIN_PATH, std::string(kSettings), error)) << error;
    ASSERT_TRUE(host_.AttachPlugin(loader_.Functions()));
    ASSERT_TRUE(host_.CallEntry(3));
    ASSERT_TRUE(host_.CallEntry(1));
  }
  void TearDown() override {
    host_.DetachPlugin();
    loader_.Unload();
  }
  bool Event(uint32_t code, void* data = nullptr) { return host_.Messages().DeliverEvent(code, data).result; }
  bool Pick(int key) {
    host_.SetMouseSelection(std::string(texts::kScenePipeNode) + ".Custom." + Name(key));
    return Event(ids::kEventPick);
  }
  // A view change, then the periodic event once it has settled.
  bool Look(const Qx3DViewAPI::AcGePoint3d& eye) {
    Qx3DViewAPI::HostCamera camera = host_.View().Camera();
    camera.eye = eye;
    camera.lookAt = {30, 50, 40};
    host_.View().PlaceCamera(camera);
    Event(ids::kEventViewChanged);
    host_.AdvanceClock(600);
    return Event(ids::kEventPeriodic);
  }
  std::size_t Entities() const { return host_.Entities().Entities().size(); }
  std::size_t StoredPipes() const {
    const DataBinExtention* record = host_.Document().Find(QxVant::IdFromText(ids::ID_APP_LISTENER));
    return record != nullptr ? record->blocks.size() : 0;
  }

  PluginLoader loader_;
  ReferenceHost host_;
};

TEST_F(LargeSceneTest, ThousandsOfPipesWithLabelsArrowsAndTheDocument) {
  ASSERT_TRUE(Event(ids::kEventRegisterTypes));
  ASSERT_TRUE(Event(ids::kEventReloadSettings));
  {
    DataBinExtention exchange = AddPipesExchange();
    ASSERT_TRUE(host_.Messages().DeliverCommand(exchange).result);
    EXPECT_EQ(exchange.children[1].id, ids::ID_REPLY_HANDLED);
  }
  ASSERT_EQ(host_.Scene().ModelNames().size(), static_cast<std::size_t>(kPipes));
  ASSERT_TRUE(Event(ids::kEventSceneScan));
  // Every pipe is within reach: its own entity and its label, made at the
  // scan; the labels turn with every settled view change.
  const std::size_t labelled = 2 * static_cast<std::size_t>(kPipes);
  EXPECT_EQ(Entities(), labelled);
  ASSERT_TRUE(Look({-200, -300, 150}));
  EXPECT_EQ(Entities(), labelled);
  ASSERT_TRUE(Look({300, -300, 150}));
  EXPECT_EQ(Entities(), labelled);

  ASSERT_TRUE(Event(ids::kEventPickModeOn));
  ASSERT_TRUE(Pick(0));  // 15 arrows of four entities each
  EXPECT_EQ(Entities(), labelled + 15 * 4);
  ASSERT_TRUE(Pick(1));  // its own arrows, and the pair label of four entities
  EXPECT_EQ(Entities(), labelled + 15 * 4 + 4);
  ASSERT_TRUE(Pick(kPipes - 1));  // a path far longer than the arrows drawn along it
  EXPECT_EQ(Entities(), labelled + kMaxArrows * 4 + 4);
  ASSERT_TRUE(Look({30, -300, 150}));  // labels and arrows turn towards the new eye
  ASSERT_TRUE(Event(ids::kEventPickModeOff));

  ASSERT_TRUE(Event(ids::kEventSaveDocument));
  EXPECT_EQ(StoredPipes(), static_cast<std::size_t>(kPipes));
  ASSERT_TRUE(Event(ids::kEventClearStore));
  ASSERT_TRUE(Event(ids::kEventLoadDocument));
  host_.Document().Clear();
  ASSERT_TRUE(Event(ids::kEventSaveDocument));
  EXPECT_EQ(StoredPipes(), static_cast<std::size_t>(kPipes));
}

}  // namespace
}  // namespace vanthost
