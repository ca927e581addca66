// Pipe labels: collected from the scene's pipe entities (one label per
// entity, however often the scene is scanned), created the first time the eye
// comes within ShowDistance, hidden beyond it, shown again; deleted with
// their pipe (pipe_label_removal.h).
#ifndef QXVANT_LABEL_PIPE_LABELS_H_
#define QXVANT_LABEL_PIPE_LABELS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "label/label_geometry.h"  // MakeLabelUpVector, once declared here
#include "label/pipe_label_mng.h"
#include "qxvant/entity_records.h"

namespace QxVantAppAsynchCMDManager {

// The functions below change only the pipe-label fields of the manager
// (PipeLabels, NearPipeLabels, PipeLabelPlacements, the PipeLabel* host
// object lists) and ArrowTransform; they read the settings (ShowPipeLabel,
// ShowDistance, TextHeight, TotalLength, LengthScale, WidthScale,
// ArrowTextDistance). Call on the host's delivering thread.

// Collects the label of a scene pipe entity into the module's manager: its
// label data (the second child of its pipe extension data) becomes a record,
// shown at once when the eye, as the host's camera gives it, is within
// reach. Entities without such data, or a host without model data or view,
// are passed over. A collected record marks pipe data present in the
// settings file.
void CollectPipeLabel(Qx3DViewAPI::EntityInfo entity, HostBlock host);
// Fills `record` (Name, PipeKind, Text and the point lists) from a pipe label
// data block. False, with `record` unchanged, for a damaged block.
bool DecodePipeLabelData(int32_t pipe_kind, const std::string& name, PipeLabelInfo& record,
                         const std::vector<uint8_t>& bytes);
// Appends `record` to PipeLabels after a view pass over it alone (created
// and shown when within reach of `eye` and labels are on); NearPipeLabels is
// left holding it or nothing. Always true.
bool AddPipeLabel(PipeLabelInfo record, CPipeLabelMng& manager, HostBlock host,
                  const ge::Point3d& eye);
// The view pass over every record: within reach of `eye` it is created
// (once) and shown, beyond it hidden; with labels off every one is hidden.
// Refills NearPipeLabels with the records shown. Always true. Its cost grows
// with the labels within reach and those that own entities, not with all
// labels (PipeLabelReach).
bool UpdatePipeLabels(CPipeLabelMng& manager, HostBlock host, const ge::Point3d& eye);
// Creates the host objects of one label (its text; for a gravity pipe also
// the flow arrow), appends their IDs to record.EntityIds and its placement
// to PipeLabelPlacements, and sets record.Shown. False when the record lacks
// points, a value is not finite (nothing is made) or the host fails (what
// was made stays recorded).
bool CreatePipeLabel(CPipeLabelMng& manager, HostBlock host, PipeLabelInfo& record);
// Hides or shows every host object of `record`; nothing without entities.
void SetPipeLabelHidden(HostBlock host, bool hidden, const PipeLabelInfo& record);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PIPE_LABELS_H_
