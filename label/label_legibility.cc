#include "label/label_legibility.h"

#include <cmath>

#include "label/label_geometry.h"


namespace QxVantAppAsynchCMDManager {

namespace {

const double kPi = std::acos(-1.0);
// Within this angle of the screen's vertical a baseline must read upwards.
const double kVerticalOnScreen = kPi / 180.0;
// An axis closer than this to the line of sight cannot show enough face.
const double kEndOnCos = std::cos(kPi / 6.0);
// Below this length a direction is treated as having none.
constexpr double kTiny = 1e-12;

bool IsZero(const ge::Vector3d& v) { return !(v.length() > kTiny); }

bool Finite(const ge::Matrix3d& m) {
  for (double x : m.m) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// The text as shown: centre, baseline and face normal (absolute).
struct ShownText {
  ge::Point3d centre;
  ge::Point3d baseline;  // middle of the bottom edge
  ge::Vector3d reading;
  ge::Vector3d normal;
};

ShownText Show(const LabelView& view, const BuiltText& built, const ge::Matrix3d& m) {
  ShownText shown;
  shown.centre = m * (built.centre + view.offset);
  const double half = std::isfinite(built.half_height) ? built.half_height : 0.0;
  shown.baseline = m * (built.centre - half * built.up.normal() + view.offset);
  shown.reading = (m * built.reading).normal();
  shown.normal = shown.reading.crossProduct(m * built.up).normal();
  return shown;
}

// Depth of a point in front of the eye; not positive behind it.
double Depth(const LabelView& view, const ge::Point3d& p) { return (p - view.eye).dotProduct(view.forward); }

// The screen direction (x right, y up) into which `v` at `p` projects: the
// derivative of the pinhole projection, scaled by the depth squared.
void ScreenDirection(const LabelView& view, const ge::Point3d& p, const ge::Vector3d& v, double& dx,
                     double& dy) {
  const ge::Vector3d rel = p - view.eye;
  const double z = rel.dotProduct(view.forward);
  const double vz = v.dotProduct(view.forward);
  dx = v.dotProduct(view.right) * z - rel.dotProduct(view.right) * vz;
  dy = v.dotProduct(view.up) * z - rel.dotProduct(view.up) * vz;
}

// Reads left to right, or bottom to top where it runs within a degree of the
// screen's vertical. A baseline that projects to a point reads neither way.
bool ReadsForwards(const LabelView& view, const ge::Point3d& p, const ge::Vector3d& reading) {
  double dx = 0, dy = 0;
  ScreenDirection(view, p, reading, dx, dy);
  if (!(std::hypot(dx, dy) > kTiny)) return false;
  if (std::atan2(std::fabs(dx), std::fabs(dy)) <= kVerticalOnScreen) return dy > 0;
  return dx > 0;
}

// The rotation that takes the built frame (reading, up, normal) to the
// target frame, with `from` landing on `to`. Both frames are made
// orthonormal from their reading and up; false when either has none.
bool FrameMatrix(const ge::Vector3d& reading0, const ge::Vector3d& up0, const ge::Point3d& from,
                 const ge::Vector3d& reading1, const ge::Vector3d& up1, const ge::Point3d& to, ge::Matrix3d& m) {
  const ge::Vector3d d0 = reading0.normal();
  const ge::Vector3d n0 = d0.crossProduct(up0).normal();
  const ge::Vector3d u0 = n0.crossProduct(d0);
  const ge::Vector3d d1 = reading1.normal();
  const ge::Vector3d n1 = d1.crossProduct(up1).normal();
  const ge::Vector3d u1 = n1.crossProduct(d1);
  if (IsZero(d0) || IsZero(n0) || IsZero(d1) || IsZero(n1)) return false;
  const double a0[3][3] = {{d0.x, d0.y, d0.z}, {u0.x, u0.y, u0.z}, {n0.x, n0.y, n0.z}};
  const double a1[3][3] = {{d1.x, d1.y, d1.z}, {u1.x, u1.y, u1.z}, {n1.x, n1.y, n1.z}};
  ge::Matrix3d result;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += a1[k][i] * a0[k][j];
      result.m[4 * i + j] = sum;
    }
  }
  const ge::Vector3d moved = result * (from - ge::Point3d());
  result.m[3] = to.x - moved.x;
  result.m[7] = to.y - moved.y;
  result.m[11] = to.z - moved.z;
  m = result;
  return true;
}

// The text turned about its axis so that its face looks straight at the eye
// from across the axis, reading forwards: a turn about the axis through the
// pivot, after a half turn about the text's centre when it must read (pipe
// labels) or stand (pair labels) the other way along the axis. `sight` is
// the line of sight to the text's centre.
bool TurnInAxisPlane(const LabelView& view, const BuiltText& built, const TurnAxis& axis, const ge::Vector3d& k,
                     const ge::Point3d& centre, const ge::Vector3d& sight, MendedTurn& turn) {
  const ge::Vector3d facing = (sight.dotProduct(k) * k - sight).normal();
  if (IsZero(facing)) return false;
  // The built direction that stays across the axis, and where it must go.
  ge::Vector3d kept;
  ge::Vector3d target;
  bool flip = false;
  if (built.reads_along_axis) {
    const ge::Vector3d reading = ReadsForwards(view, centre, k) ? k : -k;
    kept = built.up;
    target = facing.crossProduct(reading);
    flip = reading.dotProduct(built.reading) < 0;
  } else {
    ge::Vector3d reading = k.crossProduct(facing);
    ge::Vector3d standing = k;
    if (!ReadsForwards(view, centre, reading)) {
      reading = -reading;
      standing = -k;
    }
    kept = built.reading;
    target = reading;
    flip = standing.dotProduct(built.up) < 0;
  }
  const ge::Vector3d across = kept - kept.dotProduct(k) * k;
  if (IsZero(across)) return false;
  const double angle = across.angleTo(target, k);
  if (!std::isfinite(angle)) return false;

  const ge::Point3d pivot = axis.pivot + view.offset;
  ge::Matrix3d m;
  if (flip) m = ge::Matrix3d::rotation(kPi, kept.normal(), built.centre + view.offset);
  m.preMultBy(ge::Matrix3d::rotation(angle, k, pivot));
  turn.mended = true;
  turn.text = m;
  turn.arrows_follow = true;
  turn.arrow_angle = angle;
  return true;
}

// The text left where it is shown, turned about its centre to face the eye
// squarely, its baseline along the screen's right.
bool FaceTheEye(const LabelView& view, const BuiltText& built, const ge::Point3d& centre, MendedTurn& turn) {
  ge::Vector3d facing = (view.eye - centre).normal();
  // A centre at the eye has no line of sight; the view's own serves.
  if (IsZero(facing)) facing = -view.forward;
  ge::Vector3d reading = view.right - view.right.dotProduct(facing) * facing;
  if (IsZero(reading)) reading = view.up.crossProduct(facing);
  const ge::Vector3d up = facing.crossProduct(reading.normal());
  ge::Matrix3d m;
  if (!FrameMatrix(built.reading, built.up, built.centre + view.offset, reading, up, centre, m)) return false;
  turn.mended = true;
  turn.text = m;
  turn.arrows_follow = false;
  turn.arrow_angle = 0;
  return true;
}

}  // namespace

