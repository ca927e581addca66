// CPipeLabelMng: the label manager shared by every label feature: settings
// from the settings file, label records, placement records, the identifiers
// of every display object the label code created, the shown path, the last
// pair query, the arrow transform and the view-change state.
//
// One instance per module (GetInstance). No lock: created, read and changed
// only on the host's event thread.
#ifndef QXVANT_LABEL_PIPE_LABEL_MNG_H_
#define QXVANT_LABEL_PIPE_LABEL_MNG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/ge.h"
#include "label/label_reach_index.h"
#include "label/pipe_label_names.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/id.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

using QxVant::APP::HostBlock;

// One collected pipe label.
struct PipeLabelInfo {
  bool Shown = false;
  std::string Name;
  int32_t PipeKind = 0;  // 1000 ordinary, 1001 gravity, 1002 pressure
  std::string Text;
  std::vector<ge::Point3d> AxisPoints;
  std::vector<ge::Point3d> LabelPoints;
  std::vector<ge::Vector3d> Directions;
  std::vector<QxVant::ID> EntityIds;  // text, then shaft and head
  // The entity the label was collected from, and the host objects its
  // creation made besides its entities: what deleting its pipe deletes.
  std::string EntityName;
  std::vector<QxVant::ID> MaterialIds, TextureIds, CompanionIds;
};

// How a created pipe label turns when the view changes.
struct LabelPlacement {
  std::string Name;
  ge::Point3d TextCentre;
  ge::Point3d AnchorPoint;
  ge::Vector3d Direction;
  ge::Vector3d UpVector;
  ge::Vector3d Normal;
  QxVant::ID TextEntityId;
  QxVant::ID ShaftEntityId;
  QxVant::ID HeadEntityId;
  // The text's height when made (the settings may change afterwards).
  double TextHeight = 0;
};

struct TextAnchor {
  QxVant::ID ReservedId;
  QxVant::ID TextEntityId;
  ge::Point3d Position;
  // The mark as built, so that a turn can be checked against the camera:
  // the centre of its rectangle, its reading direction and its up.
  ge::Point3d Centre;
  ge::Vector3d Reading;
  ge::Vector3d Up;
  // The path point of the mark's own arrow that it turned about when made:
  // on a bent path its arrow does not lie along the path's last one.
  ge::Point3d Pivot;
  double Height = 0;
};

// The arrows and marks of one shown path.
struct PathLabelPlacement {
  ge::Vector3d Direction;
  ge::Vector3d UpVector;
  ge::Vector3d Normal;
  ge::Point3d PivotPoint;
  std::vector<QxVant::ID> ArrowEntityIds;
  std::vector<TextAnchor> TextAnchors;
};

// The dimension label between two picked pipes.
struct PairLabelPlacement {
  ge::Point3d TextCentre;
  ge::Point3d PivotPoint;
  ge::Vector3d TextDirection;
  ge::Vector3d Axis;
  QxVant::ID TextEntityId;
  QxVant::ID ShaftEntityId;
  QxVant::ID FirstHeadEntityId;
  QxVant::ID SecondHeadEntityId;
  // The text's height when made (the settings may change afterwards).
  double TextHeight = 0;
};

struct PairResult {
  ge::Point3d FirstPoint;
  ge::Point3d SecondPoint;
  std::string Text;
};

class CPipeLabelMng {
 public:
  // The module's one manager, made on first use (reading the settings) and
  // destroyed with the module.
  static CPipeLabelMng& GetInstance();

  // ---- Settings: read from the settings file at construction
  // (LoadSettings) and at the reload-settings event (ReloadShowSettings);
  // every label builder reads them, nothing else writes them.
  bool ShowPipeLabel = false;  // [Label] ShowPipeLabel: pipe labels at all
  double ShowDistance = 0;     // [Label] ShowDistance: farthest eye distance of a shown pipe label
  double TextHeight = 0;       // [Text] Height, of every label text
  double TotalLength = 0;      // [ArrowData]: arrow length,
  double SpaceLength = 0;      //   gap between path arrows,
  double LengthScale = 0;      //   head length and
  double WidthScale = 0;       //   head width as shares of TotalLength
  double ArrowPipeDistance = 0;      // [Distance]: read, used by no builder
  double ArrowTextDistance = 0;      //   pipe and pair label text off its line
  double PathArrowPipeDistance = 0;  //   path arrows off the path
  double PathArrowTextDistance = 0;  //   path marks off their arrow
  // [Label] HasPipeData has been written this lifetime (MarkPipeDataPresent).
  bool HasPipeDataWritten = false;

  // ---- Shared by the builders: the turn the last new text was given, which
  // the arrow pieces made after it take (label_entities.h writes it, the
  // pipe-label and path-arrow builders read it through their arrow pieces).
  ge::Matrix3d ArrowTransform;

