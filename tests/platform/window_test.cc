// The host's main window as the Windows layer finds it. Other platforms
// have no windows of their own; their answer is pinned in sources_test.cc.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include "platform/win/windows_api.h"
#include "platform/window.h"

namespace {

bool FixedWindow(int32_t* width, int32_t* height) {
  *width = 1280;
  *height = 720;
  return true;
}

// A visible top-level window of this thread with the given client size, as
// a host application's main window is.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "QxVantPlatformTestWindow";
    RegisterClassA(&window_class);
    RECT frame{0, 0, 400, 300};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowExA(0, window_class.lpszClassName, "main", WS_OVERLAPPEDWINDOW, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              window_class.hInstance, nullptr);
    // wine without a display (and no "null" graphics driver) makes no windows.
    if (window_ == nullptr) GTEST_SKIP() << "this system cannot create windows";
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    platform::SetMainWindowSource(nullptr);
    if (window_ != nullptr) DestroyWindow(window_);
  }

  HWND window_ = nullptr;
};

TEST_F(MainWindowTest, ClientSizeIsTheMainWindowsAndFollowsIt) {
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);

  RECT client{};
  SetWindowPos(window_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window_, &client);
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, client.right - client.left);
  EXPECT_EQ(height, client.bottom - client.top);
}

TEST_F(MainWindowTest, ASourceAnswersBeforeTheSystem) {
  platform::SetMainWindowSource(&FixedWindow);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
}

TEST_F(MainWindowTest, NoWindowOnceItIsDestroyed) {
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_FALSE(platform::MainWindowClientSize(width, height));
}

}  // namespace

#endif  // _WIN32
