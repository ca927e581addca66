// A host whose text renderer answers images of no height, as a host may for
// a font it cannot size: the module is driven as a host drives it (its block
// through the entry function, application events through the listener it
// registers, the pick through the tools library), and nothing it then hands
// to the host may hold a NaN or an infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/id.h"
#include "qxvant/ogre_app_tools.h"

namespace {

using namespace QxVant::APP;
using Qx3DViewAPI::EntityInfo;
using QxVant::ID;

// The captions of the pipe's extension data, in the module's code page (GBK).
const char kPipeData[] = "\xB9\xDC\xCF\xDF\xC0\xA9\xD5\xB9\xCA\xFD\xBE\xDD\xBC\xAF\xBA\xCF";
const char kOrdinaryPipe[] = "\xC6\xD5\xCD\xA8\xB9\xDC";
const char kPath[] = "\xB9\xDC\xC2\xB7\xBE\xB6";
// "Scene.Pipes.Pipe.A_1": the picked name carries the pipe word.
const char kPickedName[] = "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Pipe.A_1";

// The path data block: base offset, count, points (little-endian doubles).
std::vector<uint8_t> PathBlock(const std::vector<Qx3DViewAPI::AcGePoint3d>& points) {
  // Bytes 0 to 7 keep the zero fill as the base offset. Two points give 8 + 4 + 2 * 24 = 60 bytes.
  std::vector<uint8_t> bytes(8 + 4 + points.size() * 24, 0);
  const int32_t count = static_cast<int32_t>(points.size());
  std::memcpy(&bytes[8], &count, 4);
  // The first double starts at byte 12, which is not a multiple of 8, so values are copied in
  // bytewise rather than stored through a double pointer.
  size_t at = 12;
  for (const auto& p : points) {
    for (double c : {p.x, p.y, p.z}) {
      std::memcpy(&bytes[at], &c, 8);
      at += 8;
    }
  }
  return bytes;
}

// Stands in for the host's entity side: it accepts what it is asked to create and keeps only what
// the test judges, namely two call counters and the raw numbers from primitives, meshes and
// transforms.
class Entities : public IHostEntities {
 public:
  // Reports success although the image has no height, so the caller cannot tell from the return
  // value that the size is unusable. With 40 by 0, width over height is infinite and any 0 / 0 is
  // a NaN.
  bool RenderTextImage(const std::string&, const Qx3DViewAPI::LogFont&, uint32_t, uint32_t,
                       Qx3DViewAPI::TextImage& image) override {
    image.width = width;
    image.height = height;
    // The pixel buffer is not empty, so the zero height is the only odd thing about the image.
    image.pixels.assign(4, 0);
    return true;
  }
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override {
    texture.id = QxVant::NewId();
    return true;
  }
  bool CreateMaterial(const ID&, int32_t, const Qx3DViewAPI::MaterialInfo&) override { return true; }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const ID&) override {
    for (const auto& v : primitive.vertices) Collect(v.position);
    return true;
  }
  bool CreateMeshEntity(const EntityInfo& entity, const ID&) override {
    // Counts calls, not the meshes inside an entity, so one text mark created through one call
    // adds one.
    ++meshes;
    for (const auto& mesh : entity.meshes) {
      for (const auto& chunk : mesh.vertexChunks) {
        for (const auto& v : chunk) Collect(v.position);
      }
    }
    return true;
  }
  bool CreateNamedEntity(const std::string&, const ID&) override { return true; }
  bool CreateCompanion(ID& id, int32_t) override {
    id = QxVant::NewId();
    return true;
  }
  bool HasCompanion(const ID&) override { return true; }
  bool SetEntityTransform(const ID&, const Qx3DViewAPI::AcGeMatrix3d& matrix, int32_t) override {
    ++transforms;
    for (double x : matrix.m) numbers.push_back(x);
    return true;
  }
  // Deleting succeeds but does not lower the mesh counter, so the counter is a running total over
  // the whole test.
  bool DeleteEntity(const ID&) override { return true; }
  bool DeleteCompanion(const ID&) override { return true; }
  bool DeleteTexture(const ID&) override { return true; }
  bool DeleteMaterial(const ID&) override { return true; }
  bool SetEntityHidden(const ID&, bool) override { return true; }

  void Collect(const double (&p)[3]) {
    for (double x : p) numbers.push_back(x);
  }

  uint32_t width = 40;
  uint32_t height = 0;
  int meshes = 0;
  int transforms = 0;
  std::vector<double> numbers;  // every coordinate and matrix entry handed over
};

class Scene : public IHostScene {
 public:
  AcGeVector3d GetOriginOffset() override { return {}; }
  IHostModelNode* GetRootNode() override { return nullptr; }
  // Knows a single entity, by the last dotted part of the picked name. Any other key fails and
  // leaves the output untouched.
  bool FindEntityInfo(const std::string& key, EntityInfo& entity) override {
    if (key != "A_1") return false;
    entity = pipe;
    return true;
  }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return true; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return true; }
  bool IntersectEntity(const AcGePoint3d&, const AcGeVector3d&, const EntityInfo&, AcGePoint3d&,
                       Qx3DViewAPI::HitCandidate&) override {
    return false;
  }
  bool RemoveModel(const std::string&, int32_t, int32_t) override { return true; }
  EntityInfo pipe;
};

