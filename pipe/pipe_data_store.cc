#include "pipe/pipe_data_store.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "qxvant/codec/pipe_key.h"
#include "platform/guid.h"
#include "platform/prefetch.h"
#include "platform/text_order.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

CPipeDataStore* GetPipeDataStore() { return &qxvant::Module::Get<CPipeDataStore>(); }

namespace {

using PipeNode = CPipeDataStore::PipeNode;

// A node holding `pipe` under `key`, in no map yet.
PipeNode NewPipeNode(std::string&& key, Qx3DViewAPI::EntityInfo&& pipe) {
  decltype(CPipeDataStore::CustomPipes) spare;
  return spare.extract(spare.emplace(std::move(key), std::move(pipe)).first);
}

}  // namespace

CPipeDataStore::KeepRecords::~KeepRecords() {
  if (--store_.keepers_ == 0) store_.kept_.clear();
}

CPipeDataStore::PipeAt CPipeDataStore::ReplacePipe(PipeAt stored, PipeNode& node) {
  if (keepers_ == 0) {
    stored->second = std::move(node.mapped());
    return stored;
  }
  const PipeAt after = std::next(stored);
  DropPipe(stored);
  return CustomPipes.insert(after, std::move(node));
}

void CPipeDataStore::DropPipe(PipeAt stored) {
  if (keepers_ == 0) {
    CustomPipes.erase(stored);
  } else {
    kept_.push_back(CustomPipes.extract(stored));
  }
}

CPipeDataStore::PipeBatch::PipeBatch(std::size_t capacity) {
  nodes_.reserve(capacity);
  keys_.Reserve(capacity);
  records_.reserve(capacity);
}

void CPipeDataStore::PipeBatch::Add(std::string&& key, Qx3DViewAPI::EntityInfo&& pipe) {
  nodes_.push_back(NewPipeNode(std::move(key), std::move(pipe)));
  // The key's place in a node never moves.
  keys_.Add(nodes_.back().key());
}

const std::vector<Qx3DViewAPI::EntityInfo*>& CPipeDataStore::AddPipes(PipeBatch& batch) {
  std::vector<PipeNode>& nodes = batch.nodes_;
  std::vector<Qx3DViewAPI::EntityInfo*>& records = batch.records_;
  records.assign(nodes.size(), nullptr);
  // In key order, and of one key in the order given: the map is then walked
  // once, each node linked next to the previous one.
  platform::TextOrder& order = batch.keys_;
  order.Sort();

  // Key order is not the order the nodes were made in: the node a few
  // places ahead is asked for while this one is linked.
  constexpr std::size_t kAhead = 8;
  // No stored key before `next` comes after the keys still to store.
  auto next = CustomPipes.begin();
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (k + kAhead < nodes.size()) platform::Prefetch(&nodes[order.Position(k + kAhead)].key());
    const std::size_t at = order.Position(k);
    PipeNode& node = nodes[at];
    // Of one key only the last pipe is kept; the others stay in the batch.
    if (k + 1 < nodes.size() && order.SameAsNext(k)) {
      records[at] = &node.mapped();
      continue;
    }
    if (next != CustomPipes.end() && CustomPipes.key_comp()(next->first, node.key())) {
      next = CustomPipes.lower_bound(node.key());
    }
    if (next != CustomPipes.end() && next->first == node.key()) {
      const PipeAt stored = ReplacePipe(next, node);
      node = PipeNode();
      records[at] = &stored->second;
      next = std::next(stored);
    } else {
      // Linked just before `next`, which stays the first key after it.
      records[at] = &CustomPipes.insert(next, std::move(node))->second;
    }
  }
  return records;
}

