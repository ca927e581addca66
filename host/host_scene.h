// The reference host's scene: a model tree whose root holds the node
// "场景.管线" with the pipe models, the registered model types, the origin
// offset and the ray hit test. Not thread-safe; the host drives it from one
// thread.
//
// Names: a model's own name is its EntityInfo's `name`; its full name is its
// node's name, '.', and its own name ("场景.管线.Custom.A_B_7"). Texts are in
// the plug-in's code page (GBK); '.' is found character by character.
#ifndef QXVANT_HOST_HOST_SCENE_H_
#define QXVANT_HOST_HOST_SCENE_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/name_index.h"
#include "qxvant/host_interfaces.h"

namespace vanthost {

// A node's models, each held once and shared with whatever else keeps the
// same value (the posted message it came with): read as EntityInfo values.
class ModelList {
 public:
  using Holder = std::shared_ptr<const Qx3DViewAPI::EntityInfo>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Qx3DViewAPI::EntityInfo;
    using difference_type = std::ptrdiff_t;
    using pointer = const Qx3DViewAPI::EntityInfo*;
    using reference = const Qx3DViewAPI::EntityInfo&;

    explicit const_iterator(std::vector<Holder>::const_iterator at) : at_(at) {}
    const Qx3DViewAPI::EntityInfo& operator*() const { return **at_; }
    const Qx3DViewAPI::EntityInfo* operator->() const { return at_->get(); }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

   private:
    std::vector<Holder>::const_iterator at_;
  };

  std::size_t size() const { return models_.size(); }
  bool empty() const { return models_.empty(); }
  const Qx3DViewAPI::EntityInfo& operator[](std::size_t i) const { return *models_[i]; }
  const_iterator begin() const { return const_iterator(models_.begin()); }
  const_iterator end() const { return const_iterator(models_.end()); }

 private:
  friend class ModelNode;
  std::vector<Holder> models_;
};

// A node of the model tree: its models and child nodes, in insertion order.
class ModelNode : public QxVant::APP::IHostModelNode {
 public:
  explicit ModelNode(std::string name) : name_(std::move(name)) {}

  // Copies of the node's own models; true (also when there are none).
  bool GetNodeEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) override;
  // Same as GetNodeEntities: the node's own models.
  void GetEntities(std::vector<Qx3DViewAPI::EntityInfo>& entities) override;
  void GetChildNodes(std::vector<QxVant::APP::IHostModelNode*>& children) override;
  std::string GetName() override { return name_; }

  const std::string& Name() const { return name_; }
  const ModelList& Models() const { return models_; }
  const std::vector<std::unique_ptr<ModelNode>>& Children() const { return children_; }

  // Adds a model, replacing (in place) the model with the same own name.
  void AddModel(const Qx3DViewAPI::EntityInfo& model);
  void AddModel(Qx3DViewAPI::EntityInfo&& model);
  // The same for a model whose value is shared, not copied (never null).
  void AddModel(ModelList::Holder model);
  // What a model's add looks its name up by (the hashes of its own name and
  // of its last piece, and where that piece starts), so that it is worked
  // out once when the add was expected.
  struct NameHashes {
    uint64_t own = 0;
    uint64_t piece = 0;
    std::size_t piece_at = 0;
  };
  static NameHashes HashesOf(const std::string& own_name);
  // `hashes` are HashesOf(model->name).
  void AddModel(ModelList::Holder model, const NameHashes& hashes);
  // A hint that a model so named is about to be added: the index lines its
  // add will probe are asked for now, to arrive while the caller works.
  void ExpectModel(const NameHashes& hashes) const;
  // Removes every own model whose own or full name is `name`; true when one
  // was removed.
  bool RemoveModelsNamed(const std::string& name);
  void ClearModels();
  // The model with that own name, or null; its position, or NameIndex::kNone.
  const Qx3DViewAPI::EntityInfo* FindOwnName(const std::string& own_name) const;
  std::size_t OwnNamePosition(std::string_view own_name) const;
  // The first model whose own name's last '.'-piece is `key`, or null.
  const Qx3DViewAPI::EntityInfo* FindLastPiece(const std::string& key) const;
  // Adds a child node and returns it (owned by this node).
  ModelNode* AddChild(const std::string& name);
  // The first child node with that exact name, or null.
  ModelNode* FindChild(const std::string& name) const;

 private:
  // Positions in models_ by own name, and the first position of each last
  // '.'-piece; the piece index is rebuilt on the first look-up after a
  // removal. Both read their keys from the models.
  std::string_view OwnNameAt(std::size_t position) const;
  std::string_view PieceAt(std::size_t position) const;
  void IndexNames();
  const NameIndex& PieceIndex() const;

  std::string name_;
  ModelList models_;
  NameIndex by_name_;
  mutable NameIndex by_piece_;
  mutable bool pieces_stale_ = false;
  std::vector<std::unique_ptr<ModelNode>> children_;
};

