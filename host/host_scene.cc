/*
 * Stores models in a tree of nodes and finds them by name, with a ray hit test beside it. A node
 * holds its models in a vector, and two hash indexes map names to positions in that vector,
 * reading their keys back from the models, so vector and indexes must change together. An add
 * looks up and inserts in one step; a removal rebuilds the own-name index at once and leaves the
 * last-piece index stale until it is next looked up. The scene's searches recurse from the root,
 * taking a node's own models before its children.
 */
#include "host/host_scene.h"

#include <algorithm>
#include <cstdint>

#include "common/system_texts.h"
#include "host/ray_hit.h"
#include "platform/codepage.h"

namespace vanthost {

std::string JoinModelName(const std::string& node_name, const std::string& own_name) {
  return node_name + "." + own_name;
}

std::string LastNamePiece(const std::string& name) { return std::string(LastNamePieceView(name)); }

// The view points into `name`, which must outlive it. "A.B.7" gives dot = 3 and so "7"; a name
// that ends in '.' gives an empty piece.
std::string_view LastNamePieceView(const std::string& name) {
  // No '.' byte at all is no '.' character in any code page.
  if (name.find('.') == std::string::npos) return name;
  // Character by character, as platform::FindLastChar walks, with the code
  // page read once for the whole name.
  const bool* lead = platform::LeadByteTable();
  std::size_t dot = std::string::npos;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto byte = static_cast<uint8_t>(name[pos]);
    // A lead byte and the byte after it are one character, so the second is stepped over and
    // cannot be taken for '.'; a lead byte at the very end stands alone.
    if (lead[byte] && pos + 1 < name.size()) {
      pos += 2;
      continue;
    }
    if (byte == '.') dot = pos;
    ++pos;
  }
  if (dot == std::string::npos) return name;
  return std::string_view(name).substr(dot + 1);
}

// ---- ModelNode ------------------------------------------------------------

bool ModelNode::GetNodeEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) {
  GetEntities(entities);
  return true;
}

void ModelNode::GetEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) {
  entities.assign(models_.begin(), models_.end());
}

void ModelNode::GetChildNodes(std::vector<QxVant::APP::IHostModelNode*>& children) {
  children.clear();
  for (const auto& child : children_) children.push_back(child.get());
}

void ModelNode::AddModel(const Qx3DViewAPI::EntityInfo& model) {
  AddModel(std::make_shared<const Qx3DViewAPI::EntityInfo>(model));
}

void ModelNode::AddModel(Qx3DViewAPI::EntityInfo&& model) {
  AddModel(std::make_shared<const Qx3DViewAPI::EntityInfo>(std::move(model)));
}

// For "A.B_7" the piece is "B_7", so piece_at = 5 - 3 = 2. A piece_at of 0 means there is no '.',
// and the piece is the whole name, so one hash serves both.
ModelNode::NameHashes ModelNode::HashesOf(const std::string& own_name) {
  NameHashes hashes;
  hashes.own = NameIndex::Hash(own_name);
  const std::string_view piece = LastNamePieceView(own_name);
  hashes.piece_at = own_name.size() - piece.size();
  hashes.piece = hashes.piece_at == 0 ? hashes.own : NameIndex::Hash(piece);
  return hashes;
}

void ModelNode::AddModel(ModelList::Holder model) {
  const NameHashes hashes = HashesOf(model->name);
  AddModel(std::move(model), hashes);
}

void ModelNode::AddModel(ModelList::Holder model, const NameHashes& hashes) {
  std::vector<ModelList::Holder>& models = models_.models_;
  // Appended first, so that `position` already names a model OwnNameAt can read when the index
  // compares keys.
  models.push_back(std::move(model));
  const std::size_t position = models.size() - 1;
  const std::string_view name = models[position]->name;
  const std::size_t found =
      by_name_.InsertOrFind(name, hashes.own, position, [this](std::size_t i) { return OwnNameAt(i); });
  if (found != NameIndex::kNone) {
    // Same own name, so the same last piece: the indexes stand.
    models[found] = std::move(models[position]);
    models.pop_back();
    return;
  }
  // Positions only grow between removals, so the first one stays.
  if (pieces_stale_) return;
  // With "P.7" at 0 and "Q.7" at 1, the piece "7" stays at position 0, so FindLastPiece returns
  // the earlier model.
  by_piece_.InsertOrFind(name.substr(hashes.piece_at), hashes.piece, position,
                         [this](std::size_t i) { return PieceAt(i); });
}

void ModelNode::ExpectModel(const NameHashes& hashes) const {
  by_name_.Prefetch(hashes.own);
  if (!pieces_stale_) by_piece_.Prefetch(hashes.piece);
}

