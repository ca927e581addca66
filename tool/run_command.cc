// vanthost run: one scenario on a fresh reference host, the report out, and
// the pictures of the view when asked for.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tool/commands.h"
#include "tool/install_paths.h"
#include "tool/output_file.h"
#include "tool/scenario.h"
#include "tool/scenario_runner.h"
#include "tool/svg_view.h"
#include "tool/tool_os.h"

namespace vanthost {
namespace {

struct Picture {
  std::string name;  // snapshot name, "" for the final view
  std::string file;
  SvgPicture svg;
};

// Colours are unpacked from the low byte up: a colour of 0x80FF0010 is written as [16, 0, 255,
// 128]. The SVG text itself stays out of the report, which names only the file that holds it.
OrderedJson PictureJson(const Picture& picture) {
  OrderedJson out = OrderedJson::object();
  out["file"] = picture.file;
  out["width"] = picture.svg.width;
  out["height"] = picture.svg.height;
  OrderedJson texts = OrderedJson::array();
  for (const PlacedText& text : picture.svg.texts) {
    OrderedJson placed = OrderedJson::object();
    placed["text"] = text.text;
    placed["centre"] = {text.centre[0], text.centre[1]};
    placed["size"] = {text.size[0], text.size[1]};
    placed["colour"] = {text.colour & 0xFF, (text.colour >> 8) & 0xFF, (text.colour >> 16) & 0xFF,
                        (text.colour >> 24) & 0xFF};
    texts.push_back(placed);
  }
  out["texts"] = texts;
  return out;
}

int Error(const std::string& message) { return ReportError(message); }

}  // namespace

int RunScenarioCommand(const RunOptions& options) {
  std::string text;
  std::string error;
  if (!ReadInput(options.scenario, text, error)) return Error(error);
  Scenario scenario;
  // The folder has to be set before the parse, which keeps it and fills in the rest. Further
  // plug-ins with relative paths are looked for there first.
  if (options.scenario != "-") scenario.folder = std::filesystem::path(options.scenario).parent_path().string();
  if (!ParseScenario(text, scenario, error)) return Error(options.scenario + ": " + error);
  // A plug-in that crashes ends the run as an error, as validate counts it.
  tool_os::ReportCrashAs("vanthost: " + OneLine(options.scenario) + ": the run crashed (signal ");
  const std::string plugin = options.plugin.empty() ? DefaultPluginPath() : options.plugin;

  // The pictures are drawn while the host stands and written once the run
  // is complete.
  std::vector<Picture> pictures;
  ViewObserver observer;
  // Without a picture option the observer stays empty, and the runner tests it before each call,
  // so nothing is drawn.
  if (!options.svg_file.empty() || !options.svg_dir.empty()) {
    observer = [&](const std::string& snapshot, ReferenceHost& host, const TextColourRecorder& colours) {
      // The runner calls this with a snapshot's name at each snapshot step and with "" once after
      // the last step. Named views go to the folder and the final view to the single file. With
      // only the file given, a named snapshot matches neither branch and is skipped.
      if (!options.svg_dir.empty() && !snapshot.empty()) {
        const std::string file = (std::filesystem::path(options.svg_dir) / (snapshot + ".svg")).string();
        pictures.push_back({snapshot, file, RenderViewSvg(host, &colours, snapshot)});
      } else if (!options.svg_file.empty() && snapshot.empty()) {
        pictures.push_back({"", options.svg_file, RenderViewSvg(host, &colours, "")});
      }
    };
  }
  RunResult result;
  // The scenario is moved into the run, which plays its exchanges in place, so it must not be read
  // after this call.
  if (!RunScenario(std::move(scenario), plugin, result, error, observer)) return Error(error);

  if (!options.svg_dir.empty()) {
    // A folder that already exists is no error here; only a real failure sets the code.
    std::error_code code;
    std::filesystem::create_directories(options.svg_dir, code);
    if (code) return Error(options.svg_dir + ": " + code.message());
    if (pictures.empty()) std::cerr << "vanthost: note: the scenario takes no snapshot, so no picture is drawn\n";
  }
  OrderedJson picture_report = OrderedJson::object();
  for (const Picture& picture : pictures) {
    if (!WriteOutput(picture.file, picture.svg.svg, error)) return Error(error);
    picture_report[picture.name.empty() ? std::string("final") : picture.name] = PictureJson(picture);
  }
  if (!pictures.empty()) result.report["pictures"] = picture_report;

  if (!WriteJsonOutput(options.output, result.report, 2, error)) return Error(error);
  // A failed expectation is no error of the command: the report is already written and the return
  // value stays 0.
  if (!result.failed.empty()) {
    std::cerr << "vanthost: note: " << result.failed.size() << " expectation(s) failed (see the steps' \"message\")\n";
  }
  return 0;
}

}  // namespace vanthost
