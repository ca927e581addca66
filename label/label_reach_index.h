// The pipe labels' positions in a compact array under a uniform grid, so that
// a view pass finds the labels within reach of the eye without visiting
// every label record, and the list of labels that own host entities (those
// a pass may have to hide). Built from PipeLabels when first needed after it
// changed; the label code marks every change it makes (MarkStale), and a
// change of the record count is noticed on its own.
//
// Not thread-safe; used on the host's event thread with the label manager.
#ifndef QXVANT_LABEL_LABEL_REACH_INDEX_H_
#define QXVANT_LABEL_LABEL_REACH_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/ge.h"

namespace QxVantAppAsynchCMDManager {

struct PipeLabelInfo;

class LabelReachIndex {
 public:
  // PipeLabels changed: build afresh before the next look-up.
  void MarkStale() { stale_ = true; }
  // Builds the index of `labels` when it is stale or their count changed.
  void Sync(const std::vector<PipeLabelInfo>& labels);

  // The indices, ascending, of the labels whose first label point plus
  // `offset` lies at most `reach` from `eye` (the same arithmetic as a test
  // of every label, so the same labels).
  void Within(const std::vector<PipeLabelInfo>& labels, const ge::Point3d& eye, const ge::Vector3d& offset,
              double reach, std::vector<uint32_t>& out) const;

  // The indices, ascending, of the labels that own host entities.
  const std::vector<uint32_t>& WithEntities() const { return with_entities_; }
  // The labels `indices` (ascending) came to own entities during a pass.
  void AddWithEntities(const std::vector<uint32_t>& indices);

  // The label each NearPipeLabels entry was copied from by the last view
  // pass, kept while those copies are known to match their labels: building
  // the index afresh (after any change of PipeLabels) forgets it, so a pass
  // copies again what it cannot vouch for.
  std::vector<uint32_t>& NearSources() { return near_sources_; }

 private:
  struct Entry {
    ge::Point3d point;
    uint32_t label;
  };
  std::size_t CellOf(const ge::Point3d& p) const;
  std::size_t CellAxis(double value, double low, std::size_t count) const;

  bool stale_ = true;
  std::size_t count_ = 0;              // labels indexed
  std::vector<Entry> entries_;         // finite label points, grouped by cell
  std::vector<uint32_t> cell_starts_;  // entries_ of cell c: [cell_starts_[c], cell_starts_[c + 1])
  ge::Point3d low_;                    // the grid's lowest corner
  double cell_ = 1;                    // the side of a cell
  std::size_t cells_[3] = {1, 1, 1};
  double magnitude_ = 0;               // the largest coordinate magnitude indexed
  std::vector<uint32_t> with_entities_;
  std::vector<uint32_t> near_sources_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_LABEL_REACH_INDEX_H_
