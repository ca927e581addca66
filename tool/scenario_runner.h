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

// The host of a run that still stands after its scenario's steps, for
// further steps played one at a time (vanthost serve). Valid only inside
// the LiveHook call; not thread-safe (the caller serializes).
class LiveRun {
 public:
  virtual ~LiveRun() = default;
  // Plays one more step (taken, as RunScenario takes its scenario's); its
  // report joins the run's steps (numbered after them) and is returned.
  virtual const OrderedJson& Play(Step step) = 0;
  // Every step report so far.
  virtual const OrderedJson& Steps() const = 0;
  // The host state as it stands (the report's STATE).
  virtual OrderedJson State() = 0;
  virtual ReferenceHost& Host() = 0;
  virtual const TextColourRecorder& Colours() const = 0;
};
// Called once the scenario's steps are played, before the final state is
// taken; the run ends when it returns.
using LiveHook = std::function<void(LiveRun& run)>;

// False with `error` (what and where) when the plug-in cannot be loaded or
// attached; a scenario that runs to its end is a success whatever its
// expectations found. The scenario is used up: a CAD step's exchange is
// handed to the plug-in as it stands, not copied, and holds the plug-in's
// answer afterwards.
// The run folder is made in `temp_root` (the system's temporary folder when
// empty).
bool RunScenario(Scenario&& scenario, const std::string& plugin_path, RunResult& result,
                 std::string& error, const ViewObserver& observer = nullptr, const LiveHook& live = nullptr,
                 const std::string& temp_root = "");

}  // namespace vanthost

#endif  // QXVANT_TOOL_SCENARIO_RUNNER_H_
