#include "label/pipe_labels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/pipe_blocks.h"
#include "label/label_entities.h"
#include "label/label_geometry.h"
#include "label/pipe_label_removal.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// The colour of a gravity pipe's flow arrow.
constexpr Qx3DViewAPI::Colour kFlowArrowColour = {255, 255, 255, 0};

ge::Vector3d OriginOffset(const HostBlock& host) {
  if (host.Scene() == nullptr) return ge::Vector3d();
  return ge::FromHost(host.Scene()->GetOriginOffset());
}

// The pipe kind named by the caption of the label data child; 0 for none.
int32_t PipeKindOf(const std::string& caption) {
  if (caption == texts::kOrdinaryPipe) return 1000;
  if (caption == texts::kGravityPipe) return 1001;
  if (caption == texts::kPressurePipe) return 1002;
  return 0;
}

template <typename T>
std::vector<T> FromBlock(const std::vector<datablock::Point>& points) {
  std::vector<T> out;
  out.reserve(points.size());
  for (const datablock::Point& point : points) out.emplace_back(point[0], point[1], point[2]);
  return out;
}

// Within reach when the eye is at most ShowDistance away; a distance that is
// not a number (a damaged point) never is.
bool WithinReach(const PipeLabelInfo& record, const ge::Vector3d& offset, const ge::Point3d& eye,
                 double show_distance) {
  if (record.LabelPoints.empty()) return false;
  const ge::Point3d p = record.LabelPoints[0] + offset;
  const double d = EyeDistance(eye, p);
  return d <= show_distance;
}

// A view pass visits labels scattered over a large array, and each copy
// into NearPipeLabels reads a dozen small blocks of a label; asking for that
// memory a few labels ahead lets the reads overlap instead of waiting one by
// one. A hint only: without the compiler's prefetch it does nothing.
void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  static_cast<void>(p);
#endif
}

void PrefetchRecord(const PipeLabelInfo& record) {
  const char* bytes = reinterpret_cast<const char*>(&record);
  for (std::size_t at = 0; at < sizeof record; at += 64) Prefetch(bytes + at);
}

void PrefetchRecordData(const PipeLabelInfo& record) {
  for (const void* p : {static_cast<const void*>(record.Name.data()), static_cast<const void*>(record.Text.data()),
                        static_cast<const void*>(record.AxisPoints.data()),
                        static_cast<const void*>(record.LabelPoints.data()),
                        static_cast<const void*>(record.Directions.data()),
                        static_cast<const void*>(record.EntityIds.data()),
                        static_cast<const void*>(record.EntityName.data()),
                        static_cast<const void*>(record.MaterialIds.data()),
                        static_cast<const void*>(record.TextureIds.data()),
                        static_cast<const void*>(record.CompanionIds.data())}) {
    if (p != nullptr) Prefetch(p);
  }
}

// How far ahead the pass asks for a label's record, and for what it points to.
constexpr std::size_t kRecordAhead = 16;
constexpr std::size_t kDataAhead = 8;

// Refills NearPipeLabels with copies, assigned over the copies of the last
// pass so that their texts and lists keep their storage. A copy the last pass
// made of the same label, which has not changed since, is left as it is: a
// settled view finds the same labels pass after pass.
class NearCopies {
 public:
  NearCopies(std::vector<PipeLabelInfo>& near, std::vector<uint32_t>& sources) : near_(near), sources_(sources) {
    // Entries added or removed behind the pass's back: nothing is vouched for.
    if (sources_.size() != near_.size()) sources_.clear();
  }
  NearCopies(const NearCopies&) = delete;
  NearCopies& operator=(const NearCopies&) = delete;
  ~NearCopies() {
    near_.erase(near_.begin() + static_cast<std::ptrdiff_t>(count_), near_.end());
    sources_.resize(count_);
  }
  // `changed`: this pass changed the record (it created its label).
  void Add(const PipeLabelInfo& record, uint32_t index, bool changed) {
    if (count_ < near_.size()) {
      const bool current = !changed && count_ < sources_.size() && sources_[count_] == index &&
                           near_[count_].Name == record.Name;
      if (!current) near_[count_] = record;
    } else {
      near_.push_back(record);
    }
    if (count_ < sources_.size()) {
      sources_[count_] = index;
    } else {
      sources_.push_back(index);
    }
    ++count_;
  }

