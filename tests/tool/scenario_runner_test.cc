// vanthost run and validate: a broken scenario is refused whole with one
// line naming the step and the field; a good one runs on the real plug-in
// and reports in the contract's shape; validate counts expectations.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;

// Writes the text as scenario.json in the caller's folder and runs vanthost on it with this
// build's plug-in. The file name matters: the refusal tests look for "scenario.json" in the error
// line. Entries of extra go after the plug-in path, so a caller can add options such as --out.
// Since the file lives in dir, the caller must keep dir alive for the whole run.
ToolResult RunScenarioText(const TempDir& dir, const std::string& scenario, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"run", dir.Write("scenario.json", scenario), "--plugin", QXVANT_PLUGIN_PATH};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunTool(args);
}

// One refused scenario, as plain C strings so that the table below needs no construction code. A
// new case is one more row; the test body does not change.
struct BrokenScenario {
  // Becomes the last part of the test's name, so gtest requires it to be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  // The whole content of the scenario file, not just the faulty step. It need not even be JSON, as
  // the first row shows.
  const char* text;
  // Matched as a substring, so a row may stop where the wording is not meant to be fixed: "step 0:
  // /steps/0/" for two verbs leaves open which of the two is named, while "/steps: expected an
  // array" fixes the reason as well.
  const char* where;  // what the one error line must name
};

