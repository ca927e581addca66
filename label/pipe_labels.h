// Pipe labels: collected from the scene's pipe entities, created the first
// time the eye comes within ShowDistance, hidden beyond it, shown again,
// never deleted.
#ifndef QXVANT_LABEL_PIPE_LABELS_H_
#define QXVANT_LABEL_PIPE_LABELS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "label/label_geometry.h"  // MakeLabelUpVector, once declared here
#include "label/pipe_label_mng.h"
#include "qxvant/entity_records.h"

namespace QxVantAppAsynchCMDManager {

void CollectPipeLabel(Qx3DViewAPI::EntityInfo entity, HostBlock host);
bool DecodePipeLabelData(int32_t pipe_kind, const std::string& name, PipeLabelInfo& record,
                         const std::vector<uint8_t>& bytes);
bool AddPipeLabel(PipeLabelInfo record, CPipeLabelMng& manager, HostBlock host,
                  const ge::Point3d& eye);
bool UpdatePipeLabels(CPipeLabelMng& manager, HostBlock host, const ge::Point3d& eye);
bool CreatePipeLabel(CPipeLabelMng& manager, HostBlock host, PipeLabelInfo& record);
void SetPipeLabelHidden(HostBlock host, bool hidden, PipeLabelInfo record);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PIPE_LABELS_H_
