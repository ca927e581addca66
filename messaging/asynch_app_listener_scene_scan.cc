// The scene scan of the application listener: every entity record of the
// model tree, depth first, a node's own records (each with its children)
// before its child nodes.
#include <unordered_set>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "label/pipe_labels.h"
#include "messaging/asynch_app_listener.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/vant_cmd.h"

namespace QxVantAppAsynchCMDManager {

using Qx3DViewAPI::EntityInfo;
using QxVant::APP::IHostModelNode;

bool CAsynchAppListener::OnSceneScan() {
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  if (scene == nullptr) return true;

  // Explicit stacks instead of recursion: a deep tree cannot exhaust the
  // stack, and a node met twice (a host tree that loops) is scanned once.
  std::vector<IHostModelNode*> pending{scene->GetRootNode()};
  std::unordered_set<IHostModelNode*> seen;
  while (!pending.empty()) {
    IHostModelNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr || !seen.insert(node).second) continue;

    std::vector<EntityInfo> entities;
    if (node->GetNodeEntities(entities)) {
      for (const EntityInfo& entity : entities) ScanEntityTree(entity);
    }
    std::vector<IHostModelNode*> children;
    node->GetChildNodes(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return true;
}

void CAsynchAppListener::ScanEntityTree(const EntityInfo& root) {
  std::vector<const EntityInfo*> pending{&root};
  while (!pending.empty()) {
    const EntityInfo* entity = pending.back();
    pending.pop_back();
    ScanEntity(*entity);
    for (auto it = entity->children.rbegin(); it != entity->children.rend(); ++it) pending.push_back(&*it);
  }
}

void CAsynchAppListener::ScanEntity(const EntityInfo& entity) {
  if (entity.customData.caption != texts::kPipeExtensionData) return;
  IVantCmd* command = nullptr;
  CPipeDataStore* store = GetPipeDataStore();
  // While the stored pipes are re-posted their collision records are already
  // in the store; reading them again from the entity is skipped.
  if (GetAsynchPipeBaseVantCmd(command) && command != nullptr && store != nullptr &&
      (RepostingPipes || store->ImportPipeInsections(entity)) && command->IsCustomEntity(entity.name)) {
    store->AssignPipeObjectId(entity.name);
  }
  CollectPipeLabel(entity, qxvant::Module::Host());
}

}  // namespace QxVantAppAsynchCMDManager
