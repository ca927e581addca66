#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "datablock/data_block_file.h"
#include "entry/module.h"
#include "pipe/pipe_listeners.h"
#include "platform/window.h"
#include "recording_host.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using pipe_test::RecordingHost;
using Qx3DViewAPI::DataBinExtention;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-9;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The window the view size is read from; none unless a test says so.
bool g_has_window = false;
int32_t g_width = 0;
int32_t g_height = 0;
bool WindowSize(int32_t* width, int32_t* height) {
  if (!g_has_window) return false;
  *width = g_width;
  *height = g_height;
  return true;
}

DataBinExtention Doubles(const std::vector<double>& values) {
  datablock::CDataBlockFile stream;
  for (double v : values) stream.WriteDouble(v);
  DataBinExtention payload;
  payload.blocks.push_back(stream.TakeBytes());
  return payload;
}

#define EXPECT_POINT(point, ex, ey, ez)          \
  do {                                           \
    EXPECT_NEAR((point).x, (ex), kTolerance);    \
    EXPECT_NEAR((point).y, (ey), kTolerance);    \
    EXPECT_NEAR((point).z, (ez), kTolerance);    \
  } while (0)

class PipeViewListenersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    qxvant::Module::Host() = host_.Block();
    g_has_window = false;
    platform::SetMainWindowSource(&WindowSize);
  }
  void TearDown() override {
    platform::SetMainWindowSource(nullptr);
    qxvant::Module::Reset();
  }

  void SetWindow(int32_t width, int32_t height) {
    g_has_window = true;
    g_width = width;
    g_height = height;
  }

  // The box (0, 0, 0) - (2, 2, 2) seen from +Z.
  bool Extents(const std::vector<double>& direction = {0, 0, 1}) {
    std::vector<double> values = {0, 0, 0, 2, 2, 2};
    values.insert(values.end(), direction.begin(), direction.end());
    return extents_.OnCustomData(Doubles(values), out_);
  }

  void ExpectCameraUntouched() {
    EXPECT_EQ(host_.cameraSets, 0);
    EXPECT_POINT(host_.camera.eye, 0, 0, 0);
    EXPECT_POINT(host_.camera.lookAt, 100, 0, 0);
  }

  RecordingHost host_;
  CPipeSetCameraListener camera_;
  CPipeSetExtentsListener extents_;
  DataBinExtention out_;
};

TEST_F(PipeViewListenersTest, CameraMovesPointsByTheOriginOffsetAndKeepsTheRest) {
  host_.originOffset = {10, 0, 0};
  host_.camera.fov = 0.7;
  host_.camera.flag = 1;
  host_.camera.up = {0, 1, 0};
  ASSERT_TRUE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_EQ(host_.cameraSets, 1);
  EXPECT_POINT(host_.camera.eye, 11, 2, 3);
  EXPECT_POINT(host_.camera.lookAt, 14, 5, 6);
  EXPECT_EQ(host_.camera.fov, 0.7);
  EXPECT_EQ(host_.camera.flag, 1);
  EXPECT_POINT(host_.camera.up, 0, 1, 0);
  EXPECT_TRUE(out_.blocks.empty());
  EXPECT_TRUE(camera_.OnNotify(DataBinExtention()));
}

TEST_F(PipeViewListenersTest, CameraWithoutSceneHasNoOffset) {
  qxvant::Module::Host().entries[1] = nullptr;
  ASSERT_TRUE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_POINT(host_.camera.eye, 1, 2, 3);
  EXPECT_POINT(host_.camera.lookAt, 4, 5, 6);
}

TEST_F(PipeViewListenersTest, CameraRefusesBadRequestsAndLeavesTheCameraAlone) {
  DataBinExtention forty = Doubles({1, 2, 3, 4, 5, 6});
  forty.blocks[0].resize(40);
  EXPECT_FALSE(camera_.OnCustomData(forty, out_));
  EXPECT_FALSE(camera_.OnCustomData(DataBinExtention(), out_));
  DataBinExtention tiny;
  tiny.blocks.push_back({0, 0, 0});
  EXPECT_FALSE(camera_.OnCustomData(tiny, out_));
  // Non-finite numbers, or ones the offset pushes past the largest double.
  EXPECT_FALSE(camera_.OnCustomData(Doubles({kNaN, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, kInf, 6}), out_));
  host_.originOffset = {std::numeric_limits<double>::max(), 0, 0};
  EXPECT_FALSE(camera_.OnCustomData(Doubles({std::numeric_limits<double>::max(), 0, 0, 0, 0, 0}), out_));
  ExpectCameraUntouched();
}

TEST_F(PipeViewListenersTest, CameraNeedsAViewThatAnswers) {
  host_.cameraReadable = false;
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1}), out_));
  qxvant::Module::Host().entries[2] = nullptr;
  EXPECT_FALSE(camera_.OnCustomData(Doubles({1, 2, 3, 4, 5, 6}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1}), out_));
  EXPECT_EQ(host_.cameraSets, 0);
}

TEST_F(PipeViewListenersTest, ExtentsWithoutWindowSizeUsesAspectFactorTwo) {
  ASSERT_TRUE(Extents());
  EXPECT_POINT(host_.camera.lookAt, 1, 1, 1);
  EXPECT_POINT(host_.camera.eye, 1, 1, 1 + 2.2 * std::sqrt(3.0));
  EXPECT_EQ(host_.camera.fov, kPi / 2);
  EXPECT_EQ(qxvant::Module::Metrics().width, 0);
  EXPECT_TRUE(extents_.OnNotify(DataBinExtention()));
}

