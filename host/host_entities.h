// The reference host's display objects: primitive, mesh and named entities
// (each with a transform and a hidden flag), materials, textures and
// companions, kept in creation order; a deleted object leaves its list.
// Not thread-safe; the host drives it from one thread.
//
// The interface gives no link from an entity to its material, so the host
// does what the plug-in's builders rely on: a primitive or mesh entity
// carries the material created last before it that no entity carries yet
// (texture, material, companion and entity are made in that order). A
// texture's text is the text of the latest rendered image with the same
// size and pixels. Look-ups by id go through an index, so a scene of tens of
// thousands of objects is built, changed and cleared in linear time.
#ifndef QXVANT_HOST_HOST_ENTITIES_H_
#define QXVANT_HOST_HOST_ENTITIES_H_

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/id_ordered_list.h"
#include "host/text_renderer.h"
#include "qxvant/host_interfaces.h"

namespace vanthost {

enum class EntityKind { kPrimitive, kMesh, kNamed };

struct EntityRecord {
  QxVant::ID id;
  EntityKind kind = EntityKind::kNamed;
  std::string name;  // mesh: entity.name; named: the name; primitive: empty
  bool hidden = false;
  // The last matrix set; empty for the host's default.
  std::optional<Qx3DViewAPI::AcGeMatrix3d> transform;
  Qx3DViewAPI::PrimitiveInfo primitive;  // kPrimitive
  Qx3DViewAPI::EntityInfo mesh;          // kMesh: the entity as given
  std::optional<QxVant::ID> material;    // the material it carries
};

struct MaterialRecord {
  QxVant::ID id;  // the id argument of CreateMaterial
  int32_t number = 0;
  Qx3DViewAPI::MaterialInfo info;
};

struct TextureRecord {
  QxVant::ID id;
  std::string text;  // the rendered text, multibyte; empty when unknown
  Qx3DViewAPI::TextureInfo info;
};

class HostEntities : public QxVant::APP::IHostEntities {
 public:
  // Measures the text with TextRenderer; the colours are not used (the image
  // is coverage only). The same text in the same font gives the same image,
  // so recent images are kept by (font, text) and handed out again.
  bool RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font, uint32_t colour,
                       uint32_t secondColour, Qx3DViewAPI::TextImage& image) override;
  // A fresh id into texture.id.
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override;
  // False for a null or already used id.
  bool CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) override;
  // False for a null or already used entity id (for all three kinds).
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const QxVant::ID& id) override;
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const QxVant::ID& id) override;
  bool CreateNamedEntity(const std::string& name, const QxVant::ID& id) override;
  // A null id is filled with a fresh one; false when the id already names one.
  bool CreateCompanion(QxVant::ID& id, int32_t n) override;
  bool HasCompanion(const QxVant::ID& id) override;
  // False when no entity has that id.
  bool SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t n) override;
  bool DeleteEntity(const QxVant::ID& id) override;
  bool DeleteCompanion(const QxVant::ID& id) override;
  bool DeleteTexture(const QxVant::ID& id) override;
  bool DeleteMaterial(const QxVant::ID& id) override;
  bool SetEntityHidden(const QxVant::ID& id, bool hidden) override;

  const std::vector<EntityRecord>& Entities() const { return entities_.InOrder(); }
  const std::vector<MaterialRecord>& Materials() const { return materials_.InOrder(); }
  const std::vector<TextureRecord>& Textures() const { return textures_.InOrder(); }
  const std::vector<QxVant::ID>& Companions() const { return companions_.InOrder(); }
  const EntityRecord* FindEntity(const QxVant::ID& id) const;
  const MaterialRecord* FindMaterial(const QxVant::ID& id) const;
  const TextureRecord* FindTexture(const QxVant::ID& id) const;
  // The text of the texture an entity's material carries ("" when none).
  std::string EntityText(const EntityRecord& entity) const;
  // How many RenderTextImage calls were made (answered from the kept images
  // or not).
  int RenderCalls() const { return render_calls_; }

 private:
  struct Rendered {
    std::string text;
    Qx3DViewAPI::TextImage image;
  };
  bool AddEntity(EntityRecord record);

  TextRenderer renderer_;
  IdOrderedList<EntityRecord> entities_;
  IdOrderedList<MaterialRecord> materials_;
  IdOrderedList<TextureRecord> textures_;
  IdOrderedList<QxVant::ID> companions_;
  std::vector<Rendered> recent_renders_;  // newest last, a few kept
  std::unordered_map<std::string, Qx3DViewAPI::TextImage> rendered_;  // by font bytes + text
  std::optional<QxVant::ID> pending_material_;
  int render_calls_ = 0;
};

const char* EntityKindName(EntityKind kind);  // "primitive", "mesh", "named"

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_ENTITIES_H_
