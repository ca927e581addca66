// A vanthost verb stopped by a signal while it writes its output file leaves
// no file behind: neither the target nor its temporary file. The command is
// frozen (SIGSTOP) while its temporary file is being written, sent the
// signal, and let go. A run stopped while its plug-in works leaves no run
// folder in the temporary folder either.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::TempDir;

pid_t StartTool(std::vector<std::string> args) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string bin = VANTHOST_BIN;
    std::vector<char*> argv = {bin.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Names in `dir` other than `keep`.
std::vector<std::string> OtherFiles(const std::string& dir, const std::string& keep) {
  std::vector<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(dir, code)) {
    const std::string name = entry.path().filename().string();
    if (name != keep) names.push_back(name);
  }
  return names;
}

TEST(InterruptedOutput, NothingIsLeftOfAFileBeingWritten) {
  TempDir source;
  // A report of some megabytes: writing it takes long enough to be caught.
  const std::string scenario = source.File("big.json");
  ASSERT_EQ(RunTool({"generate", "--pipes", "3000", "--out", scenario}).status, 0);

  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir out;
    const pid_t child =
        StartTool({"run", scenario, "--plugin", QXVANT_PLUGIN_PATH, "--out", out.File("report.json")});
    // Wait for the temporary file, then freeze the command in its writing.
    bool caught = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!caught && std::chrono::steady_clock::now() < give_up) {
      if (!OtherFiles(out.path(), "").empty()) {
        kill(child, SIGSTOP);
        caught = !fs::exists(out.File("report.json"));
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(caught) << "the report was complete before the command could be stopped";
    const std::vector<std::string> writing = OtherFiles(out.path(), "");
    ASSERT_EQ(writing.size(), 1u);
    EXPECT_NE(writing[0].find("report.json"), std::string::npos) << writing[0];

    kill(child, signal_number);
    kill(child, SIGCONT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, as without the clean-up";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(OtherFiles(out.path(), ""), std::vector<std::string>());
  }
}

TEST(InterruptedOutput, NoRunFolderIsLeftOfARunStoppedByASignal) {
  TempDir source;
  const std::string hang = source.Write("hang-on-1.json", R"({"steps": [{"entry": 4}, {"entry": 1}]})");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir temp;
    const std::string marker = source.File("entered-" + std::to_string(signal_number));
    // The child takes the temporary folder and the marker from here.
    setenv("TMPDIR", temp.path().c_str(), 1);
    setenv("QXVANT_TEST_HANG_MARKER", marker.c_str(), 1);
    const pid_t child = StartTool({"run", hang, "--plugin", CRASHING_PLUGIN_PATH});
    unsetenv("QXVANT_TEST_HANG_MARKER");
    unsetenv("TMPDIR");
    // The plug-in is in its entry function once the marker is there.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(fs::exists(marker)) << "the plug-in was never entered";
    ASSERT_FALSE(fs::is_empty(temp.path())) << "the run folder stands while the plug-in runs";
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, as without the clean-up";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(OtherFiles(temp.path(), ""), std::vector<std::string>());
  }
}

}  // namespace