LabelView MakeLabelView(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset) {
  LabelView view;
  view.eye = ge::FromHost(camera.eye);
  view.offset = IsFinite(offset) ? offset : ge::Vector3d();
  ge::Vector3d forward = ge::FromHost(camera.lookAt) - view.eye;
  // A camera whose look-at is its eye looks along +X, as a new camera does.
  if (IsZero(forward) || !IsFinite(forward)) forward = ge::Vector3d::kXAxis;
  view.forward = forward.normal();
  // An up vector along the view (or none) is replaced by +Z, or +Y when the
  // view is vertical: the picture of the view makes the same choice.
  const ge::Vector3d candidates[] = {ge::FromHost(camera.up).normal(), ge::Vector3d::kZAxis, ge::Vector3d::kYAxis};
  for (const ge::Vector3d& candidate : candidates) {
    view.right = view.forward.crossProduct(candidate);
    if (view.right.length() > 1e-9 && IsFinite(view.right)) break;
  }
  view.right.normalize();
  view.up = view.right.crossProduct(view.forward);
  return view;
}

bool IsLegible(const LabelView& view, const BuiltText& built, const ge::Vector3d& axis, const ge::Matrix3d& text) {
  if (!Finite(text)) return false;
  const ShownText shown = Show(view, built, text);
  const ge::Vector3d rel = shown.centre - view.eye;
  if (!(Depth(view, shown.centre) > kTiny * rel.length())) return true;  // behind the eye: not seen
  const ge::Vector3d sight = rel.normal();
  if (!(shown.normal.dotProduct(-sight) > 0)) return false;
  // Under perspective the bottom edge and the middle of a text project in
  // slightly different directions; the bottom edge is the one that reads.
  if (!ReadsForwards(view, shown.baseline, shown.reading)) return false;

  const double shown_cos = std::fabs(shown.normal.dotProduct(sight));
  const ge::Vector3d k = axis.normal();
  // Without an axis nothing turns about it: the text must face the eye.
  if (IsZero(k)) return shown_cos >= 0.5;
  const double along = std::fabs(k.dotProduct(sight));
  if (along > kEndOnCos) return shown_cos >= 0.5;
  return shown_cos >= 0.5 * std::sqrt(std::max(0.0, 1.0 - along * along));
}

MendedTurn MendTextTurn(const LabelView& view, const BuiltText& built, const TurnAxis& axis,
                        const ge::Matrix3d& today) {
  MendedTurn turn;
  if (IsLegible(view, built, axis.direction, today)) return turn;
  if (IsZero(built.reading) || IsZero(built.up)) return turn;  // a text of no extent shows nothing

  // Where the text stands today: the centre about which it turns when it
  // leaves its axis plane, and the first guess of its line of sight. A
  // matrix that is not finite places it where it was built.
  ge::Point3d centre = built.centre + view.offset;
  if (Finite(today)) centre = today * centre;
  const ge::Vector3d k = axis.direction.normal();
  if (!IsZero(k)) {
    // A turn about the axis moves the centre, and with it the line of sight:
    // a few rounds settle it.
    ge::Point3d at = centre;
    for (int round = 0; round < 3; ++round) {
      const ge::Vector3d sight = (at - view.eye).normal();
      if (IsZero(sight) || std::fabs(sight.dotProduct(k)) > kEndOnCos) break;
      MendedTurn candidate;
      if (!TurnInAxisPlane(view, built, axis, k, at, sight, candidate)) break;
      if (IsLegible(view, built, k, candidate.text)) return candidate;
      at = candidate.text * (built.centre + view.offset);
    }
  }
  if (FaceTheEye(view, built, centre, turn) && Finite(turn.text)) return turn;
  return MendedTurn();
}

}  // namespace QxVantAppAsynchCMDManager
