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

#include "label/pipe_label_mng.h"
#include "label_settings_fixture.h"
#include "module/module.h"

namespace QxVantAppAsynchCMDManager {
namespace {

namespace fs = std::filesystem;

class SettingsFaultTest : public LabelSettingsFixture {
 protected:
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
};

TEST_F(SettingsFaultTest, EachReloadGivesTheFilesValuesOrTheDefaults) {
  WriteSettings(kGiven);
  Reload();
  ExpectGiven();

  fs::remove(SettingsFile());
  Reload();
  ExpectDefaults();

  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 251 == '[' ? 0 : (i * 7919) % 251);
  WriteSettings(garbage);
  Reload();
  ExpectDefaults();

  WriteSettings(kGiven);
  fs::permissions(SettingsFile(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Reload();
  ExpectGiven();
  fs::permissions(SettingsFile(), fs::perms::owner_write, fs::perm_options::add);

  // 10 MB of other keys before the label's: read once per reload, found.
  std::string big = "[Filler]\r\n";
  while (big.size() < 10u * 1024 * 1024) big += "f" + std::to_string(big.size()) + "=filler value\r\n";
  WriteSettings(big + kGiven);
  Reload();
  ExpectGiven();
}

#ifndef _WIN32
TEST_F(SettingsFaultTest, FifoInPlaceOfTheFileGivesTheDefaultsWithoutBlocking) {
  WriteSettings(kGiven);
  Reload();
  fs::remove(SettingsFile());
  ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0666), 0);
  auto reload = std::async(std::launch::async, [this] { Reload(); });
  ASSERT_EQ(reload.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked on the FIFO";
  reload.get();
  ExpectDefaults();
}
#endif

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