// Steps count from 0, both in the "step N" prefix and in the path after it. In keys_shortcut the
// list is ["7", null], so the second element is the wrong one and the path ends in /keys/1. A
// fault in a step carries the prefix; one in the host section or at the top level has the bare
// path. Faults between steps are charged to the step that refers or repeats: in step_name_twice
// steps 0 and 2 are both called "a", and step 2 is the one refused.
const BrokenScenario kBroken[] = {
    {"not_json", R"({"steps": [{"entry": 3},)", "not valid JSON"},
    {"not_an_object", R"([1, 2])", "/: expected an object"},
    {"unknown_top_field", R"({"stepz": []})", "/stepz: unknown field"},
    {"steps_not_array", R"({"steps": {"entry": 3}})", "/steps: expected an array"},
    {"unknown_verb", R"({"steps": [{"entry": 3}, {"enrty": 1}]})", "step 1: /steps/1/enrty: unknown verb"},
    {"two_verbs", R"({"steps": [{"entry": 3, "wait": 5}]})", "step 0: /steps/0/"},
    {"no_verb", R"({"steps": [{"about": "nothing"}]})", "step 0: /steps/0: no verb"},
    {"step_not_object", R"({"steps": [{"entry": 3}, "wait"]})", "step 1: /steps/1: expected a step object"},
    {"entry_not_integer", R"({"steps": [{"entry": "3"}]})", "step 0: /steps/0/entry: expected an integer"},
    {"unknown_event", R"({"steps": [{"wait": 1}, {"event": "periodical"}]})", "step 1: /steps/1/event: unknown event"},
    {"event_code_type", R"({"steps": [{"event": [1]}]})", "step 0: /steps/0/event"},
    {"data_without_event", R"({"steps": [{"pick": "A", "data": 1}]})", "step 0: /steps/0/data"},
    {"data_on_plain_event", R"({"steps": [{"event": "periodic", "data": {"x": 1}}]})", "step 0: /steps/0/data"},
    {"hit_test_data", R"({"steps": [{"event": "hit-test", "data": {"origin": [0, 0]}}]})",
     "step 0: /steps/0/data/origin"},
    {"delete_key_type", R"({"steps": [{"event": "delete-pipe", "data": 7}]})", "step 0: /steps/0/data"},
    {"cad_kind", R"({"steps": [{"cad": {"kind": "ask", "to": "set-camera"}}]})", "step 0: /steps/0/cad/kind"},
    {"cad_to_type", R"({"steps": [{"cad": {"to": 5}}]})", "step 0: /steps/0/cad/to: expected a string"},
    {"cad_to_unknown", R"({"steps": [{"cad": {"to": "set-lights"}}]})", "step 0: /steps/0/cad/to"},
    {"cad_without_to", R"({"steps": [{"cad": {"kind": "custom"}}]})", "step 0: /steps/0/cad/to: missing"},
    {"query_with_payload", R"({"steps": [{"cad": {"kind": "query", "payload": {}}}]})", "step 0: /steps/0/cad/payload"},
    {"payload_field", R"({"steps": [{"cad": {"to": "set-camera", "payload": {"number": 1.5}}}]})",
     "step 0: /steps/0/cad/payload/number"},
    {"two_shortcuts", R"({"steps": [{"cad": {"to": "set-camera", "keys": [], "camera": {}}}]})", "step 0: /steps/0/cad"},
    {"camera_shortcut", R"({"steps": [{"cad": {"to": "set-camera", "camera": {"eye": [1, 2, 3, 4]}}}]})",
     "step 0: /steps/0/cad/camera/eye"},
    {"entity_shortcut", R"({"steps": [{"cad": {"to": "add-entity", "entity": {"children": [{"flag": -1}]}}}]})",
     "step 0: /steps/0/cad/entity/children/0/flag"},
    {"keys_shortcut", R"({"steps": [{"cad": {"to": "del-entity", "keys": ["7", null]}}]})",
     "step 0: /steps/0/cad/keys/1"},
    {"exchange_with_to", R"({"steps": [{"cad": {"exchange": [], "to": "set-camera"}}]})", "step 0: /steps/0/cad/to"},
    {"send_without_from", R"({"steps": [{"send": {"payload": {}}}]})", "step 0: /steps/0/send/from"},
    {"send_times", R"({"steps": [{"send": {"from": "add-entity", "times": 0}}]})", "step 0: /steps/0/send/times"},
    {"pick_type", R"({"steps": [{"pick": 12}]})", "step 0: /steps/0/pick"},
    {"view_missing_eye", R"({"steps": [{"view": {"lookAt": [0, 0, 0]}}]})", "step 0: /steps/0/view/eye: missing"},
    {"view_up", R"({"steps": [{"view": {"eye": [0, 0, 0], "lookAt": [1, 0, 0], "up": "z"}}]})",
     "step 0: /steps/0/view/up"},
    {"wait_negative", R"({"steps": [{"wait": -1}]})", "step 0: /steps/0/wait"},
    {"wait_fraction", R"({"steps": [{"wait": 1.5}]})", "step 0: /steps/0/wait"},
    {"snapshot_path", R"({"steps": [{"snapshot": "../x"}]})", "step 0: /steps/0/snapshot"},
    {"snapshot_twice", R"({"steps": [{"snapshot": "a"}, {"snapshot": "a"}]})", "step 1: /steps/1/snapshot"},
    {"expect_two_checks", R"({"steps": [{"expect": {"at": "/state", "count": 1, "exists": true}}]})",
     "step 0: /steps/0/expect"},
    {"expect_bad_pointer", R"({"steps": [{"expect": {"at": "state", "exists": true}}]})", "step 0: /steps/0/expect/at"},
    {"expect_near_text", R"({"steps": [{"expect": {"at": "/state", "near": ["1"]}}]})", "step 0: /steps/0/expect/near"},
    {"expect_tolerance", R"({"steps": [{"expect": {"at": "/state", "equals": 1, "tolerance": 1}}]})",
     "step 0: /steps/0/expect/tolerance"},
    {"step_name_type", R"({"steps": [{"entry": 4, "name": 4}]})", "step 0: /steps/0/name: expected a string"},
    {"step_name_empty", R"({"steps": [{"entry": 4, "name": ""}]})", "step 0: /steps/0/name: a step name must"},
    {"step_name_twice", R"({"steps": [{"entry": 4, "name": "a"}, {"wait": 1}, {"entry": 4, "name": "a"}]})",
     "step 2: /steps/2/name: step name \"a\" already taken by step 0"},
    {"expect_unknown_step_name",
     R"({"steps": [{"entry": 4, "name": "ask"}, {"expect": {"at": "/steps/@asked/value", "equals": 116}}]})",
     "step 1: /steps/1/expect/at: no step named \"asked\""},
    {"expect_later_step_name",
     R"({"steps": [{"expect": {"at": "/steps/@ask/value", "equals": 116}}, {"entry": 4, "name": "ask"}]})",
     "step 0: /steps/0/expect/at: step \"ask\" is step 1, not one before this expectation"},
    {"expect_own_step_name", R"({"steps": [{"expect": {"at": "/steps/@me", "exists": false}, "name": "me"}]})",
     "step 0: /steps/0/expect/at: step \"me\" is step 0"},
    {"host_interfaces", R"({"host": {"interfaces": ["scene", "printer"]}})", "/host/interfaces: unknown interface"},
    {"host_camera", R"({"host": {"camera": {"fov": "wide"}}})", "/host/camera/fov"},
    {"host_window", R"({"host": {"window": [1024]}})", "/host/window"},
    {"host_settings", R"({"host": {"settings": 1}})", "/host/settings"},
    {"host_model", R"({"host": {"models": [{"name": 1}]}})", "/host/models/0/name"},
    {"host_document_key", R"({"host": {"document": {"E410A36A": {}}}})", "/host/document/E410A36A"},
    {"host_unknown", R"({"host": {"screen": [1, 2]}})", "/host/screen: unknown field"},
};

