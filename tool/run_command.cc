// vanthost run: one scenario on a fresh reference host, the report out.
#include <iostream>
#include <string>

#include "tool/commands.h"
#include "tool/output_file.h"
#include "tool/scenario.h"
#include "tool/scenario_runner.h"

namespace vanthost {

int RunScenarioCommand(const RunOptions& options) {
  std::string text;
  std::string error;
  if (!ReadInput(options.scenario, text, error)) {
    std::cerr << "vanthost: " << error << "\n";
    return 1;
  }
  Scenario scenario;
  if (!ParseScenario(text, scenario, error)) {
    std::cerr << "vanthost: " << options.scenario << ": " << error << "\n";
    return 1;
  }
  const std::string plugin = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  RunResult result;
  if (!RunScenario(scenario, plugin, result, error)) {
    std::cerr << "vanthost: " << error << "\n";
    return 1;
  }
  const std::string report = result.report.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
  if (!WriteOutput(options.output, report, error)) {
    std::cerr << "vanthost: " << error << "\n";
    return 1;
  }
  if (!result.failed.empty()) {
    std::cerr << "vanthost: note: " << result.failed.size() << " expectation(s) failed (see the steps' \"message\")\n";
  }
  return 0;
}

}  // namespace vanthost
