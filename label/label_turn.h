// How a label turns to face the viewer: the turn the camera asks for (an
// angle about the label's axis and two half-turn flags) and the host matrices
// of that turn for the label's arrow pieces and for its text. New labels and
// the re-orientation of shown ones use the same steps, so both give the same
// matrices.
//
// Reads the module's host block (camera, origin offset); call on the host's
// delivering thread.
#ifndef QXVANT_LABEL_LABEL_TURN_H_
#define QXVANT_LABEL_LABEL_TURN_H_

#include "geometry/ge.h"
#include "label/label_legibility.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

struct LabelTurn {
  double angle = 0;
  bool backwards = false;    // the text reads backwards on screen
  bool upside_down = false;  // the label's side points down on screen
};

// Asks the camera how the label along `axis` through `pivot`, with `side` as
// its up, must turn. False without a camera; `turn` is then left as it was.
bool FindLabelTurn(const ge::Point3d& pivot, const ge::Vector3d& axis, const ge::Vector3d& side, LabelTurn& turn);
// The same from one camera query, which also gives the view the turn is
// checked against; `view` is left as it was without a camera.
bool FindLabelTurn(const ge::Point3d& pivot, const ge::Vector3d& axis, const ge::Vector3d& side, LabelTurn& turn,
                   LabelView& view);

// The screen axes at scene point `p` (right = D x up, up = right x D, D from
// the eye to p + offset) and the rules' turn of a label there, for a camera
// already read: the label geometry tools' steps without their query.
void ScreenAxesFor(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset, const ge::Point3d& p,
                   ge::Vector3d& right, ge::Vector3d& up);
void AxisLabelTurnFor(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset, const ge::Point3d& p,
                      const ge::Vector3d& v1, const ge::Vector3d& v2, double& angle, bool& f1, bool& f2);

// The turn by `angle` about `axis` through `pivot`: what arrow pieces get.
Qx3DViewAPI::AcGeMatrix3d AxisTurnMatrix(double angle, const ge::Vector3d& axis, const ge::Point3d& pivot);

// The turn of a text: a half turn about `side` (when `about_side`) and one
// about `axis` (when `about_axis`), both through `centre`, then the turn by
// `angle` about `axis` through `pivot`.
Qx3DViewAPI::AcGeMatrix3d TextTurnMatrix(double angle, const ge::Vector3d& axis, const ge::Point3d& pivot,
                                         bool about_side, bool about_axis, const ge::Vector3d& side,
                                         const ge::Point3d& centre);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_LABEL_TURN_H_
