// TextColourRecorder: the host's entity interface as the plug-in sees it,
// forwarding every call to the reference host's entities and remembering
// the text colour each texture was rendered with (the host keeps only the
// coverage of a text image), so that the picture shows every label in its
// own colour. One host thread.
#ifndef QXVANT_TOOL_TEXT_COLOURS_H_
#define QXVANT_TOOL_TEXT_COLOURS_H_

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "host/id_ordered_list.h"
#include "qxvant/host_interfaces.h"

namespace vanthost {

class TextColourRecorder : public QxVant::APP::IHostEntities {
 public:
  explicit TextColourRecorder(QxVant::APP::IHostEntities& inner) : inner_(inner) {}

  // The text colour (bytes from the lowest: red, green, blue, alpha) of the
  // texture, when it was made right after a rendered text.
  std::optional<uint32_t> TextColour(const QxVant::ID& texture) const;

  bool RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font, uint32_t colour,
                       uint32_t secondColour, Qx3DViewAPI::TextImage& image) override;
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override;
  bool CreateMaterial(const QxVant::ID& id, int32_t n, const Qx3DViewAPI::MaterialInfo& material) override {
    return inner_.CreateMaterial(id, n, material);
  }
  bool Reserved4() override { return inner_.Reserved4(); }
  bool Reserved5() override { return inner_.Reserved5(); }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const QxVant::ID& id) override {
    return inner_.CreatePrimitiveEntity(primitive, id);
  }
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo& entity, const QxVant::ID& id) override {
    return inner_.CreateMeshEntity(entity, id);
  }
  bool CreateNamedEntity(const std::string& name, const QxVant::ID& id) override {
    return inner_.CreateNamedEntity(name, id);
  }
  bool Reserved9() override { return inner_.Reserved9(); }
  bool CreateCompanion(QxVant::ID& id, int32_t n) override { return inner_.CreateCompanion(id, n); }
  bool Reserved11() override { return inner_.Reserved11(); }
  bool HasCompanion(const QxVant::ID& id) override { return inner_.HasCompanion(id); }
  bool SetEntityTransform(const QxVant::ID& id, const QxVant::APP::AcGeMatrix3d& matrix, int32_t n) override {
    return inner_.SetEntityTransform(id, matrix, n);
  }
  bool Reserved14() override { return inner_.Reserved14(); }
  bool DeleteEntity(const QxVant::ID& id) override { return inner_.DeleteEntity(id); }
  bool DeleteCompanion(const QxVant::ID& id) override { return inner_.DeleteCompanion(id); }
  bool DeleteTexture(const QxVant::ID& id) override { return inner_.DeleteTexture(id); }
  bool DeleteMaterial(const QxVant::ID& id) override { return inner_.DeleteMaterial(id); }
  bool Reserved19() override { return inner_.Reserved19(); }
  bool SetEntityHidden(const QxVant::ID& id, bool hidden) override { return inner_.SetEntityHidden(id, hidden); }

 private:
  QxVant::APP::IHostEntities& inner_;
  std::optional<uint32_t> last_colour_;  // of the latest rendered text
  std::unordered_map<QxVant::ID, uint32_t, IdHash> colours_;  // by texture
};

}  // namespace vanthost

#endif  // QXVANT_TOOL_TEXT_COLOURS_H_
