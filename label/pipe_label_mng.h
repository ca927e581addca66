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
};

struct PairResult {
  ge::Point3d FirstPoint;
  ge::Point3d SecondPoint;
  std::string Text;
};

class CPipeLabelMng {
 public:
  static CPipeLabelMng& GetInstance();

  std::vector<ge::Point3d> PathPoints;
  std::string PathPipeName;
  bool PathArrowsShown = false;
  bool PairLabelsShown = false;
  ge::Matrix3d ArrowTransform;
  double ArrowPipeDistance = 0;
  double ArrowTextDistance = 0;
  double TextHeight = 0;
  double TotalLength = 0;
  double SpaceLength = 0;
  double LengthScale = 0;
  double WidthScale = 0;
  double PathArrowPipeDistance = 0;
  double PathArrowTextDistance = 0;
  double PathBaseOffset = 0;
  bool PickMode = false;
  std::vector<PipeLabelInfo> PipeLabels;
  std::vector<PipeLabelInfo> NearPipeLabels;
  std::vector<PairResult> PairResults;
  std::vector<LabelPlacement> PipeLabelPlacements;
  std::vector<PathLabelPlacement> PathLabelPlacements;
  std::vector<PairLabelPlacement> PairLabelPlacements;
  std::vector<QxVant::ID> PipeLabelEntities, PipeLabelMaterials, PipeLabelTextures, PipeLabelCompanions;
  std::vector<QxVant::ID> PathLabelEntities, PathLabelMaterials, PathLabelTextures, PathLabelCompanions;
  std::vector<QxVant::ID> PairLabelEntities, PairLabelMaterials, PairLabelTextures, PairLabelCompanions;
  std::string FirstPickedPipe;
  std::string SecondPickedPipe;
  double ShowDistance = 0;
  bool ShowPipeLabel = false;
  bool HasPipeDataWritten = false;
  bool ViewChangePending = false;
  double ViewChangeTime = 0;

  std::string GetFirstPickedPipe() const { return FirstPickedPipe; }
  std::string GetSecondPickedPipe() const { return SecondPickedPipe; }
  void SetFirstPickedPipe(const std::string& name) { FirstPickedPipe = name; }
  void SetSecondPickedPipe(const std::string& name) { SecondPickedPipe = name; }

  // Reads the settings marked for creation time (all but ShowDistance).
  void LoadSettings();
  // Reads ShowPipeLabel and ShowDistance and writes ShowDistance back.
  void ReloadShowSettings();
  // Writes [Label] HasPipeData=1 once per lifetime.
  void MarkPipeDataPresent();
  // Decodes a path data block into PathBaseOffset and PathPoints.
  bool LoadPath(std::vector<uint8_t> bytes);
  bool ClearPathArrows(HostBlock host);
  bool ClearPairLabels(HostBlock host);
  // The settings file path; empty when the module's file name is unknown.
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
