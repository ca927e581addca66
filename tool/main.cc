// vanthost: the reference host's command line.
//
//   vanthost block encode|decode --as KIND [FILE] [-o OUT]
//   vanthost run SCENARIO.json [--plugin PATH] [--out REPORT.json] [--svg FILE | --svg-dir DIR]
//   vanthost validate [DIR | SCENARIO.json] [--plugin PATH]
//   vanthost serve [SCENARIO.json] [--plugin PATH] [--port N] [--host ADDR]
//   vanthost generate --pipes N [--seed S] [--out FILE]
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tool/commands.h"
#include "tool/output_file.h"

namespace {

// Returned for every command line refused here, in place of CLI11's own exit codes.
constexpr int kMisuse = 2;

// A whole number in 0..max written in decimal digits only, passed on without
// its leading zeros. CLI11 reads numbers with strtoull/strtoll of base 0, so
// on its own it takes "010" as 8, "0x10" as 16, and for an unsigned option
// "-1" (and any overflow) as the largest value.
CLI::Validator DecimalInRange(uint64_t max) {
  // Built once and copied into the lambda along with `max`, since the validator outlives this
  // call.
  const std::string range = "0 to " + std::to_string(max);
  return CLI::Validator(
      [max, range](std::string& text) -> std::string {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        // For an unsigned value, from_chars takes no sign, prefix or leading blank. "0x10" stops
        // at the 'x', so `stop` is not `end`; "-1" fails outright; a number over 64 bits sets an
        // error.
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value > max) {
          return "Value " + text + " not in range " + range;
        }
        // CLI11 converts the rewritten text, so "010" arrives as "10" and is read as ten. This
        // needs the validator attached with transform(), because check() discards changes to the
        // text.
        text = std::to_string(value);
        return std::string();
      },
      "INT in [0 - " + std::to_string(max) + "]");
}

// The comma goes in front of each kind but the first, so the list has no stray separator at either
// end.
std::string KindList() {
  std::string list;
  for (const std::string& kind : vanthost::BlockKinds()) list += (list.empty() ? "" : ", ") + kind;
  return list;
}

// Gives encode and decode the same set of options. `options` and `status` are kept by reference
// and used later, during parsing, so both must outlive the App's parse call; main holds them as
// locals for that reason.
void AddBlockVerb(CLI::App& block, const char* name, const char* description,
                  vanthost::BlockOptions& options, int (*action)(const vanthost::BlockOptions&),
                  int& status) {
  CLI::App* verb = block.add_subcommand(name, description);
  verb->add_option("--as", options.kind, "block kind: " + KindList())
      ->required()
      ->check(CLI::IsMember(vanthost::BlockKinds()));
  // The name has no dashes, so this is a positional argument. When it is left out, the string
  // stays empty, which the verb takes as stdin.
  verb->add_option("FILE", options.input, "input file (default: stdin)");
  verb->add_option("-o,--out", options.output, "output file (default: stdout)");
  verb->add_flag("--hex", options.hex, "block bytes as hex text instead of raw bytes");
  // Runs while app.parse is working, once the verb's options have been filled and checked.
  verb->callback([&options, action, &status]() { status = action(options); });
}

}  // namespace

// What every verb that plays a scenario says about where plug-ins come from.
constexpr char kPluginsFooter[] =
    "The plug-in: --plugin, else the one installed beside vanthost (or in the install's library\n"
    "folder). A scenario's host may load further plug-ins after it, as the real host loads its\n"
    "plug-ins: \"host\": {\"plugins\": [PATH, ...]}. Each is copied beside the module's private copy\n"
    "and loaded after it, so that one linking the module by name binds to that loaded copy; every\n"
    "entry step then calls its QxVantAPPEntryPoint with the same code, after the module's (their\n"
    "answers in the step's \"plugins\"). A PATH without an extension takes the platform's (.so,\n"
    ".dll); a relative PATH is taken from the scenario's folder, else from the module's folder.";

