/*
 * Takes labels out in two steps. RemovePipeLabels gathers the doomed records at the end of
 * PipeLabels and hands that range to DeletePipeLabelObjects, then erases the records.
 * DeletePipeLabelObjects reads the identifiers from the records, so they must still be in place
 * when it runs.
 */
#include "label/pipe_label_removal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qxvant/codec/pipe_key.h"

namespace QxVantAppAsynchCMDManager {

namespace {

using QxVant::ID;

// Any fixed order serves to look identifiers up: their bytes.
bool IdBefore(const ID& a, const ID& b) { return std::memcmp(&a, &b, sizeof(ID)) < 0; }

// A sorted vector used as a set. Call Seal after the last Add and before Holds or EraseFrom, since
// a binary search over unsorted identifiers can miss some.
class IdSet {
 public:
  void Add(const std::vector<ID>& ids) { ids_.insert(ids_.end(), ids.begin(), ids.end()); }
  void Seal() { std::sort(ids_.begin(), ids_.end(), IdBefore); }
  bool Holds(const ID& id) const { return std::binary_search(ids_.begin(), ids_.end(), id, IdBefore); }
  // Drops every identifier of the set from `list`, keeping the order of the rest.
  void EraseFrom(std::vector<ID>& list) const {
    list.erase(std::remove_if(list.begin(), list.end(), [this](const ID& id) { return Holds(id); }), list.end());
  }

 private:
  std::vector<ID> ids_;
};

// An entity name that yields no pipe key counts as not in the set, so its label is kept.
bool KeyIn(const std::set<std::string>& keys, const std::string& entity_name) {
  std::string key;
  return GetPipeKey(entity_name, key) && keys.count(key) != 0;
}

}  // namespace

void DeletePipeLabelObjects(CPipeLabelMng& manager, HostBlock host, std::size_t first, std::size_t last) {
  QxVant::APP::IHostEntities* entities = host.Entities();
  IdSet gone;
  std::set<std::string> names;
  for (std::size_t i = first; i < last; ++i) {
    const PipeLabelInfo& record = manager.PipeLabels[i];
    // The order of the family clear operations; the host's answers change
    // nothing, the label is forgotten in any case.
    if (entities != nullptr) {
      for (const ID& id : record.EntityIds) entities->DeleteEntity(id);
      for (const ID& id : record.CompanionIds) entities->DeleteCompanion(id);
      for (const ID& id : record.MaterialIds) entities->DeleteMaterial(id);
      for (const ID& id : record.TextureIds) entities->DeleteTexture(id);
    }
    gone.Add(record.EntityIds);
    gone.Add(record.CompanionIds);
    gone.Add(record.MaterialIds);
    gone.Add(record.TextureIds);
    names.insert(record.EntityName);
  }
  gone.Seal();
  for (std::vector<ID>* list : {&manager.PipeLabelEntities, &manager.PipeLabelMaterials, &manager.PipeLabelTextures,
                                &manager.PipeLabelCompanions}) {
    gone.EraseFrom(*list);
  }
  // A label whose creation failed partway has identifiers but no placement, and then nothing
  // matches here.
  std::vector<LabelPlacement>& placements = manager.PipeLabelPlacements;
  placements.erase(std::remove_if(placements.begin(), placements.end(),
                                  [&gone](const LabelPlacement& p) { return gone.Holds(p.TextEntityId); }),
                   placements.end());
  // Matched by entity name, because a label whose text could not be made has a near copy without
  // identifiers.
  std::vector<PipeLabelInfo>& near = manager.NearPipeLabels;
  near.erase(std::remove_if(near.begin(), near.end(),
                            [&names](const PipeLabelInfo& r) { return names.count(r.EntityName) != 0; }),
             near.end());
}

std::size_t RemovePipeLabels(CPipeLabelMng& manager, HostBlock host, const std::set<std::string>& keys) {
  std::vector<PipeLabelInfo>& labels = manager.PipeLabels;
  // The labels of the pipes gone move to the end, in their order, and go
  // together.
  const auto kept = std::stable_partition(labels.begin(), labels.end(), [&keys](const PipeLabelInfo& r) {
    return !KeyIn(keys, r.EntityName);
  });
  // With five labels of which 1 and 3 go, the order becomes 0, 2, 4, 1, 3, so first is 3 and count
  // is 2.
  const std::size_t first = static_cast<std::size_t>(kept - labels.begin());
  const std::size_t count = labels.size() - first;
  DeletePipeLabelObjects(manager, host, first, labels.size());
  labels.erase(kept, labels.end());
  // Both indices hold positions in PipeLabels, which the partition has shifted. When nothing
  // matched, the order is unchanged and they remain valid.
  if (count != 0) {
    manager.PipeLabelReach.MarkStale();
    manager.PipeLabelEntityNames.MarkStale();
  }
  return count;
}

}  // namespace QxVantAppAsynchCMDManager
