/*
 * Converts between the plugin's geometry types and the host's to work out how a label must turn
 * towards the camera and to build the matrices for that turn. A caller first gets the angle and
 * flags from one of the two lookups, then passes the angle to the matrix builders. Nothing is kept
 * between calls.
 */
#include "label/label_turn.h"

#include "module/module.h"
#include "qxvant/vant_asynch_event_tools.h"

namespace QxVantAppAsynchCMDManager {

bool FindLabelTurn(const ge::Point3d& pivot, const ge::Vector3d& axis, const ge::Vector3d& side, LabelTurn& turn) {
  return CVantAsynchEventTools::GetAxisLabelRotateAngle(ge::ToHost(pivot), ge::ToHost(axis), ge::ToHost(side),
                                                        turn.angle, turn.backwards, turn.upside_down);
}

bool FindLabelTurn(const ge::Point3d& pivot, const ge::Vector3d& axis, const ge::Vector3d& side, LabelTurn& turn,
                   LabelView& view) {
  const QxVant::APP::HostBlock& host = qxvant::Module::Host();
  if (host.View() == nullptr) return false;
  Qx3DViewAPI::HostCamera camera;
  if (!host.View()->GetCamera(camera)) return false;
  // A missing scene does not fail the call, as a missing view or camera does; the default offset
  // is used instead.
  const ge::Vector3d offset = host.Scene() != nullptr ? ge::FromHost(host.Scene()->GetOriginOffset()) : ge::Vector3d();
  AxisLabelTurnFor(camera, offset, pivot, axis, side, turn.angle, turn.backwards, turn.upside_down);
  // Built from the same camera and offset as the turn, so a check of one against the other cannot
  // mix two camera positions.
  view = MakeLabelView(camera, offset);
  return true;
}

Qx3DViewAPI::AcGeMatrix3d AxisTurnMatrix(double angle, const ge::Vector3d& axis, const ge::Point3d& pivot) {
  Qx3DViewAPI::AcGeMatrix3d matrix;
  CVantAsynchEventTools::GetRotateAngleMatrix(angle, ge::ToHost(axis), ge::ToHost(pivot), matrix);
  return matrix;
}

Qx3DViewAPI::AcGeMatrix3d TextTurnMatrix(double angle, const ge::Vector3d& axis, const ge::Point3d& pivot,
                                         bool about_side, bool about_axis, const ge::Vector3d& side,
                                         const ge::Point3d& centre) {
  Qx3DViewAPI::AcGeMatrix3d matrix;
  // Both flags are plain bools, so swapping them would still compile but flip the text about the
  // wrong line.
  CVantAsynchEventTools::GetRotateAngleMatrixEx(angle, ge::ToHost(axis), ge::ToHost(pivot), about_side, about_axis,
                                                ge::ToHost(side), ge::ToHost(centre), matrix);
  return matrix;
}

}  // namespace QxVantAppAsynchCMDManager
