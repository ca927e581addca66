// vanthost serve refuses what it cannot serve before it prints an address:
// a scenario that does not read or parse, a port out of range, a port that
// is taken. (The page itself is tested in a browser: tests/browser/.)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tool_runner.h"

namespace {

using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;

// The three cases fail at successive stages: opening the file, parsing its JSON, checking a step.
// The first uses File(), which builds a path without creating anything there. The expected status
// is 1, while a misused option gives 2 in the next test.
TEST(ServeCommand, RefusesABadScenarioWithOneLineAndNoAddress) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    const char* says;
  };
  const Case cases[] = {
      {"missing", dir.File("missing.json"), "missing.json"},
      {"not_json", dir.Write("broken.json", R"({"steps": [)"), "not valid JSON"},
      {"bad_step", dir.Write("step.json", R"({"steps": [{"enrty": 1}]})"), "step 0: /steps/0/enrty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Port 0 names no particular port, so a busy one cannot be the reason for a failure here.
    const ToolResult result = RunTool({"serve", c.file, "--plugin", QXVANT_PLUGIN_PATH, "--port", "0"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // ErrLines() drops line ends, so a message with its closing newline still counts as one line.
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
}

// 70000 lies above 65535, the largest 16-bit port number.
TEST(ServeCommand, APortOutOfRangeIsAMisuse) {
  const ToolResult result = RunTool({"serve", "--port", "70000"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("--port"), std::string::npos) << result.err;
}

TEST(ServeCommand, ATakenPortIsAnErrorNamingIt) {
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With port 0 the kernel picks a free port, which getsockname() reads back below.
  address.sin_port = 0;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const ToolResult result = RunTool({"serve", "--plugin", QXVANT_PLUGIN_PATH, "--port", port});
  // RunTool() waits for the child to end, so the socket holds the port during the whole run;
  // closing it earlier would free the port.
  close(holder);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "") << "no address is printed for a server that does not run";
  EXPECT_NE(result.err.find("cannot listen on 127.0.0.1:" + port), std::string::npos) << result.err;
}

// Help that was asked for goes to stdout with status 0, unlike the misuse above, which explains
// itself on stderr.
TEST(ServeCommand, HelpNamesTheOptions) {
  const ToolResult result = RunTool({"serve", "--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* option : {"--plugin", "--port", "--host", "SCENARIO"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