std::string_view ModelNode::OwnNameAt(std::size_t position) const { return models_[position].name; }

std::string_view ModelNode::PieceAt(std::size_t position) const {
  return LastNamePieceView(models_[position].name);
}

void ModelNode::IndexNames() {
  by_name_.Clear();
  for (std::size_t i = 0; i < models_.size(); ++i) {
    by_name_.Insert(OwnNameAt(i), i, [this](std::size_t at) { return OwnNameAt(at); });
  }
}

// Writes mutable members from a const method, so even const look-ups must not run at the same
// time. Several removals in a row cost one rebuild.
const NameIndex& ModelNode::PieceIndex() const {
  if (pieces_stale_) {
    by_piece_.Clear();
    for (std::size_t i = 0; i < models_.size(); ++i) {
      by_piece_.Insert(PieceAt(i), i, [this](std::size_t at) { return PieceAt(at); });
    }
    pieces_stale_ = false;
  }
  return by_piece_;
}

bool ModelNode::RemoveModelsNamed(const std::string& name) {
  std::vector<ModelList::Holder>& models = models_.models_;
  const auto old_size = models.size();
  models.erase(std::remove_if(models.begin(), models.end(),
                              [&](const ModelList::Holder& model) {
                                return model->name == name || JoinModelName(name_, model->name) == name;
                              }),
               models.end());
  if (models.size() == old_size) return false;
  // Erasing a model shifts the positions of those after it, so the index is built anew.
  IndexNames();
  pieces_stale_ = true;
  return true;
}

void ModelNode::ClearModels() {
  models_.models_.clear();
  by_name_.Clear();
  by_piece_.Clear();
  pieces_stale_ = false;
}

std::size_t ModelNode::OwnNamePosition(std::string_view own_name) const {
  return by_name_.Find(own_name, [this](std::size_t i) { return OwnNameAt(i); });
}

// The pointer is into the held entity, not the vector, so adding other models does not invalidate
// it; replacing or removing this one may.
const Qx3DViewAPI::EntityInfo* ModelNode::FindOwnName(const std::string& own_name) const {
  const std::size_t found = OwnNamePosition(own_name);
  return found != NameIndex::kNone ? &models_[found] : nullptr;
}

const Qx3DViewAPI::EntityInfo* ModelNode::FindLastPiece(const std::string& key) const {
  const std::size_t found = PieceIndex().Find(key, [this](std::size_t i) { return PieceAt(i); });
  return found != NameIndex::kNone ? &models_[found] : nullptr;
}

// The node lives on the heap, so the returned pointer survives growth of children_. Duplicate
// names are not refused; FindChild returns the earliest.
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
  const std::size_t own = node.OwnNamePosition(text);
  std::size_t full = NameIndex::kNone;
  const std::string& prefix = node.Name();
  // The size test keeps text[prefix.size()] in range. For node "N" and text "N.A.1" the own name
  // sought is "A.1"; for the unnamed root, ".A" seeks "A", matching what JoinModelName builds.
  if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '.') {
    full = node.OwnNamePosition(std::string_view(text).substr(prefix.size() + 1));
  }
  // The two look-ups can hit different models; the smaller position is what a scan in order would
  // meet first.
  const std::size_t first = std::min(own, full);  // kNone is the largest
  return first != NameIndex::kNone ? &node.Models()[first] : nullptr;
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

// `prefix` grows with each level: in model "N.M", part "P" with child "Q" gives "N.M.P.Q". A part
// is tested before its own children, and `full_name` is written only on a match.
bool FindPartName(const Qx3DViewAPI::EntityInfo& entity, const std::string& prefix, const std::string& text,
                  int depth, std::string& full_name) {
  // Bounds the recursion: the calls at depth 0 to 256 search 257 levels of parts, and anything
  // deeper counts as not found.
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
  // The recursive call stands left of ||, so it runs even once something was removed and no node
  // is skipped.
  for (const auto& child : node.Children()) removed = RemoveNamed(*child, name) || removed;
  return removed;
}

}  // namespace

// pipe_node_ points at a child owned by root_, and PipeNode and AddModel use it unchecked, so that
// child must stay for the scene's life.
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
  // `t` counts lengths of `d`, which need not be 1: from z = 10 with d.z = -2, t = 4 gives z = 2.
  // A miss has returned already, with both outputs untouched.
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

// Two full passes, so a model anywhere in the tree wins over a part of the same name, even a part
// of an earlier model.
bool HostScene::FullNameOf(const std::string& text, std::string& full_name) const {
  if (FindModelName(root_, text, full_name)) return true;
  return FindPartInNodes(root_, text, full_name);
}

}  // namespace vanthost
