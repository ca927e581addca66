// Whether a turned label text reads well from the camera, and the mend when
// it does not. The turn rules of the label geometry tools work with the
// screen axes at one point of a label; they leave some texts mirrored, upside
// down or edge-on (an axis along the screen's up, a vertical pipe, an axis
// seen end-on). Here the shown text is checked against the camera itself, a
// pinhole (eye, look-at, up), and only a text that fails is turned anew:
//   1. its front faces the eye (normal . (eye - centre) > 0);
//   2. its baseline projects towards the screen's right; within 1 degree of
//      the screen's vertical it reads upwards instead;
//   3. it shows at least half the face that a turn about its axis could
//      show; an axis within 30 degrees of the line of sight cannot show
//      enough, so the text then leaves the axis plane and faces the eye,
//      turned about its own centre, reading along the screen's right.
// A text that passes keeps the matrix it was given, bit for bit.
//
// Pure functions of their arguments; thread-safe.
#ifndef QXVANT_LABEL_LABEL_LEGIBILITY_H_
#define QXVANT_LABEL_LABEL_LEGIBILITY_H_

#include "geometry/ge.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

// The camera as a pinhole, in absolute coordinates: unit forward, right and
// up, plus the origin offset that turns scene into absolute coordinates.
struct LabelView {
  ge::Point3d eye;
  ge::Vector3d forward;
  ge::Vector3d right;
  ge::Vector3d up;
  ge::Vector3d offset;
};

// Always a sound view: a camera whose look-at is its eye looks along +X, and
// one whose up is zero or along the view looks with +Y (then +Z) as its up.
LabelView MakeLabelView(const Qx3DViewAPI::HostCamera& camera, const ge::Vector3d& offset);

// A text as built, before any transform: scene coordinates.
struct BuiltText {
  ge::Point3d centre;     // centre of its rectangle
  ge::Vector3d reading;   // baseline direction
  ge::Vector3d up;        // from the baseline towards the top of the letters
  bool reads_along_axis;  // pipe labels and path marks; a pair text stands along its axis
  // The baseline, whose projection says which way the text reads, lies this
  // far below the centre along `up`.
  double half_height = 0;
};

// The line a label turns about: scene coordinates.
struct TurnAxis {
  ge::Point3d pivot;
  ge::Vector3d direction;
};

// Whether `text` (an absolute-coordinate matrix, as the host is given it)
// shows `built` legibly. A text behind the eye is not seen and passes.
bool IsLegible(const LabelView& view, const BuiltText& built, const ge::Vector3d& axis, const ge::Matrix3d& text);

struct MendedTurn {
  bool mended = false;  // false: keep the matrix given
  ge::Matrix3d text;    // the text's new matrix when mended
  // The arrow pieces turn with the text (a turn by `arrow_angle` about the
  // axis through the pivot) when the text stayed in its axis plane; when it
  // left the plane they keep their plain turn.
  bool arrows_follow = false;
  double arrow_angle = 0;
};

// Checks `today`, the matrix the turn rules give, and mends it only when the
// text fails the checks: turned about its axis to face the eye when the
// axis is clear of the line of sight, else turned about its own centre.
MendedTurn MendTextTurn(const LabelView& view, const BuiltText& built, const TurnAxis& axis,
                        const ge::Matrix3d& today);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_LABEL_LEGIBILITY_H_
