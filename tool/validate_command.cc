// vanthost validate: every scenario of a folder (and its subfolders), or one
// scenario file, against one build of the plug-in, one line per failed
// expectation, then "N passed, N failed".
//
// Each scenario runs in a child process where the system allows it, so that
// a plug-in that crashes or hangs fails its scenario instead of the suite.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/plugin_loader.h"
#include "tool/commands.h"
#include "tool/install_paths.h"
#include "tool/json_values.h"
#include "tool/output_file.h"
#include "tool/scenario.h"
#include "tool/scenario_runner.h"
#include "tool/tool_os.h"

namespace vanthost {
namespace {

// Far beyond any scenario's run time; a plug-in that hangs fails instead.
constexpr unsigned kScenarioTimeoutSeconds = 300;

struct Outcome {
  int passed = 0;
  std::vector<std::string> failures;  // one line each, without the file name
};

// Runs one scenario in this process, its run folder in `temp_root` (the
// system's temporary folder when empty).
Outcome RunHere(const std::string& file, const std::string& plugin, const std::string& temp_root = "") {
  Outcome outcome;
  std::string text;
  std::string error;
  Scenario scenario;
  scenario.folder = std::filesystem::path(file).parent_path().string();
  RunResult result;
  if (!ReadInput(file, text, error)) {
    outcome.failures.push_back(error);
  } else if (!ParseScenario(text, scenario, error)) {
    outcome.failures.push_back(error);
  } else if (!RunScenario(std::move(scenario), plugin, result, error, nullptr, nullptr, temp_root)) {
    outcome.failures.push_back(error);
  } else {
    outcome.passed = result.passed;
    for (const FailedExpectation& failed : result.failed) {
      outcome.failures.push_back("step " + std::to_string(failed.step) + ": " + failed.at + ": expected " +
                                 failed.expected + ", got " + failed.actual);
    }
  }
  return outcome;
}

// A folder of this process's own in the temporary folder for a child's run
// folder, removed with whatever the child left in it: a child that crashes
// or is stopped for its time cannot remove its own. Empty when it cannot be
// made (the child then uses the temporary folder itself).
class ChildRunRoot {
 public:
  ChildRunRoot() {
    std::string error;
    if (!loader_os::MakeRunDir(loader_os::TempRoot(), path_, error)) path_.clear();
    if (!path_.empty()) tool_os::RemoveTreeOnSignal(path_);
  }
  ~ChildRunRoot() {
    if (path_.empty()) return;
    std::error_code code;
    std::filesystem::remove_all(path_, code);
    tool_os::ForgetTreeOnSignal();
  }
  ChildRunRoot(const ChildRunRoot&) = delete;
  ChildRunRoot& operator=(const ChildRunRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs one scenario in a child process; the outcome comes back as JSON
// through a pipe.
Outcome RunIsolated(const std::string& file, const std::string& plugin) {
  const ChildRunRoot root;
  const tool_os::ChildResult child = tool_os::RunInChild(
      [&file, &plugin, &root]() {
        const Outcome outcome = RunHere(file, plugin, root.path());
        Json message = {{"passed", outcome.passed}, {"failures", outcome.failures}};
        return message.dump(-1, ' ', false, Json::error_handler_t::replace);
      },
      kScenarioTimeoutSeconds);
  Outcome outcome;
  if (!child.failure.empty()) {
    outcome.failures.push_back(child.failure);
    return outcome;
  }
  Json message = Json::parse(child.text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    outcome.failures.push_back("the run ended without a result (exit status " + std::to_string(child.exit_status) +
                               ")");
    return outcome;
  }
  outcome.passed = message.value("passed", 0);
  for (const Json& line : message.value("failures", Json::array())) outcome.failures.push_back(line.get<std::string>());
  return outcome;
}

// A report that `vanthost run --out` left in the folder: every report has
// the host's final "state", which no scenario has. Anything else that ends
// in .json is taken as a scenario, so that a damaged one fails loudly.
bool IsReportFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const Json value = Json::parse(in, nullptr, false);
  return !value.is_discarded() && value.is_object() && value.contains("state") && !value.contains("host");
}

}  // namespace

int ValidateCommand(const ValidateOptions& options) {
  const std::string directory = options.directory.empty() ? DataDir() + "/scenarios" : options.directory;
  std::error_code code;
  std::vector<std::string> files;
  if (std::filesystem::is_regular_file(directory, code)) {
    // One scenario file is a suite of one.
    files.push_back(directory);
  } else if (!std::filesystem::is_directory(directory, code)) {
    return ReportError(directory + ": neither a folder nor a scenario file");
  }
  if (files.empty()) {
    for (std::filesystem::recursive_directory_iterator it(directory, code), end; !code && it != end;
         it.increment(code)) {
      if (it->is_regular_file(code) && it->path().extension() == ".json" && !IsReportFile(it->path().string())) {
        files.push_back(it->path().string());
      }
    }
    if (code) return ReportError(directory + ": " + code.message());
  }
  if (files.empty()) {
    return ReportError(directory + ": no *.json scenarios");
  }
  std::sort(files.begin(), files.end());
  const std::string plugin = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  if (!std::filesystem::is_regular_file(plugin, code)) {
    return ReportError(plugin + ": no plug-in library there");
  }

  int passed = 0;
  int failed = 0;
  for (const std::string& file : files) {
    const Outcome outcome = tool_os::HasChildRuns() ? RunIsolated(file, plugin) : RunHere(file, plugin);
    passed += outcome.passed;
    failed += static_cast<int>(outcome.failures.size());
    for (const std::string& line : outcome.failures) std::cout << OneLine(file + ": " + line) << "\n";
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace vanthost
