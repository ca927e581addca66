// What the differential label tests share besides the plain working of the
// rules (label_reference.h): conversions between its values and the module's,
// near-equality of points and matrices, whether a host matrix shows a text as
// built readably from the camera (label_legibility.h), and their fixture: a
// fresh module and label manager on a recording host, with seeded random
// numbers. Single-threaded.
#ifndef QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_
#define QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/ge.h"
#include "label/label_legibility.h"
#include "label/pipe_label_mng.h"
#include "label_reference.h"
#include "module/module.h"
#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"
#include "recording_host.h"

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

class ReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    host_.Install();
    mng_ = &QxVantAppAsynchCMDManager::CPipeLabelMng::GetInstance();
  }
  void TearDown() override { qxvant::Module::Reset(); }

  void Look(V3 eye, V3 at, V3 up) {
    Qx3DViewAPI::HostCamera camera;
    camera.eye = {eye.x, eye.y, eye.z};
    camera.lookAt = {at.x, at.y, at.z};
    camera.up = {up.x, up.y, up.z};
    host_.view.PlaceCamera(camera);
  }
  V3 Offset() { return FromHost(host_.scene.GetOriginOffset()); }

  // The calls from `from` on are transforms, each with the number 0.
  void ExpectOnlyTransforms(std::size_t from) {
    for (std::size_t i = from; i < host_.entities.calls.size(); ++i) {
      EXPECT_EQ(host_.entities.calls[i].op, "SetEntityTransform");
      EXPECT_EQ(host_.entities.calls[i].number, 0);
    }
  }
  // A number in [-1, 1), from the seeded generator.
  double Unit() { return unit_(random_); }
  V3 RandomVector() { return {Unit(), Unit(), Unit()}; }
  // The camera looks at `at` from up to `reach` away, now and then with an
  // up of its own rather than +Z.
  void LookAtRandomly(V3 at, double reach, bool own_up) {
    Look(at + V3{Unit() * reach, Unit() * reach, Unit() * reach * 0.6}, at, own_up ? RandomVector() : V3{0, 0, 1});
  }
  // No offset on even rounds, else one up to `size` away.
  void OffsetRandomly(int round, double size) {
    host_.scene.SetOriginOffset(round % 2 == 0 ? QxVant::APP::AcGeVector3d{0, 0, 0}
                                               : QxVant::APP::AcGeVector3d{Unit() * size, Unit() * size, 7});
  }

  label_test::RecordingHost host_;
  QxVantAppAsynchCMDManager::CPipeLabelMng* mng_ = nullptr;
  std::mt19937_64 random_{6};
  std::uniform_real_distribution<double> unit_{-1, 1};
};

}  // namespace label_reference

#endif  // QXVANT_TESTS_LABEL_LABEL_REFERENCE_CHECKS_H_