// Adds nothing to the gtest base; it exists to bind the row type to a suite name that TEST_P and
// the instantiation below share.
class BrokenScenarios : public ::testing::TestWithParam<BrokenScenario> {};

// Runs once for each row of kBroken. A report could come out on stdout or in the --out file, so
// the test asks for an empty stdout and for no file at that path. The line count is an ASSERT
// because the two searches after it are meant for a single message that holds both the scenario's
// file name and the place of the fault.
TEST_P(BrokenScenarios, AreRefusedWithOneLineBeforeAnythingRuns) {
  const BrokenScenario& b = GetParam();
  TempDir dir;
  const std::string report = dir.File("report.json");
  ToolResult result = RunScenarioText(dir, b.text, {"--out", report});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find(b.where), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("scenario.json"), std::string::npos) << result.err;
  // The refusal has to come before the output file is opened: even an empty report.json would fail
  // here.
  EXPECT_FALSE(std::filesystem::exists(report));
}

// The last argument names each test after its row instead of its index, giving for example
// Files/BrokenScenarios.AreRefusedWithOneLineBeforeAnythingRuns/not_json. One row can then be
// picked with a gtest filter, and adding a row in the middle does not rename the others.
INSTANTIATE_TEST_SUITE_P(Files, BrokenScenarios, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenScenario>& param) { return param.param.name; });

// The faulty step comes last here, behind three well-formed ones, unlike most one-step rows of the
// table. The error must still name step 3 and leave stdout empty, so the check covers the whole
// list and does not stop at the first good step.
TEST(RunCommand, AStepIsRefusedEvenAfterGoodOnes) {
  // Nothing runs: the CAD exchange of step 2 would have moved the camera.
  TempDir dir;
  ToolResult result = RunScenarioText(dir, R"({"steps": [{"entry": 3}, {"entry": 1},
      {"cad": {"to": "set-camera", "camera": {"eye": [1, 1, 1], "lookAt": [0, 0, 0]}}}, {"wait": "soon"}]})");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("step 3: /steps/3/wait"), std::string::npos) << result.err;
}

// One scenario gives 14 steps, numbered 0 to 13: eight actions, then six expectations at 8 to 13.
// The indexes used below depend on that order, so a step put in the middle shifts them, along with
// the "/steps/2/value" pointer inside the scenario.
TEST(RunCommand, ReportsInTheShapeOfTheContract) {
  TempDir dir;
  // The host has no window and its settings are given as text. Five expectations are written to
  // hold and one, step 12, to fail. The camera's fov is pi/2, about 1.5707963268: step 11 asks for
  // 1.5707963 within 1e-6 and is off by roughly 3e-8, while step 12 asks for 1.5 without a
  // tolerance and is off by about 0.07.
  ToolResult result = RunScenarioText(dir, R"({
    "about": "hello",
    "host": {"window": null, "settings": "[Label]\nShowPipeLabel=1\n"},
    "steps": [
      {"entry": 3}, {"entry": 1}, {"entry": 4},
      {"snapshot": "started"},
      {"cad": {"to": "{11111111-2222-3333-4444-555555555555}", "payload": {"caption": "x"}}},
      {"wait": 250},
      {"event": "0x12345678"},
      {"event": "hit-test", "data": {"origin": [0, 0, 0], "direction": [1, 0, 0],
                                     "candidates": [{"name": "Custom.A_B_7", "pending": 1}]}},
      {"expect": {"at": "/steps/2/value", "equals": 116}},
      {"expect": {"at": "/steps/99", "exists": false}},
      {"expect": {"at": "/snapshots/started/registrations", "count": 4}},
      {"expect": {"at": "/state/camera/fov", "near": 1.5707963, "tolerance": 1e-6}},
      {"expect": {"at": "/state/camera/fov", "near": 1.5}},
      {"expect": {"at": "/state/models", "equals": []}}
    ]})");
  ASSERT_EQ(result.status, 0) << result.err;
  const json report = json::parse(result.out);
  ASSERT_TRUE(report.contains("steps"));
  ASSERT_TRUE(report.contains("snapshots"));
  ASSERT_TRUE(report.contains("state"));
  const json& steps = report["steps"];
  // An ASSERT, because the checks below index the steps up to 13.
  ASSERT_EQ(steps.size(), 14u);
  // A step's own number must equal its place in the list, since expectation pointers such as
  // /steps/2/value address it by that place. The result is a boolean for each kind of step,
  // including those that call nothing that could answer, such as the wait.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i]["step"], i);
    EXPECT_TRUE(steps[i]["result"].is_boolean());
  }
  EXPECT_EQ(steps[0]["verb"], "entry");
  // Step 2 is entry code 4. The expectation in step 8 compares the same value, so the report and
  // the scenario's own view of it are checked against one number.
  EXPECT_EQ(steps[2]["value"], 116);
  EXPECT_EQ(steps[4]["verb"], "cad");
  EXPECT_EQ(steps[4]["answer"]["id"], "{B39EA0B3-A6A3-4EDF-AF78-2BF13C22616C}");
  EXPECT_EQ(steps[5]["value"], 250);
  EXPECT_EQ(steps[6]["result"], true) << "an unknown event is ignored by the listeners";
  EXPECT_EQ(steps[7]["value"]["candidates"].size(), 1u) << "a hit test reports its candidates after the call";
  // Index 12 is left out on purpose: it is the expectation written to fail, checked on its own
  // next.
  for (int i : {8, 9, 10, 11, 13}) EXPECT_EQ(steps[i]["result"], true) << i << ": " << steps[i].dump();
  EXPECT_EQ(steps[12]["result"], false);
  // The message must carry the pointer, so that a reader of the report can tell which value missed
  // without going back to the scenario.
  EXPECT_NE(steps[12]["message"].get<std::string>().find("/state/camera/fov"), std::string::npos);
  // The snapshot holds the state as it was at step 3, under the name the step gave it. Step 10
  // counts the same four registrations from inside the scenario.
  EXPECT_EQ(report["snapshots"]["started"]["registrations"].size(), 4u);
  // Checks that the keys are there, not what they hold, so a state with no entities or no posted
  // messages still has to list them as fields.
  for (const char* field : {"camera", "registrations", "modelTypes", "models", "entities", "materials", "textures",
                            "companions", "posted", "document", "settingsFile"}) {
    EXPECT_TRUE(report["state"].contains(field)) << field;
  }
  EXPECT_NE(report["state"]["settingsFile"].get<std::string>().find("ShowPipeLabel=1"), std::string::npos);
  // A failed expectation is in the report, and noted, but the run itself succeeded.
  EXPECT_NE(result.err.find("1 expectation(s) failed"), std::string::npos);
}

