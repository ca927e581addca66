// vanthost generate: the same count and seed give the same scenario, and the
// scenario runs on the real plug-in with every pipe stored, shown, labelled
// and saved with its collision records.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using tooltest::RunTool;
using tooltest::TempDir;

std::string Generate(const std::string& pipes, const std::string& seed) {
  const tooltest::ToolResult result = RunTool({"generate", "--pipes", pipes, "--seed", seed});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(GenerateCommand, TheSeedFixesTheScene) {
  const std::string first = Generate("9", "4");
  EXPECT_EQ(Generate("9", "4"), first);
  EXPECT_NE(Generate("9", "5"), first);
  // About 1.8 KB per pipe, carried as hex.
  const json scenario = json::parse(first);
  const std::string block = scenario["steps"][4]["cad"]["payload"]["blocks"][0];
  EXPECT_GT(block.size() / 2, 9u * 1600);
  EXPECT_LT(block.size() / 2, 9u * 2100);
}

// Each tube's rings come from exact directions, so that a seed gives the
// same bytes on every system: opposite vertices of a ring have exactly
// opposite normals (a C runtime's sin(pi) is only near zero).
TEST(GenerateCommand, RingVerticesAreExactlyOpposite) {
  const json scenario = json::parse(Generate("3", "2"));
  const std::string block = scenario["steps"][4]["cad"]["payload"]["blocks"][0];
  const tooltest::ToolResult decoded = RunTool({"block", "decode", "--as", "entity", "--hex"}, block);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const json entity = json::parse(decoded.out);
  std::size_t rings = 0;
  for (const json& pipe : entity["children"]) {
    for (const json& mesh : pipe["meshes"]) {
      const json& vertices = mesh["vertexChunks"][0];
      ASSERT_GE(vertices.size(), 16u);
      for (std::size_t ring = 0; ring < 16; ring += 8, ++rings) {
        for (std::size_t k = 0; k < 4; ++k) {
          for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(vertices[ring + k]["normal"][i].get<double>(), -vertices[ring + k + 4]["normal"][i].get<double>())
                << "ring " << ring << ", vertex " << k << ", axis " << i;
          }
        }
      }
    }
  }
  EXPECT_EQ(rings, 6u);
}

TEST(GenerateCommand, TheScenarioRunsWithEveryPipeStoredAndSaved) {
  TempDir dir;
  const std::string path = dir.Write("pipes.json", Generate("10", "1"));
  const tooltest::ToolResult run = RunTool({"run", path, "--plugin", QXVANT_PLUGIN_PATH});
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  for (const json& step : report["steps"]) EXPECT_TRUE(step["result"].get<bool>()) << step.dump();
  const json& state = report["state"];
  EXPECT_EQ(state["models"].size(), 10u);
  // Names carry the pipe key in their third '_'-field, after a GBK service name.
  EXPECT_NE(state["models"][0].get<std::string>().find("_DN"), std::string::npos);
  const json& saved = state["document"]["{E410A36A-7D48-4663-B681-5FC6AD1F2332}"];
  EXPECT_EQ(saved["blocks"].size(), 10u);
  // Pipes 1-2, 5-6 and 9-10 cross: one collision record each.
  EXPECT_EQ(saved["children"][0]["blocks"].size(), 3u);
  // Some labels and the pair label came up beside the ten pipe objects.
  EXPECT_GT(state["entities"].size(), 10u);
}

TEST(GenerateCommand, WritesTheFileItIsGiven) {
  TempDir dir;
  const tooltest::ToolResult result = RunTool({"generate", "--pipes", "2", "--out", dir.File("s.json")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.empty());
  EXPECT_EQ(json::parse(tooltest::ReadFile(dir.File("s.json")))["steps"].size(),
            json::parse(Generate("2", "1"))["steps"].size());
  EXPECT_EQ(RunTool({"generate"}).status, 2);
}

TEST(GenerateCommand, ACountOutOfRangeIsAMisuseThatNamesTheRange) {
  for (const char* pipes : {"-3", "x", "1.5", "3000000000"}) {
    SCOPED_TRACE(pipes);
    const tooltest::ToolResult result = RunTool({"generate", "--pipes", pipes});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find("--pipes"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("0 to 2147483647"), std::string::npos) << result.err;
  }
}

TEST(GenerateCommand, ASeedThatIsNoUnsignedNumberIsAMisuse) {
  // Not taken as the largest seed: that would give one scene for all three.
  for (const char* seed : {"-1", "99999999999999999999", "x", "1.5", ""}) {
    SCOPED_TRACE(seed);
    const tooltest::ToolResult result = RunTool({"generate", "--pipes", "1", "--seed", seed});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find("--seed"), std::string::npos) << result.err;
  }
  EXPECT_EQ(Generate("1", "18446744073709551615"), Generate("1", "18446744073709551615"));
}

TEST(GenerateCommand, NumbersAreDecimalWhateverTheirLeadingZeros) {
  EXPECT_EQ(Generate("010", "07"), Generate("10", "7"));
  const std::string about = json::parse(Generate("010", "1"))["about"];
  EXPECT_NE(about.find("--pipes 10 --seed 1:"), std::string::npos) << about;
}

}  // namespace