 private:
  std::vector<PipeLabelInfo>& near_;
  std::vector<uint32_t>& sources_;
  std::size_t count_ = 0;
};

// One record of a view pass: create on first reach, then show; hide beyond.
void PassRecord(PipeLabelInfo& record, CPipeLabelMng& manager, const HostBlock& host,
                const ge::Vector3d& offset, const ge::Point3d& eye) {
  if (WithinReach(record, offset, eye, manager.ShowDistance)) {
    if (!record.Shown) CreatePipeLabel(manager, host, record);
    SetPipeLabelHidden(host, false, record);
    manager.NearPipeLabels.push_back(record);
  } else if (record.Shown) {
    SetPipeLabelHidden(host, true, record);
  }
}

// The same label data as collected before: kind, name, text and points.
bool SameLabelData(const PipeLabelInfo& a, const PipeLabelInfo& b) {
  return a.PipeKind == b.PipeKind && a.Name == b.Name && a.Text == b.Text && a.AxisPoints == b.AxisPoints &&
         a.LabelPoints == b.LabelPoints && a.Directions == b.Directions;
}

// AddPipeLabel's steps, storing the record at `index` of PipeLabels: in place
// of the record there, or appended at the end.
void PlacePipeLabel(PipeLabelInfo record, CPipeLabelMng& manager, const HostBlock& host, const ge::Point3d& eye,
                    std::size_t index) {
  manager.NearPipeLabels.clear();
  manager.PipeLabelReach.MarkStale();
  const ge::Vector3d offset = OriginOffset(host);
  if (manager.ShowPipeLabel) PassRecord(record, manager, host, offset, eye);
  if (index < manager.PipeLabels.size()) {
    manager.PipeLabels[index] = std::move(record);
  } else {
    manager.PipeLabels.push_back(std::move(record));
  }
}

bool BuildPipeLabel(CPipeLabelMng& manager, HostBlock host, PipeLabelInfo& record);

}  // namespace

void CollectPipeLabel(Qx3DViewAPI::EntityInfo entity, HostBlock host) {
  if (host.ModelData() == nullptr || host.View() == nullptr) return;

  std::string model_name;
  host.ModelData()->GetModelName(entity.name, model_name, 0);
  std::vector<std::string> pieces;
  CPipeLabelMng::SplitString('-', model_name, pieces);
  if (pieces.empty()) return;
  const std::string label_name = pieces.back();

  const Qx3DViewAPI::DataBinExtention& data = entity.customData;
  if (data.caption != texts::kPipeExtensionData || data.children.size() < 2) return;
  const Qx3DViewAPI::DataBinExtention& label_child = data.children[1];
  const int32_t kind = PipeKindOf(label_child.caption);
  if (kind == 0 || label_child.blocks.empty()) return;

  PipeLabelInfo record;
  if (!DecodePipeLabelData(kind, label_name, record, label_child.blocks[0])) return;
  if (record.AxisPoints.empty() || record.LabelPoints.empty() || record.Directions.empty()) return;

  Qx3DViewAPI::HostCamera camera;  // eye at the origin when the query fails
  host.View()->GetCamera(camera);

  CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
  record.EntityName = entity.name;
  // A scan after a scan (or after each load) meets the same entities again:
  // an unchanged label stays as it is; a changed one is made anew in the
  // old one's place.
  std::vector<PipeLabelInfo>& labels = manager.PipeLabels;
  const std::size_t index = manager.PipeLabelEntityNames.Find(labels, entity.name);
  if (index == PipeLabelNames::kNone) {
    AddPipeLabel(std::move(record), manager, host, ge::FromHost(camera.eye));
  } else if (!SameLabelData(labels[index], record)) {
    DeletePipeLabelObjects(manager, host, index, index + 1);
    PlacePipeLabel(std::move(record), manager, host, ge::FromHost(camera.eye), index);
  }
  manager.MarkPipeDataPresent();
}

