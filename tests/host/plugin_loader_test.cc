/*
 * Loads real shared libraries through PluginLoader and checks the run folder made for each load,
 * the functions taken from the copy inside it, and the cleanup at unload. Every test works under
 * its own temporary root, so whatever a loader leaves behind can be counted. The later tests also
 * attach the loaded functions to a ReferenceHost. There the order is load, attach, call entry
 * codes, detach, unload, so the host lets go of the functions before their library goes.
 */
#include "host/plugin_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/system_texts.h"
#include "host/reference_host.h"
#include "qxvant/message_ids.h"

namespace vanthost {
namespace {

namespace fs = std::filesystem;
namespace ids = QxVantAppAsynchCMDManager;

const char kSettings[] = "[Label]\nShowPipeLabel=1\n";

class PluginLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // Tests run in parallel processes whose seeds may match: the test's name
    // keeps their roots apart.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    root_ = fs::temp_directory_path() / ("vanthost-loader-test-" + std::string(unit.current_test_info()->name()) +
                                         "-" + std::to_string(unit.random_seed()));
    // A run that was cut short may have left this folder behind, and its contents would be counted
    // by Leftovers.
    fs::remove_all(root_, ec);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Everything left in the temporary root.
  std::size_t Leftovers() const {
    // Counts direct entries only: a forgotten run folder is one, however much it holds.
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(root_); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  fs::path root_;
};

TEST_F(PluginLoaderTest, LoadsAPrivateCopyWithItsOwnDataFolder) {
  PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(QXVANT_PLUGIN_PATH, std::string(kSettings), error, root_.string())) << error;
  const fs::path copy = loader.CopyPath();
  EXPECT_EQ(copy.parent_path().filename(), "bin");
  EXPECT_EQ(copy.filename(), fs::path(QXVANT_PLUGIN_PATH).filename());
  // Searching back from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(copy.parent_path().parent_path().filename().string().rfind("run-", 0), 0u);
  EXPECT_EQ(fs::path(loader.SettingsPath()), copy.parent_path().parent_path() / "Data" / texts::kSettingsFileName);
  EXPECT_EQ(loader.ReadSettingsFile(), std::optional<std::string>(kSettings));
  ASSERT_NE(loader.Functions().entry, nullptr);
  ASSERT_NE(loader.Functions().setPlatformHooks, nullptr);
  // Kept before Unload, as the path is needed afterwards to see that the folder is gone.
  const std::string run_dir = loader.RunDir();
  loader.Unload();
  EXPECT_FALSE(fs::exists(run_dir));
  EXPECT_FALSE(loader.Loaded());
  EXPECT_EQ(Leftovers(), 0u);
  loader.Unload();  // twice is harmless
}

TEST_F(PluginLoaderTest, NoSettingsMeansNoSettingsFile) {
  PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(QXVANT_PLUGIN_PATH, std::nullopt, error, root_.string())) << error;
  // The Data folder is there even when no settings file is written into it.
  EXPECT_TRUE(fs::is_directory(fs::path(loader.RunDir()) / "Data"));
  EXPECT_FALSE(loader.ReadSettingsFile().has_value());
}

TEST_F(PluginLoaderTest, FailuresSayWhatAndLeaveNothing) {
  PluginLoader loader;
  std::string error;
  EXPECT_FALSE(loader.Load((root_ / "missing.so").string(), std::nullopt, error, root_.string()));
  EXPECT_NE(error.find("missing.so"), std::string::npos) << error;
  // This file exists, so the failure comes from loading it and not from finding it. The same
  // loader is used again after its first failure.
  const fs::path junk = root_ / "junk.so";
  std::ofstream(junk) << "not a library";
  EXPECT_FALSE(loader.Load(junk.string(), std::nullopt, error, root_.string()));
  EXPECT_NE(error.find("loading"), std::string::npos) << error;
  // The junk file lies in the counted root and has to go before the count can be zero.
  fs::remove(junk);
  EXPECT_EQ(Leftovers(), 0u);
  EXPECT_FALSE(loader.Loaded());
}