class HostScene : public QxVant::APP::IHostScene {
 public:
  // A root node (empty name) with one child "场景.管线".
  HostScene();

  QxVant::APP::AcGeVector3d GetOriginOffset() override { return origin_offset_; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return &root_; }
  // The first model, depth first (a node's models before its child nodes),
  // whose own name's last '.'-piece equals `key` exactly. Child entities of a
  // model are parts, not models, and are not searched.
  bool FindEntityInfo(const std::string& key, Qx3DViewAPI::EntityInfo& entity) override;
  // Appends the type, or replaces in place the one with the same typeId.
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) override;
  // Removes the type with type.typeId; false when none is registered.
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) override;
  // Nearest hit, at ray parameter t >= 0, of the ray with the entity's
  // triangles and meshes and those of its children (the ray in the entity's
  // own coordinates). On a hit writes `hitPoint` and candidate.hitPoint.
  // False for a zero direction or a miss.
  bool IntersectEntity(const QxVant::APP::AcGePoint3d& origin, const QxVant::APP::AcGeVector3d& direction,
                       const Qx3DViewAPI::EntityInfo& entity, QxVant::APP::AcGePoint3d& hitPoint,
                       Qx3DViewAPI::HitCandidate& candidate) override;
  // Removes every model, anywhere in the tree, whose full name or own name
  // equals `name` (the plug-in passes own names it read with GetEntities).
  // The two numbers are not used. True when a model was removed.
  bool RemoveModel(const std::string& name, int32_t a, int32_t b) override;

  void SetOriginOffset(const QxVant::APP::AcGeVector3d& offset) { origin_offset_ = offset; }
  ModelNode& Root() { return root_; }
  const ModelNode& Root() const { return root_; }
  // The node "场景.管线".
  ModelNode& PipeNode() { return *pipe_node_; }
  const ModelNode& PipeNode() const { return *pipe_node_; }
  // Adds a model under "场景.管线" (replacing one with the same own name).
  void AddModel(const Qx3DViewAPI::EntityInfo& model) { pipe_node_->AddModel(model); }
  void AddModel(Qx3DViewAPI::EntityInfo&& model) { pipe_node_->AddModel(std::move(model)); }
  void AddModel(ModelList::Holder model) { pipe_node_->AddModel(std::move(model)); }
  void AddModel(ModelList::Holder model, const ModelNode::NameHashes& hashes) {
    pipe_node_->AddModel(std::move(model), hashes);
  }
  // ModelNode::ExpectModel of the node "场景.管线".
  void ExpectModel(const ModelNode::NameHashes& hashes) const { pipe_node_->ExpectModel(hashes); }
  // Full names of every model, depth first.
  std::vector<std::string> ModelNames() const;
  // The full name of the model (searched depth first) whose own or full name
  // is `text`; then of a part (child entity) so named, its full name being
  // its model's full name, '.', and its own name. False when nothing is so
  // named.
  bool FullNameOf(const std::string& text, std::string& full_name) const;
  const std::vector<Qx3DViewAPI::ModelTypeRecord>& ModelTypes() const { return model_types_; }

 private:
  ModelNode root_{""};
  ModelNode* pipe_node_ = nullptr;
  QxVant::APP::AcGeVector3d origin_offset_;
  std::vector<Qx3DViewAPI::ModelTypeRecord> model_types_;
};

// The full name of a model `own_name` held by a node named `node_name`.
std::string JoinModelName(const std::string& node_name, const std::string& own_name);
// The text after the last '.' (character-aware), or all of `name`.
std::string LastNamePiece(const std::string& name);
// The same as a view into `name`.
std::string_view LastNamePieceView(const std::string& name);

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_SCENE_H_
