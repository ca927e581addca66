// Expectations look into the step reports, the snapshots and the host state
// where they stand, and the state is built once for a run of expectations
// with no other step between. Every check kind, pointer form and failure
// text here is what the runner gave when it copied the reports, the
// snapshots and a fresh state into one document for each expectation.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tool_runner.h"

namespace tooltest {
namespace {

using json = nlohmann::json;

// A pipe with a straight path of length 10: one pick shows three arrows (12
// entities); snapshots before and after; expectations of every kind, on
// every part, passing and failing, with well-formed pointers that find
// nothing and malformed ones.
const char kScenario[] = R"({"host": {"window": null, "models": [{"name": "Pipe.L_1", "customData": {
   "caption": "管线扩展数据集合", "children": [
     {"caption": "管线句柄", "blocks": ["00020000004800"]}, {"caption": "普通管", "blocks": []},
     {"caption": "管路径", "blocks": [
       "000000000000000002000000000000000000000000000000000000000000000000000000000000000000244000000000000000000000000000000000"
     ]}]}}]},
 "steps": [
      {"entry": 3},
      {"entry": 1},
      {"entry": 4},
      {"snapshot": "before"},
      {"expect": {"at": "/state/entities", "count": 0}},
      {"event": "pick-mode-on"},
      {"pick": "场景.管线.Pipe.L_1"},
      {"expect": {"at": "/state/entities", "count": 12}},
      {"expect": {"at": "/state/entities", "count": 11}},
      {"expect": {"at": "/state/entities/0/text", "equals": "S"}},
      {"expect": {"at": "/state/entities/0/text", "equals": "E"}},
      {"expect": {"at": "/state/entities/2/vertices/1", "near": [2, 0, 0.3], "tolerance": 1e-12}},
      {"expect": {"at": "/state/entities/2/vertices/1", "near": [2, 0, 0.4], "tolerance": 0.001}},
      {"expect": {"at": "/state/entities/2/vertices/1", "near": 2}},
      {"expect": {"at": "/state/entities/2/kind", "count": 1}},
      {"expect": {"at": "/state/camera", "count": 1}},
      {"expect": {"at": "/state/camera", "exists": false}},
      {"expect": {"at": "/state/camera/fov", "exists": false}},
      {"expect": {"at": "/state/nothing", "exists": true}},
      {"expect": {"at": "/state/nothing", "count": 1}},
      {"expect": {"at": "/state/nothing", "near": 1}},
      {"expect": {"at": "/state/nothing", "equals": null}},
      {"expect": {"at": "/snapshots/before/entities", "count": 0}},
      {"expect": {"at": "/snapshots/before/models", "equals": []}},
      {"expect": {"at": "/snapshots/before", "exists": false}},
      {"expect": {"at": "/snapshots", "count": 2}},
      {"expect": {"at": "/steps", "count": 2}},
      {"expect": {"at": "/steps/2/value", "equals": 116}},
      {"expect": {"at": "/steps/2/value", "equals": 117}},
      {"expect": {"at": "/steps/8/result", "equals": true}},
      {"expect": {"at": "/steps/8/message", "exists": false}},
      {"expect": {"at": "/steps/0", "equals": 1}},
      {"expect": {"at": "/steps/01", "exists": true}},
      {"expect": {"at": "/steps/-", "exists": true}},
      {"expect": {"at": "/steps/99999999999999999999999", "exists": true}},
      {"expect": {"at": "/steps/0/verb/x", "exists": true}},
      {"expect": {"at": "/steps/0/verb/0", "exists": true}},
      {"expect": {"at": "/st~1ate", "exists": true}},
      {"expect": {"at": "/state~0", "exists": true}},
      {"expect": {"at": "/", "exists": true}},
      {"expect": {"at": "/", "exists": false}},
      {"expect": {"at": "", "exists": false}},
      {"expect": {"at": "", "count": 2}},
      {"expect": {"at": "", "count": 3}},
      {"expect": {"at": "/state", "equals": {}}},
      {"wait": 10},
      {"expect": {"at": "/steps/45/value", "equals": 10}},
      {"event": "pick-mode-off-clear"},
      {"expect": {"at": "/state/entities", "count": 12}},
      {"snapshot": "after"},
      {"expect": {"at": "/snapshots/after/entities", "count": 0}},
      {"expect": {"at": "/state/entities", "count": 0}}
 ]})";

// The expected outcome of one expectation in kScenario. The test walks a table of these and
// compares each with the report entry of the same step.
struct Row {
  // Zero-based position in the scenario's "steps", which is also the position in the report's
  // "steps". Putting a step into kScenario shifts the number of each row after it, and also the
  // indexes inside pointers such as /steps/45/value.
  int step;
  // Compared with the step's "result". A false here is an expected failure, so the row needs the
  // full failure text as well.
  bool passed;
  const char* message;  // "" for a passed one
};

