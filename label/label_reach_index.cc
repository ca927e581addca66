#include "label/label_reach_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "label/label_geometry.h"
#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

namespace {

double Largest(double a, double b, double c) { return std::max({std::fabs(a), std::fabs(b), std::fabs(c)}); }

// Cells along one extent for a cell side; at least one.
double CellsAlong(double extent, double side) { return std::floor(extent / side) + 1; }

// The reach test of one label, as the view pass has always made it.
bool InReach(const ge::Point3d& point, const ge::Point3d& eye, const ge::Vector3d& offset, double reach) {
  return EyeDistance(eye, point + offset) <= reach;
}

}  // namespace

void LabelReachIndex::Sync(const std::vector<PipeLabelInfo>& labels) {
  if (!stale_ && count_ == labels.size()) return;
  stale_ = false;
  count_ = labels.size();
  entries_.clear();
  with_entities_.clear();
  near_sources_.clear();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const PipeLabelInfo& label = labels[i];
    if (!label.EntityIds.empty()) with_entities_.push_back(static_cast<uint32_t>(i));
    // A label without a point is never within reach; one that is not finite
    // is not either while the reach is finite (and is tested one by one when
    // it is not).
    if (!label.LabelPoints.empty() && IsFinite(label.LabelPoints[0])) {
      entries_.push_back({label.LabelPoints[0], static_cast<uint32_t>(i)});
    }
  }

  ge::Point3d high;
  low_ = high = entries_.empty() ? ge::Point3d() : entries_[0].point;
  magnitude_ = 0;
  for (const Entry& e : entries_) {
    low_ = {std::min(low_.x, e.point.x), std::min(low_.y, e.point.y), std::min(low_.z, e.point.z)};
    high = {std::max(high.x, e.point.x), std::max(high.y, e.point.y), std::max(high.z, e.point.z)};
    magnitude_ = std::max(magnitude_, Largest(e.point.x, e.point.y, e.point.z));
  }
  // About one label per cell: cubes that fill the box, made smaller while a
  // flat or thin box leaves them too few, larger while they are too many.
  const double extent[3] = {high.x - low_.x, high.y - low_.y, high.z - low_.z};
  const double wanted = static_cast<double>(std::max<std::size_t>(entries_.size(), 1));
  const double longest = std::max({extent[0], extent[1], extent[2]});
  // A side below the coordinates' own precision would split what rounding
  // cannot tell apart; a box of no size has one cell.
  const double finest = (magnitude_ + 1) * 1e-12;
  if (std::isfinite(longest)) {
    cell_ = std::max(longest / std::cbrt(wanted), finest);
    auto cells = [&]() {
      return CellsAlong(extent[0], cell_) * CellsAlong(extent[1], cell_) * CellsAlong(extent[2], cell_);
    };
    for (int round = 0; round < 64 && cells() < wanted / 2 && cell_ / 2 >= finest; ++round) cell_ /= 2;
    while (cells() > 2 * wanted + 8) cell_ *= 2;
    for (int axis = 0; axis < 3; ++axis) cells_[axis] = static_cast<std::size_t>(CellsAlong(extent[axis], cell_));
  } else {
    // Points near both ends of the range of doubles: the box is wider than
    // the largest double, so no cell side can be measured from it (the cell
    // counts would come out as NaN). One cell holds every label; the look-ups
    // stay exact, only no longer local.
    cell_ = std::numeric_limits<double>::infinity();
    cells_[0] = cells_[1] = cells_[2] = 1;
  }

  // Entries grouped by cell (a counting sort, which keeps label order within a cell).
  const std::size_t total = cells_[0] * cells_[1] * cells_[2];
  cell_starts_.assign(total + 1, 0);
  for (const Entry& e : entries_) ++cell_starts_[CellOf(e.point) + 1];
  for (std::size_t c = 0; c < total; ++c) cell_starts_[c + 1] += cell_starts_[c];
  std::vector<Entry> grouped(entries_.size());
  std::vector<uint32_t> next(cell_starts_.begin(), cell_starts_.end() - 1);
  for (const Entry& e : entries_) grouped[next[CellOf(e.point)]++] = e;
  entries_.swap(grouped);
}

