// The sources a simulation host substitutes: tick count and main window.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

// Only 16 below the wrap of the 32-bit count, so it is easy to tell from a real reading.
uint32_t FixedTick() { return 0xFFFFFFF0u; }

bool FixedWindow(int32_t* width, int32_t* height) {
  *width = 1280;
  *height = 720;
  return true;
}

bool NoWindow(int32_t* /*width*/, int32_t* /*height*/) { return false; }

class SourcesTest : public ::testing::Test {
 protected:
  // The sources outlast a test, so both are put back here even when an assertion ended the test
  // early.
  void TearDown() override {
    platform::SetTickSource(nullptr);
    platform::SetMainWindowSource(nullptr);
  }
};

TEST_F(SourcesTest, TickCountAdvancesInMilliseconds) {
  const uint32_t start = platform::TickCountMs();
  platform::SleepMs(30);
  // Unsigned difference: correct across the wrap of the 32-bit count.
  const uint32_t elapsed = platform::TickCountMs() - start;
  // The bound of 25 after a 30 ms sleep leaves room for a coarse clock. A start of 0xFFFFFFF0 and
  // an end of 0x0000000E, for example, still give 30.
  EXPECT_GE(elapsed, 25u);
  EXPECT_LT(elapsed, 60000u);
}

TEST_F(SourcesTest, TickSourceReplacesAndNullRestoresTheSystemCount) {
  platform::SetTickSource(&FixedTick);
  EXPECT_EQ(platform::TickCountMs(), 0xFFFFFFF0u);
  platform::SetTickSource(nullptr);
  const uint32_t real = platform::TickCountMs();
  platform::SleepMs(5);
  // Differing from the fixed value proves that null removed the source; the next check proves that
  // the count moves again.
  EXPECT_NE(platform::TickCountMs(), 0xFFFFFFF0u);
  EXPECT_GE(platform::TickCountMs() - real, 1u);
}

TEST_F(SourcesTest, WindowSourceAnswersForTheMainWindow) {
  platform::SetMainWindowSource(&FixedWindow);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);

  platform::SetMainWindowSource(&NoWindow);
  // Values that no source here supplies, so any write to the outputs would show.
  width = 7;
  height = 8;
  EXPECT_FALSE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 7) << "no window leaves the output";
  EXPECT_EQ(height, 8);
}

TEST_F(SourcesTest, ATestProgramHasNoMainWindowOfItsOwn) {
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_FALSE(platform::MainWindowClientSize(width, height));
}

}  // namespace
