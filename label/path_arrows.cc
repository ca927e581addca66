#include "label/path_arrows.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_file.h"
#include "label/label_entities.h"
#include "label/label_geometry.h"
#include "platform/codepage.h"
#include "platform/tools_library.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// More arrows than this along one path would mean hundreds of thousands of
// host objects for one pick (a path block of a few bytes can claim any
// length); the path is then marked along its first stretch only.
constexpr int kMaxArrowsPerPath = 10000;

// The colour of the arrows.
constexpr Qx3DViewAPI::Colour kPathArrowColour = {30, 144, 255, 0};

// An "S" or "E" mark at `position`, reading along the path.
Qx3DViewAPI::TextInfo MarkText(const ge::Point3d& position, const ge::Vector3d& direction, const char* mark,
                               double height) {
  return MakeTextInfo(position, direction, direction.crossProduct(ge::Vector3d::kZAxis), mark, height);
}

// Reads the stream string at the start of `block`.
bool ReadHandle(const std::vector<uint8_t>& block, std::string& handle) {
  datablock::CDataBlockFile stream;
  stream.AttachBlock(block);
  std::string text;
  if (!stream.ReadString(text)) return false;
  handle = std::move(text);
  return true;
}

}  // namespace

ge::Point3d GetPathPointAt(const ge::Polyline3d& path, double s, ge::Vector3d* tangent) {
  const double t = path.paramAtLength(path.startParam(), s, true);
  const ge::Point3d point = path.evalPoint(t);
  if (tangent != nullptr) {
    ge::Point3d unused;
    ge::Vector3d derivative;
    if (path.evalPoint(t, unused, derivative) && derivative.length() > ge::kTol) {
      *tangent = derivative.normal();
    } else {
      *tangent = ge::Vector3d(1, 0, 0);
    }
  }
  return point;
}

bool ShowPathArrows(std::string& handle, CPipeLabelMng& manager, HostBlock host) {
  manager.ClearPathArrows(host);
  manager.PathArrowsShown = false;

  // Without the host's tools library (or its function) nothing is picked.
  std::string name;
  const platform::MouseSelectedModelFn selected_model = platform::FindGetMouseSelectedModel();
  if (selected_model == nullptr || !selected_model(name, nullptr, std::vector<std::string>())) return false;
  if (platform::FindText(name, texts::kPipe) == std::string::npos) return false;
  std::vector<std::string> pieces;
  CPipeLabelMng::SplitString('.', name, pieces);
  if (pieces.empty()) return false;

  if (host.Scene() == nullptr) return false;
  Qx3DViewAPI::EntityInfo entity;
  if (!host.Scene()->FindEntityInfo(pieces.back(), entity)) return false;

  // Both picks of a pair are already taken: the pair is waiting for its
  // query, so this pick shows nothing and names nothing.
  if (!manager.FirstPickedPipe.empty() && !manager.SecondPickedPipe.empty()) return true;

  const Qx3DViewAPI::DataBinExtention& data = entity.customData;
  for (const Qx3DViewAPI::DataBinExtention& child : data.children) {
    if (child.caption != texts::kPipeHandle) continue;
    if (child.blocks.empty() || !ReadHandle(child.blocks[0], handle)) return false;
  }

  if (data.caption != texts::kPipeExtensionData) return true;
  if (data.children.size() < 3 || data.children[2].blocks.empty()) return false;
  const Qx3DViewAPI::DataBinExtention& path_child = data.children[2];
  // A truncated path keeps the points read before the cut.
  if (path_child.caption == texts::kPipePath) manager.LoadPath(path_child.blocks[0]);

  CreatePathArrows(manager, host);
  manager.PathPipeName = handle;
  manager.PathArrowsShown = true;
  return true;
}

bool CreatePathArrows(CPipeLabelMng& manager, HostBlock host) {
  if (manager.PathPoints.empty()) return false;
  const ge::Polyline3d path(manager.PathPoints);
  const double length = path.length(path.startParam(), path.endParam());

  const double arrow_length = manager.TotalLength;
  const double step = manager.TotalLength + manager.SpaceLength;
  const double lift = manager.PathArrowPipeDistance + manager.PathBaseOffset;
  const double head_length = manager.LengthScale * arrow_length;
  const double head_half_width = manager.WidthScale * arrow_length * 0.5;

  PathLabelPlacement placement;
  // The placement loop advances by TotalLength + SpaceLength: a sum of zero
  // or less would never end it. Such settings, or a path or setting that is
  // not finite, give no arrows: the path is shown empty. An arrow length of
  // zero or less with a positive step still ends the loop and places its
  // arrows as the settings say (of no length, or against the path).
  const bool placeable = step > 0 && std::isfinite(step) && std::isfinite(length) && std::isfinite(lift) &&
                         std::isfinite(head_length) && std::isfinite(head_half_width) &&
                         std::isfinite(manager.PathArrowTextDistance) && std::isfinite(manager.TextHeight);

  for (int k = 0; placeable && k < kMaxArrowsPerPath; ++k) {
    // From k, not accumulated, so that rounding does not drift along a path.
    const double s = step * k;
    if (!(s <= length)) break;
    const ge::Point3d p0 = GetPathPointAt(path, s);
    const double s1 = s + arrow_length;
    if (s1 > length) break;
    const ge::Point3d p1 = GetPathPointAt(path, s1);

    // Coincident chord ends (a path that comes back onto itself) leave the
    // direction zero; the vertical fallback of the up vector keeps the arrow
    // finite, lifted along (-1, 0, 0).
    const ge::Vector3d e = (p1 - p0).normal();
    const ge::Vector3d f = MakeLabelUpVector(e).normal();
    const ge::Point3d a0 = p0 + lift * f;
    const ge::Point3d a1 = p1 + lift * f;
    const ArrowHead head = MakeArrowHead(a1, -e, head_length, head_half_width, f);
    const ge::Point3d t0 = a0 + manager.PathArrowTextDistance * f;
    const ge::Point3d t1 = a1 + manager.PathArrowTextDistance * f;
    if (!IsFinite(a0) || !IsFinite(a1) || !IsFinite(head.Wing1) || !IsFinite(head.Wing2) || !IsFinite(t0) ||
        !IsFinite(t1)) {
      break;
    }

    placement.Direction = e;
    placement.Normal = e.crossProduct(ge::Vector3d::kZAxis);
    placement.UpVector = placement.Normal.crossProduct(e);
    placement.PivotPoint = p1;

    TextAnchor start;
    start.Position = t0;
    if (!CreateTextEntity(manager, host, start, p0, MarkText(t0, e, "S", manager.TextHeight), f)) return false;
    placement.TextAnchors.push_back(start);

    TextAnchor end;
    end.Position = t1;
    if (!CreateTextEntity(manager, host, end, p1, MarkText(t1, e, "E", manager.TextHeight), f)) return false;
    placement.TextAnchors.push_back(end);

    QxVant::ID shaft_id;
    if (!CreateArrowEntity(LabelFamily::kPathArrow, manager, host, MakeArrowPiece({a0, a1}, kPathArrowColour, 1),
                           shaft_id)) {
      return false;
    }
    placement.ArrowEntityIds.push_back(shaft_id);

    QxVant::ID head_id;
    if (!CreateArrowEntity(LabelFamily::kPathArrow, manager, host,
                           MakeArrowPiece({head.Wing1, a1, head.Wing2}, kPathArrowColour, 0), head_id)) {
      return false;
    }
    placement.ArrowEntityIds.push_back(head_id);
  }

  manager.PathLabelPlacements.push_back(std::move(placement));
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