std::size_t LabelReachIndex::CellAxis(double value, double low, std::size_t count) const {
  const double at = std::floor((value - low) / cell_);
  if (!(at > 0)) return 0;  // also for NaN
  if (at >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(at);
}

std::size_t LabelReachIndex::CellOf(const ge::Point3d& p) const {
  return CellAxis(p.x, low_.x, cells_[0]) +
         cells_[0] * (CellAxis(p.y, low_.y, cells_[1]) + cells_[1] * CellAxis(p.z, low_.z, cells_[2]));
}

void LabelReachIndex::Within(const std::vector<PipeLabelInfo>& labels, const ge::Point3d& eye,
                             const ge::Vector3d& offset, double reach, std::vector<uint32_t>& out) const {
  out.clear();
  // No distance is within a reach that is not a number or below zero.
  if (!(reach >= 0)) return;
  if (!std::isfinite(reach) || !IsFinite(eye) || !IsFinite(offset)) {
    // Infinite values make every distance infinite or not a number; the
    // labels are tested one by one, the points that are not finite among them.
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (!labels[i].LabelPoints.empty() && InReach(labels[i].LabelPoints[0], eye, offset, reach)) {
        out.push_back(static_cast<uint32_t>(i));
      }
    }
    return;
  }
  // The cells of the box around the sphere, widened by what rounding of the
  // distances can differ (and a cell on each side for the cells' own).
  const ge::Point3d centre(eye.x - offset.x, eye.y - offset.y, eye.z - offset.z);
  const double slack = 1e-9 * (Largest(eye.x, eye.y, eye.z) + Largest(offset.x, offset.y, offset.z) + magnitude_ +
                               reach);
  const double r = reach + slack;
  std::size_t from[3], to[3];
  const double c[3] = {centre.x, centre.y, centre.z};
  const double low[3] = {low_.x, low_.y, low_.z};
  double visited = 1;
  for (int axis = 0; axis < 3; ++axis) {
    from[axis] = CellAxis(c[axis] - r, low[axis], cells_[axis]);
    to[axis] = CellAxis(c[axis] + r, low[axis], cells_[axis]);
    if (from[axis] > 0) --from[axis];
    if (to[axis] + 1 < cells_[axis]) ++to[axis];
    visited *= static_cast<double>(to[axis] - from[axis] + 1);
  }
  if (visited >= static_cast<double>(entries_.size())) {
    // The sphere spans most of the grid: every entry, in one sweep.
    for (const Entry& e : entries_) {
      if (InReach(e.point, eye, offset, reach)) out.push_back(e.label);
    }
  } else {
    for (std::size_t z = from[2]; z <= to[2]; ++z) {
      for (std::size_t y = from[1]; y <= to[1]; ++y) {
        const std::size_t row = cells_[0] * (y + cells_[1] * z);
        for (uint32_t k = cell_starts_[row + from[0]]; k < cell_starts_[row + to[0] + 1]; ++k) {
          if (InReach(entries_[k].point, eye, offset, reach)) out.push_back(entries_[k].label);
        }
      }
    }
  }
  std::sort(out.begin(), out.end());
}

void LabelReachIndex::AddWithEntities(const std::vector<uint32_t>& indices) {
  if (indices.empty()) return;
  std::vector<uint32_t> merged;
  merged.reserve(with_entities_.size() + indices.size());
  std::set_union(with_entities_.begin(), with_entities_.end(), indices.begin(), indices.end(),
                 std::back_inserter(merged));
  with_entities_.swap(merged);
}

}  // namespace QxVantAppAsynchCMDManager
