#include "host/host_entities.h"

#include <algorithm>

#include "platform/guid.h"

namespace vanthost {
namespace {

// Enough to pair each texture with the image rendered for it: the builders
// create the texture right after rendering.
constexpr std::size_t kRecentRenders = 8;

// Works on const and non-const lists alike.
template <typename List>
auto FindIn(List& list, const QxVant::ID& id) -> decltype(&list[0]) {
  for (auto& record : list) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

template <typename Record>
bool EraseFrom(std::vector<Record>& list, const QxVant::ID& id) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->id == id) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

bool SameImage(const Qx3DViewAPI::TextImage& a, const Qx3DViewAPI::TextImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

const char* EntityKindName(EntityKind kind) {
  switch (kind) {
    case EntityKind::kPrimitive:
      return "primitive";
    case EntityKind::kMesh:
      return "mesh";
    case EntityKind::kNamed:
      return "named";
  }
  return "named";
}

bool HostEntities::RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font, uint32_t /*colour*/,
                                   uint32_t /*secondColour*/, Qx3DViewAPI::TextImage& image) {
  ++render_calls_;
  if (!renderer_.Render(text, font, image)) return false;
  recent_renders_.push_back({text, image});
  if (recent_renders_.size() > kRecentRenders) recent_renders_.erase(recent_renders_.begin());
  return true;
}

bool HostEntities::CreateTexture(Qx3DViewAPI::TextureInfo& texture) {
  TextureRecord record;
  record.id = platform::NewGuid();
  record.info = texture;
  record.info.id = record.id;
  for (auto it = recent_renders_.rbegin(); it != recent_renders_.rend(); ++it) {
    if (SameImage(it->image, texture.image)) {
      record.text = it->text;
      break;
    }
  }
  texture.id = record.id;
  textures_.push_back(std::move(record));
  return true;
}

bool HostEntities::CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) {
  if (id.IsNull() || FindIn(materials_, id) != nullptr) return false;
  materials_.push_back({id, n, material});
  pending_material_ = id;
  return true;
}

bool HostEntities::AddEntity(EntityRecord record) {
  if (record.id.IsNull() || FindIn(entities_, record.id) != nullptr) return false;
  if (record.kind != EntityKind::kNamed && pending_material_) {
    record.material = pending_material_;
    pending_material_.reset();
  }
  entities_.push_back(std::move(record));
  return true;
}

bool HostEntities::CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const QxVant::ID& id) {
  EntityRecord record;
  record.id = id;
  record.kind = EntityKind::kPrimitive;
  record.primitive = primitive;
  return AddEntity(std::move(record));
}

bool HostEntities::CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const QxVant::ID& id) {
  EntityRecord record;
  record.id = id;
  record.kind = EntityKind::kMesh;
  record.name = entity.name;
  record.mesh = entity;
  return AddEntity(std::move(record));
}

bool HostEntities::CreateNamedEntity(const std::string& name, const QxVant::ID& id) {
  EntityRecord record;
  record.id = id;
  record.kind = EntityKind::kNamed;
  record.name = name;
  return AddEntity(std::move(record));
}

bool HostEntities::CreateCompanion(QxVant::ID& id, int32_t /*n*/) {
  if (id.IsNull()) {
    id = platform::NewGuid();
  } else if (HasCompanion(id)) {
    return false;
  }
  companions_.push_back(id);
  return true;
}

bool HostEntities::HasCompanion(const QxVant::ID& id) {
  return std::find(companions_.begin(), companions_.end(), id) != companions_.end();
}

bool HostEntities::SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t /*n*/) {
  EntityRecord* entity = FindIn(entities_, id);
  if (entity == nullptr) return false;
  entity->transform = matrix;
  return true;
}

bool HostEntities::DeleteEntity(const QxVant::ID& id) { return EraseFrom(entities_, id); }

bool HostEntities::DeleteCompanion(const QxVant::ID& id) {
  auto it = std::find(companions_.begin(), companions_.end(), id);
  if (it == companions_.end()) return false;
  companions_.erase(it);
  return true;
}

bool HostEntities::DeleteTexture(const QxVant::ID& id) { return EraseFrom(textures_, id); }

bool HostEntities::DeleteMaterial(const QxVant::ID& id) {
  if (pending_material_ && *pending_material_ == id) pending_material_.reset();
  return EraseFrom(materials_, id);
}

bool HostEntities::SetEntityHidden(const QxVant::ID& id, bool hidden) {
  EntityRecord* entity = FindIn(entities_, id);
  if (entity == nullptr) return false;
  entity->hidden = hidden;
  return true;
}

const EntityRecord* HostEntities::FindEntity(const QxVant::ID& id) const {
  return FindIn(entities_, id);
}

const MaterialRecord* HostEntities::FindMaterial(const QxVant::ID& id) const {
  return FindIn(materials_, id);
}

const TextureRecord* HostEntities::FindTexture(const QxVant::ID& id) const {
  return FindIn(textures_, id);
}

std::string HostEntities::EntityText(const EntityRecord& entity) const {
  if (!entity.material) return "";
  const MaterialRecord* material = FindMaterial(*entity.material);
  if (material == nullptr) return "";
  const TextureRecord* texture = FindTexture(material->info.textureId);
  return texture != nullptr ? texture->text : "";
}

}  // namespace vanthost