// The scenario gives short forms, extents and entity, and the tool turns them into full exchange
// records. The test looks at both ends: the shape of the answer record that comes back, and the
// effect in the final state, which shows that the request was read by its listener.
TEST(RunCommand, TheCadSideBuildsTheExchangeItself) {
  TempDir dir;
  ToolResult result = RunScenarioText(dir, R"({"steps": [{"entry": 3}, {"entry": 1},
      {"cad": {"to": "set-extents", "extents": {"first": [0, 0, 0], "second": [2, 2, 2], "direction": [0, 0, 1]}}},
      {"cad": {"kind": "custom", "to": "add-entity", "entity": {"children": [{"name": "A_B_7"}]}}}]})");
  ASSERT_EQ(result.status, 0) << result.err;
  const json report = json::parse(result.out);
  // The answer template: one answer record under the address, one output record.
  const json& answer = report["steps"][2]["answer"];
  EXPECT_EQ(answer["id"], "{B39EA0B2-A6A3-4EDF-AF78-2BF13C22616C}");
  EXPECT_EQ(answer["number"], 0);
  EXPECT_EQ(answer["caption"], "");
  // The records are nested: the root holds one child, and that child holds one more. The sizes are
  // checked level by level, and this one is an ASSERT because children[0] is read right after it.
  ASSERT_EQ(answer["children"].size(), 1u);
  EXPECT_EQ(answer["children"][0]["id"], "{AE3D7DE3-9473-4994-9D77-42C5C6BB7888}");
  EXPECT_EQ(answer["children"][0]["children"].size(), 1u);
  // The extents request reached its listener: 1024 x 768 window, fov pi/2.
  const json& camera = report["state"]["camera"];
  // The extents run from (0, 0, 0) to (2, 2, 2), so their centre has z = 1, and that is where the
  // camera must look. The direction is (0, 0, 1) and the eye ends up on its positive side, above z
  // = 1. Its exact distance depends on the window and the fov, so just the side is checked.
  EXPECT_DOUBLE_EQ(camera["lookAt"][2].get<double>(), 1.0);
  EXPECT_GT(camera["eye"][2].get<double>(), 1.0);
  // The added pipe became a scene model.
  EXPECT_EQ(report["state"]["models"], json::parse(R"(["场景.管线.Custom.A_B_7"])"));
}

