#include "platform/tools_library.h"

#include <gtest/gtest.h>

#include <string>

#include "qxvant/ogre_app_tools.h"

namespace {

// This program links the tools library stand-in, so the process has it
// loaded: the run-time lookup must find the very functions the linker bound,
// under the names this toolchain gives them.
TEST(ToolsLibraryTest, FindsTheFunctionsOfTheLoadedLibrary) {
  EXPECT_EQ(platform::FindGetMouseSelectedModel(), &QxVant::APP::GetMouseSelectedModel);
  EXPECT_EQ(platform::FindSetMouseSelectedModel(), &QxVant::APP::SetMouseSelectedModel);
}

TEST(ToolsLibraryTest, TheFoundFunctionsShareTheLibrarysSelection) {
  const platform::SetMouseSelectedModelFn set_selection = platform::FindSetMouseSelectedModel();
  const platform::MouseSelectedModelFn selection = platform::FindGetMouseSelectedModel();
  ASSERT_NE(set_selection, nullptr);
  ASSERT_NE(selection, nullptr);

  set_selection("场景.管线.Pipe.A_1");
  std::string name;
  ASSERT_TRUE(QxVant::APP::GetMouseSelectedModel(name, nullptr, {}));
  EXPECT_EQ(name, "场景.管线.Pipe.A_1");

  QxVant::APP::SetMouseSelectedModel(nullptr);
  name = "kept";
  EXPECT_FALSE(selection(name, nullptr, {}));
  EXPECT_EQ(name, "kept");
}

TEST(ToolsLibraryTest, ASymbolTheLibraryDoesNotExportIsNotFound) {
  EXPECT_EQ(platform::FindToolsSymbol("GetMouseSelectedModel"), nullptr);  // the unmangled name
  EXPECT_EQ(platform::FindToolsSymbol("QxVantAPPEntryPoint"), nullptr);
}

}  // namespace