class View : public IHostView {
 public:
  // Hands out the stored camera, so the test can move the eye between events by writing to the
  // field directly.
  bool GetCamera(Qx3DViewAPI::HostCamera& c) override {
    c = camera;
    return true;
  }
  bool SetCamera(const Qx3DViewAPI::HostCamera& c) override {
    camera = c;
    return true;
  }
  Qx3DViewAPI::HostCamera camera;
};

class ModelData : public IHostModelData {
 public:
  bool GetModelName(const std::string& text, std::string& name, int32_t) override {
    name = text;
    return true;
  }
  bool EncodeEntity(const EntityInfo&, std::vector<uint8_t>&, int32_t, const std::string&) override { return false; }
  bool DecodeEntity(const std::vector<uint8_t>&, EntityInfo&) override { return false; }
};

class Messages : public IHostMessageSystem {
 public:
  bool PostMessage(const System::HostMessage&, int32_t& result) override {
    result = 0;
    return true;
  }
  // Keeps every registration in order, because the test reaches the module's listener only through
  // this list.
  bool AddRegistration(const System::ListenerRegistration& registration) override {
    registrations.push_back(registration);
    return true;
  }
  bool RemoveRegistration(const ID&) override { return true; }
  std::vector<System::ListenerRegistration> registrations;
};

// The clock hook is a plain function without arguments, so its time has to live outside the
// fixture. Time moves only when the test adds to it.
uint32_t g_now = 10000;
uint32_t Now() { return g_now; }

class ZeroHeightText : public ::testing::Test {
 protected:
  void SetUp() override {
    Qx3DViewAPI::DataBinExtention data;
    data.caption = kPipeData;
    // The first child stays empty; the path block goes into the third.
    data.children.resize(3);
    data.children[1].caption = kOrdinaryPipe;
    data.children[2].caption = kPath;
    data.children[2].blocks.push_back(PathBlock({{0, 0, 0}, {10, 0, 0}}));
    scene_.pipe.name = "A_1";
    scene_.pipe.customData = data;
    // The eye stands 40 units from the middle of a path that runs from x = 0 to x = 10, looking
    // along positive y.
    view_.camera.eye = {5, -40, 0};
    view_.camera.lookAt = {5, 0, 0};

    HostBlock block;
    // Each fake is converted to its interface before it goes into the slot, so the stored address
    // is that of the interface. Slot 8 just gets the address of an int.
    block.entries[1] = static_cast<IHostScene*>(&scene_);
    block.entries[2] = static_cast<IHostView*>(&view_);
    block.entries[5] = static_cast<IHostEntities*>(&entities_);
    block.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
    block.entries[7] = static_cast<IHostModelData*>(&model_data_);
    block.entries[8] = &entry8_;
    EntryCommand command;
    command.code = 3;
    command.argument = &block;
    // A fatal failure here keeps the test body from running without a connected module.
    ASSERT_TRUE(QxVantAPPEntryPoint(&command));
    QxVantPlatformHooks hooks = {&Now, nullptr};
    QxVantAPPSetPlatformHooks(&hooks);
  }
  // The fakes are members of the fixture and die after this returns, so the last command replaces
  // the host block with an empty one while they still exist.
  void TearDown() override {
    QxVantPlatformHooks system = {nullptr, nullptr};
    QxVantAPPSetPlatformHooks(&system);
    EntryCommand command;
    command.code = 2;
    QxVantAPPEntryPoint(&command);
    HostBlock empty;
    command.code = 3;
    command.argument = &empty;
    QxVantAPPEntryPoint(&command);
  }

  // The application listener, as the module registered it.
  System::IMessage::IListenerEvent* AppListener() {
    for (const auto& r : messages_.registrations) {
      if (QxVant::IdToText(r.id) == "{E410A36A-7D48-4663-B681-5FC6AD1F2332}") return r.listener;
    }
    return nullptr;
  }
  // Dereferences the listener without a check, so a test must first assert that it was registered.
  bool Deliver(uint32_t code) {
    System::HostMessage message;
    message.eventCode = code;
    return AppListener()->OnEvent(message, nullptr);
  }

  Scene scene_;
  View view_;
  Entities entities_;
  Messages messages_;
  ModelData model_data_;
  int entry8_ = 0;
};

TEST_F(ZeroHeightText, PathMarksOfNoHeightAreFinite) {
  ASSERT_NE(AppListener(), nullptr);
  ASSERT_TRUE(Deliver(0xAF000006));  // pick mode on
  QxVant::APP::SetMouseSelectedModel(kPickedName);
  // The first pass looks from the front, the second from the opposite side of the path.
  for (const bool from_behind : {false, true}) {
    // Seen from behind, the marks are turned about their own base points.
    view_.camera.eye = {5, from_behind ? 40.0 : -40.0, 0};
    // Each pick adds 3 * 2 = 6 meshes to the running total, hence 6 after the first pass and 12
    // after the second.
    EXPECT_TRUE(Deliver(0x60000009));  // pick
    // Three arrows of the path of 10, each with its marks S and E.
    EXPECT_EQ(entities_.meshes, from_behind ? 12 : 6);
    // And the settled view turns them again.
    const int turned = entities_.transforms;
    EXPECT_TRUE(Deliver(0x60000008));
    // The clock has to advance between the two events, since the turning is expected only once the
    // view has been still for a while. It goes from 10000 to 10501, then to 11002.
    g_now += 501;
    EXPECT_TRUE(Deliver(0x60000001));
    EXPECT_GT(entities_.transforms, turned);
  }
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(entities_.numbers.empty());
  for (double x : entities_.numbers) ASSERT_TRUE(std::isfinite(x)) << x;
}

}  // namespace