// Checks the order of the keys in each step's record, which people reading the report rely on, and
// that a hit test repeats its candidates at the top of the record. The scenario mixes seven verbs
// so that the order is seen on records of different kinds.
TEST(RunCommand, StepReportsOpenWithStepVerbResultAndAHitTestShowsItsCandidates) {
  TempDir dir;
  ToolResult result = RunScenarioText(dir, R"({"steps": [
      {"entry": 3}, {"entry": 4}, {"event": "view-changed"}, {"wait": 10}, {"pick": null}, {"snapshot": "s"},
      {"cad": {"kind": "query"}},
      {"event": "hit-test", "data": {"origin": [0, 0, 0], "direction": [1, 0, 0],
                                     "candidates": [{"name": "Custom.A_B_7", "pending": 1}, {"name": "Other"}]}},
      {"expect": {"at": "/steps/7/candidates/1/name", "equals": "Other"}}]})");
  ASSERT_EQ(result.status, 0) << result.err;
  // The ordered variant keeps the keys as they stand in the text. Plain json sorts them by name,
  // which would put "result" before "step" and "verb" whatever the tool wrote.
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(result.out);
  for (const auto& step : report["steps"]) {
    std::vector<std::string> keys;
    for (auto it = step.begin(); it != step.end(); ++it) keys.push_back(it.key());
    // Guards the three index reads below; a record with fewer keys ends the test here with its
    // text shown.
    ASSERT_GE(keys.size(), 3u) << step.dump();
    EXPECT_EQ(keys[0], "step");
    EXPECT_EQ(keys[1], "verb");
    EXPECT_EQ(keys[2], "result") << step.dump();
  }
  // Step 7 is the hit test. It was given two candidates and must list both, in the step itself as
  // well as under its value, so that a pointer like /steps/7/candidates/1/name can reach them.
  const auto& hit = report["steps"][7];
  ASSERT_EQ(hit["candidates"].size(), 2u) << hit.dump();
  EXPECT_EQ(hit["candidates"], hit["value"]["candidates"]);
  // A failed expectation leaves the run's status at 0, so the status check above does not cover
  // this step and its result is read here.
  EXPECT_EQ(report["steps"][8]["result"], true);
}

