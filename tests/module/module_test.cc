// The module seam: one instance per type, made on first use, destroyed newest
// first at Reset; objects registered to exist at load are made at once and
// again after every Reset.
#include "module/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qxvant {
namespace {

// Never destroyed: the module destroys its objects (the load-time one
// among them) at exit, after this file's statics.
std::vector<std::string>& Events() {
  static auto* events = new std::vector<std::string>();
  return *events;
}

template <int N>
struct Tracked {
  Tracked() { Events().push_back("make " + std::to_string(N)); }
  ~Tracked() { Events().push_back("destroy " + std::to_string(N)); }
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module::Reset();
    Events().clear();
  }
  void TearDown() override { Module::Reset(); }
};

TEST_F(ModuleTest, OneInstancePerTypeMadeOnFirstUse) {
  EXPECT_FALSE(Module::Exists<Tracked<1>>());
  Tracked<1>& first = Module::Get<Tracked<1>>();
  EXPECT_EQ(&first, &Module::Get<Tracked<1>>());
  EXPECT_TRUE(Module::Exists<Tracked<1>>());
  EXPECT_EQ(Events(), (std::vector<std::string>{"make 1"}));
}

TEST_F(ModuleTest, ResetDestroysNewestFirstAndForgetsTheHostBlock) {
  Module::Get<Tracked<1>>();
  Module::Get<Tracked<2>>();
  Module::Host().entries[0] = &Events();
  Module::Reset();
  EXPECT_EQ(Events(), (std::vector<std::string>{"make 1", "make 2", "destroy 2", "destroy 1"}));
  EXPECT_FALSE(Module::Exists<Tracked<1>>());
  EXPECT_EQ(Module::Host().entries[0], nullptr);
}

TEST_F(ModuleTest, AfterResetTheNextUseMakesANewInstance) {
  Module::Get<Tracked<5>>();
  Module::Get<Tracked<5>>();
  Module::Reset();
  EXPECT_FALSE(Module::Exists<Tracked<5>>());
  Module::Get<Tracked<5>>();
  EXPECT_TRUE(Module::Exists<Tracked<5>>());
  EXPECT_EQ(Events(), (std::vector<std::string>{"make 5", "destroy 5", "make 5"}));
}

TEST_F(ModuleTest, LoadTimeObjectsAreMadeAtOnceAndAgainAfterEveryReset) {
  // Registered once for the whole program, as a static registrar would.
  static const bool registered = Module::CreateAtLoad<Tracked<3>>();
  ASSERT_TRUE(registered);
  Events().clear();
  Module::Reset();
  EXPECT_TRUE(Module::Exists<Tracked<3>>());
  Module::Get<Tracked<4>>();
  Module::Reset();
  EXPECT_EQ(Events(), (std::vector<std::string>{"destroy 3", "make 3", "make 4", "destroy 4", "destroy 3",
                                                "make 3"}));
}

}  // namespace
}  // namespace qxvant
