// The document round trip as a property: for random stores (random pipes
// with GBK names, meshes, texts and children, random collision records)
// save, load into a fresh module of a fresh host, save again: the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "pipe_host_fixture.h"
#include "platform/guid.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/pipe_key.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// Draws everything from one seeded generator, so in the same build a seed gives the same store
// again and a failing seed can be replayed alone.
class RandomStore {
 public:
  explicit RandomStore(uint32_t seed) : random_(seed) {}

  // ASCII letters and digits and whole GBK characters; no '_' or '.' of its
  // own, so that it can be a pipe key.
  std::string Text(int most) {
    // The length counts characters, not bytes: six characters can take twelve bytes. A trail byte
    // may be 0x5F, the byte of '_', so a key search that went byte by byte would cut such a name
    // in the wrong place.
    std::string text;
    const int length = Int(0, most);
    for (int i = 0; i < length; ++i) {
      if (Int(0, 2) == 0) {
        text += static_cast<char>(Int(0, 1) ? 'A' + Int(0, 25) : '0' + Int(0, 9));
      } else {
        text += static_cast<char>(Int(0x81, 0xFE));
        // The draw leaves room for the step over 0x7F: 0x7E stays, 0x7F becomes 0x80 and 0xFD
        // becomes 0xFE.
        int trail = Int(0x40, 0xFD);
        if (trail >= 0x7F) ++trail;  // 0x7F is no trail byte
        text += static_cast<char>(trail);
      }
    }
    return text;
  }
  std::string Key() {
    std::string key = Text(6);
    // Text may come back empty, but a key must not, so an empty draw becomes "k".
    return key.empty() ? "k" : key;
  }
  double Number() { return std::uniform_real_distribution<double>(-1e6, 1e6)(random_); }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  EntityInfo Pipe(const std::string& name, int depth) {
    EntityInfo pipe;
    pipe.name = name;
    pipe.flag = static_cast<uint8_t>(Int(0, 255));
    pipe.colour = {static_cast<uint8_t>(Int(0, 255)), 2, 3, static_cast<uint8_t>(Int(0, 255))};
    pipe.triangles.resize(static_cast<std::size_t>(Int(0, 2)));
    for (auto& triangle : pipe.triangles) triangle.vertices[Int(0, 2)].position[Int(0, 2)] = Number();
    if (Int(0, 1)) {
      Qx3DViewAPI::MeshInfo mesh;
      // A limit of 1 to 4 against 0 to 6 vertices covers meshes below, at and above the limit, and
      // the empty one.
      mesh.maxVerticesPerChunk = Int(1, 4);
      for (int i = Int(0, 6); i > 0; --i) {
        Qx3DViewAPI::VertexInfo vertex;
        vertex.position[0] = Number();
        mesh.AddVertex(vertex);
      }
      mesh.AddTriangle(Qx3DViewAPI::TriangleIndices());
      pipe.meshes.push_back(mesh);
    }
    for (int i = Int(0, 2); i > 0; --i) {
      Qx3DViewAPI::TextInfo text;
      text.text = Text(8);
      text.height = Number();
      pipe.texts.push_back(text);
    }
    pipe.customData.caption = Text(5);
    pipe.customData.type = Text(5);
    pipe.customData.number = Int(-5, 5);
    if (depth > 0) {
      // Depth shrinks by one per level, which ends the recursion. From depth 2 with two children
      // each, a pipe has at most 1 + 2 + 4 = 7 records.
      for (int i = Int(0, 2); i > 0; --i) pipe.children.push_back(Pipe(Text(6), depth - 1));
    }
    return pipe;
  }

  InsectInfo Collision() {
    InsectInfo info;
    info.firstPipe = Key();
    info.secondPipe = Key();
    info.intersects = Int(0, 1) == 1;
    // Without an intersection the points and the text keep their defaults.
    if (info.intersects) {
      for (int i = 0; i < 3; ++i) {
        info.firstPoint[i] = Number();
        info.secondPoint[i] = Number();
      }
      info.text = Text(10);
    }
    return info;
  }

  void Fill(CPipeDataStore& store) {
    for (int i = Int(0, 6); i > 0; --i) {
      const std::string key = Key();
      // Both middle pieces may be empty: "__k" is a possible name, with key "k".
      const std::string name = (Int(0, 1) ? Text(4) + "." : std::string()) + Text(3) + "_" + Text(3) + "_" + key;
      std::string found;
      // A failed assertion returns from this function only, so the caller has to ask
      // HasFatalFailure before it goes on.
      ASSERT_TRUE(GetPipeKey(name, found) && found == key) << name;
      store.CustomPipes[key] = Pipe(name, 2);
    }
    for (int i = Int(0, 6); i > 0; --i) {
      const InsectInfo info = Collision();
      // The record goes under the key made from its own pipe names, so a load that builds the key
      // again finds the same place.
      store.PipeCollisions[info.CollisionKey()] = info;
    }
  }

 private:
  std::mt19937 random_;
};

class DocumentRoundTripTest : public pipe_test::PipeHostTest {};

// Leaves the exported record in the caller's hands, since the load needs it as well as the bytes
// returned here.
std::vector<uint8_t> Save(DataBinExtention& record) {
  record.id = QxVant::IdFromText(ID_APP_LISTENER);
  EXPECT_TRUE(GetPipeDataStore()->ExportCustomPipeInfo(record));
  datablock::CDataBlockExt out;
  EXPECT_TRUE(out.WriteDataBinExtention(record));
  return out.TakeBytes();
}

TEST_F(DocumentRoundTripTest, RandomStoresSaveLoadAndSaveToTheSameBytes) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    qxvant::Module::Reset();
    qxvant::Module::Host() = host_.MakeHostBlock(vanthost::InterfaceSelection());
    RandomStore random(seed);
    random.Fill(*GetPipeDataStore());
    if (HasFatalFailure()) return;
    // Counted in the store, not from the draws, because equal keys overwrite each other.
    const std::size_t pipes = GetPipeDataStore()->CustomPipes.size();
    const std::size_t collisions = GetPipeDataStore()->PipeCollisions.size();
    DataBinExtention saved;
    const std::vector<uint8_t> first = Save(saved);

    // A fresh module in a fresh host reads what the document kept.
    vanthost::ReferenceHost fresh;
    DataBinExtention loaded;
    ASSERT_TRUE(LoadIntoFreshModule(fresh, saved, loaded));
    ASSERT_TRUE(GetPipeDataStore()->ImportCustomPipeInfo(loaded));
    // The sizes catch what the bytes cannot: a pipe dropped by the first export would be missing
    // from both saves, and those would still agree.
    EXPECT_EQ(GetPipeDataStore()->CustomPipes.size(), pipes);
    EXPECT_EQ(GetPipeDataStore()->PipeCollisions.size(), collisions);

    DataBinExtention again;
    EXPECT_EQ(Save(again), first);
    // Reset while the fresh host still exists, as it is destroyed at the end of this pass.
    qxvant::Module::Reset();
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
