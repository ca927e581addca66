/*
 * Tests the command that says which pipes are custom, hands out stored pipe records and looks up
 * the intersection of two pipes. The fixture resets the module, fetches the command through its
 * factory and puts records straight into the data store's maps, where the command then finds them.
 * A query's outputs are preset to values no record holds, so a test can tell a written output from
 * one left alone. The last test calls a listener directly, without the fixture.
 */
#include "pipe/pipe_base_vant_cmd.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "pipe/pipe_listeners.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// Only the x values are parameters: two different ones, such as 1 and 2, are enough to show
// whether the points came back swapped.
InsectInfo Result(double first_x, double second_x, const std::string& text, bool intersects = true) {
  InsectInfo info;
  info.intersects = intersects;
  info.firstPoint[0] = first_x;
  info.secondPoint[0] = second_x;
  info.text = text;
  return info;
}

class PipeBaseVantCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the command is fetched, so the pointer is taken from the module state
    // the test then works with.
    qxvant::Module::Reset();
    ASSERT_TRUE(GetAsynchPipeBaseVantCmd(cmd_));
  }
  void TearDown() override { qxvant::Module::Reset(); }

  // Asks the query with outputs preset to 9s and "unset".
  bool Query(const std::string& first, const std::string& second) {
    for (int i = 0; i < 3; ++i) first_[i] = second_[i] = 9;
    text_ = "unset";
    return cmd_->QueryInsection(first, second, first_, second_, text_, 0);
  }

  CPipeDataStore& store() { return *GetPipeDataStore(); }

  IVantCmd* cmd_ = nullptr;
  double first_[3] = {9, 9, 9};
  double second_[3] = {9, 9, 9};
  std::string text_;
};

TEST_F(PipeBaseVantCmdTest, FactoriesGiveTheOneCommandAndNoCadCommand) {
  IVantCmd* again = nullptr;
  ASSERT_TRUE(GetAsynchPipeBaseVantCmd(again));
  EXPECT_EQ(again, cmd_);
  EXPECT_NE(dynamic_cast<CPipeBaseVantCmd*>(cmd_), nullptr);

  ICADCmd other;
  // The pointer starts out set, so the null found below can only come from the factory, which
  // clears it as well as returning false.
  ICADCmd* cad = &other;
  EXPECT_FALSE(GetAsynchPipeBaseCADCmd(cad));
  EXPECT_EQ(cad, nullptr);
}

TEST_F(PipeBaseVantCmdTest, CustomPrefixAndCustomEntities) {
  EXPECT_EQ(cmd_->GetCustomPrefix(), "Custom");
  struct Case {
    const char* name;
    bool custom;
  };
  // The prefix counts only at the very start, in this letter case and with its dot; what follows
  // the dot may be empty.
  const Case cases[] = {{"Custom.A_B_7", true}, {"Custom.X.Y", true},  {"Custom.", true},
                        {"Custom", false},      {"CustomA.B", false},  {"custom.A_B_7", false},
                        {"", false},            {".Custom", false},    {"X.Custom.A_B_7", false}};
  for (const Case& c : cases) EXPECT_EQ(cmd_->IsCustomEntity(c.name), c.custom) << c.name;
}

TEST_F(PipeBaseVantCmdTest, GetCustomPipeCopiesTheStoredRecord) {
  EntityInfo stored;
  stored.name = "Custom.A_B_7";
  stored.colour = {1, 2, 3, 4};
  store().CustomPipes["7"] = stored;

  EntityInfo entity;
  // The key is the last piece of the name, here "7", so the record is found though the rest of the
  // name differs. The entity handed back bears the stored name, not the one asked for.
  ASSERT_TRUE(cmd_->GetCustomPipe("\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.X_Y_7", entity, 0));
  EXPECT_EQ(entity.name, "Custom.A_B_7");
  EXPECT_EQ(entity.colour, stored.colour);

  EntityInfo untouched;
  untouched.name = "kept";
  // Key "8" is not stored, and the next name has a single underscore; both calls fail and must not
  // write to the entity.
  EXPECT_FALSE(cmd_->GetCustomPipe("Custom.A_B_8", untouched, 0));
  EXPECT_FALSE(cmd_->GetCustomPipe("Custom.A_B", untouched, 0));
  EXPECT_EQ(untouched.name, "kept");
}

