// Plays a scenario on a fresh reference host with the plug-in loaded from a
// private copy, and builds the report:
//
//   {"steps": [{"step", "verb", "result", "value"?, "answer"?, "message"?}],
//    "snapshots": {NAME: STATE}, "state": STATE}
//
// One run per call; runs in separate threads or processes do not meet (each
// loads its own copy). Not thread-safe within one run.
#ifndef QXVANT_TOOL_SCENARIO_RUNNER_H_
#define QXVANT_TOOL_SCENARIO_RUNNER_H_

#include <functional>
#include <string>
#include <vector>

#include "host/reference_host.h"
#include "tool/json_values.h"
#include "tool/scenario.h"
#include "tool/text_colours.h"

namespace vanthost {

struct FailedExpectation {
  std::size_t step = 0;
  std::string at;
  std::string expected;
  std::string actual;
};

struct RunResult {
  OrderedJson report;
  int passed = 0;  // expectations
  std::vector<FailedExpectation> failed;
};

// Called at every snapshot step (with its name) and once at the end (with
// an empty name), while the host still stands; `colours` knows the text
// colour of every texture the plug-in made.
using ViewObserver =
    std::function<void(const std::string& snapshot, ReferenceHost& host, const TextColourRecorder& colours)>;

// False with `error` (what and where) when the plug-in cannot be loaded or
// attached; a scenario that runs to its end is a success whatever its
// expectations found.
bool RunScenario(const Scenario& scenario, const std::string& plugin_path, RunResult& result,
                 std::string& error, const ViewObserver& observer = nullptr);

}  // namespace vanthost

#endif  // QXVANT_TOOL_SCENARIO_RUNNER_H_
