// The camera and extents listeners against a second, plain working of their
// rules on seeded random requests: the points moved by the origin offset, the
// box's centre and radius, the aspect factor of the window, the distance that
// fits the box in the field of view, and the eye along the request's
// direction; everything else of the camera goes back as the host gave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "qxvant/codec/data_block_file.h"
#include "pipe/pipe_listeners.h"
#include "pipe_host_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::HostCamera;
using Triple = std::array<double, 3>;

DataBinExtention Doubles(const std::vector<double>& values) {
  datablock::CDataBlockFile stream;
  for (double v : values) stream.WriteDouble(v);
  DataBinExtention payload;
  payload.blocks.push_back(stream.TakeBytes());
  return payload;
}

double Length(const Triple& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between two vectors, in degrees.
double DegreesBetween(const Triple& a, const Triple& b) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Length(a) * Length(b));
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / std::acos(-1.0);
}

// The camera the listener is expected to hand over, or none when it must
// answer false and leave the camera alone.
std::optional<HostCamera> ExpectedExtents(const HostCamera& host, const Triple& offset,
                                          const std::optional<std::array<int32_t, 2>>& window,
                                          const std::vector<double>& request) {
  HostCamera camera = host;
  Triple p, q, v;
  for (int i = 0; i < 3; ++i) {
    p[i] = request[i] + offset[i];
    q[i] = request[3 + i] + offset[i];
    v[i] = request[6 + i];
  }
  Triple h, centre;
  for (int i = 0; i < 3; ++i) {
    h[i] = (q[i] - p[i]) * 0.5;
    centre[i] = p[i] + h[i];
  }
  const double radius = Length(h);
  double factor = 2.0;
  if (window && (*window)[0] != 0 && (*window)[1] != 0) {
    const int64_t w = (*window)[0], ht = (*window)[1];
    factor = std::sqrt(static_cast<double>(w * w + ht * ht)) / static_cast<double>(std::min(w, ht));
  }
  const double fit = factor * (1.1 * radius) / std::tan(host.fov * 0.5);
  const double distance = std::max(fit, 1.1 * radius);
  const double l = Length(v);
  if (!(l > 0.01)) return std::nullopt;
  camera.lookAt = {centre[0], centre[1], centre[2]};
  camera.eye = {centre[0] + distance / l * v[0], centre[1] + distance / l * v[1], centre[2] + distance / l * v[2]};
  return camera;
}

class PipeViewListenersReferenceTest : public pipe_test::PipeHostTest {
 protected:
  void ExpectCamera(const HostCamera& expected, const char* what) {
    const HostCamera& got = host_.View().Camera();
    const double scale = 1 + std::fabs(expected.eye.x) + std::fabs(expected.eye.y) + std::fabs(expected.eye.z) +
                         std::fabs(expected.lookAt.x) + std::fabs(expected.lookAt.y) + std::fabs(expected.lookAt.z);
    const double tolerance = 1e-12 * scale;
    EXPECT_NEAR(got.eye.x, expected.eye.x, tolerance) << what;
    EXPECT_NEAR(got.eye.y, expected.eye.y, tolerance) << what;
    EXPECT_NEAR(got.eye.z, expected.eye.z, tolerance) << what;
    EXPECT_NEAR(got.lookAt.x, expected.lookAt.x, tolerance) << what;
    EXPECT_NEAR(got.lookAt.y, expected.lookAt.y, tolerance) << what;
    EXPECT_NEAR(got.lookAt.z, expected.lookAt.z, tolerance) << what;
    // Bit for bit: the listeners change nothing but the two points.
    EXPECT_EQ(got.fov, expected.fov) << what;
    EXPECT_EQ(got.flag, expected.flag) << what;
    EXPECT_EQ(got.up.x, expected.up.x) << what;
    EXPECT_EQ(got.up.y, expected.up.y) << what;
    EXPECT_EQ(got.up.z, expected.up.z) << what;
  }

  CPipeSetCameraListener camera_;
  CPipeSetExtentsListener extents_;
  DataBinExtention out_;
};

