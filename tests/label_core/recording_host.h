// A small recording host for the label unit tests: a view with a settable
// camera, a scene with an origin offset, and display entities that record
// every call in order and can be told to refuse one operation.
// Single-threaded, like the host it stands in for.
#ifndef QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_
#define QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_

#include <optional>
#include <string>
#include <vector>

#include "entry/module.h"
#include "platform/guid.h"
#include "qxvant/host_interfaces.h"

namespace label_test {

// Plays the host in memory: code under test reaches the three parts through pointers in the
// module's host block, while a test sets their public fields beforehand and reads them afterwards.
// The view and the scene answer from stored values. The entities part logs a call before deciding
// its outcome, so refused calls appear in the log too. RecordingHost owns the parts, so it must
// outlive any use of the block it installed.
class RecordingView : public QxVant::APP::IHostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera& out) override {
    // Counted before the answer is decided, so refused queries count too.
    ++queries;
    if (!answer) return false;
    out = camera;
    return true;
  }
  // Ignores `answer`: the camera is stored even while GetCamera refuses.
  bool SetCamera(const Qx3DViewAPI::HostCamera& in) override {
    camera = in;
    return true;
  }

  Qx3DViewAPI::HostCamera camera;
  bool answer = true;
  int queries = 0;
};

// Only the origin offset carries data; the other members answer null or false and leave their
// outputs untouched.
class RecordingScene : public QxVant::APP::IHostScene {
 public:
  QxVant::APP::AcGeVector3d GetOriginOffset() override { return offset; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return nullptr; }
  bool FindEntityInfo(const std::string&, Qx3DViewAPI::EntityInfo&) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return false; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return false; }
  bool IntersectEntity(const QxVant::APP::AcGePoint3d&, const QxVant::APP::AcGeVector3d&,
                       const Qx3DViewAPI::EntityInfo&, QxVant::APP::AcGePoint3d&,
                       Qx3DViewAPI::HitCandidate&) override {
    return false;
  }
  bool RemoveModel(const std::string&, int32_t, int32_t) override { return false; }

  QxVant::APP::AcGeVector3d offset;
};

// One call of the entities interface, in the order made.
struct EntityCall {
  std::string op;
  QxVant::ID id;
  // The call's own integer argument where it has one, 1 or 0 for SetEntityHidden, otherwise 0.
  int32_t number = 0;
};

struct RecordedEntity {
  QxVant::ID id;
  // Tells which description was filled: `entity` when true, `primitive` when false; the other
  // keeps its default.
  bool mesh = false;
  Qx3DViewAPI::PrimitiveInfo primitive;
  Qx3DViewAPI::EntityInfo entity;
  // Empty until a transform is set; a later one overwrites it, so only the last matrix remains,
  // with the total in transformCalls.
  std::optional<Qx3DViewAPI::AcGeMatrix3d> transform;
  int transformCalls = 0;
  bool hidden = false;
};