bool DecodePipeLabelData(int32_t pipe_kind, const std::string& name, PipeLabelInfo& record,
                         const std::vector<uint8_t>& bytes) {
  datablock::PipeLabelBlock data;
  if (!datablock::DecodePipeLabel(bytes, data)) return false;

  record.Name = name;
  record.PipeKind = pipe_kind;
  record.Text = std::move(data.text);
  record.AxisPoints = FromBlock<ge::Point3d>(data.axisPoints);
  record.LabelPoints = FromBlock<ge::Point3d>(data.labelPoints);
  record.Directions = FromBlock<ge::Vector3d>(data.directions);
  return true;
}

bool AddPipeLabel(PipeLabelInfo record, CPipeLabelMng& manager, HostBlock host,
                  const ge::Point3d& eye) {
  PlacePipeLabel(std::move(record), manager, host, eye, manager.PipeLabels.size());
  return true;
}

bool UpdatePipeLabels(CPipeLabelMng& manager, HostBlock host, const ge::Point3d& eye) {
  const ge::Vector3d offset = OriginOffset(host);
  std::vector<PipeLabelInfo>& labels = manager.PipeLabels;
  LabelReachIndex& reach = manager.PipeLabelReach;
  reach.Sync(labels);
  NearCopies near(manager.NearPipeLabels, reach.NearSources());
  // Only labels within reach and labels that own entities can meet a host
  // call; the others are passed over. Both lists ascend, so the calls come
  // in the order of PipeLabels, as a visit of every label would make them.
  // Creating a label appends placements and identifiers to the manager but
  // never touches PipeLabels itself, so the indices hold.
  const std::vector<uint32_t>& owners = reach.WithEntities();
  if (!manager.ShowPipeLabel) {
    for (uint32_t i : owners) SetPipeLabelHidden(host, true, labels[i]);
    return true;
  }
  std::vector<uint32_t> within;
  reach.Within(labels, eye, offset, manager.ShowDistance, within);
  std::vector<uint32_t> new_owners;
  auto a = within.begin();
  auto b = owners.begin();
  while (a != within.end() || b != owners.end()) {
    const bool is_within = a != within.end() && (b == owners.end() || *a <= *b);
    const uint32_t i = is_within ? *a : *b;
    if (is_within) {
      const std::size_t at = static_cast<std::size_t>(a - within.begin());
      if (at + kRecordAhead < within.size()) PrefetchRecord(labels[within[at + kRecordAhead]]);
      if (at + kDataAhead < within.size()) PrefetchRecordData(labels[within[at + kDataAhead]]);
    }
    if (is_within) ++a;
    if (b != owners.end() && *b == i) ++b;
    PipeLabelInfo& record = labels[i];
    if (is_within) {
      const bool owned = !record.EntityIds.empty();
      const bool create = !record.Shown;
      if (create) CreatePipeLabel(manager, host, record);
      SetPipeLabelHidden(host, false, record);
      near.Add(record, i, create);
      if (!owned && !record.EntityIds.empty()) new_owners.push_back(i);
    } else if (record.Shown) {
      SetPipeLabelHidden(host, true, record);
    }
  }
  reach.AddWithEntities(new_owners);
  return true;
}

