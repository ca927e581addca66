#include "host/host_scene.h"

#include <algorithm>

#include "common/system_texts.h"
#include "host/ray_hit.h"
#include "platform/codepage.h"

namespace vanthost {

std::string JoinModelName(const std::string& node_name, const std::string& own_name) {
  return node_name + "." + own_name;
}

std::string LastNamePiece(const std::string& name) {
  const std::size_t dot = platform::FindLastChar(name, '.');
  if (dot == std::string::npos) return name;
  return name.substr(dot + 1);
}

// ---- ModelNode ------------------------------------------------------------

bool ModelNode::GetNodeEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) {
  entities = models_;
  return true;
}

void ModelNode::GetEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) { entities = models_; }

void ModelNode::GetChildNodes(std::vector<QxVant::APP::IHostModelNode*>& children) {
  children.clear();
  for (const auto& child : children_) children.push_back(child.get());
}

void ModelNode::AddModel(const Qx3DViewAPI::EntityInfo& model) {
  for (Qx3DViewAPI::EntityInfo& existing : models_) {
    if (existing.name == model.name) {
      existing = model;
      return;
    }
  }
  models_.push_back(model);
}

ModelNode* ModelNode::AddChild(const std::string& name) {
  children_.push_back(std::make_unique<ModelNode>(name));
  return children_.back().get();
}

ModelNode* ModelNode::FindChild(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

// ---- HostScene ------------------------------------------------------------

namespace {

const Qx3DViewAPI::EntityInfo* FindByKey(const ModelNode& node, const std::string& key) {
  for (const Qx3DViewAPI::EntityInfo& model : node.Models()) {
    if (LastNamePiece(model.name) == key) return &model;
  }
  for (const auto& child : node.Children()) {
    if (const Qx3DViewAPI::EntityInfo* found = FindByKey(*child, key)) return found;
  }
  return nullptr;
}

void CollectNames(const ModelNode& node, std::vector<std::string>& names) {
  for (const Qx3DViewAPI::EntityInfo& model : node.Models()) {
    names.push_back(JoinModelName(node.Name(), model.name));
  }
  for (const auto& child : node.Children()) CollectNames(*child, names);
}

bool FindModelName(const ModelNode& node, const std::string& text, std::string& full_name) {
  for (const Qx3DViewAPI::EntityInfo& model : node.Models()) {
    const std::string full = JoinModelName(node.Name(), model.name);
    if (model.name == text || full == text) {
      full_name = full;
      return true;
    }
  }
  for (const auto& child : node.Children()) {
    if (FindModelName(*child, text, full_name)) return true;
  }
  return false;
}

bool FindPartName(const Qx3DViewAPI::EntityInfo& entity, const std::string& prefix, const std::string& text,
                  int depth, std::string& full_name) {
  if (depth > 256) return false;
  for (const Qx3DViewAPI::EntityInfo& part : entity.children) {
    const std::string full = JoinModelName(prefix, part.name);
    if (part.name == text || full == text) {
      full_name = full;
      return true;
    }
    if (FindPartName(part, full, text, depth + 1, full_name)) return true;
  }
  return false;
}

bool FindPartInNodes(const ModelNode& node, const std::string& text, std::string& full_name) {
  for (const Qx3DViewAPI::EntityInfo& model : node.Models()) {
    if (FindPartName(model, JoinModelName(node.Name(), model.name), text, 0, full_name)) return true;
  }
  for (const auto& child : node.Children()) {
    if (FindPartInNodes(*child, text, full_name)) return true;
  }
  return false;
}

bool RemoveNamed(ModelNode& node, const std::string& name) {
  auto& models = node.MutableModels();
  const auto old_size = models.size();
  models.erase(std::remove_if(models.begin(), models.end(),
                              [&](const Qx3DViewAPI::EntityInfo& model) {
                                return model.name == name || JoinModelName(node.Name(), model.name) == name;
                              }),
               models.end());
  bool removed = models.size() != old_size;
  for (const auto& child : node.Children()) removed = RemoveNamed(*child, name) || removed;
  return removed;
}

}  // namespace

HostScene::HostScene() { pipe_node_ = root_.AddChild(texts::kScenePipeNode); }

bool HostScene::FindEntityInfo(const std::string& key, Qx3DViewAPI::EntityInfo& entity) {
  const Qx3DViewAPI::EntityInfo* found = FindByKey(root_, key);
  if (found == nullptr) return false;
  entity = *found;
  return true;
}

bool HostScene::RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) {
  for (Qx3DViewAPI::ModelTypeRecord& existing : model_types_) {
    if (existing.typeId == type.typeId) {
      existing = type;
      return true;
    }
  }
  model_types_.push_back(type);
  return true;
}

bool HostScene::UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) {
  for (auto it = model_types_.begin(); it != model_types_.end(); ++it) {
    if (it->typeId == type.typeId) {
      model_types_.erase(it);
      return true;
    }
  }
  return false;
}

bool HostScene::IntersectEntity(const QxVant::APP::AcGePoint3d& origin, const QxVant::APP::AcGeVector3d& direction,
                                const Qx3DViewAPI::EntityInfo& entity, QxVant::APP::AcGePoint3d& hitPoint,
                                Qx3DViewAPI::HitCandidate& candidate) {
  const Vec3 o{origin.x, origin.y, origin.z};
  const Vec3 d{direction.x, direction.y, direction.z};
  double t = 0;
  if (!IntersectEntityTriangles(o, d, entity, t)) return false;
  hitPoint.x = o.x + t * d.x;
  hitPoint.y = o.y + t * d.y;
  hitPoint.z = o.z + t * d.z;
  candidate.hitPoint[0] = hitPoint.x;
  candidate.hitPoint[1] = hitPoint.y;
  candidate.hitPoint[2] = hitPoint.z;
  return true;
}

bool HostScene::RemoveModel(const std::string& name, int32_t /*a*/, int32_t /*b*/) {
  return RemoveNamed(root_, name);
}

std::vector<std::string> HostScene::ModelNames() const {
  std::vector<std::string> names;
  CollectNames(root_, names);
  return names;
}

bool HostScene::FullNameOf(const std::string& text, std::string& full_name) const {
  if (FindModelName(root_, text, full_name)) return true;
  return FindPartInNodes(root_, text, full_name);
}

}  // namespace vanthost
