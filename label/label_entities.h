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

// Each builder appends every host object it makes (entity, material,
// texture, companion) to the family's lists in the manager as soon as it
// exists, and returns false at the first host failure (or without
// host.Entities()). The text builders of pipe labels and path arrows may set
// ArrowTransform (the turn their text was given); the builders read no other
// field. Call on the host's delivering thread.

// Creates the entity of `primitive` with its material and companion;
// `entity_id` receives its ID. A pipe-label or path-arrow piece takes
// ArrowTransform; a pair-label piece keeps the host's default.
bool CreateArrowEntity(LabelFamily family, CPipeLabelMng& manager, HostBlock host,
                       Qx3DViewAPI::PrimitiveInfo primitive, QxVant::ID& entity_id);

// The text builders render `text` into a texture and make its textured
// rectangle, `text.height` high along `up`, as wide as the image's
// proportions give (no width for an image without rows).
// Pipe-label member: turned towards the viewer about `anchor` at once;
// completes `placement` (Direction, UpVector, Normal, TextEntityId).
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