bool CPipeDataStore::ImportCustomPipeInfo(const Qx3DViewAPI::DataBinExtention& record) {
  if (record.type != texts::kCustomPipeInfoType) return false;

  QxVant::APP::IHostModelData* model_data = qxvant::Module::Host().ModelData();
  if (model_data != nullptr) {
    // Each pipe is decoded into a map node of its own, which is then linked
    // in: nothing is moved once decoded.
    PipeNode node;
    for (const std::vector<uint8_t>& block : record.blocks) {
      if (node.empty()) node = NewPipeNode(std::string(), Qx3DViewAPI::EntityInfo());
      // A block the host cannot decode, or an entity without a pipe key, is
      // skipped: the rest of the document still loads.
      if (!model_data->DecodeEntity(block, node.mapped()) || !GetPipeKey(node.mapped().name, node.key())) {
        node.mapped() = Qx3DViewAPI::EntityInfo();
        continue;
      }
      // A saved store lists its pipes in key order: each goes after the last
      // one stored, found without a search.
      auto at = CustomPipes.insert(CustomPipes.end(), std::move(node));
      if (!node.empty()) {
        // The key was stored before: the later pipe replaces it.
        ReplacePipe(at, node);
        if (!node.empty()) node.mapped() = Qx3DViewAPI::EntityInfo();
      }
    }
  }

  for (const Qx3DViewAPI::DataBinExtention& child : record.children) {
    if (child.type != texts::kInsectInfoType) continue;
    for (const std::vector<uint8_t>& block : child.blocks) {
      InsectInfo info;
      if (!DecodeInsectInfo(block, info)) continue;
      PipeCollisions[info.CollisionKey()] = std::move(info);
    }
  }
  return true;
}

bool CPipeDataStore::ExportCustomPipeInfo(Qx3DViewAPI::DataBinExtention& record) const {
  record.caption = texts::kCustomPipeInfoCaption;
  record.type = texts::kCustomPipeInfoType;

  QxVant::APP::IHostModelData* model_data = qxvant::Module::Host().ModelData();
  if (model_data != nullptr) {
    record.blocks.reserve(record.blocks.size() + CustomPipes.size());
    for (const auto& entry : CustomPipes) {
      std::vector<uint8_t> bytes;
      if (model_data->EncodeEntity(entry.second, bytes, 0, std::string())) {
        record.blocks.push_back(std::move(bytes));
      }
    }
  }

  record.children.resize(1);
  Qx3DViewAPI::DataBinExtention& collisions = record.children.front();
  collisions.caption = texts::kCollisionCaption;
  collisions.type = texts::kInsectInfoType;
  for (const auto& entry : PipeCollisions) {
    std::vector<uint8_t> block;
    if (EncodeInsectInfo(entry.second, block)) collisions.blocks.push_back(std::move(block));
  }
  return true;
}

bool CPipeDataStore::ImportPipeInsections(const Qx3DViewAPI::EntityInfo& entity) {
  for (const Qx3DViewAPI::DataBinExtention& child : entity.customData.children) {
    if (child.type != texts::kPipeInsectionType) continue;
    for (const std::vector<uint8_t>& block : child.blocks) {
      InsectInfo info;
      // Records before a damaged block stay stored.
      if (!DecodeInsectInfo(block, info)) return false;
      PipeCollisions[info.CollisionKey()] = std::move(info);
    }
  }
  return true;
}

bool CPipeDataStore::AssignPipeObjectId(const std::string& name) {
  QxVant::APP::IHostEntities* entities = qxvant::Module::Host().Entities();
  if (entities == nullptr) return false;

  // Every pipe entity belongs to the custom pipe group, made once per scene.
  QxVant::ID group = QxVant::IdFromText(ID_CUSTOM_PIPE_GROUP);
  if (!entities->HasCompanion(group)) entities->CreateCompanion(group, 1);

  std::string key;
  if (!GetPipeKey(name, key)) return false;

  // One host entity per pipe key: a second assignment replaces the entity
  // and keeps its ID.
  QxVant::ID id;
  auto found = PipeObjectIds.find(key);
  if (found != PipeObjectIds.end()) {
    id = found->second;
    entities->DeleteEntity(id);
  } else {
    id = QxVant::NewId();
  }
  PipeObjectIds[key] = id;
  return entities->CreateNamedEntity(name, id);
}

bool CPipeDataStore::RemovePipe(const std::string& pipe_key) {
  QxVant::APP::IHostEntities* entities = qxvant::Module::Host().Entities();
  if (entities == nullptr) return false;

  // A copy: the caller's text may be a key of one of the maps erased below.
  const std::string key = pipe_key;

  auto found = PipeObjectIds.find(key);
  // A pipe the scene never registered has no host entity; it keeps its
  // stored record.
  if (found == PipeObjectIds.end()) return true;

  entities->DeleteEntity(found->second);
  PipeObjectIds.erase(found);
  const PipeAt pipe = CustomPipes.find(key);
  if (pipe != CustomPipes.end()) DropPipe(pipe);
  return true;
}

void CPipeDataStore::Clear() {
  PipeObjectIds.clear();
  while (keepers_ > 0 && !CustomPipes.empty()) DropPipe(CustomPipes.begin());
  CustomPipes.clear();
  PipeCollisions.clear();
}

}  // namespace QxVantAppAsynchCMDManager