// Declares the verbs, checks the verb words by hand, then parses. The chosen verb runs from its
// callback inside app.parse and leaves its exit status in `status`, which main returns at the end.
int main(int argc, char** argv) {
  CLI::App app{"vanthost: the reference host of the QxVantAppAsynchCMDManager plug-in"};
  // A file name that begins with "/" is a path on every platform, never a
  // Windows-style option.
  app.allow_windows_style_options(false);
  // Exactly one verb must be given; a bare "vanthost" is a parse error and ends with the misuse
  // status.
  app.require_subcommand(1);
  int status = 0;

  CLI::App* block = app.add_subcommand("block", "turn one data block into JSON and back");
  // The same rule one level down: "vanthost block" alone is refused.
  block->require_subcommand(1);
  // Separate structs, so that the two subcommands do not bind their options to the same fields.
  vanthost::BlockOptions encode_options;
  vanthost::BlockOptions decode_options;
  AddBlockVerb(*block, "encode", "JSON value -> data block bytes", encode_options, vanthost::EncodeBlock,
               status);
  AddBlockVerb(*block, "decode", "data block bytes -> JSON value", decode_options, vanthost::DecodeBlock,
               status);

  vanthost::RunOptions run_options;
  CLI::App* run = app.add_subcommand("run", "play a scenario on a fresh reference host and print the report");
  run->add_option("SCENARIO", run_options.scenario, "scenario file (JSON)")->required();
  run->add_option("--plugin", run_options.plugin, "plug-in library (default: the one installed or built beside vanthost)");
  run->add_option("--out", run_options.output, "report file (default: stdout)");
  CLI::Option* svg = run->add_option("--svg", run_options.svg_file, "picture of the final view (SVG)");
  CLI::Option* svg_dir =
      run->add_option("--svg-dir", run_options.svg_dir, "one picture per snapshot, DIR/NAME.svg");
  // Giving both picture options is a parse error, so RunScenarioCommand gets at most one of them
  // from here.
  svg->excludes(svg_dir);
  run->footer(kPluginsFooter);
  run->callback([&]() { status = vanthost::RunScenarioCommand(run_options); });

  vanthost::ValidateOptions validate_options;
  CLI::App* validate =
      app.add_subcommand("validate", "run every *.json scenario of DIR and check their expectations");
  validate->add_option("DIR", validate_options.directory,
                       "scenario folder, or one scenario file (default: the conformance scenarios installed with vanthost)");
  validate->add_option("--plugin", validate_options.plugin,
                       "plug-in library (default: the one installed or built beside vanthost)");
  validate->footer(std::string("Report files (JSON with the host's final \"state\") in DIR are left alone.\n") +
                   kPluginsFooter);
  validate->callback([&]() { status = vanthost::ValidateCommand(validate_options); });

  vanthost::GenerateOptions generate_options;
  // The range starts at 0, so "--pipes 0" passes the parser and reaches GenerateCommand.
  CLI::App* generate = app.add_subcommand(
      "generate", "write a scenario of N realistic pipes (GBK names, label data, paths, collision records)");
  // A count the option can hold, so that a misuse names the range plainly.
  generate->add_option("--pipes", generate_options.pipes, "number of pipes")
      ->required()
      ->transform(DecimalInRange(std::numeric_limits<int32_t>::max()));
  generate->add_option("--seed", generate_options.seed, "seed of the scene (default 1): the same seed, the same scene")
      ->transform(DecimalInRange(std::numeric_limits<uint64_t>::max()));
  generate->add_option("--out", generate_options.output, "scenario file (default: stdout)");
  generate->callback([&]() { status = vanthost::GenerateCommand(generate_options); });

#if defined(VANTHOST_HAS_SERVE)
  // Without this macro there is no serve verb at all, and the check below reports "serve" as
  // unknown.
  vanthost::ServeOptions serve_options;
  CLI::App* serve = app.add_subcommand(
      "serve", "play a scenario (or start an empty host), then serve the live 3D page until stopped");
  serve->add_option("SCENARIO", serve_options.scenario, "scenario file (JSON; default: an empty host)");
  serve->add_option("--plugin", serve_options.plugin, "plug-in library (default: the one installed or built beside vanthost)");
  serve->add_option("--port", serve_options.port, "port (default 8765; 0: any free port)")
      ->transform(DecimalInRange(65535));
  serve->add_option("--host", serve_options.host, "address to listen on (default 127.0.0.1: this machine only)");
  serve->footer(kPluginsFooter);
  serve->callback([&]() { status = vanthost::ServeCommand(serve_options); });
  // Must match the add_subcommand calls above: a verb missing from this list would be refused
  // before CLI11 sees it. The text after it is what the user is shown and needs the same change.
  const std::vector<std::string> verbs = {"block", "run", "validate", "generate", "serve"};
  const char* verb_list = "block, run, validate, generate or serve";
#else
  // The same list for a build without serve; both branches need an edit when a verb is added.
  const std::vector<std::string> verbs = {"block", "run", "validate", "generate"};
  const char* verb_list = "block, run, validate or generate";
#endif
  // CLI11 would only say that a verb is required; name the unknown one.
  if (argc >= 2 && argv[1][0] != '-' && std::find(verbs.begin(), verbs.end(), argv[1]) == verbs.end()) {
    // Words that begin with '-' are left to CLI11, so --help still works. "vanthost rnu a.json"
    // ends here, before anything is parsed or run.
    std::cerr << "vanthost: " << vanthost::OneLine(std::string("unknown verb \"") + argv[1] + "\"")
              << " (" << verb_list << "; see --help)\n";
    return kMisuse;
  }
  // With "block" alone, argc is 2 and this test is skipped; CLI11 then reports the missing
  // subcommand.
  if (argc >= 3 && std::string(argv[1]) == "block" && argv[2][0] != '-' && std::string(argv[2]) != "encode" &&
      std::string(argv[2]) != "decode") {
    std::cerr << "vanthost: " << vanthost::OneLine(std::string("unknown verb \"block ") + argv[2] + "\"")
              << " (block encode or block decode; see --help)\n";
    return kMisuse;
  }

  // The verbs run inside parse, so exceptions they let out arrive here as well as errors in the
  // options. The order of the handlers matters: both help types derive from ParseError, and
  // ParseError from std::exception, so the narrower ones must come first.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // A request for help is no failure: exit() prints the help text and returns 0.
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << "vanthost: " << vanthost::OneLine(error.what()) << " (see --help)\n";
    return kMisuse;
  } catch (const std::exception& error) {
    // Anything else derived from std::exception, such as an InputError that a verb did not catch,
    // becomes a reported error; ReportError's result is the exit status.
    return vanthost::ReportError(error.what());
  }
  return status;
}
