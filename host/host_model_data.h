// The reference host's model data: full model names from the scene and the
// entity encoding, which is the data block entity encoding
// (datablock::CDataBlockExt). Not thread-safe; one host thread.
#ifndef QXVANT_HOST_HOST_MODEL_DATA_H_
#define QXVANT_HOST_HOST_MODEL_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/host_interfaces.h"

namespace vanthost {

class HostScene;

class HostModelData : public QxVant::APP::IHostModelData {
 public:
  explicit HostModelData(const HostScene* scene) : scene_(scene) {}

  // The full name of the model (or model part) whose own or full name is
  // `text` (HostScene::FullNameOf); false, `name` unchanged, when the scene
  // has nothing so named.
  bool GetModelName(const std::string& text, std::string& name, int32_t n) override;
  // `bytes` = the entity's block image (replacing what it held).
  bool EncodeEntity(const Qx3DViewAPI::EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t n,
                    const std::string& text) override;
  // Decodes an entity image; false for a short or damaged one. Bytes after
  // the entity are ignored.
  bool DecodeEntity(const std::vector<uint8_t>& bytes, Qx3DViewAPI::EntityInfo& entity) override;

 private:
  const HostScene* scene_;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_MODEL_DATA_H_