// Random cameras, offsets, windows and requests. The host's up is kept at
// least 5 degrees off the new line of sight (an up along it is replaced, on
// purpose, and checked elsewhere).
TEST_F(PipeViewListenersReferenceTest, RandomRequestsMoveTheCameraAsTheRulesSay) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<double> fov(0.05, 3.0);
  std::uniform_int_distribution<int32_t> side(0, 3000);
  int moved = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    HostCamera host;
    host.eye = {coordinate(random), coordinate(random), coordinate(random)};
    host.lookAt = {coordinate(random), coordinate(random), coordinate(random)};
    host.fov = fov(random);
    host.flag = static_cast<uint8_t>(round % 3);
    host.up = {unit(random), unit(random), unit(random)};
    const Triple up = {host.up.x, host.up.y, host.up.z};
    const Triple offset = round % 4 == 0 ? Triple{0, 0, 0} : Triple{coordinate(random), coordinate(random), coordinate(random)};
    std::optional<std::array<int32_t, 2>> window;
    if (round % 5 != 0) window = std::array<int32_t, 2>{side(random), side(random)};
    host_.View().PlaceCamera(host);
    host_.Scene().SetOriginOffset({offset[0], offset[1], offset[2]});
    host_.SetWindow(window);
    const int calls = host_.View().SetCameraCalls();

    if (round % 2 == 0) {
      std::vector<double> request(6);
      for (double& value : request) value = coordinate(random);
      const Triple sight = {request[3] - request[0], request[4] - request[1], request[5] - request[2]};
      const double off_sight = DegreesBetween(sight, up);
      if (off_sight < 5 || off_sight > 175) continue;
      HostCamera expected = host;
      expected.eye = {request[0] + offset[0], request[1] + offset[1], request[2] + offset[2]};
      expected.lookAt = {request[3] + offset[0], request[4] + offset[1], request[5] + offset[2]};
      ASSERT_TRUE(camera_.OnCustomData(Doubles(request), out_)) << round;
      EXPECT_EQ(host_.View().SetCameraCalls(), calls + 1);
      ExpectCamera(expected, "camera");
      ++moved;
    } else {
      std::vector<double> request(9);
      for (int i = 0; i < 6; ++i) request[i] = coordinate(random);
      // Directions around the shortest usable length as well as long ones.
      const double scale = round % 3 == 0 ? 0.012 : 50;
      for (int i = 6; i < 9; ++i) request[i] = unit(random) * scale;
      const Triple direction = {request[6], request[7], request[8]};
      const double off_sight = DegreesBetween(direction, up);
      if (off_sight < 5 || off_sight > 175) continue;
      const std::optional<HostCamera> expected = ExpectedExtents(host, offset, window, request);
      EXPECT_EQ(extents_.OnCustomData(Doubles(request), out_), expected.has_value()) << round;
      if (expected) {
        EXPECT_EQ(host_.View().SetCameraCalls(), calls + 1);
        ExpectCamera(*expected, "extents");
        ++moved;
      } else {
        EXPECT_EQ(host_.View().SetCameraCalls(), calls);
        ExpectCamera(host, "refused extents");
        ++refused;
      }
    }
    EXPECT_TRUE(out_.blocks.empty() && out_.children.empty());
  }
  EXPECT_GT(moved, 1000);
  EXPECT_GT(refused, 20);
}

// Blocks longer than the request read only its doubles; shorter ones are
// refused, whatever the listener.
TEST_F(PipeViewListenersReferenceTest, BlockLengthsAroundTheRequest) {
  struct Case {
    bool extents;
    std::size_t bytes;
    bool accepted;
  };
  const Case cases[] = {
      {false, 0, false}, {false, 3, false}, {false, 47, false}, {false, 48, true}, {false, 60, true},
      {true, 0, false},  {true, 8, false},  {true, 71, false},  {true, 72, true},  {true, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    HostCamera host;
    host.eye = {0, -30, 5};
    host.lookAt = {0, 0, 0};
    host_.View().PlaceCamera(host);
    host_.SetWindow(std::nullopt);
    std::vector<double> values = c.extents ? std::vector<double>{0, 0, 0, 2, 2, 2, 0, -1, 0}
                                           : std::vector<double>{1, 2, 3, 4, 5, 6};
    while (values.size() * 8 < c.bytes) values.push_back(7);
    DataBinExtention payload = Doubles(values);
    payload.blocks[0].resize(c.bytes);
    const int calls = host_.View().SetCameraCalls();
    const bool answer = c.extents ? extents_.OnCustomData(payload, out_) : camera_.OnCustomData(payload, out_);
    EXPECT_EQ(answer, c.accepted);
    EXPECT_EQ(host_.View().SetCameraCalls(), calls + (c.accepted ? 1 : 0));
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
