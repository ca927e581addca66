/*
 * Checks that the platform code can name the binary it runs in, that too small a capacity is
 * refused, and that the path separator suits the system.
 */
#include "platform/module_path.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"

namespace {

TEST(ModulePathTest, NamesTheModuleThatHoldsThePlatformCode) {
  // Linked statically here, the platform code is part of the test program.
  std::string name;
  ASSERT_TRUE(platform::ModuleFileName(name));
  const std::string helper = test_support::HelperPath("platform_lock_holder");
  // Cut just after the last separator, so the folder keeps it: /out/helper gives /out/.
  const std::string folder = helper.substr(0, helper.find_last_of(platform::PathSeparator()) + 1);
  EXPECT_EQ(name.substr(0, folder.size()), folder);
  EXPECT_NE(name.find("platform_tests"), std::string::npos) << name;
}

TEST(ModulePathTest, FailsWhenTheNameDoesNotFit) {
  std::string name = "kept";
  std::string full;
  ASSERT_TRUE(platform::ModuleFileName(full));
  EXPECT_FALSE(platform::ModuleFileName(name, full.size()));  // no room for the terminating zero
  // A failed call must leave the caller's string as it was.
  EXPECT_EQ(name, "kept");
  EXPECT_TRUE(platform::ModuleFileName(name, full.size() + 1));
  EXPECT_EQ(name, full);
}

TEST(ModulePathTest, SeparatorIsThePlatformsOwn) {
#if defined(_WIN32)
  EXPECT_EQ(platform::PathSeparator(), '\\');
#else
  EXPECT_EQ(platform::PathSeparator(), '/');
#endif
}

}  // namespace
