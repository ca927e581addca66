// Path arrows: the flow arrows along a picked pipe's path, with their "S" and
// "E" marks.
#ifndef QXVANT_LABEL_PATH_ARROWS_H_
#define QXVANT_LABEL_PATH_ARROWS_H_

#include <string>

#include "geometry/ge.h"
#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

// The arrows change only the path-arrow fields of the manager (PathPoints,
// PathBaseOffset, PathPipeName, PathArrowsShown, PathLabelPlacements, the
// PathLabel* host object lists) and ArrowTransform; they read the settings
// (TotalLength, SpaceLength, LengthScale, WidthScale, PathArrowPipeDistance,
// PathArrowTextDistance, TextHeight) and the picked pipe names. Call on the
// host's delivering thread.

// Clears the shown arrows, then shows those of the pipe under the mouse (as
// the host's tools library reports it) and fills `handle` with its handle
// text. False when nothing is picked, the pick is no pipe of the scene or
// its data is damaged; true with no arrows while both picked names are set
// (the pair is waiting for its query), and for a pipe without path data.
// Sets PathPipeName and PathArrowsShown when the arrows are made.
bool ShowPathArrows(std::string& handle, CPipeLabelMng& manager, HostBlock host);
// Places arrows with their "S" and "E" marks along PathPoints, one every
// TotalLength + SpaceLength, and appends the path's placement. False when
// there are no points or the host fails (what was made stays recorded);
// settings that would place no arrow (a step of zero or less, values that
// are not finite) give an empty placement and true.
bool CreatePathArrows(CPipeLabelMng& manager, HostBlock host);
// Point at arc length `s` along the polyline, and the unit tangent there
// ((1, 0, 0) when there is none).
ge::Point3d GetPathPointAt(const ge::Polyline3d& path, double s, ge::Vector3d* tangent = nullptr);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PATH_ARROWS_H_