TEST_F(PipeViewListenersTest, ExtentsWithAWideWindowUsesTheDiagonalOverTheHeight) {
  SetWindow(1000, 500);
  ASSERT_TRUE(Extents());
  EXPECT_EQ(qxvant::Module::Metrics().width, 1000);
  EXPECT_EQ(qxvant::Module::Metrics().height, 500);
  EXPECT_POINT(host_.camera.eye, 1, 1, 1 + 1.1 * std::sqrt(15.0));
}

TEST_F(PipeViewListenersTest, ExtentsAspectFactorCases) {
  struct Case {
    bool window;
    int32_t width;
    int32_t height;
    double factor;
  };
  const Case cases[] = {
      {true, 500, 1000, std::sqrt(5.0)},
      {true, 800, 800, std::sqrt(2.0)},
      {true, 1000, 0, 2.0},  // a zero side says nothing about the shape
      {true, -10, 20, 2.0},
      // Squares beyond 32 bits.
      {true, 100000, 100000, std::sqrt(2.0)},
      {false, 0, 0, 2.0},
  };
  for (const Case& c : cases) {
    host_.camera = Qx3DViewAPI::HostCamera();
    g_has_window = c.window;
    g_width = c.width;
    g_height = c.height;
    ASSERT_TRUE(Extents());
    EXPECT_NEAR(host_.camera.eye.z, 1 + c.factor * 1.1 * std::sqrt(3.0), kTolerance) << c.width;
  }
}

TEST_F(PipeViewListenersTest, ExtentsOffsetMovesTheBoxButNotTheDirection) {
  host_.originOffset = {10, 20, 30};
  ASSERT_TRUE(extents_.OnCustomData(Doubles({0, 0, 0, 2, 2, 2, 0, 3, 4}), out_));
  EXPECT_POINT(host_.camera.lookAt, 11, 21, 31);
  const double distance = 2.2 * std::sqrt(3.0);
  EXPECT_POINT(host_.camera.eye, 11, 21 + distance * 0.6, 31 + distance * 0.8);
}

TEST_F(PipeViewListenersTest, ExtentsOfADegenerateBoxPutsTheEyeOnTheCentre) {
  ASSERT_TRUE(extents_.OnCustomData(Doubles({5, 6, 7, 5, 6, 7, 1, 0, 0}), out_));
  EXPECT_POINT(host_.camera.lookAt, 5, 6, 7);
  EXPECT_POINT(host_.camera.eye, 5, 6, 7);
}

TEST_F(PipeViewListenersTest, ExtentsWithoutAUsableDirectionLeavesTheCameraAlone) {
  const std::vector<std::vector<double>> directions = {
      {0, 0, 0.005}, {0, 0, 0}, {0.01, 0, 0}, {kNaN, 0, 1}, {kInf, 0, 0}};
  for (const auto& direction : directions) EXPECT_FALSE(Extents(direction)) << direction[0];
  ExpectCameraUntouched();
  EXPECT_TRUE(Extents({0, 0.0101, 0}));
}

TEST_F(PipeViewListenersTest, ExtentsDirectionLengthDoesNotMatter) {
  ASSERT_TRUE(Extents({0, 0, 250}));
  EXPECT_POINT(host_.camera.eye, 1, 1, 1 + 2.2 * std::sqrt(3.0));
}

TEST_F(PipeViewListenersTest, ExtentsFieldOfViewCases) {
  // A zero or broken field of view would send the eye to infinity: the
  // camera record's right angle stands in. A field so wide that the fit
  // comes out short, or reversed, keeps the 1.1 margin distance.
  struct Case {
    double fov;
    double distance;
  };
  const double r = std::sqrt(3.0);
  const Case cases[] = {
      {0.0, 2.2 * r},       {kNaN, 2.2 * r},      {kInf, 2.2 * r},    {kPi / 3, 2.2 * r * std::sqrt(3.0)},
      {kPi, 1.1 * r},       {-kPi / 2, 1.1 * r},  {2 * kPi, 1.1 * r},
  };
  for (const Case& c : cases) {
    host_.camera = Qx3DViewAPI::HostCamera();
    host_.camera.fov = c.fov;
    ASSERT_TRUE(Extents()) << c.fov;
    EXPECT_TRUE(std::isfinite(host_.camera.eye.z)) << c.fov;
    EXPECT_NEAR(host_.camera.eye.z, 1 + c.distance, 1e-6) << c.fov;
  }
}

TEST_F(PipeViewListenersTest, ExtentsRefusesShortAndNonFiniteBoxes) {
  DataBinExtention short_block = Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1});
  short_block.blocks[0].resize(64);
  EXPECT_FALSE(extents_.OnCustomData(short_block, out_));
  EXPECT_FALSE(extents_.OnCustomData(DataBinExtention(), out_));
  DataBinExtention tiny;
  tiny.blocks.push_back({1, 2, 3});
  EXPECT_FALSE(extents_.OnCustomData(tiny, out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, kNaN, 2, 2, 2, 0, 0, 1}), out_));
  EXPECT_FALSE(extents_.OnCustomData(Doubles({0, 0, 0, kInf, 2, 2, 0, 0, 1}), out_));
  const double big = std::numeric_limits<double>::max();
  EXPECT_FALSE(extents_.OnCustomData(Doubles({-big, 0, 0, big, 0, 0, 0, 0, 1}), out_));
  ExpectCameraUntouched();
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