  // ---- Pipe labels (pipe_labels.h): every collected record, those near
  // the eye at the last view pass (what re-orientation turns), the placement
  // of each created label (reorient_labels.h reads it), and the host objects
  // made for them (label_entities.h appends; pipe labels are never deleted).
  std::vector<PipeLabelInfo> PipeLabels;
  // What the last view pass found; whoever changes it other than by a pass
  // must mark PipeLabelReach stale, since a pass keeps copies it made before.
  std::vector<PipeLabelInfo> NearPipeLabels;
  // Where the labels of PipeLabels lie, for the view pass; every change of
  // PipeLabels made outside the label code's own operations must mark it stale.
  LabelReachIndex PipeLabelReach;
  // Which record of PipeLabels came from which entity, for the scene scan;
  // a removal or reordering of PipeLabels must mark it stale.
  PipeLabelNames PipeLabelEntityNames;
  std::vector<LabelPlacement> PipeLabelPlacements;
  std::vector<QxVant::ID> PipeLabelEntities, PipeLabelMaterials, PipeLabelTextures, PipeLabelCompanions;

  // ---- Path arrows (path_arrows.h): the picked pipe's path as decoded
  // (LoadPath) and its handle, whether arrows are shown, their placements
  // (reorient_labels.h reads them) and their host objects (label_entities.h
  // appends, ClearPathArrows deletes).
  std::vector<ge::Point3d> PathPoints;
  double PathBaseOffset = 0;  // the path block's lift of the arrows
  std::string PathPipeName;
  bool PathArrowsShown = false;
  std::vector<PathLabelPlacement> PathLabelPlacements;
  std::vector<QxVant::ID> PathLabelEntities, PathLabelMaterials, PathLabelTextures, PathLabelCompanions;

  // ---- Pair labels (pair_labels.h): the two picked pipe names (the
  // application listener's pick handler and ShowPathArrows read them; the
  // pick handler writes them), the collision query's result, whether the
  // label is shown, its placement and its host objects (label_entities.h
  // appends, ClearPairLabels deletes).
  std::string FirstPickedPipe;
  std::string SecondPickedPipe;
  std::vector<PairResult> PairResults;
  bool PairLabelsShown = false;
  std::vector<PairLabelPlacement> PairLabelPlacements;
  std::vector<QxVant::ID> PairLabelEntities, PairLabelMaterials, PairLabelTextures, PairLabelCompanions;

  // ---- The application listener's state (messaging/): pick mode, and the
  // view change waiting to settle (its tick count in milliseconds) before
  // the labels follow it.
  bool PickMode = false;
  bool ViewChangePending = false;
  double ViewChangeTime = 0;

  std::string GetFirstPickedPipe() const { return FirstPickedPipe; }
  std::string GetSecondPickedPipe() const { return SecondPickedPipe; }
  void SetFirstPickedPipe(const std::string& name) { FirstPickedPipe = name; }
  void SetSecondPickedPipe(const std::string& name) { SecondPickedPipe = name; }

  // Reads the settings marked for creation time (all but ShowDistance) from
  // the settings file; a missing file or key gives the built-in value, a
  // value that is no finite number gives 0.
  void LoadSettings();
  // Reads ShowPipeLabel and ShowDistance and writes ShowDistance back as
  // read (so that the key is there to edit); no write without a file path.
  void ReloadShowSettings();
  // Writes [Label] HasPipeData=1 into the settings file the first time only;
  // sets HasPipeDataWritten.
  void MarkPipeDataPresent();
  // Replaces PathPoints with the points of a path data block and sets
  // PathBaseOffset when it is read. False for a damaged block; the points
  // read before the damage are kept.
  bool LoadPath(std::vector<uint8_t> bytes);
  // Deletes the path arrows' host objects (through host.Entities(), when
  // there is one) and forgets them, with PathPoints and PathPipeName.
  // Always true.
  bool ClearPathArrows(HostBlock host);
  // Deletes the pair label's host objects the same way and forgets them,
  // with PairLabelPlacements and PairResults. Always true.
  bool ClearPairLabels(HostBlock host);
  // The settings file path: "<module folder>/../Data/<settings file>";
  // empty when the module's file name is unknown.
  std::string GetSettingsFilePath();

  // 'a-b' -> a, b; 'a--b' -> a, '', b; 'a-' -> a; '-a' -> '', a; '' -> none.
  static void SplitString(char separator, const std::string& text, std::vector<std::string>& out);

  // The directory part of a module file name: everything before its last
  // `separator` character (a trail byte equal to the separator does not
  // count); "." when there is none.
  static std::string ModuleDirectoryOf(const std::string& file_name, char separator);
  // Replaces the cached module directory, so that a test can keep its
  // settings file in a directory of its own.
  void SetModuleDirectory(const std::string& directory) { module_directory_ = directory; }

 private:
  friend class qxvant::Module;
  CPipeLabelMng();

  std::string module_directory_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PIPE_LABEL_MNG_H_
