// Hostile input to `vanthost run`, `block encode` and `block decode`: each
// is refused with one line on stderr and status 1, never a crash, a hang or
// memory far beyond the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tool/tool_runner.h"
#include "tool/output_file.h"

namespace {

using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

void ExpectOneLineError(const ToolResult& result, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(result.status, 1) << result.err;
  const std::vector<std::string> lines = result.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << result.err.substr(0, 2000);
  EXPECT_EQ(lines[0].compare(0, 10, "vanthost: "), 0) << lines[0];
  EXPECT_LT(lines[0].size(), 1000u);
}

struct Case {
  const char* what;
  std::string text;
};

TEST(HostileInput, ScenariosAreRefusedWithOneLine) {
  const std::vector<Case> cases = {
      {"malformed JSON", "{\"steps\": [ {\"wait\": 5}, "},
      {"wrong type of steps", "{\"steps\": {\"wait\": 5}}"},
      {"wrong type of a wait", "{\"steps\": [{\"wait\": \"soon\"}]}"},
      {"huge number", "{\"steps\": [{\"wait\": 1e999}]}"},
      {"huge integer", "{\"steps\": [{\"wait\": 123456789012345678901234567890}]}"},
      {"NaN text", "{\"steps\": [{\"wait\": NaN}]}"},
      {"Infinity text", "{\"steps\": [{\"wait\": Infinity}]}"},
      {"negative wait", "{\"steps\": [{\"wait\": -1}]}"},
      // The parser recurses per level: a deep object followed by another
      // key used to overflow its stack.
      {"deep nesting", "{\"about\": " + Repeat("{\"a\": ", 100000) + "1" + Repeat("}", 100000) + ", \"x\": 1}"},
      {"deep arrays", Repeat("[", 100000) + Repeat("]", 100000)},
      // Millions of steps would cost gigabytes held at once.
      {"too many steps", "{\"steps\": [" + Repeat("{\"wait\": 1}, ", 2000000) + "{\"wait\": 1}]}"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.Write("scenario.json", c.text);
    ExpectOneLineError(RunTool({"run", file, "--plugin", QXVANT_PLUGIN_PATH}), c.what);
  }
}

TEST(HostileInput, BracketsInsideStringsAreNotNesting) {
  // The nesting check crosses strings whole, escaped quotes and backslashes
  // included: brackets inside them do not count, those after them do.
  TempDir dir;
  const std::size_t over = vanthost::kMaxJsonNesting + 1;
  const std::string brackets = Repeat("[", over) + "\\\"" + Repeat("{", over) + "\\\\";
  const std::string fine = "{\"about\": \"" + brackets + "\", \"steps\": [{\"wait\": 1}]}";
  const ToolResult ran = RunTool({"run", dir.Write("fine.json", fine), "--plugin", QXVANT_PLUGIN_PATH});
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string deep = "{\"about\": \"" + brackets + "\", \"x\": " + Repeat("[", over) + Repeat("]", over) + "}";
  const ToolResult refused = RunTool({"run", dir.Write("deep.json", deep), "--plugin", QXVANT_PLUGIN_PATH});
  ExpectOneLineError(refused, "deep after a string");
  EXPECT_NE(refused.err.find("nested deeper than"), std::string::npos) << refused.err;
}

TEST(HostileInput, BlockDescriptionsAreRefusedWithOneLine) {
  const std::vector<Case> cases = {
      {"malformed JSON", "{\"id\": "},
      {"wrong type", "[1, 2, 3]"},
      {"NaN text", "{\"eye\": [NaN, 0, 0], \"lookAt\": [0, 0, 0]}"},
      {"huge number", "{\"eye\": [1e999, 0, 0], \"lookAt\": [0, 0, 0]}"},
      {"deep nesting", Repeat("{\"a\": ", 100000) + "1" + Repeat("}", 100000)},
  };
  for (const Case& c : cases) {
    ExpectOneLineError(RunTool({"block", "encode", "--as", "camera", "-"}, c.text), c.what);
  }
}

// 100 MB of input, by file and on stdin: one line of error, in the time and
// memory of reading it once.
TEST(HostileInput, HugeInputIsAnErrorOfOneLine) {
  TempDir dir;
  const std::string big(100u * 1024 * 1024, ' ');
  const std::string file = dir.Write("big", big);
  ExpectOneLineError(RunTool({"run", file, "--plugin", QXVANT_PLUGIN_PATH}), "run, file");
  ExpectOneLineError(RunTool({"block", "decode", "--as", "record", file}), "decode, file");
  ExpectOneLineError(RunTool({"block", "decode", "--as", "record", "--hex"}, big), "decode, stdin");
}

TEST(HostileInput, BlocksNestedBeyondTheLimitAreRefused) {
  // A record head (null id, three empty texts, number, no blocks) whose only
  // child is the next record, 100 000 deep.
  const std::string head = Repeat("00", 16) + Repeat("0000000000", 2) + "00000000" + "00000000" + "01000000";
  const std::string hex = Repeat(head, 100000);
  ExpectOneLineError(RunTool({"block", "decode", "--as", "record", "--hex"}, hex), "deep record");
  ExpectOneLineError(RunTool({"block", "decode", "--as", "record", "--hex"}, "zz"), "not hex");
}

}  // namespace