// The scenario has no steps, so nothing but the plug-in path, where no file was put, can make the
// run fail.
TEST(RunCommand, WithoutThePluginItFailsWithOneLine) {
  TempDir dir;
  ToolResult result = RunTool({"run", dir.Write("s.json", R"({"steps": []})"), "--plugin", dir.File("none.so")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.ErrLines().size(), 1u) << result.err;
}

// A file that is no loadable library, given as the module or as a further
// plug-in: the one line names the file the user gave, not the private copy,
// which is gone by the time the line is read.
TEST(RunCommand, ALibraryThatDoesNotLoadIsNamedAsGiven) {
  TempDir dir;
  // The file exists and can be read, so the failure comes from loading it and not from a path that
  // leads nowhere.
  const std::string not_a_library = dir.Write("text.so", "not a library");
  // The path is pasted into the JSON as it is. That works as long as it contains no quote or
  // backslash, which would need escaping.
  const std::string as_further = std::string(R"({"host": {"plugins": [")") + not_a_library + R"("]}, "steps": []})";
  // The same bad file in both roles: first as the module itself, then as a further plug-in beside
  // a good module. The scenario of the first case has no host section, so the two failures cannot
  // mix.
  const struct {
    const char* what;
    std::vector<std::string> args;
  } kCases[] = {
      {"module", {"run", dir.Write("s.json", R"({"steps": []})"), "--plugin", not_a_library}},
      {"further", {"run", dir.Write("further.json", as_further), "--plugin", QXVANT_PLUGIN_PATH}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = RunTool(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find(not_a_library), std::string::npos) << result.err;
    // A "/run-" in the line would mean that the private copy's path got into the message. The path
    // the user gave is in the same line, so it must not contain that text either.
    EXPECT_EQ(result.err.find("/run-"), std::string::npos) << result.err;
  }
}

// A plug-in that crashes in the middle of a run: one line naming the
// scenario and the crash, status 1, and neither a report nor its file.
TEST(RunCommand, APluginThatCrashesIsAnErrorOfOneLine) {
  TempDir dir;
  // The crashed run's private folder would be left where the system's
  // temporary folder is: here, in this test's own, which stays empty.
  TempDir temp;
  // The pointer from getenv may go stale once setenv runs, so the text is copied first. Later the
  // pointer is used just to tell whether the variable was set at all.
  const char* const old_temp = std::getenv("TMPDIR");
  const std::string kept = old_temp != nullptr ? old_temp : "";
  // Set after both folders exist, so neither of them is made inside the watched one, and before
  // the first run, so that the tool inherits it. What a run leaves behind then shows up in temp.
  setenv("TMPDIR", temp.path().c_str(), 1);
  const std::string scenario = dir.Write("crash.json", R"({"steps": [{"entry": 4}, {"entry": 3}, {"entry": 4}]})");
  // Two passes over the same crash: the first would print its report, the second would write it to
  // a file. The file check runs in both, and it is the second pass that gives it weight.
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file);
    std::vector<std::string> args = {"run", scenario, "--plugin", CRASHING_PLUGIN_PATH};
    if (to_file) args.insert(args.end(), {"--out", dir.File("report.json")});
    const ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.ErrLines();
    // Lines before the last are allowed, and the last one has to be the tool's own. The ASSERT
    // stands first because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // Built from the constant rather than a written number; on Linux SIGABRT is 6, so the text
    // looked for ends in "(signal 6)".
    EXPECT_NE(lines.back().find("crash.json: the run crashed (signal " + std::to_string(SIGABRT) + ")"),
              std::string::npos)
        << result.err;
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // the line begins with "vanthost: ".
    EXPECT_EQ(lines.back().rfind("vanthost: ", 0), 0u) << lines.back();
    EXPECT_FALSE(std::filesystem::exists(dir.File("report.json")));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "a run folder was left behind";
  }
  // Validate runs it in a child, which the crash ends: its run folder goes too.
  const ToolResult validated = RunTool({"validate", scenario, "--plugin", CRASHING_PLUGIN_PATH});
  // For validate a crash is a failed scenario and not a failure of the tool, so the text is looked
  // for on stdout, among the results, while run puts it on stderr.
  EXPECT_EQ(validated.status, 1);
  EXPECT_NE(validated.out.find("the run crashed (signal " + std::to_string(SIGABRT) + ")"), std::string::npos)
      << validated.out;
  EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "a run folder was left behind";
  // A variable that was unset has to be unset again, not set to an empty text, because programs
  // may treat the two differently. An empty kept cannot tell them apart, so the pointer decides.
  if (old_temp != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// A plug-in build without the simulation hooks still runs; the note that
// its clock is the real one is a vanthost line like every other.
TEST(RunCommand, APluginWithoutHooksRunsWithANoteOfOneLine) {
  // The run must count as a success even though stderr is not empty: status 0, a report that
  // parses, and the entry's usual answer of 116.
  TempDir dir;
  const ToolResult result =
      RunTool({"run", dir.Write("s.json", R"({"steps": [{"entry": 4}]})"), "--plugin", ENTRY_ONLY_PLUGIN_PATH});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(json::parse(result.out)["steps"][0]["value"], 116);
  const std::vector<std::string> lines = result.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].rfind("vanthost: note: ", 0), 0u) << lines[0];
  // The note has to name the function that the plug-in lacks, so that its builder knows what to
  // export.
  EXPECT_NE(lines[0].find("QxVantAPPSetPlatformHooks"), std::string::npos) << lines[0];
}

// Further plug-ins: found beside the module by their plain name, and a name
// that is no plug-in is one line naming it, before any step runs.
TEST(RunCommand, FurtherPluginsLoadAfterTheModuleOrFailWithOneLine) {
  // With further plug-ins loaded, each entry step also reports a "plugins" list with one boolean
  // for each of them, while "value" stays the module's own answer. One plug-in is loaded here, so
  // the lists have one element: true for code 3 and false for code 4, where the module still gives
  // 116.
  TempDir dir;
  ToolResult result = RunScenarioText(dir, R"({"host": {"plugins": ["QxVantExamplePlugin"]},
      "steps": [{"entry": 3}, {"entry": 4}]})");
  ASSERT_EQ(result.status, 0) << result.err;
  const json report = json::parse(result.out);
  EXPECT_EQ(report["steps"][0]["plugins"], json::array({true}));
  EXPECT_EQ(report["steps"][1]["value"], 116);
  EXPECT_EQ(report["steps"][1]["plugins"], json::array({false})) << "the example answers no code 4";

  dir.Write("not_a_plugin.so", "text");
  // Each pass writes scenario.json anew in the same folder. The steps list is empty, so the
  // failure comes from loading and not from a step.
  for (const char* name : {"missing_plugin", "not_a_plugin.so"}) {
    result = RunScenarioText(dir, std::string(R"({"host": {"plugins": [")") + name + R"("]}, "steps": []})");
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.out, "") << name;
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
  }
}

