#include "qxvant/vant_asynch_event_tools.h"

#include <cmath>

#include "module/module.h"
#include "geometry/ge.h"
#include "label/label_turn.h"

namespace QxVantAppAsynchCMDManager {

namespace {

const double kPi = std::acos(-1.0);

// Below this length a direction is treated as having none.
constexpr double kTinyLength = 1e-12;

ge::Vector3d OriginOffset() {
  QxVant::APP::IHostScene* scene = qxvant::Module::Host().Scene();
  if (scene == nullptr) return ge::Vector3d();
  return ge::FromHost(scene->GetOriginOffset());
}

bool IsZero(const ge::Vector3d& v) { return v.length() < kTinyLength; }

// A rotation about a direction of no length is no rotation.
ge::Matrix3d Rotation(double angle, const ge::Vector3d& axis, const ge::Point3d& centre) {
  if (IsZero(axis)) return ge::Matrix3d();
  return ge::Matrix3d::rotation(angle, axis, centre);
}

// A turn about a centre near the largest double would move points by more
// than a double holds: its translation overflows, and a product with it
// gives NaN. Such a turn is handed out as no turn, the identity.
ge::Matrix3d FiniteOrNoTurn(const ge::Matrix3d& m) {
  for (double x : m.m) {
    if (!std::isfinite(x)) return ge::Matrix3d();
  }
  return m;
}

// The turn of a label along `v1` with `v2` as its up, given the screen axes
// at its point.
void ComputeAngle(const ge::Vector3d& right, const ge::Vector3d& up, const ge::Vector3d& given_axis,
                  const ge::Vector3d& given_up, bool snap, double& angle, bool& f1, bool& f2) {
  // Only the directions of the axis and the up count; long ones are scaled
  // down so that the projection across the axis stays finite.
  const ge::Vector3d axis = given_axis.scaledForProducts();
  const ge::Vector3d label_up = given_up.scaledForProducts();
  // The angle from +Z; the small margin keeps an axis laid out at exactly 10
  // degrees on the near side of the rule despite rounding.
  const double from_vertical =
      std::atan2(axis.crossProduct(ge::Vector3d::kZAxis).length(), axis.dotProduct(ge::Vector3d::kZAxis));
  ge::Vector3d reference = right;
  if (from_vertical > kPi * 10.0 / 180.0 + 1e-12) {
    reference = axis.crossProduct(up).crossProduct(axis);
    // An axis along the screen's up has no screen-up across it; the screen's
    // right is then the direction across the axis that faces the viewer.
    if (IsZero(reference)) reference = right;
  }
  double theta = label_up.angleTo(reference, axis);
  if (!std::isfinite(theta)) theta = 0;
  if (snap) theta = CVantAsynchEventTools::SnapToQuarterTurn(theta);

  // A zero axis turns nothing: the up direction is taken as it is.
  ge::Vector3d turned_up = label_up;
  if (!IsZero(axis)) turned_up.rotateBy(theta, axis);

  angle = theta;
  f1 = axis.dotProduct(right) < 0;
  f2 = turned_up.dotProduct(up) < 0;
}

bool ComputeAngle(const CVantAsynchEventTools::Point& p, const CVantAsynchEventTools::Vector& v1,
                  const CVantAsynchEventTools::Vector& v2, bool snap, double& angle, bool& f1, bool& f2) {
  CVantAsynchEventTools::Vector right, up;
  if (!CVantAsynchEventTools::GetScreenAxes(p, right, up)) return false;
  ComputeAngle(ge::FromHost(right), ge::FromHost(up), ge::FromHost(v1), ge::FromHost(v2), snap, angle, f1, f2);
  return true;
}

}  // namespace

void ScreenAxesFor(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset, const ge::Point3d& p,
                   ge::Vector3d& right, ge::Vector3d& up) {
  const ge::Point3d world = p + offset;
  const ge::Point3d eye = ge::FromHost(camera.eye);
  ge::Vector3d direction = world - eye;
  if (IsZero(direction)) {
    // The point is at the eye: it is seen along the camera's own viewing
    // direction, and along +X (the camera's construction direction) when the
    // camera does not have one either.
    direction = ge::FromHost(camera.lookAt) - eye;
    if (IsZero(direction)) direction = ge::Vector3d::kXAxis;
  }
  direction.normalize();

  // The camera's up decides the screen's right; when it has no length or runs
  // along the viewing direction, +Y serves (a view straight down then reads
  // as a plan with +Y up), and +Z when the view runs along +Y.
  const ge::Vector3d candidates[] = {ge::FromHost(camera.up).normal(), ge::Vector3d::kYAxis,
                                     ge::Vector3d::kZAxis};
  for (const ge::Vector3d& candidate : candidates) {
    right = direction.crossProduct(candidate);
    if (right.length() > 1e-9) break;
  }
  up = right.crossProduct(direction);
}

void AxisLabelTurnFor(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset, const ge::Point3d& p,
                      const ge::Vector3d& v1, const ge::Vector3d& v2, double& angle, bool& f1, bool& f2) {
  ge::Vector3d right, up;
  ScreenAxesFor(camera, offset, p, right, up);
  ComputeAngle(right, up, v1, v2, false, angle, f1, f2);
}


bool CVantAsynchEventTools::GetScreenAxes(const Point& p, Vector& right, Vector& up) {
  QxVant::APP::IHostView* view = qxvant::Module::Host().View();
  if (view == nullptr) return false;
  Qx3DViewAPI::HostCamera camera;
  if (!view->GetCamera(camera)) return false;
  ge::Vector3d screen_right, screen_up;
  ScreenAxesFor(camera, OriginOffset(), ge::FromHost(p), screen_right, screen_up);
  right = ge::ToHost(screen_right);
  up = ge::ToHost(screen_up);
  return true;
}

double CVantAsynchEventTools::SnapToQuarterTurn(double angle) {
  const double quarter = kPi / 4.0;
  if (angle <= quarter) return 0;
  if (angle <= 3.0 * quarter) return kPi / 2.0;
  if (angle < 5.0 * quarter) return kPi;
  if (angle < 7.0 * quarter) return 3.0 * kPi / 2.0;
  return 0;  // also for a NaN, which passes none of the tests above
}

bool CVantAsynchEventTools::GetTextDirection(const Point& p, const Vector& v1, const Vector& v2,
                                             bool& backwards, bool& upsideDown) {
  Vector right, up;
  if (!GetScreenAxes(p, right, up)) return false;
  backwards = ge::FromHost(v1).dotProduct(ge::FromHost(right)) < 0;
  upsideDown = ge::FromHost(v2).dotProduct(ge::FromHost(up)) < 0;
  return true;
}

bool CVantAsynchEventTools::GetAxisLabelRotateAngle(const Point& p, const Vector& v1, const Vector& v2,
                                                    double& angle, bool& f1, bool& f2) {
  return ComputeAngle(p, v1, v2, false, angle, f1, f2);
}

bool CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle(const Point& p, const Vector& v1,
                                                              const Vector& v2, double& angle, bool& f1,
                                                              bool& f2) {
  return ComputeAngle(p, v1, v2, true, angle, f1, f2);
}

bool CVantAsynchEventTools::GetRotateAngleMatrix(double angle, const Vector& v, const Point& p, Matrix& m) {
  m = ge::ToHost(FiniteOrNoTurn(Rotation(angle, ge::FromHost(v), ge::FromHost(p) + OriginOffset())));
  return true;
}

bool CVantAsynchEventTools::GetRotateAngleMatrixEx(double angle, const Vector& v, const Point& p, bool f1,
                                                   bool f2, const Vector& u, const Point& q, Matrix& m) {
  const ge::Vector3d axis = ge::FromHost(v);
  ge::Matrix3d result;
  if (f1) result = Rotation(kPi, ge::FromHost(u), ge::FromHost(q) + OriginOffset());
  if (f2) result.preMultBy(Rotation(kPi, axis, ge::FromHost(q) + OriginOffset()));
  result.preMultBy(Rotation(angle, axis, ge::FromHost(p) + OriginOffset()));
  m = ge::ToHost(FiniteOrNoTurn(result));
  return true;
}

bool CVantAsynchEventTools::GetTransMatrixPoint(const Point& p, const Matrix& m, Point& result) {
  const ge::Vector3d offset = OriginOffset();
  const ge::Point3d moved = ge::FromHost(m) * (ge::FromHost(p) + offset) - offset;
  // A point carried past the largest double (by the offset or the matrix)
  // has no place to go: it stays where it is, as under no turn.
  const bool finite = std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z);
  result = finite ? ge::ToHost(moved) : p;
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