// Steps that expect nothing (0 to 3, 5, 6, 45, 47 and 49) have no row, and step 44 is checked
// apart from the table. An expectation sees only the steps before it: step 26 counts 26 reports, 0
// to 25. For an object the count is its number of members, so the camera gives 5. Row 21 keeps a
// missing value apart from null, and row 40 shows that "/" looks for a member with an empty name
// while "" in rows 41 to 43 means the whole document. Long values are cut and end in "...".
const Row kRows[] = {
    {4, true, ""},
    {7, true, ""},
    {8, false, "/state/entities: expected count 11, got count 12"},
    {9, true, ""},
    {10, false, "/state/entities/0/text: expected \"E\", got \"S\""},
    {11, true, ""},
    {12, false, "/state/entities/2/vertices/1: expected [2,0,0.4] within 0.001, got [2.0,0.0,0.3]"},
    {13, false, "/state/entities/2/vertices/1: expected 2 within 1e-09, got [2.0,0.0,0.3]"},
    {14, false, "/state/entities/2/kind: expected count 1, got string \"primitive\" (no count)"},
    {15, false, "/state/camera: expected count 1, got count 5"},
    {16, false, "/state/camera: expected nothing, got {\"eye\":[0.0,0.0,0.0],\"flag\":false,\"fov\":1"
         ".5707963267948966,\"lookAt\":[100.0,0.0,0.0],\"up\":[0.0,0.0,1.0]}"},
    {17, false, "/state/camera/fov: expected nothing, got 1.5707963267948966"},
    {18, false, "/state/nothing: expected something, got nothing"},
    {19, false, "/state/nothing: expected count 1, got nothing"},
    {20, false, "/state/nothing: expected 1 within 1e-09, got nothing"},
    {21, false, "/state/nothing: expected null, got nothing"},
    {22, true, ""},
    {23, false, "/snapshots/before/models: expected [], got [\"场景.管线.Pipe.L_1\"]"},
    {24, false, "/snapshots/before: expected nothing, got {\"camera\":{\"eye\":[0.0,0.0,0.0],\"flag\""
         ":false,\"fov\":1.5707963267948966,\"lookAt\":[100.0,0.0,0.0],\"up\":[0.0,0.0,1.0]},"
         "\"companions\":[],\"document\":{},\"entities\":[],\"materials\":[],\"modelTypes\":[]"
         ",\"models\":[\"场景.管线.Pipe.L_1\"],\"posted\":[],\"re..."},
    {25, false, "/snapshots: expected count 2, got count 1"},
    {26, false, "/steps: expected count 2, got count 26"},
    {27, true, ""},
    {28, false, "/steps/2/value: expected 117, got 116"},
    {29, false, "/steps/8/result: expected true, got false"},
    {30, false, "/steps/8/message: expected nothing, got \"/state/entities: expected count 11, got co"
         "unt 12\""},
    {31, false, "/steps/0: expected 1, got {\"result\":true,\"step\":0,\"verb\":\"entry\"}"},
    {32, false, "/steps/01: expected something, got nothing"},
    {33, false, "/steps/-: expected something, got nothing"},
    {34, false, "/steps/99999999999999999999999: expected something, got nothing"},
    {35, false, "/steps/0/verb/x: expected something, got nothing"},
    {36, false, "/steps/0/verb/0: expected something, got nothing"},
    {37, false, "/st~1ate: expected something, got nothing"},
    {38, false, "/state~0: expected something, got nothing"},
    {39, false, "/: expected something, got nothing"},
    {40, true, ""},
    {41, false, ": expected nothing, got {\"snapshots\":{\"before\":{\"camera\":{\"eye\":[0.0,0.0,0.0"
         "],\"flag\":false,\"fov\":1.5707963267948966,\"lookAt\":[100.0,0.0,0.0],\"up\":[0.0,0"
         ".0,1.0]},\"companions\":[],\"document\":{},\"entities\":[],\"materials\":[],\"modelT"
         "ypes\":[],\"models\":[\"场景.管线.Pip..."},
    {42, false, ": expected count 2, got count 3"},
    {43, true, ""},
    {46, true, ""},
    {48, true, ""},
    {50, false, "/snapshots/after/entities: expected count 0, got count 12"},
    {51, false, "/state/entities: expected count 0, got count 12"},
};

