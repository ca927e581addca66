// The add and delete listeners of custom pipes.
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_ext.h"
#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/codec/pipe_key.h"
#include "pipe/pipe_listeners.h"
#include "pipe/pipe_messages.h"
#include "platform/prefetch.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// The models of the scene's pipe node "场景.管线"; empty without a scene,
// a root or that node.
std::vector<Qx3DViewAPI::EntityInfo> ScenePipeModels(QxVant::APP::IHostScene& scene) {
  std::vector<Qx3DViewAPI::EntityInfo> models;
  QxVant::APP::IHostModelNode* root = scene.GetRootNode();
  if (root == nullptr) return models;
  std::vector<QxVant::APP::IHostModelNode*> children;
  root->GetChildNodes(children);
  for (QxVant::APP::IHostModelNode* child : children) {
    if (child != nullptr && child->GetName() == texts::kScenePipeNode) {
      child->GetEntities(models);
      break;
    }
  }
  return models;
}

}  // namespace

CPipeAddEntityListener::CPipeAddEntityListener() : CVantAsynchEventListener(ID_PIPE_ADD_ENTITY) {}

bool CPipeAddEntityListener::OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                                          Qx3DViewAPI::DataBinExtention& /*output*/) {
  if (input.blocks.empty()) return false;
  const QxVant::APP::HostBlock& host = qxvant::Module::Host();
  if (host.Scene() == nullptr || host.ModelData() == nullptr) return false;

  // Decoded where it stands: the request outlives the call.
  Qx3DViewAPI::EntityInfo request;
  if (!host.ModelData()->DecodeEntity(input.blocks.front(), request)) return false;

  CPipeDataStore& store = *GetPipeDataStore();
  // The collision results belong to the previous set of pipes.
  store.PipeCollisions.clear();

  std::vector<Qx3DViewAPI::EntityInfo>& pipes = request.children;
  CPipeDataStore::PipeBatch batch(pipes.size());
  // The names are heap blocks of their own spread through the decoded tree:
  // the one a few pipes ahead is asked for while this one is renamed.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    if (i + kAhead < pipes.size()) platform::Prefetch(pipes[i + kAhead].name.data());
    Qx3DViewAPI::EntityInfo& pipe = pipes[i];
    // Made at its exact size (the store keeps it): the prefix, its '.' and
    // the name.
    constexpr std::size_t kPrefixSize = sizeof texts::kCustomPrefix;
    std::string name(kPrefixSize + pipe.name.size(), '.');
    std::memcpy(&name[0], texts::kCustomPrefix, kPrefixSize - 1);
    std::memcpy(&name[kPrefixSize], pipe.name.data(), pipe.name.size());
    pipe.name = std::move(name);
    std::string key;
    // Moved into the batch while it is at hand.
    if (GetPipeKey(pipe.name, key)) batch.Add(std::move(key), std::move(pipe));
  }

  // Each message carries the record that holds its pipe now (the stored one,
  // or the batch's where a later pipe took its key), never a copy.
  const std::vector<Qx3DViewAPI::EntityInfo*>& records = store.AddPipes(batch);
  // The host's listeners of one message may change the store; the records
  // of the messages still to come stay whole until the last is posted.
  const CPipeDataStore::KeepRecords keep(store);
  PipeMessagePoster poster = PipeMessagePoster::AddEntity();
  for (Qx3DViewAPI::EntityInfo* record : records) poster.Post(record);
  return true;
}

bool CPipeAddEntityListener::OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) { return true; }

CPipeDelEntityListener::CPipeDelEntityListener() : CVantAsynchEventListener(ID_PIPE_DEL_ENTITY) {}

bool CPipeDelEntityListener::OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                                          Qx3DViewAPI::DataBinExtention& /*output*/) {
  // Nothing to delete is not an error.
  if (input.blocks.empty()) return true;
  const std::vector<uint8_t>& block = input.blocks.front();
  if (block.size() < 4) return false;

  std::vector<std::string> keys;
  datablock::CDataBlockExt stream;
  stream.AttachBlock(block);
  if (!stream.ReadStringList(keys)) return false;

  if (QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene()) {
    // Looked up by hash: a search of the list per model took the host's
    // thread for seconds when a whole scene's pipes were deleted at once.
    const std::unordered_set<std::string> listed(keys.begin(), keys.end());
    for (const Qx3DViewAPI::EntityInfo& model : ScenePipeModels(*scene)) {
      std::string key;
      if (!GetPipeKey(model.name, key)) continue;
      if (listed.count(key) != 0) scene->RemoveModel(model.name, 1, 1);
    }
  }

  // The application listener takes each pipe out of the store when its
  // message arrives.
  PipeMessagePoster poster = PipeMessagePoster::DelEntity();
  for (std::string& key : keys) poster.Post(&key);
  return true;
}

bool CPipeDelEntityListener::OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) { return true; }

}  // namespace QxVantAppAsynchCMDManager
