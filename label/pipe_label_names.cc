#include "label/pipe_label_names.h"

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

void PipeLabelNames::Rebuild(const std::vector<PipeLabelInfo>& labels) {
  first_.clear();
  count_ = 0;
  stale_ = false;
  TakeIn(labels);
}

void PipeLabelNames::TakeIn(const std::vector<PipeLabelInfo>& labels) {
  // emplace keeps an earlier record of the same entity: the first one wins,
  // as in a walk from the start.
  for (; count_ < labels.size(); ++count_) first_.emplace(labels[count_].EntityName, count_);
}

std::size_t PipeLabelNames::Find(const std::vector<PipeLabelInfo>& labels, const std::string& entity_name) {
  if (stale_ || count_ > labels.size()) Rebuild(labels);
  TakeIn(labels);
  auto found = first_.find(entity_name);
  if (found != first_.end() && labels[found->second].EntityName == entity_name) return found->second;
  if (found != first_.end()) {
    // A record changed under the index without a mark: index afresh once.
    Rebuild(labels);
    found = first_.find(entity_name);
    if (found != first_.end()) return found->second;
  }
  return kNone;
}

}  // namespace QxVantAppAsynchCMDManager
