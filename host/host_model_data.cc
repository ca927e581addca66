/*
 * Looks up full model names in the scene and converts entities to and from block bytes, with a new
 * stream object for each conversion, so nothing carries over between calls.
 */
#include "host/host_model_data.h"

#include <exception>

#include "qxvant/codec/data_block_ext.h"
#include "host/host_scene.h"

namespace vanthost {

bool HostModelData::GetModelName(const std::string& text, std::string& name, int32_t /*n*/) {
  // Without a scene no name can be found.
  if (scene_ == nullptr) return false;
  std::string full;
  if (!scene_->FullNameOf(text, full)) return false;
  name = full;
  return true;
}

bool HostModelData::EncodeEntity(const Qx3DViewAPI::EntityInfo& entity, std::vector<uint8_t>& bytes,
                                 int32_t /*n*/, const std::string& /*text*/) {
  try {
    datablock::CDataBlockExt out;
    if (!out.WriteEntity(entity)) return false;
    bytes = out.TakeBytes();
    return true;
  } catch (const std::exception&) {
    // The stream reports running out of memory by throwing; the interface answers false.
    return false;
  }
}

bool HostModelData::DecodeEntity(const std::vector<uint8_t>& bytes, Qx3DViewAPI::EntityInfo& entity) {
  try {
    datablock::CDataBlockExt in;
    in.AttachBlock(bytes);
    Qx3DViewAPI::EntityInfo decoded;
    if (!in.ReadEntity(decoded)) return false;
    // Reached once the whole entity has been read, so a failed decode leaves the caller's entity
    // as it was.
    entity = std::move(decoded);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vanthost
