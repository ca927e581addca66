// The identifiers of a pipe label's host objects as vanthost reports them:
// a text entity is named by the text form of its own ID, the text's material
// points at the text's texture, the arrow materials at no texture, and every
// object the label made has an ID of its own in the upper-case brace form.
// These are relations between fields of one report, which an expect step of
// a scenario cannot state, so they are checked here on the report itself.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using tooltest::RunTool;
using tooltest::ToolResult;

const char kNullId[] = "{00000000-0000-0000-0000-000000000000}";

json RunLabelScenario(const std::string& name) {
  const std::string path = std::string(QXVANT_SOURCE_DIR) + "/tests/scenarios/labels/" + name;
  ToolResult result = RunTool({"run", path, "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 0) << result.err;
  return json::parse(result.out);
}

bool IsBraceId(const json& value) {
  static const std::regex kForm("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  return value.is_string() && std::regex_match(value.get<std::string>(), kForm) && value != kNullId;
}

TEST(PipeLabelReport, TextEntityIsNamedByItsIdAndItsMaterialCarriesItsTexture) {
  // A gravity label: text, shaft, head; three materials, one texture.
  const json state = RunLabelScenario("gravity_label_settings.json")["state"];
  ASSERT_EQ(state["entities"].size(), 3u);
  ASSERT_EQ(state["materials"].size(), 3u);
  ASSERT_EQ(state["textures"].size(), 1u);
  ASSERT_EQ(state["companions"].size(), 3u);

  const json& text = state["entities"][0];
  EXPECT_TRUE(IsBraceId(text["id"])) << text["id"];
  EXPECT_EQ(text["name"], text["id"]);

  const json& texture = state["textures"][0];
  EXPECT_TRUE(IsBraceId(texture["id"])) << texture["id"];
  EXPECT_EQ(state["materials"][0]["textureId"], texture["id"]);
  EXPECT_EQ(state["materials"][1]["textureId"], kNullId);
  EXPECT_EQ(state["materials"][2]["textureId"], kNullId);

  // Every entity, material, texture and companion has its own identifier.
  std::vector<std::string> ids;
  auto take = [&](const json& id) {
    EXPECT_TRUE(IsBraceId(id)) << id;
    ids.push_back(id.get<std::string>());
  };
  for (const json& entity : state["entities"]) take(entity["id"]);
  for (const json& material : state["materials"]) take(material["id"]);
  take(texture["id"]);
  for (const json& companion : state["companions"]) take(companion);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

}  // namespace
