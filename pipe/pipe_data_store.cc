#include "pipe/pipe_data_store.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "qxvant/codec/pipe_key.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

CPipeDataStore* GetPipeDataStore() { return &qxvant::Module::Get<CPipeDataStore>(); }

namespace {

using PipeNode = decltype(CPipeDataStore::CustomPipes)::node_type;

// An empty pipe under an empty key, in a node of its own.
PipeNode NewPipeNode() {
  decltype(CPipeDataStore::CustomPipes) spare;
  return spare.extract(spare.emplace().first);
}

}  // namespace

std::vector<Qx3DViewAPI::EntityInfo*> CPipeDataStore::AddPipes(std::vector<KeyedPipe>& pipes) {
  std::vector<Qx3DViewAPI::EntityInfo*> records(pipes.size(), nullptr);
  // In key order, and of one key in the order given: the map is then walked
  // once, each insert next to the previous one.
  std::vector<std::size_t> order(pipes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A merge sort: it keeps the order of equal keys, and follows the runs
  // of ordered keys a scene's numbering gives.
  std::stable_sort(order.begin(), order.end(), [&pipes](std::size_t a, std::size_t b) {
    return platform::CompareText(pipes[a].key, pipes[b].key) < 0;
  });

  // No stored key before `next` comes after the keys still to store.
  auto next = CustomPipes.begin();
  for (std::size_t k = 0; k < order.size(); ++k) {
    KeyedPipe& entry = pipes[order[k]];
    // Of one key only the last pipe is kept; the others stay where they are.
    if (k + 1 < order.size() && pipes[order[k + 1]].key == entry.key) {
      records[order[k]] = entry.pipe;
      continue;
    }
    if (next != CustomPipes.end() && CustomPipes.key_comp()(next->first, entry.key)) {
      next = CustomPipes.lower_bound(entry.key);
    }
    if (next != CustomPipes.end() && next->first == entry.key) {
      next->second = std::move(*entry.pipe);
      records[order[k]] = &next->second;
      ++next;
    } else {
      // Inserted just before `next`, which stays the first key after it.
      records[order[k]] = &CustomPipes.emplace_hint(next, std::move(entry.key), std::move(*entry.pipe))->second;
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
      if (node.empty()) node = NewPipeNode();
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
        at->second = std::move(node.mapped());
        node.mapped() = Qx3DViewAPI::EntityInfo();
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
  CustomPipes.erase(key);
  return true;
}

void CPipeDataStore::Clear() {
  PipeObjectIds.clear();
  CustomPipes.clear();
  PipeCollisions.clear();
}

}  // namespace QxVantAppAsynchCMDManager
