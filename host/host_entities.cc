/*
 * Keeps four separate lists of display objects and ties them together through ids rather than
 * pointers. Data runs from a rendered image to a texture that remembers its text, to a material
 * naming that texture, to the entity that claims the material; EntityText walks from the entity
 * back to the text. Two pieces of state depend on call order: recent_renders_, which CreateTexture
 * searches, and pending_material_, which CreateMaterial sets and the next primitive or mesh entity
 * takes. Deleting an object leaves ids held by other records as they are, so such an id may name
 * nothing.
 */
#include "host/host_entities.h"

#include <cstring>

#include "platform/guid.h"

namespace vanthost {
namespace {

// Enough to pair each texture with the image rendered for it: the builders
// create the texture right after rendering.
constexpr std::size_t kRecentRenders = 8;
// Images kept for rendering again: the few texts a label family repeats
// (flow arrow marks, units) stay; a scene of unique names starts over now
// and then instead of growing.
constexpr std::size_t kKeptImages = 512;

// Every byte of the font record, then the text: a font that differs in a
// field the renderer does not read is only a miss, never a wrong image.
std::string RenderKey(const std::string& text, const Qx3DViewAPI::LogFont& font) {
  // The font part has a fixed length, so two different pairs of font and text cannot run together
  // into one key.
  std::string key(sizeof font, '\0');
  std::memcpy(&key[0], &font, sizeof font);
  key += text;
  return key;
}

bool SameImage(const Qx3DViewAPI::TextImage& a, const Qx3DViewAPI::TextImage& b) {
  // Pixels alone would not do: a 2 x 8 and a 4 x 4 image can hold equal data.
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
  // Reached only by a value outside the enumerators.
  return "named";
}

bool HostEntities::RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font, uint32_t /*colour*/,
                                   uint32_t /*secondColour*/, Qx3DViewAPI::TextImage& image) {
  ++render_calls_;
  std::string key = RenderKey(text, font);
  auto kept = rendered_.find(key);
  if (kept != rendered_.end()) {
    image = kept->second;
  } else {
    // A failed render (no font file) is not kept: the next call tries again.
    if (!renderer_.Render(text, font, image)) return false;
    // Empties the whole map at the limit: with 512 images kept, the next new key ends up as the
    // only one.
    if (rendered_.size() >= kKeptImages) rendered_.clear();
    rendered_.emplace(std::move(key), image);
  }
  // Done for kept images too, so that CreateTexture finds this text as the newest match.
  recent_renders_.push_back({text, image});
  if (recent_renders_.size() > kRecentRenders) recent_renders_.erase(recent_renders_.begin());
  return true;
}

bool HostEntities::CreateTexture(Qx3DViewAPI::TextureInfo& texture) {
  TextureRecord record;
  record.id = platform::NewGuid();
  record.info = texture;
  // The copy above was taken before the new id was set, so the id is written here as well.
  record.info.id = record.id;
  for (auto it = recent_renders_.rbegin(); it != recent_renders_.rend(); ++it) {
    if (SameImage(it->image, texture.image)) {
      record.text = it->text;
      break;
    }
  }
  texture.id = record.id;
  textures_.Add(std::move(record));
  return true;
}

bool HostEntities::CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) {
  if (id.IsNull() || materials_.Contains(id)) return false;
  materials_.Add({id, n, material});
  // A material created before the previous one was claimed takes its place; the previous one stays
  // in the list, but no later entity picks it up.
  pending_material_ = id;
  return true;
}

bool HostEntities::AddEntity(EntityRecord record) {
  // Checked before the claim below, so a rejected entity leaves the pending material for the next
  // one.
  if (record.id.IsNull() || entities_.Contains(record.id)) return false;
  if (record.kind != EntityKind::kNamed && pending_material_) {
    record.material = pending_material_;
    pending_material_.reset();
  }
  entities_.Add(std::move(record));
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
  companions_.Add(id);
  return true;
}

bool HostEntities::HasCompanion(const QxVant::ID& id) { return companions_.Contains(id); }

bool HostEntities::SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t /*n*/) {
  EntityRecord* entity = entities_.FindForChange(id);
  if (entity == nullptr) return false;
  entity->transform = matrix;
  return true;
}

bool HostEntities::DeleteEntity(const QxVant::ID& id) { return entities_.Erase(id); }

bool HostEntities::DeleteCompanion(const QxVant::ID& id) { return companions_.Erase(id); }

bool HostEntities::DeleteTexture(const QxVant::ID& id) { return textures_.Erase(id); }

bool HostEntities::DeleteMaterial(const QxVant::ID& id) {
  // Otherwise the next primitive or mesh entity would claim a material that is gone.
  if (pending_material_ && *pending_material_ == id) pending_material_.reset();
  return materials_.Erase(id);
}

bool HostEntities::SetEntityHidden(const QxVant::ID& id, bool hidden) {
  EntityRecord* entity = entities_.FindForChange(id);
  if (entity == nullptr) return false;
  entity->hidden = hidden;
  return true;
}

const EntityRecord* HostEntities::FindEntity(const QxVant::ID& id) const { return entities_.Find(id); }

const MaterialRecord* HostEntities::FindMaterial(const QxVant::ID& id) const { return materials_.Find(id); }

const TextureRecord* HostEntities::FindTexture(const QxVant::ID& id) const { return textures_.Find(id); }

std::string HostEntities::EntityText(const EntityRecord& entity) const {
  // An entity keeps the id of a deleted material, and a material that of a deleted texture, so
  // each look-up may find nothing and then gives an empty text.
  if (!entity.material) return "";
  const MaterialRecord* material = FindMaterial(*entity.material);
  if (material == nullptr) return "";
  const TextureRecord* texture = FindTexture(material->info.textureId);
  return texture != nullptr ? texture->text : "";
}

}  // namespace vanthost
