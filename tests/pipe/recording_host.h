// A minimal recording host for the pipe tests: every interface the pipe
// services call, answering from plain fields and recording what the plug-in
// asked for. Single-threaded, like the host it stands in for.
#ifndef QXVANT_TESTS_PIPE_RECORDING_HOST_H_
#define QXVANT_TESTS_PIPE_RECORDING_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "datablock/data_block_ext.h"
#include "qxvant/host_interfaces.h"

namespace pipe_test {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using QxVant::ID;
namespace app = QxVant::APP;

// A posted message with the data it pointed to, copied while it was valid.
struct PostedMessage {
  // This copy still carries the sender's data pointer, so read entity or key below once
  // PostMessage has returned, not message.data.
  app::System::HostMessage message;
  // Stays default-constructed unless the event code matches and the message came with data.
  EntityInfo entity;  // 0xB0000001
  std::string key;    // 0xB0000002
};

// A node of the host's model tree that tests build by hand with AddNode and by filling models. It
// owns its child nodes and hands out plain pointers to them, which are good only while this node
// lives.
class RecordingNode : public app::IHostModelNode {
 public:
  explicit RecordingNode(std::string name) : name_(std::move(name)) {}
  // Appends to what the caller already has in the list and does not clear it. A node without
  // models still answers true, and GetEntities gives the same list.
  bool GetNodeEntities(std::vector<EntityInfo>& entities) override {
    entities.insert(entities.end(), models.begin(), models.end());
    return true;
  }
  void GetEntities(std::vector<EntityInfo>& entities) override {
    entities.insert(entities.end(), models.begin(), models.end());
  }
  // The pointers stay owned by nodes; the caller must not delete them.
  void GetChildNodes(std::vector<app::IHostModelNode*>& children) override {
    for (auto& child : nodes) children.push_back(child.get());
  }
  std::string GetName() override { return name_; }

  // Adds a node even if a child of that name exists. The returned reference survives later calls,
  // because the vector holds pointers and moves only those when it grows.
  RecordingNode& AddNode(const std::string& name) {
    nodes.push_back(std::make_unique<RecordingNode>(name));
    return *nodes.back();
  }

  std::vector<EntityInfo> models;
  std::vector<std::unique_ptr<RecordingNode>> nodes;

 private:
  std::string name_;
};

// One object stands behind all five interfaces, so a call made through one of them can be checked
// in the fields next to those of the others. Tests set the fields before running the plug-in code
// and read the recorded lists afterwards. The host must outlive each block that Block() returns,
// since the entries point into it.
class RecordingHost : public app::IHostScene,
                      public app::IHostView,
                      public app::IHostEntities,
                      public app::IHostMessageSystem,
                      public app::IHostModelData {
 public:
  RecordingHost() : root("root") {}

  // The block with every interface the pipe services use.
  app::HostBlock Block() {
    app::HostBlock block;
    // Each base has its own address inside this object, so the cast picks the one that belongs to
    // the slot. The slot number and the interface must stay paired as they are here.
    block.entries[1] = static_cast<app::IHostScene*>(this);
    block.entries[2] = static_cast<app::IHostView*>(this);
    block.entries[5] = static_cast<app::IHostEntities*>(this);
    block.entries[6] = static_cast<app::IHostMessageSystem*>(this);
    block.entries[7] = static_cast<app::IHostModelData*>(this);
    return block;
  }

  // The scene's pipe node "场景.管线", made on first use.
  RecordingNode& PipeNode() {
    // Looks at the direct children of root only. Later calls find the node made by the first one,
    // so tests and plug-in code share it.
    for (auto& node : root.nodes) {
      if (node->GetName() == texts::kScenePipeNode) return *node;
    }
    return root.AddNode(texts::kScenePipeNode);
  }

  // IHostScene
  app::AcGeVector3d GetOriginOffset() override { return originOffset; }
  // Clearing hasRoot makes the scene look as if it had no tree, while root and PipeNode() still
  // work for the test itself.
  app::IHostModelNode* GetRootNode() override { return hasRoot ? &root : nullptr; }
  bool FindEntityInfo(const std::string&, EntityInfo&) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return true; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return true; }
  bool IntersectEntity(const app::AcGePoint3d&, const app::AcGeVector3d&, const EntityInfo&,
                       app::AcGePoint3d&, Qx3DViewAPI::HitCandidate&) override {
    return false;
  }
  // Only notes the request: the node tree is left as it was, and the answer is true even for a
  // name that is not in it.
  bool RemoveModel(const std::string& name, int32_t a, int32_t b) override {
    removed.push_back({name, a, b});
    return true;
  }

