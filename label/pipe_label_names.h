// Which pipe label was collected from which entity, so that a scene scan
// finds a pipe's earlier label without walking every label record: a scan
// of n pipes stays in proportion to n. Appended labels are taken in on the
// next look-up; the label code marks every other change (MarkStale).
//
// Not thread-safe; used on the host's event thread with the label manager.
#ifndef QXVANT_LABEL_PIPE_LABEL_NAMES_H_
#define QXVANT_LABEL_PIPE_LABEL_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace QxVantAppAsynchCMDManager {

struct PipeLabelInfo;

class PipeLabelNames {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Records were removed from, or reordered in, the labels: index afresh.
  void MarkStale() { stale_ = true; }

  // The index of the first record of `labels` whose EntityName is
  // `entity_name`, or kNone; the same answer as a walk from the start.
  std::size_t Find(const std::vector<PipeLabelInfo>& labels, const std::string& entity_name);

 private:
  void Rebuild(const std::vector<PipeLabelInfo>& labels);
  void TakeIn(const std::vector<PipeLabelInfo>& labels);

  bool stale_ = true;
  std::size_t count_ = 0;  // records of the labels taken in
  std::unordered_map<std::string, std::size_t> first_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PIPE_LABEL_NAMES_H_
