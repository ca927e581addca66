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

void ModelNode::AddModel(const Qx3DViewAPI::EntityInfo& model) { AddModel(Qx3DViewAPI::EntityInfo(model)); }

void ModelNode::AddModel(Qx3DViewAPI::EntityInfo&& model) {
  const auto found = by_name_.find(model.name);
  if (found != by_name_.end()) {
    // Same own name, so the same last piece: the indexes stand.
    models_[found->second] = std::move(model);
    return;
  }
  models_.push_back(std::move(model));
  IndexModel(models_.size() - 1);
}

void ModelNode::IndexModel(std::size_t position) {
  const std::string& name = models_[position].name;
  by_name_.emplace(name, position);
  // Positions only grow between removals, so the first one stays.
  if (!pieces_stale_) by_piece_.emplace(LastNamePiece(name), position);
}

const std::unordered_map<std::string, std::size_t>& ModelNode::PieceIndex() const {
  if (pieces_stale_) {
    by_piece_.clear();
    for (std::size_t i = 0; i < models_.size(); ++i) by_piece_.emplace(LastNamePiece(models_[i].name), i);
    pieces_stale_ = false;
  }
  return by_piece_;
}

bool ModelNode::RemoveModelsNamed(const std::string& name) {
  const auto old_size = models_.size();
  models_.erase(std::remove_if(models_.begin(), models_.end(),
                               [&](const Qx3DViewAPI::EntityInfo& model) {
                                 return model.name == name || JoinModelName(name_, model.name) == name;
                               }),
                models_.end());
  if (models_.size() == old_size) return false;
  by_name_.clear();
  for (std::size_t i = 0; i < models_.size(); ++i) by_name_.emplace(models_[i].name, i);
  pieces_stale_ = true;
  return true;
}

void ModelNode::ClearModels() {
  models_.clear();
  by_name_.clear();
  by_piece_.clear();
  pieces_stale_ = false;
}

const Qx3DViewAPI::EntityInfo* ModelNode::FindOwnName(const std::string& own_name) const {
  const auto found = by_name_.find(own_name);
  return found != by_name_.end() ? &models_[found->second] : nullptr;
}

const Qx3DViewAPI::EntityInfo* ModelNode::FindLastPiece(const std::string& key) const {
  const auto& index = PieceIndex();
  const auto found = index.find(key);
  return found != index.end() ? &models_[found->second] : nullptr;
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
  if (const Qx3DViewAPI::EntityInfo* found = node.FindLastPiece(key)) return found;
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

// The node's first model whose own name is `text` or whose full name
// (node name, '.', own name) is; found through the node's name index.
const Qx3DViewAPI::EntityInfo* FindNamedModel(const ModelNode& node, const std::string& text) {
  const Qx3DViewAPI::EntityInfo* own = node.FindOwnName(text);
  const Qx3DViewAPI::EntityInfo* full = nullptr;
  const std::string& prefix = node.Name();
  if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '.') {
    full = node.FindOwnName(text.substr(prefix.size() + 1));
  }
  if (own == nullptr || (full != nullptr && full < own)) return full;
  return own;
}

bool FindModelName(const ModelNode& node, const std::string& text, std::string& full_name) {
  if (const Qx3DViewAPI::EntityInfo* model = FindNamedModel(node, text)) {
    full_name = JoinModelName(node.Name(), model->name);
    return true;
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
  bool removed = node.RemoveModelsNamed(name);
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
