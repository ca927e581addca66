// The verbs of the vanthost command. Each returns the process exit status:
// 0 done, 1 an error in the input or the run (one line on stderr), 2 a
// misuse of the command line.
#ifndef QXVANT_TOOL_COMMANDS_H_
#define QXVANT_TOOL_COMMANDS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace vanthost {

// The block kinds, in the order of the help text.
const std::vector<std::string>& BlockKinds();

struct BlockOptions {
  std::string kind;
  std::string input;   // "" or "-": stdin
  std::string output;  // "" or "-": stdout
  bool hex = false;    // bytes as hex text instead of raw bytes
};
int EncodeBlock(const BlockOptions& options);
int DecodeBlock(const BlockOptions& options);

struct RunOptions {
  std::string scenario;
  std::string plugin;  // "": the plug-in built beside the command
  std::string output;  // "": stdout
  std::string svg_file;
  std::string svg_dir;
};
int RunScenarioCommand(const RunOptions& options);

struct ValidateOptions {
  std::string directory;  // "": the bundled conformance scenarios
  std::string plugin;
};
int ValidateCommand(const ValidateOptions& options);

struct GenerateOptions {
  int32_t pipes = 0;
  uint64_t seed = 1;
  std::string output;  // "": stdout
};
int GenerateCommand(const GenerateOptions& options);

// The live page (POSIX builds only).
struct ServeOptions {
  std::string scenario;  // "": an empty host
  std::string plugin;
  std::string host = "127.0.0.1";
  int port = 8765;  // 0: any free port
};
int ServeCommand(const ServeOptions& options);

}  // namespace vanthost

#endif  // QXVANT_TOOL_COMMANDS_H_