// Only the entry function is required: a build without the hooks export runs
// on its own clock.
TEST_F(PluginLoaderTest, TakesABuildWithOnlyTheEntryFunction) {
  PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(QXVANT_ENTRY_ONLY_PLUGIN_PATH, std::nullopt, error, root_.string())) << error;
  EXPECT_EQ(loader.Functions().setPlatformHooks, nullptr);
  ReferenceHost host;
  ASSERT_TRUE(host.AttachPlugin(loader.Functions()));
  int32_t value = 0;
  EXPECT_TRUE(host.CallEntry(4, &value));
  EXPECT_EQ(value, 116);
  host.DetachPlugin();
  loader.Unload();
  EXPECT_EQ(Leftovers(), 0u);
}

// One session of a host with the loaded plug-in: bind, answer, unbind.
void RunSession(const fs::path& root) {
  PluginLoader loader;
  std::string error;
  // A failed ASSERT returns from this helper only; the calling test still goes on to its next
  // session.
  ASSERT_TRUE(loader.Load(QXVANT_PLUGIN_PATH, std::string(kSettings), error, root.string())) << error;
  ReferenceHost host;
  ASSERT_TRUE(host.AttachPlugin(loader.Functions()));
  int32_t value = 0;
  EXPECT_TRUE(host.CallEntry(4, &value));
  EXPECT_EQ(value, 116);
  ASSERT_TRUE(host.CallEntry(3));
  EXPECT_EQ(host.Messages().Registrations().size(), 4u);  // a fresh module registers once
  EXPECT_TRUE(host.Messages().DeliverEvent(ids::kEventRegisterTypes, nullptr).result);
  EXPECT_EQ(host.Scene().ModelTypes().size(), 2u);
  EXPECT_TRUE(host.CallEntry(2));
  EXPECT_TRUE(host.Messages().Registrations().empty());
  host.DetachPlugin();
  loader.Unload();
}

// Each session expects exactly 4 registrations and 2 model types, so the second one shows that the
// counts start afresh after an unload.
TEST_F(PluginLoaderTest, TheRealPluginLoadsTwiceInOneProcess) {
  RunSession(root_);
  RunSession(root_);
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(PluginLoaderTest, TwoCopiesAtOnceKeepTheirOwnState) {
  PluginLoader first_loader, second_loader;
  std::string error;
  ASSERT_TRUE(first_loader.Load(QXVANT_PLUGIN_PATH, std::nullopt, error, root_.string())) << error;
  ASSERT_TRUE(second_loader.Load(QXVANT_PLUGIN_PATH, std::nullopt, error, root_.string())) << error;
  EXPECT_NE(first_loader.RunDir(), second_loader.RunDir());
  // Different entry addresses show two separate images in the process; one shared image would give
  // both loaders the same address and the same state.
  EXPECT_NE(first_loader.Functions().entry, second_loader.Functions().entry);
  // Declared after the loaders and so destroyed before them, even when a failed ASSERT skips the
  // detach calls below.
  ReferenceHost first, second;
  ASSERT_TRUE(first.AttachPlugin(first_loader.Functions()));
  ASSERT_TRUE(second.AttachPlugin(second_loader.Functions()));
  ASSERT_TRUE(first.CallEntry(3));
  ASSERT_TRUE(first.CallEntry(3));  // registers again in the first module only
  ASSERT_TRUE(second.CallEntry(3));
  // Each call of code 3 adds four registrations: two calls make 8 here, one makes 4 in the second
  // host.
  EXPECT_EQ(first.Messages().Registrations().size(), 8u);
  EXPECT_EQ(second.Messages().Registrations().size(), 4u);
  // Delivered through the second host alone, so model types in the first scene would mean the
  // copies share something.
  EXPECT_TRUE(second.Messages().DeliverEvent(ids::kEventRegisterTypes, nullptr).result);
  EXPECT_TRUE(first.Scene().ModelTypes().empty());
  EXPECT_EQ(second.Scene().ModelTypes().size(), 2u);
  first.DetachPlugin();
  second.DetachPlugin();
}

}  // namespace
}  // namespace vanthost
