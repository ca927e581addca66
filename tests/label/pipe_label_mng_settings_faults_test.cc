// The settings file going wrong while the plug-in runs: it vanishes, turns
// read-only, fills with garbage, grows to 10 MB or becomes a FIFO between
// reloads. Each reload gives the values the file holds, or the defaults,
// and never crashes or blocks.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "module/module.h"
#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {
namespace {

namespace fs = std::filesystem;

class SettingsFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    root_ = fs::path(::testing::TempDir()) / ("label_settings_faults_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "module");
    fs::create_directories(root_ / "Data");
    manager_ = &CPipeLabelMng::GetInstance();
    manager_->SetModuleDirectory((root_ / "module").string());
  }
  void TearDown() override {
    qxvant::Module::Reset();
    std::error_code ignored;
    fs::permissions(File(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path File() const { return root_ / "Data" / "QxVantAppPipe3DLabel.dll.ini"; }
  void Write(const std::string& text) {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Both reloads of the running plug-in.
  void Reload() {
    manager_->ReloadShowSettings();
    manager_->LoadSettings();
  }
  void ExpectDefaults() {
    EXPECT_FALSE(manager_->ShowPipeLabel);
    EXPECT_DOUBLE_EQ(manager_->ShowDistance, 200);
    EXPECT_DOUBLE_EQ(manager_->TextHeight, 0.6);
  }
  void ExpectGiven() {
    EXPECT_TRUE(manager_->ShowPipeLabel);
    EXPECT_DOUBLE_EQ(manager_->ShowDistance, 350);
    EXPECT_DOUBLE_EQ(manager_->TextHeight, 1.5);
  }

  static constexpr const char* kGiven = "[Label]\r\nShowPipeLabel=1\r\nShowDistance=350\r\n[Text]\r\nHeight=1.5\r\n";
  fs::path root_;
  CPipeLabelMng* manager_ = nullptr;
};

TEST_F(SettingsFaultTest, EachReloadGivesTheFilesValuesOrTheDefaults) {
  Write(kGiven);
  Reload();
  ExpectGiven();

  fs::remove(File());
  Reload();
  ExpectDefaults();

  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 251 == '[' ? 0 : (i * 7919) % 251);
  Write(garbage);
  Reload();
  ExpectDefaults();

  Write(kGiven);
  fs::permissions(File(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Reload();
  ExpectGiven();
  fs::permissions(File(), fs::perms::owner_write, fs::perm_options::add);

  // 10 MB of other keys before the label's: read once per reload, found.
  std::string big = "[Filler]\r\n";
  while (big.size() < 10u * 1024 * 1024) big += "f" + std::to_string(big.size()) + "=filler value\r\n";
  Write(big + kGiven);
  Reload();
  ExpectGiven();
}

#ifndef _WIN32
TEST_F(SettingsFaultTest, FifoInPlaceOfTheFileGivesTheDefaultsWithoutBlocking) {
  Write(kGiven);
  Reload();
  fs::remove(File());
  ASSERT_EQ(mkfifo(File().c_str(), 0666), 0);
  auto reload = std::async(std::launch::async, [this] { Reload(); });
  ASSERT_EQ(reload.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked on the FIFO";
  reload.get();
  ExpectDefaults();
}
#endif

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