// The points come back in the order the pipes are named, whichever way round
// the record was stored; a record under the smaller name first wins.
TEST_F(PipeBaseVantCmdTest, QueryFindsTheRecordAndOrdersItsPointsAsThePipesAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, InsectInfo>> stored;
    std::string first, second;
    double first_x, second_x;
    const char* text;
  };
  const Case cases[] = {
      {"stored a_b, asked a, b", {{"a_b", Result(1, 2, "ab")}}, "a", "b", 1, 2, "ab"},
      {"stored a_b, asked b, a", {{"a_b", Result(1, 2, "ab")}}, "b", "a", 2, 1, "ab"},
      {"stored b_a, asked b, a", {{"b_a", Result(2, 1, "ba")}}, "b", "a", 2, 1, "ba"},
      {"stored b_a, asked a, b", {{"b_a", Result(2, 1, "ba")}}, "a", "b", 1, 2, "ba"},
      {"both stored: the smaller name first counts",
       {{"a_b", Result(1, 2, "ab")}, {"b_a", Result(20, 10, "ba")}},
       "b",
       "a",
       2,
       1,
       "ab"},
      // 確 (B4 5F) is greater than any single-byte name.
      {"names ordered by character", {{"z_\xB4\x5F", Result(1, 2, "z")}}, "\xB4\x5F", "z", 2, 1, "z"},
      {"one pipe with itself", {{"a_a", Result(1, 2, "aa")}}, "a", "a", 1, 2, "aa"},
      // "a" + "_" + "a_a" and "a_a" + "_" + "a" are one key: the order of the
      // names, not the key found, says whether the points swap.
      {"one key for both orders, asked a, a_a", {{"a_a_a", Result(1, 2, "x")}}, "a", "a_a", 1, 2, "x"},
      {"one key for both orders, asked a_a, a", {{"a_a_a", Result(1, 2, "x")}}, "a_a", "a", 2, 1, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A record left from the case before could answer instead: an old "a_b" would win over the
    // "b_a" of the third case.
    store().PipeCollisions.clear();
    for (const auto& record : c.stored) store().PipeCollisions[record.first] = record.second;
    // With "a_b" stored as 1 and 2, asking for b and a gives 2 as the first x and 1 as the second;
    // the text stays as stored.
    ASSERT_TRUE(Query(c.first, c.second));
    // Every coordinate is written: the records' y and z are 0, the outputs' 9.
    EXPECT_EQ(std::vector<double>(first_, first_ + 3), (std::vector<double>{c.first_x, 0, 0}));
    EXPECT_EQ(std::vector<double>(second_, second_ + 3), (std::vector<double>{c.second_x, 0, 0}));
    EXPECT_EQ(text_, c.text);
  }
}

TEST_F(PipeBaseVantCmdTest, QueryWithoutResultLeavesTheOutputsAlone) {
  // A stored record whose intersects is false counts as no result, in either order of the names,
  // just like the missing pair a and c.
  store().PipeCollisions["a_b"] = Result(1, 2, "ab", false);
  EXPECT_FALSE(Query("a", "b"));
  EXPECT_FALSE(Query("b", "a"));
  EXPECT_FALSE(Query("a", "c"));
  EXPECT_EQ(first_[0], 9);
  EXPECT_EQ(second_[2], 9);
  EXPECT_EQ(text_, "unset");
  EXPECT_FALSE(cmd_->QueryInsection("a", "b", nullptr, second_, text_, 0));
}

// A filled input block and null pointers are both accepted and the output record stays empty, so
// true from this listener does not mean that data was delivered.
TEST(PipeQueryInsectionTest, AcceptsEverythingAndDoesNothing) {
  CPipeQueryInsection listener;
  DataBinExtention in;
  in.blocks.push_back({1, 2, 3});
  DataBinExtention out;
  EXPECT_TRUE(listener.OnCustomData(in, out));
  EXPECT_TRUE(out.blocks.empty());
  EXPECT_TRUE(listener.OnNotify(in));
  EXPECT_TRUE(listener.OnQuery(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
