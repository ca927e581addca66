// The reference host's view, scene and display entities, with what the label
// unit tests need on top: every entities call logged in order, one operation
// that can be told to answer false, images of a chosen size, and a camera
// query that can be refused. Single-threaded, like the host.
#ifndef QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_
#define QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module/module.h"
#include "host/host_entities.h"
#include "host/host_scene.h"
#include "host/host_view.h"
#include "qxvant/host_interfaces.h"

namespace label_test {

class RecordingView : public vanthost::HostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera& camera) override {
    ++queries;
    if (!answer) return false;
    return vanthost::HostView::GetCamera(camera);
  }

  bool answer = true;
  int queries = 0;
};

// One call of the entities interface, in the order made.
struct EntityCall {
  std::string op;
  QxVant::ID id;
  int32_t number = 0;
  Qx3DViewAPI::AcGeMatrix3d matrix;  // SetEntityTransform's matrix
};

class RecordingEntities : public vanthost::HostEntities {
 public:
  using Base = vanthost::HostEntities;

  bool RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& f, uint32_t colour, uint32_t second,
                       Qx3DViewAPI::TextImage& image) override {
    Log("RenderTextImage", QxVant::ID(), 0);
    renderedText = text;
    font = f;
    textColour = colour;
    secondColour = second;
    if (refuse == "RenderTextImage") return false;
    if (!imageSize) return Base::RenderTextImage(text, f, colour, second, image);
    image.width = imageSize->first;
    image.height = imageSize->second;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0xFF);
    return true;
  }
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override {
    return Log("CreateTexture", QxVant::ID(), 0) && Base::CreateTexture(texture);
  }
  bool CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) override {
    return Log("CreateMaterial", id, n) && Base::CreateMaterial(id, n, material);
  }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const QxVant::ID& id) override {
    return Log("CreatePrimitiveEntity", id, 0) && Base::CreatePrimitiveEntity(primitive, id);
  }
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const QxVant::ID& id) override {
    return Log("CreateMeshEntity", id, 0) && Base::CreateMeshEntity(entity, id);
  }
  bool CreateCompanion(QxVant::ID& id, int32_t n) override {
    return Log("CreateCompanion", id, n) && Base::CreateCompanion(id, n);
  }
  bool SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t n) override {
    const bool answer = Log("SetEntityTransform", id, n);
    calls.back().matrix = matrix;
    return answer && Base::SetEntityTransform(id, matrix, n);
  }
  bool DeleteEntity(const QxVant::ID& id) override { return Log("DeleteEntity", id, 0) && Base::DeleteEntity(id); }
  bool DeleteCompanion(const QxVant::ID& id) override {
    return Log("DeleteCompanion", id, 0) && Base::DeleteCompanion(id);
  }
  bool DeleteTexture(const QxVant::ID& id) override { return Log("DeleteTexture", id, 0) && Base::DeleteTexture(id); }
  bool DeleteMaterial(const QxVant::ID& id) override {
    return Log("DeleteMaterial", id, 0) && Base::DeleteMaterial(id);
  }

  int Count(const std::string& op) const {
    int n = 0;
    for (const EntityCall& c : calls) n += c.op == op ? 1 : 0;
    return n;
  }
  // The operations called, in order.
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const EntityCall& c : calls) ops.push_back(c.op);
    return ops;
  }
  int TransformCalls(const QxVant::ID& id) const {
    int n = 0;
    for (const EntityCall& c : calls) n += c.op == "SetEntityTransform" && c.id == id ? 1 : 0;
    return n;
  }

  // The operation to answer false ("" for none).
  std::string refuse;
  // Images of this width and height instead of the measured text.
  std::optional<std::pair<uint32_t, uint32_t>> imageSize;

  std::vector<EntityCall> calls;
  std::string renderedText;
  Qx3DViewAPI::LogFont font;
  uint32_t textColour = 0;
  uint32_t secondColour = 0;

 private:
  // Logs the call; false when it is the one to refuse.
  bool Log(const char* op, const QxVant::ID& id, int32_t n) {
    calls.push_back({op, id, n, {}});
    return refuse != op;
  }
};

// A view, a scene and entities, installed as the module's host block.
struct RecordingHost {
  RecordingView view;
  vanthost::HostScene scene;
  RecordingEntities entities;

  QxVant::APP::HostBlock Block(bool with_scene = true, bool with_view = true, bool with_entities = true) {
    QxVant::APP::HostBlock block;
    if (with_scene) block.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene);
    if (with_view) block.entries[2] = static_cast<QxVant::APP::IHostView*>(&view);
    if (with_entities) block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&entities);
    return block;
  }
  // Makes the block the module's host block and returns it.
  QxVant::APP::HostBlock Install(bool with_scene = true, bool with_view = true, bool with_entities = true) {
    QxVant::APP::HostBlock block = Block(with_scene, with_view, with_entities);
    qxvant::Module::Host() = block;
    return block;
  }
};

}  // namespace label_test

#endif  // QXVANT_TESTS_LABEL_CORE_RECORDING_HOST_H_