// The plug-in given is never written beside: its settings file goes to the
// private copy's own ../Data/, whatever a ../Data/ beside the original holds.
TEST(RunCommand, NothingIsWrittenBesideThePluginGiven) {
  // Builds a small installation with lib and Data side by side, so that ../Data/ really exists as
  // seen from the plug-in. The scenario goes into a second folder, which keeps the tree free of
  // everything but the plug-in and its settings.
  TempDir tree;
  std::filesystem::create_directories(tree.File("lib"));
  std::filesystem::create_directories(tree.File("Data"));
  const std::string plugin = tree.File("lib/QxVantAppAsynchCMDManager.so");
  std::filesystem::copy_file(QXVANT_PLUGIN_PATH, plugin);
  // The 7 is a marker that works in two ways: the file must still hold it after the run, and the
  // run's own settings must not show it.
  const std::string beside = tree.Write("Data/QxVantAppPipe3DLabel.dll.ini", "[Label]\nShowDistance=7\n");
  TempDir dir;
  const std::string scenario = dir.Write("s.json", R"({"steps": [{"entry": 3}, {"event": "reload-settings"}]})");
  // Lists paths only. It catches files added or removed, while a change inside the settings file
  // is caught by reading its text below.
  const auto listing = [&tree]() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path())) {
      names.push_back(entry.path().string());
    }
    return names;
  };
  const std::vector<std::string> before = listing();
  const ToolResult result = RunTool({"run", scenario, "--plugin", plugin});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(tooltest::ReadFile(beside), "[Label]\nShowDistance=7\n");
  const std::string written = json::parse(result.out)["state"]["settingsFile"];
  // 200 is the value written when no settings are given. A 7 here would mean that the original's
  // file had been read into the copy.
  EXPECT_NE(written.find("ShowDistance=200"), std::string::npos) << "the copy starts without a settings file";
}

// Gives the two runs different settings and lets them overlap. Only b sets ShowDistance, to 55, so
// a must end with 200. If they shared one settings file, one run's value would show up in the
// other's report.
TEST(RunCommand, RunsInParallelWithoutMeeting) {
  // Two runs at once, each with its own copy of the plug-in and settings.
  TempDir a;
  TempDir b;
  const std::string scenario_a = a.Write("s.json", R"({"host": {"settings": "[Label]\nShowPipeLabel=0\n"},
      "steps": [{"entry": 3}, {"event": "reload-settings"}]})");
  const std::string scenario_b = b.Write("s.json", R"({"host": {"settings": "[Label]\nShowDistance=55\n"},
      "steps": [{"entry": 3}, {"event": "reload-settings"}]})");
  // The child runs scenario b while the parent runs a, so neither waits for the other to finish.
  const pid_t other = fork();
  if (other == 0) {
    // The child's ToolResult lives in its own memory and is out of the parent's reach, so its
    // report goes to a file and its status becomes the exit code.
    ToolResult r = RunTool({"run", scenario_b, "--plugin", QXVANT_PLUGIN_PATH, "--out", b.File("report.json")});
    // _exit ends the child at once. A plain return would carry on with the remaining tests in a
    // second process and destroy the child's copies of a and b, whose folders the parent still
    // uses.
    _exit(r.status);
  }
  ToolResult first = RunTool({"run", scenario_a, "--plugin", QXVANT_PLUGIN_PATH});
  int status = 0;
  // Waits before the first ASSERT, because an early return would otherwise leave the child running
  // while b goes out of scope. It also makes sure that the report file is finished before it is
  // read.
  waitpid(other, &status, 0);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string settings_a = json::parse(first.out)["state"]["settingsFile"];
  const std::string settings_b = json::parse(tooltest::ReadFile(b.File("report.json")))["state"]["settingsFile"];
  EXPECT_NE(settings_a.find("ShowDistance=200"), std::string::npos) << settings_a;
  EXPECT_NE(settings_b.find("ShowDistance=55"), std::string::npos) << settings_b;
}

// ---- validate ------------------------------------------------------------------

TEST(ValidateCommand, CountsExpectationsAndPrintsEachFailure) {
  TempDir dir;
  // The good scenario sits one level down, so its two passes in the total also show that
  // subfolders are searched.
  std::filesystem::create_directories(dir.File("area"));
  dir.Write("area/good.json", R"({"steps": [{"entry": 4}, {"expect": {"at": "/steps/0/value", "equals": 116}},
      {"expect": {"at": "/state/entities", "count": 0}}]})");
  dir.Write("bad.json", R"({"steps": [{"entry": 4}, {"expect": {"at": "/steps/0/value", "equals": 117}}]})");
  dir.Write("broken.json", R"({"steps": [{"entyr": 4}]})");
  dir.Write("notes.txt", "not a scenario");
  ToolResult result = RunTool({"validate", dir.path(), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 1);
  const std::string out = result.out;
  // Two step numbers meet in this line: "step 1" is the expectation that failed, and
  // /steps/0/value is the place it looked at.
  EXPECT_NE(out.find("bad.json: step 1: /steps/0/value: expected 117, got 116"), std::string::npos) << out;
  EXPECT_NE(out.find("broken.json: step 0: /steps/0/entyr: unknown verb"), std::string::npos) << out;
  // A scenario that passes is counted but not named, which keeps the output down to what needs
  // attention.
  EXPECT_EQ(out.find("good.json"), std::string::npos) << out;
  EXPECT_NE(out.find("2 passed, 2 failed\n"), std::string::npos) << out;
}