// Plays kScenario once through the real command, then reads the outcome of each expectation from
// the printed report. Failed expectations do not change the exit status, which is why status 0 is
// asserted for a scenario where most of them fail on purpose.
TEST(ExpectLookup, EveryCheckFindsAndReportsAsOverTheWholeDocument) {
  TempDir dir;
  ToolResult result = RunTool({"run", dir.Write("scenario.json", kScenario), "--plugin", QXVANT_PLUGIN_PATH});
  ASSERT_EQ(result.status, 0) << result.err;
  // The output has to be exactly one JSON document, as parse throws on stray text before or after
  // it.
  const json report = json::parse(result.out);
  // A reference into report, which lives to the end of the test, so nothing is copied.
  const json& steps = report["steps"];
  // Fatal on purpose: the rows index up to step 51, and indexing a const JSON array past its end
  // is undefined.
  ASSERT_EQ(steps.size(), 52u);
  // The checks in the loop are not fatal, so one run shows all rows that differ, each with its
  // step number.
  for (const Row& row : kRows) {
    const json& step = steps[static_cast<std::size_t>(row.step)];
    EXPECT_EQ(step["result"], row.passed) << row.step;
    if (row.passed) {
      // A passed step must lack the key altogether; an empty message would not do. The "" in its
      // row is never compared.
      EXPECT_FALSE(step.contains("message")) << row.step;
    } else {
      // The whole text is compared, cut values included. Reading through value() turns a missing
      // message into "", which then shows up as a plain mismatch.
      EXPECT_EQ(step.value("message", ""), row.message) << row.step;
    }
  }
  // The whole state, whose texture and companion ids are fresh each run.
  const std::string whole = steps[44].value("message", "");
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix. The fixed part of the text ends before the ids that differ between runs.
  EXPECT_EQ(whole.rfind("/state: expected {}, got {\"camera\":{\"eye\":[0.0,0.0,0.0],", 0), 0u) << whole;
  // The state is too long to be printed whole, so its text must end in the mark of a cut.
  EXPECT_EQ(whole.substr(whole.size() - 3), "...");
  // The final state still holds the twelve entities that step 48 counted after the last event.
  EXPECT_EQ(report["state"]["entities"].size(), 12u);
  // Only expectations follow the "after" snapshot, so equality here shows that evaluating them
  // leaves the host state as it was.
  EXPECT_EQ(report["snapshots"]["after"], report["state"]);
}

// Steps named and pointed at by name, beside pointers by index. Played as
// written and with a step put in front: the named pointers still find their
// steps, while the same pointer by index then looks at the step before.
const char kNamedSteps[] = R"({"steps": [%s
  {"entry": 4, "name": "ask"},
  {"wait": 7, "name": "a/b~c"},
  {"expect": {"at": "/steps/@ask/value", "equals": 116}},
  {"expect": {"at": "/steps/@ask", "equals": {"step": %d, "verb": "entry", "result": true, "value": 116}}},
  {"expect": {"at": "/steps/@a~1b~0c/verb", "equals": "wait"}},
  {"expect": {"at": "/steps/@ask/value", "equals": 117}, "name": "wrong"},
  {"expect": {"at": "/steps/@wrong/message", "equals": "/steps/@ask/value: expected 117, got 116"}},
  {"expect": {"at": "/steps/@ask/answer", "exists": false}},
  {"expect": {"at": "/steps/0/verb", "equals": "entry"}}
]})";

// Fills the two places in kNamedSteps: the optional first step, and the index that the report of
// "ask" must carry, 1 behind a front step and 0 otherwise. The template is a printf format, so a
// literal percent sign added to it must be doubled.
std::string NamedStepsScenario(bool step_in_front) {
  // Has room for the template with either filling. Should the template outgrow it, snprintf would
  // cut the text and leave broken JSON.
  char text[2048];
  // The comma belongs to the inserted step, so the list stays valid JSON when nothing is inserted.
  std::snprintf(text, sizeof text, kNamedSteps, step_in_front ? "{\"snapshot\": \"first\"}," : "",
                step_in_front ? 1 : 0);
  return text;
}

// Plays the same nine steps in both layouts and expects the same results, save for the one pointer
// by index. The name "a/b~c" is reached as @a~1b~0c, since a JSON pointer writes "/" as ~1 and "~"
// as ~0.
TEST(ExpectLookup, NamedStepsAreFoundWhereverTheyStand) {
  for (bool step_in_front : {false, true}) {
    SCOPED_TRACE(step_in_front ? "a step in front" : "as written");
    TempDir dir;
    ToolResult result = RunTool(
        {"run", dir.Write("scenario.json", NamedStepsScenario(step_in_front)), "--plugin", QXVANT_PLUGIN_PATH});
    ASSERT_EQ(result.status, 0) << result.err;
    // Held by value, because the parsed document is a temporary that is gone after this statement;
    // a reference into it would dangle.
    const json steps = json::parse(result.out)["steps"];
    // Position of the "ask" step, added to each index below so that the same checks serve both
    // layouts.
    const std::size_t first = step_in_front ? 1 : 0;
    // Two named steps and seven expectations, plus the front step if there is one: 9 or 10.
    ASSERT_EQ(steps.size(), first + 9);
    // The expectations in order: named pointers all hold but the one that
    // expects 117; the report keeps the pointer as written.
    const bool passed[] = {true, true, true, false, true, true, !step_in_front};
    // The expectations start two places after "ask", behind the wait. The fifth (i = 4) holds only
    // because the fourth failed with exactly the text it quotes. The last (i = 6) reads
    // /steps/0/verb, which is "entry" as written but belongs to the snapshot once that stands in
    // front.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(steps[first + 2 + i]["result"], passed[i]) << i;
    // The name is not replaced by the index it resolved to.
    EXPECT_EQ(steps[first + 2]["at"], "/steps/@ask/value");
    // This is the step named "wrong", at index 5 or 6. Its message too shows the pointer by name,
    // so the text is the same in both layouts.
    EXPECT_EQ(steps[first + 5].value("message", ""), "/steps/@ask/value: expected 117, got 116");
  }
}

}  // namespace
}  // namespace tooltest