// Nothing here is ever cleared: deletes are only logged, so records stay findable afterwards and
// the lists grow until the object is destroyed.
class RecordingEntities : public QxVant::APP::IHostEntities {
 public:
  bool RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& f, uint32_t colour,
                       uint32_t second, Qx3DViewAPI::TextImage& image) override {
    calls.push_back({"RenderTextImage", QxVant::ID(), 0});
    // Arguments are kept before the refusal check, and only those of the latest call.
    renderedText = text;
    font = f;
    textColour = colour;
    secondColour = second;
    if (refuse == "RenderTextImage") return false;
    image.width = imageWidth;
    image.height = imageHeight;
    // One element per pixel, 200 * 50 = 10000 by default. The cast widens the product before
    // multiplying, so large sizes do not wrap in 32 bits.
    image.pixels.assign(static_cast<std::size_t>(imageWidth) * imageHeight, 0xFF);
    return true;
  }
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override {
    calls.push_back({"CreateTexture", QxVant::ID(), 0});
    if (refuse == "CreateTexture") return false;
    // The new id goes into the caller's struct first, so the stored copy carries the same id.
    texture.id = QxVant::NewId();
    textures.push_back(texture);
    return true;
  }
  bool CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) override {
    calls.push_back({"CreateMaterial", id, n});
    if (refuse == "CreateMaterial") return false;
    // Stored without its id; the matching entry in `calls` holds that.
    materials.push_back(material);
    return true;
  }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const QxVant::ID& id) override {
    calls.push_back({"CreatePrimitiveEntity", id, 0});
    if (refuse == "CreatePrimitiveEntity") return false;
    RecordedEntity e;
    e.id = id;
    e.primitive = primitive;
    entities.push_back(e);
    return true;
  }
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const QxVant::ID& id) override {
    calls.push_back({"CreateMeshEntity", id, 0});
    if (refuse == "CreateMeshEntity") return false;
    RecordedEntity e;
    e.id = id;
    e.mesh = true;
    e.entity = entity;
    entities.push_back(e);
    return true;
  }
  // Refuses whatever `refuse` says, and adds no entity.
  bool CreateNamedEntity(const std::string&, const QxVant::ID& id) override {
    calls.push_back({"CreateNamedEntity", id, 0});
    return false;
  }
  bool CreateCompanion(QxVant::ID& id, int32_t n) override {
    calls.push_back({"CreateCompanion", id, n});
    if (refuse == "CreateCompanion") return false;
    // A caller's own id is kept; a null one is replaced and handed back. The log entry above still
    // shows the id as passed in.
    if (id.IsNull()) id = QxVant::NewId();
    companions.push_back(id);
    return true;
  }
  bool HasCompanion(const QxVant::ID& id) override {
    for (const QxVant::ID& c : companions) {
      if (c == id) return true;
    }
    return false;
  }
  bool SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t n) override {
    calls.push_back({"SetEntityTransform", id, n});
    RecordedEntity* e = Find(id);
    // Fails for an id no create call stored, such as a companion's; `refuse` is not consulted.
    if (e == nullptr) return false;
    e->transform = matrix;
    ++e->transformCalls;
    return true;
  }
  bool DeleteEntity(const QxVant::ID& id) override { return Record("DeleteEntity", id); }
  bool DeleteCompanion(const QxVant::ID& id) override { return Record("DeleteCompanion", id); }
  bool DeleteTexture(const QxVant::ID& id) override { return Record("DeleteTexture", id); }
  bool DeleteMaterial(const QxVant::ID& id) override { return Record("DeleteMaterial", id); }
  bool SetEntityHidden(const QxVant::ID& id, bool hidden) override {
    calls.push_back({"SetEntityHidden", id, hidden ? 1 : 0});
    RecordedEntity* e = Find(id);
    if (e == nullptr) return false;
    e->hidden = hidden;
    return true;
  }

  // The pointer goes into a vector, so a later create call may invalidate it. With duplicate ids
  // the first record wins.
  RecordedEntity* Find(const QxVant::ID& id) {
    for (RecordedEntity& e : entities) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // Counts attempts, including refused ones.
  int Count(const std::string& op) const {
    int n = 0;
    for (const EntityCall& c : calls) n += c.op == op ? 1 : 0;
    return n;
  }

  // The operation to answer false ("" for none).
  std::string refuse;
  uint32_t imageWidth = 200;
  uint32_t imageHeight = 50;

  std::vector<EntityCall> calls;
  std::vector<RecordedEntity> entities;
  std::vector<Qx3DViewAPI::MaterialInfo> materials;
  std::vector<Qx3DViewAPI::TextureInfo> textures;
  std::vector<QxVant::ID> companions;
  std::string renderedText;
  Qx3DViewAPI::LogFont font;
  uint32_t textColour = 0;
  uint32_t secondColour = 0;
  // One switch for all four deletes, independent of `refuse`.
  bool answerDeletes = true;

 private:
  bool Record(const char* op, const QxVant::ID& id) {
    calls.push_back({op, id, 0});
    return answerDeletes;
  }
};

// A host of the three recording parts, installed as the module's host block.
struct RecordingHost {
  RecordingView view;
  RecordingScene scene;
  RecordingEntities entities;

  QxVant::APP::HostBlock Block(bool with_scene = true, bool with_view = true, bool with_entities = true) {
    // Parts left out keep the block's default entry.
    QxVant::APP::HostBlock block;
    if (with_scene) block.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene);
    if (with_view) block.entries[2] = static_cast<QxVant::APP::IHostView*>(&view);
    if (with_entities) block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&entities);
    return block;
  }
  // Makes `block` the module's host block and returns it.
  QxVant::APP::HostBlock Install(bool with_scene = true, bool with_view = true, bool with_entities = true) {
    QxVant::APP::HostBlock block = Block(with_scene, with_view, with_entities);
    // Replaces the whole block, so Install(false) after Install() takes the scene away; what the
    // parts recorded stays.
    qxvant::Module::Host() = block;
    return block;
  }
};

}  // namespace label_test

#endif  // QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_
