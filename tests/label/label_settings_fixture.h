// A fresh module and a label manager whose settings file lives in a
// directory of the running test's own:
// <root>/module/../Data/QxVantAppPipe3DLabel.dll.ini.
#ifndef QXVANT_TESTS_LABEL_LABEL_SETTINGS_FIXTURE_H_
#define QXVANT_TESTS_LABEL_LABEL_SETTINGS_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "label/pipe_label_mng.h"
#include "module/module.h"

namespace QxVantAppAsynchCMDManager {

// Gives each test a module state, directory tree and settings path of its own. SetUp resets the
// module, builds the tree and only then points the shared label manager at its module directory,
// from which the Data directory is reached as a sibling. No settings file exists until a test
// calls WriteSettings, which replaces the whole text; TearDown resets the module again and removes
// the tree.
class LabelSettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterized tests contain slashes, which would otherwise split the name into
    // nested directories.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("label_settings_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "module");
    std::filesystem::create_directories(root_ / "Data");
    manager_ = &CPipeLabelMng::GetInstance();
    manager_->SetModuleDirectory((root_ / "module").string());
  }
  void TearDown() override {
    qxvant::Module::Reset();
    std::error_code ignored;
    // A test may have left the file read-only.
    std::filesystem::permissions(SettingsFile(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // The error code overload keeps a failed removal from throwing out of TearDown; SetUp uses the
    // throwing one, so a stale tree cannot go unnoticed.
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path SettingsFile() const { return root_ / "Data" / "QxVantAppPipe3DLabel.dll.ini"; }
  void WriteSettings(const std::string& text) {
    std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path root_;
  CPipeLabelMng* manager_ = nullptr;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_TESTS_LABEL_LABEL_SETTINGS_FIXTURE_H_