bool CreatePipeLabel(CPipeLabelMng& manager, HostBlock host, PipeLabelInfo& record) {
  // Whatever the builders add to the family's lists from here on belongs to
  // this label, also when a later piece fails.
  const std::size_t materials = manager.PipeLabelMaterials.size();
  const std::size_t textures = manager.PipeLabelTextures.size();
  const std::size_t companions = manager.PipeLabelCompanions.size();
  const bool made = BuildPipeLabel(manager, host, record);
  const auto take = [](const std::vector<QxVant::ID>& list, std::size_t from, std::vector<QxVant::ID>& into) {
    into.insert(into.end(), list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
  };
  take(manager.PipeLabelMaterials, materials, record.MaterialIds);
  take(manager.PipeLabelTextures, textures, record.TextureIds);
  take(manager.PipeLabelCompanions, companions, record.CompanionIds);
  return made;
}

namespace {

bool BuildPipeLabel(CPipeLabelMng& manager, HostBlock host, PipeLabelInfo& record) {
  if (record.AxisPoints.empty() || record.LabelPoints.empty() || record.Directions.empty()) return false;
  const ge::Point3d anchor = record.AxisPoints[0];
  const ge::Point3d base = record.LabelPoints[0];
  // A zero direction stays zero (no division by its length); the text then
  // has no extent but every coordinate stays finite.
  const ge::Vector3d direction = record.Directions[0].normal();
  const ge::Vector3d up = MakeLabelUpVector(direction).normal();

  const ge::Point3d text_position = base + manager.ArrowTextDistance * up;
  const ge::Vector3d text_normal = direction.crossProduct(ge::Vector3d::kZAxis);
  const Qx3DViewAPI::TextInfo text =
      MakeTextInfo(text_position, direction, text_normal, record.Text, manager.TextHeight);

  LabelPlacement placement;
  placement.TextCentre = base + (manager.TextHeight * 0.5 + manager.ArrowTextDistance) * up;
  placement.AnchorPoint = anchor;

  // The flow arrow of a gravity pipe, centred on the base point, pointing
  // along the direction.
  const bool gravity = record.PipeKind == 1001;
  const double half = manager.TotalLength * 0.5;
  const ge::Point3d tail = base - half * direction;
  const ge::Point3d tip = base + half * direction;
  const ge::Vector3d back = (tail - tip).normal();
  const double head_length = manager.LengthScale * manager.TotalLength;
  const double head_half_width = manager.WidthScale * manager.TotalLength * 0.5;
  const ArrowHead head = MakeArrowHead(tip, back, head_length, head_half_width, up);

  // Damaged label data or settings (infinite or not-a-number values) must
  // not reach the host: such a label is not made at all.
  if (!IsFinite(anchor) || !IsFinite(text_position) || !IsFinite(placement.TextCentre) ||
      !IsFinite(text_normal) || !std::isfinite(text.height)) {
    return false;
  }
  if (gravity && (!IsFinite(tail) || !IsFinite(tip) || !IsFinite(head.Wing1) || !IsFinite(head.Wing2))) return false;

  // The text first: making it may replace ArrowTransform, which the arrow
  // pieces of the same label then take.
  if (!CreateTextEntity(manager, host, placement, anchor, text, up)) return false;
  record.EntityIds.push_back(placement.TextEntityId);

  if (gravity) {
    // Each piece is recorded as soon as it exists, so that hiding the label
    // hides it even when the other piece fails.
    if (!CreateArrowEntity(LabelFamily::kPipeLabel, manager, host, MakeArrowPiece({tail, tip}, kFlowArrowColour, 1),
                           placement.ShaftEntityId)) {
      return false;
    }
    record.EntityIds.push_back(placement.ShaftEntityId);
    if (!CreateArrowEntity(LabelFamily::kPipeLabel, manager, host,
                           MakeArrowPiece({head.Wing1, tip, head.Wing2}, kFlowArrowColour, 0),
                           placement.HeadEntityId)) {
      return false;
    }
    record.EntityIds.push_back(placement.HeadEntityId);
  }

  placement.Name = record.Name;
  manager.PipeLabelPlacements.push_back(std::move(placement));
  record.Shown = true;
  return true;
}

}  // namespace

void SetPipeLabelHidden(HostBlock host, bool hidden, const PipeLabelInfo& record) {
  QxVant::APP::IHostEntities* entities = host.Entities();
  if (entities == nullptr) return;
  for (const QxVant::ID& id : record.EntityIds) entities->SetEntityHidden(id, hidden);
}

}  // namespace QxVantAppAsynchCMDManager
