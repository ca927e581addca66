// What the differential label tests share besides the plain working of the
// rules (label_reference.h): conversions between its values and the module's,
// near-equality of points and matrices, and whether a host matrix shows a
// text as built readably from the camera (label_legibility.h).
#ifndef QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_
#define QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/ge.h"
#include "label/label_legibility.h"
#include "label_reference.h"
#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"

namespace label_reference {

inline V3 Of(const ge::Point3d& p) { return {p.x, p.y, p.z}; }
inline V3 Of(const ge::Vector3d& v) { return {v.x, v.y, v.z}; }
inline V3 Of(const Qx3DViewAPI::VertexInfo& v) { return {v.position[0], v.position[1], v.position[2]}; }
inline ge::Vector3d Ge(V3 v) { return {v.x, v.y, v.z}; }
inline ge::Point3d GePoint(V3 v) { return {v.x, v.y, v.z}; }
inline M4 ToM4(const Qx3DViewAPI::AcGeMatrix3d& h) {
  M4 m;
  for (int i = 0; i < 16; ++i) m[i] = h.m[i];
  return m;
}
inline Qx3DViewAPI::AcGeMatrix3d ToHostM(const M4& m) {
  Qx3DViewAPI::AcGeMatrix3d h;
  for (int i = 0; i < 16; ++i) h.m[i] = m[i];
  return h;
}

inline double Scale(V3 v) { return 1 + std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }
inline void ExpectNearV(V3 got, V3 want, double tol, const char* what) {
  const double t = tol * Scale(want);
  EXPECT_NEAR(got.x, want.x, t) << what;
  EXPECT_NEAR(got.y, want.y, t) << what;
  EXPECT_NEAR(got.z, want.z, t) << what;
}
// Entry by entry; the translations, which carry the turn's centre, within
// `tol` of the centre's size `scale`.
inline bool NearM(const Qx3DViewAPI::AcGeMatrix3d& got, const M4& want, double tol, double scale = 1) {
  for (int i = 0; i < 16; ++i) {
    const double size = i % 4 == 3 ? scale : 1;
    if (!(std::fabs(got.m[i] - want[i]) <= tol * size)) return false;
  }
  return true;
}

// Whether `m` shows `built` readably from `camera`, judged about each of `axes`.
inline bool Legible(const Qx3DViewAPI::HostCamera& camera, V3 offset,
                    const QxVantAppAsynchCMDManager::BuiltText& built, const std::vector<V3>& axes,
                    const Qx3DViewAPI::AcGeMatrix3d& m) {
  const QxVantAppAsynchCMDManager::LabelView view = QxVantAppAsynchCMDManager::MakeLabelView(camera, Ge(offset));
  for (V3 axis : axes) {
    if (!QxVantAppAsynchCMDManager::IsLegible(view, built, Ge(axis), ge::FromHost(m))) return false;
  }
  return true;
}

}  // namespace label_reference

#endif  // QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_
