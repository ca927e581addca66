// The geometry every label builder shares (pipe labels, path arrows, pair
// labels): the label's up direction, the finiteness checks that keep damaged
// data from the host, and the host records of arrow pieces and texts.
//
// Pure functions of their arguments; thread-safe.
#ifndef QXVANT_LABEL_LABEL_GEOMETRY_H_
#define QXVANT_LABEL_LABEL_GEOMETRY_H_

#include <cstdint>
#include <initializer_list>
#include <string>

#include "geometry/ge.h"
#include "qxvant/entity_records.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

// The label's up direction for a pipe direction: (-1, 0, 0) within 1 degree
// of vertical, else the part of +Z across the direction (not normalised).
ge::Vector3d MakeLabelUpVector(const ge::Vector3d& direction);

// |eye - p| as the view pass and the reach index both measure it: through
// lengthInRange, so a far label whose squared distance overflows still has
// its distance.
double EyeDistance(const ge::Point3d& eye, const ge::Point3d& p);

bool IsFinite(const ge::Point3d& p);
bool IsFinite(const ge::Vector3d& v);
// A turn about a centre near the largest double can move points past the
// range of doubles: its matrix then holds an infinity (and NaN where it is
// multiplied by zero) and must not be handed to the host.
bool IsFinite(const Qx3DViewAPI::AcGeMatrix3d& m);

// The two wing points of an arrow head: `length` back from `tip` along the
// unit vector `back` (towards the shaft), then `half_width` either way along
// `side`.
struct ArrowHead {
  ge::Point3d Wing1;  // on the +side
  ge::Point3d Wing2;  // on the -side
};
ArrowHead MakeArrowHead(const ge::Point3d& tip, const ge::Vector3d& back, double length, double half_width,
                        const ge::Vector3d& side);

// A line (`line_flag` 1) or filled triangle (0) through `points`, in one
// colour; the vertices keep the default normal (0, 0, 1) and u = v = 0.
Qx3DViewAPI::PrimitiveInfo MakeArrowPiece(std::initializer_list<ge::Point3d> points,
                                          const Qx3DViewAPI::Colour& colour, uint8_t line_flag);

// A text record at `position`, reading along `direction`, facing `normal`.
Qx3DViewAPI::TextInfo MakeTextInfo(const ge::Point3d& position, const ge::Vector3d& direction,
                                   const ge::Vector3d& normal, const std::string& text, double height);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_LABEL_GEOMETRY_H_
