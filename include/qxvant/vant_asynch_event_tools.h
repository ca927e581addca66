// CVantAsynchEventTools: static label geometry tools that turn labels towards
// the viewer. The camera and every rotation centre are absolute coordinates
// (scene + the host scene's origin offset, asked at each use; zero without a
// scene interface). Only the three angle functions can fail: without a view
// interface or when the camera cannot be read, they write nothing.
//
// Uses the module's host block; call on the host's delivering thread.
#ifndef QXVANT_VANT_ASYNCH_EVENT_TOOLS_H_
#define QXVANT_VANT_ASYNCH_EVENT_TOOLS_H_

#include "qxvant/export.h"
#include "qxvant/ge_types.h"
#include "qxvant/string_abi.h"

namespace QxVantAppAsynchCMDManager {

class QXVANT_API CVantAsynchEventTools {
 public:
  using Point = Qx3DViewAPI::AcGePoint3d;
  using Vector = Qx3DViewAPI::AcGeVector3d;
  using Matrix = Qx3DViewAPI::AcGeMatrix3d;

  // F1: text along v1 reads backwards on screen; F2: v2 points down.
  static bool GetTextDirection(const Point& p, const Vector& v1, const Vector& v2, bool& backwards,
                               bool& upsideDown);
  // The turn about axis v1, in [0, 2pi), that brings v2 towards the screen's
  // up (or right, for an axis within 10 degrees of +Z), and the two flags.
  static bool GetAxisLabelRotateAngle(const Point& p, const Vector& v1, const Vector& v2, double& angle,
                                      bool& f1, bool& f2);
  // As GetAxisLabelRotateAngle with the angle snapped to a quarter turn.
  static bool GetAxisLabelOrthogonalRotateAngle(const Point& p, const Vector& v1, const Vector& v2,
                                                double& angle, bool& f1, bool& f2);
  // Turn by angle about the line through p (+ origin offset) along v.
  static bool GetRotateAngleMatrix(double angle, const Vector& v, const Point& p, Matrix& m);
  // Half turn about u through q (f1), then half turn about v through q (f2),
  // then the turn by angle about v through p; centres + origin offset.
  static bool GetRotateAngleMatrixEx(double angle, const Vector& v, const Point& p, bool f1, bool f2,
                                     const Vector& u, const Point& q, Matrix& m);
  // p' = M (p + O) - O.
  static bool GetTransMatrixPoint(const Point& p, const Matrix& m, Point& result);

  // Internal steps, public for the module's label code and its tests.
  static bool GetScreenAxes(const Point& p, Vector& right, Vector& up);
  static double SnapToQuarterTurn(double angle);
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_VANT_ASYNCH_EVENT_TOOLS_H_