TEST(ValidateCommand, PassesWhenEveryExpectationHolds) {
  TempDir dir;
  dir.Write("good.json", R"({"steps": [{"entry": 4}, {"expect": {"at": "/steps/0/value", "equals": 116}}]})");
  ToolResult result = RunTool({"validate", dir.path(), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // Compares the whole output, so a suite without failures prints the summary line and nothing
  // else.
  EXPECT_EQ(result.out, "1 passed, 0 failed\n");
}

// Three errors in turn: a folder with nothing to run, a path that does not exist, and a plug-in
// that is not there. An empty suite must not pass as "0 failed", since a mistyped folder would
// then look like a success.
TEST(ValidateCommand, AFolderWithoutScenariosOrAMissingPluginIsAnError) {
  TempDir dir;
  ToolResult result = RunTool({"validate", dir.path(), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.ErrLines().size(), 1u);
  result = RunTool({"validate", dir.File("missing"), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 1);
  // Without a scenario in the folder, the last call would fail for the same reason as the first
  // and say nothing about the plug-in.
  dir.Write("good.json", R"({"steps": []})");
  result = RunTool({"validate", dir.path(), "--plugin", dir.File("none.so")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.ErrLines().size(), 1u);
}

TEST(ValidateCommand, OneScenarioFileIsASuiteOfOne) {
  TempDir dir;
  const std::string bad = dir.Write("bad.json", R"({"steps": [{"entry": 4},
      {"expect": {"at": "/steps/0/value", "equals": 116}}, {"expect": {"at": "/steps/0/value", "equals": 117}}]})");
  dir.Write("other.json", R"({"steps": [{"entyr": 4}]})");
  ToolResult result = RunTool({"validate", bad, "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find("bad.json: step 2: /steps/0/value: expected 117, got 116"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("other.json"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("1 passed, 1 failed\n"), std::string::npos) << result.out;
}

TEST(ValidateCommand, AReportLeftInTheFolderIsNotTakenForAScenario) {
  TempDir dir;
  const std::string scenario =
      dir.Write("good.json", R"({"steps": [{"entry": 4}, {"expect": {"at": "/steps/0/value", "equals": 116}}]})");
  // An ASSERT, because without the report in the folder the validation below would pass and prove
  // nothing.
  ASSERT_EQ(RunTool({"run", scenario, "--plugin", QXVANT_PLUGIN_PATH, "--out", dir.File("good.report.json")}).status,
            0);
  ToolResult result = RunTool({"validate", dir.path(), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The exact summary catches the report being counted either way, as a pass or as a failure.
  EXPECT_EQ(result.out, "1 passed, 0 failed\n");
}

TEST(ValidateCommand, TheBundledSuiteIsTheDefault) {
  // Run from elsewhere: the default folder and plug-in are this build's.
  ToolResult result = RunTool({"validate", QXVANT_SOURCE_DIR "/tests/scenarios/messaging"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(" passed, 0 failed"), std::string::npos);
}

}  // namespace

// A file's text compared by lines reads the same whether its lines end in LF
// or CRLF (the Windows profile functions write CRLF).
TEST(ValidateCommand, LinesCompareATextWhateverItsLineEnds) {
  // The names used here were brought in inside the unnamed namespace closed above; they stay
  // visible to the rest of the file.
  TempDir dir;
  // The settings mix both line ends, and the \r and \n are JSON escapes, as the C++ string is raw.
  // Step 0 matches the three lines. Step 1 leaves out the last, so matching the beginning is not
  // enough. Step 2 adds an empty line, which fails because the final line end closes the third
  // line and does not open a fourth. Step 3 points at the camera, which is not a text, so even an
  // empty list does not match it.
  dir.Write("lines.json", R"({"host": {"settings": "[Label]\r\nShowPipeLabel=1\nShowDistance=5\r\n"}, "steps": [
      {"expect": {"at": "/state/settingsFile", "lines": ["[Label]", "ShowPipeLabel=1", "ShowDistance=5"]}},
      {"expect": {"at": "/state/settingsFile", "lines": ["[Label]", "ShowPipeLabel=1"]}},
      {"expect": {"at": "/state/settingsFile", "lines": ["[Label]", "ShowPipeLabel=1", "ShowDistance=5", ""]}},
      {"expect": {"at": "/state/camera", "lines": []}}]})");
  ToolResult result = RunTool({"validate", dir.path(), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find("step 1: /state/settingsFile: expected lines"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("step 2: /state/settingsFile: expected lines"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("step 3: /state/camera: expected lines []"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("1 passed, 3 failed\n"), std::string::npos) << result.out;
}
