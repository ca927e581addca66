// The host's services as the plug-in sees them: objects with virtual
// operations reached through the host block (HostBlock). Slots that the
// module never calls are kept as reserved operations so that every operation
// stays at its place in its interface.
//
// All calls happen on the host's delivering thread.
#ifndef QXVANT_HOST_INTERFACES_H_
#define QXVANT_HOST_INTERFACES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_records.h"

namespace QxVant {
namespace APP {

using Qx3DViewAPI::AcGeMatrix3d;
using Qx3DViewAPI::AcGePoint3d;
using Qx3DViewAPI::AcGeVector3d;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// Entry 0: custom data stored in the host document, keyed by record id.
class IHostDocument {
 public:
  virtual ~IHostDocument() = default;
  virtual bool Reserved1() { return false; }
  // Fills `record` with the data stored under record.id; true when found.
  virtual bool ReadCustomData(DataBinExtention& record) = 0;
  virtual bool Reserved3() { return false; }
  // Stores `record` under record.id, replacing what was there.
  virtual bool WriteCustomData(const DataBinExtention& record) = 0;
};

class IHostModelNode;

// Entry 1: origin offset, model tree, model types, hit test.
class IHostScene {
 public:
  virtual ~IHostScene() = default;
  // O: absolute coordinates = scene coordinates + O.
  virtual AcGeVector3d GetOriginOffset() = 0;
  virtual IHostModelNode* GetRootNode() = 0;
  // The first model, depth first, whose name's last '.'-piece equals `key`.
  virtual bool FindEntityInfo(const std::string& key, EntityInfo& entity) = 0;
  virtual bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) = 0;
  virtual bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) = 0;
  virtual bool Reserved6() { return false; }
  // Intersects the ray with the entity's triangles and meshes; true with
  // `hitPoint` set on a hit.
  virtual bool IntersectEntity(const AcGePoint3d& origin, const AcGeVector3d& direction,
                               const EntityInfo& entity, AcGePoint3d& hitPoint,
                               Qx3DViewAPI::HitCandidate& candidate) = 0;
  virtual bool Reserved8() { return false; }
  virtual bool Reserved9() { return false; }
  virtual bool RemoveModel(const std::string& name, int32_t a, int32_t b) = 0;
};

// A node of the scene's model tree.
class IHostModelNode {
 public:
  virtual ~IHostModelNode() = default;
  virtual bool GetNodeEntities(std::vector<EntityInfo>& entities) = 0;
  virtual void GetEntities(std::vector<EntityInfo>& entities) = 0;
  virtual void GetChildNodes(std::vector<IHostModelNode*>& children) = 0;
  virtual std::string GetName() = 0;
};

// Entry 2: the camera.
class IHostView {
 public:
  virtual ~IHostView() = default;
  virtual bool GetCamera(Qx3DViewAPI::HostCamera& camera) = 0;
  virtual bool SetCamera(const Qx3DViewAPI::HostCamera& camera) = 0;
};

// Entry 5: display entities, materials, textures and companions.
class IHostEntities {
 public:
  virtual ~IHostEntities() = default;
  // Colours: bytes from the lowest are red, green, blue, alpha.
  virtual bool RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font,
                               uint32_t colour, uint32_t secondColour,
                               Qx3DViewAPI::TextImage& image) = 0;
  // Writes the new texture's id into texture.id.
  virtual bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) = 0;
  virtual bool CreateMaterial(const ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) = 0;
  virtual bool Reserved4() { return false; }
  virtual bool Reserved5() { return false; }
  virtual bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const ID& id) = 0;
  virtual bool CreateMeshEntity(const EntityInfo& entity, const ID& id) = 0;
  virtual bool CreateNamedEntity(const std::string& name, const ID& id) = 0;
  virtual bool Reserved9() { return false; }
  // A null `id` is filled with a fresh one; a non-null id names the companion.
  virtual bool CreateCompanion(ID& id, int32_t n) = 0;
  virtual bool Reserved11() { return false; }
  virtual bool HasCompanion(const ID& id) = 0;
  virtual bool SetEntityTransform(const ID& id, const AcGeMatrix3d& matrix, int32_t n) = 0;
  virtual bool Reserved14() { return false; }
  virtual bool DeleteEntity(const ID& id) = 0;
  virtual bool DeleteCompanion(const ID& id) = 0;
  virtual bool DeleteTexture(const ID& id) = 0;
  virtual bool DeleteMaterial(const ID& id) = 0;
  virtual bool Reserved19() { return false; }
  virtual bool SetEntityHidden(const ID& id, bool hidden) = 0;
};

// Entry 6: listener registration and message posting.
class IHostMessageSystem {
 public:
  virtual ~IHostMessageSystem() = default;
  // The message's data is read before the call returns.
  virtual bool PostMessage(const System::HostMessage& message, int32_t& result) = 0;
  virtual bool Reserved2() { return false; }
  // The registration is copied.
  virtual bool AddRegistration(const System::ListenerRegistration& registration) = 0;
  virtual bool RemoveRegistration(const ID& id) = 0;
};

// Entry 7: model names and the model data (entity) encoding.
class IHostModelData {
 public:
  virtual ~IHostModelData() = default;
  virtual bool Reserved1() { return false; }
  // The full model name of `text` into `name`.
  virtual bool GetModelName(const std::string& text, std::string& name, int32_t n) = 0;
  virtual bool Reserved3() { return false; }
  virtual bool Reserved4() { return false; }
  virtual bool Reserved5() { return false; }
  virtual bool Reserved6() { return false; }
  virtual bool Reserved7() { return false; }
  virtual bool Reserved8() { return false; }
  virtual bool Reserved9() { return false; }
  virtual bool Reserved10() { return false; }
  virtual bool EncodeEntity(const EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t n,
                            const std::string& text) = 0;
  virtual bool DecodeEntity(const std::vector<uint8_t>& bytes, EntityInfo& entity) = 0;
};

namespace System {
namespace IMessage {

// What a listener registered with the host's message system implements.
class IListenerEvent {
 public:
  virtual ~IListenerEvent() = default;
  virtual bool OnEvent(HostMessage& message, void* argument) = 0;
  virtual bool OnIdle(void* argument) = 0;
};

}  // namespace IMessage
}  // namespace System

// The host's block of eleven pointer-sized entries, handed over at entry code
// 3. Each entry is null or points to the interface named below (the pointer
// must already be of that interface type).
struct HostBlock {
  void* entries[11] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr};

  IHostDocument* Document() const { return static_cast<IHostDocument*>(entries[0]); }
  IHostScene* Scene() const { return static_cast<IHostScene*>(entries[1]); }
  IHostView* View() const { return static_cast<IHostView*>(entries[2]); }
  IHostEntities* Entities() const { return static_cast<IHostEntities*>(entries[5]); }
  IHostMessageSystem* Messages() const { return static_cast<IHostMessageSystem*>(entries[6]); }
  IHostModelData* ModelData() const { return static_cast<IHostModelData*>(entries[7]); }
  bool HasEntry8() const { return entries[8] != nullptr; }
};

static_assert(sizeof(HostBlock) == 11 * sizeof(void*), "eleven pointer-sized entries");

// The module's copy of the block, and what the label and listener operations
// take by value, goes by this name too: the same type.
using HostContext = HostBlock;

}  // namespace APP
}  // namespace QxVant

#endif  // QXVANT_HOST_INTERFACES_H_