  // IHostView
  bool GetCamera(Qx3DViewAPI::HostCamera& out) override {
    // On failure out is left untouched.
    if (!cameraReadable) return false;
    out = camera;
    return true;
  }
  // The new camera is what GetCamera gives next. cameraReadable has no effect here, so a test can
  // refuse reading and still count the sets.
  bool SetCamera(const Qx3DViewAPI::HostCamera& in) override {
    camera = in;
    ++cameraSets;
    return true;
  }

  // IHostEntities
  bool RenderTextImage(const std::string&, const Qx3DViewAPI::LogFont&, uint32_t, uint32_t,
                       Qx3DViewAPI::TextImage&) override {
    return false;
  }
  bool CreateTexture(Qx3DViewAPI::TextureInfo&) override { return false; }
  bool CreateMaterial(const ID&, int32_t, const Qx3DViewAPI::MaterialInfo&) override { return false; }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo&, const ID&) override { return false; }
  bool CreateMeshEntity(const EntityInfo&, const ID&) override { return false; }
  bool CreateNamedEntity(const std::string& name, const ID& id) override {
    named.push_back({name, id});
    return true;
  }
  // The id is recorded as it was passed in and is not changed, although the interface would allow
  // it. HasCompanion finds it from then on.
  bool CreateCompanion(ID& id, int32_t n) override {
    companions.push_back({id, n});
    return true;
  }
  bool HasCompanion(const ID& id) override {
    for (const auto& companion : companions) {
      if (companion.first == id) return true;
    }
    return false;
  }
  bool SetEntityTransform(const ID&, const app::AcGeMatrix3d&, int32_t) override { return false; }
  // Recorded without touching companions, so HasCompanion still answers true for a deleted id.
  bool DeleteEntity(const ID& id) override {
    deleted.push_back(id);
    return true;
  }
  bool DeleteCompanion(const ID&) override { return false; }
  bool DeleteTexture(const ID&) override { return false; }
  bool DeleteMaterial(const ID&) override { return false; }
  bool SetEntityHidden(const ID&, bool) override { return false; }

  // IHostMessageSystem
  bool PostMessage(const app::System::HostMessage& message, int32_t& result) override {
    PostedMessage copy{message, EntityInfo(), std::string()};
    // The event code alone tells what type data points to, so the cast is valid only if the sender
    // keeps to that pairing. Other codes, or null data, are recorded with an empty entity and key.
    if (message.eventCode == 0xB0000001u && message.data != nullptr) {
      copy.entity = *static_cast<const EntityInfo*>(message.data);
    }
    if (message.eventCode == 0xB0000002u && message.data != nullptr) {
      copy.key = *static_cast<const std::string*>(message.data);
    }
    posted.push_back(std::move(copy));
    result = 0;
    return true;
  }
  bool AddRegistration(const app::System::ListenerRegistration&) override { return true; }
  bool RemoveRegistration(const ID&) override { return true; }

  // IHostModelData: the data block entity encoding.
  bool GetModelName(const std::string& text, std::string& name, int32_t) override {
    name = text;
    return true;
  }
  bool EncodeEntity(const EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t,
                    const std::string&) override {
    datablock::CDataBlockExt stream;
    // A failed write returns before bytes is assigned, so the caller's buffer keeps its old
    // content.
    if (!stream.WriteEntity(entity)) return false;
    bytes = stream.TakeBytes();
    return true;
  }
  bool DecodeEntity(const std::vector<uint8_t>& bytes, EntityInfo& entity) override {
    // Input shorter than four bytes, the empty vector included, is refused before a stream is
    // attached to it.
    if (bytes.size() < 4) return false;
    datablock::CDataBlockExt stream;
    stream.AttachBlock(bytes);
    return stream.ReadEntity(entity);
  }

  struct Removal {
    std::string name;
    int32_t a;
    int32_t b;
  };

  RecordingNode root;
  bool hasRoot = true;
  app::AcGeVector3d originOffset;
  Qx3DViewAPI::HostCamera camera;
  bool cameraReadable = true;
  int cameraSets = 0;
  // The recorded lists below grow in call order and are not cleared by the host, so an earlier
  // step's calls remain in them.
  std::vector<Removal> removed;
  std::vector<std::pair<std::string, ID>> named;
  std::vector<std::pair<ID, int32_t>> companions;
  std::vector<ID> deleted;
  std::vector<PostedMessage> posted;
};

}  // namespace pipe_test

#endif  // QXVANT_TESTS_PIPE_RECORDING_HOST_H_
