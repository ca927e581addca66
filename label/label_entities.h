// The builders that turn label geometry into host display objects: a
// coloured line or triangle (arrow pieces) and a textured text rectangle.
// Each exists once per label family; every object created is recorded in that
// family's identifier lists. Nothing is rolled back on failure.
#ifndef QXVANT_LABEL_LABEL_ENTITIES_H_
#define QXVANT_LABEL_LABEL_ENTITIES_H_

#include "label/pipe_label_mng.h"
#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

enum class LabelFamily { kPipeLabel, kPathArrow, kPairLabel };

// Creates the entity of `primitive`; `entity_id` receives its ID.
bool CreateArrowEntity(LabelFamily family, CPipeLabelMng& manager, HostBlock host,
                       Qx3DViewAPI::PrimitiveInfo primitive, QxVant::ID& entity_id);

// Pipe-label member: completes `placement` (Direction, UpVector, Normal,
// TextEntityId).
bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, LabelPlacement& placement,
                      const ge::Point3d& anchor, const Qx3DViewAPI::TextInfo& text,
                      const ge::Vector3d& up);
// Path-arrow member: fills anchor.TextEntityId; half turns about anchor.Position.
bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, TextAnchor& anchor,
                      const ge::Point3d& pivot, const Qx3DViewAPI::TextInfo& text,
                      const ge::Vector3d& up);
// Pair-label member: no turning; completes `placement`.
bool CreateTextEntity(CPipeLabelMng& manager, HostBlock host, PairLabelPlacement& placement,
                      const ge::Point3d& pivot, const Qx3DViewAPI::TextInfo& text,
                      const ge::Vector3d& up);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_LABEL_ENTITIES_H_
