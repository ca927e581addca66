// Path arrows: the flow arrows along a picked pipe's path, with their "S" and
// "E" marks.
#ifndef QXVANT_LABEL_PATH_ARROWS_H_
#define QXVANT_LABEL_PATH_ARROWS_H_

#include <string>

#include "geometry/ge.h"
#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

// Clears the shown arrows, shows those of the picked pipe and fills `handle`
// with its handle text.
bool ShowPathArrows(std::string& handle, CPipeLabelMng& manager, HostBlock host);
bool CreatePathArrows(CPipeLabelMng& manager, HostBlock host);
// Point at arc length `s` along the polyline, and the unit tangent there
// ((1, 0, 0) when there is none).
ge::Point3d GetPathPointAt(const ge::Polyline3d& path, double s, ge::Vector3d* tangent = nullptr);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PATH_ARROWS_H_
