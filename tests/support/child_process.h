// A second process for the tests: a helper program that sits beside the test
// program, started with arguments, waited for or killed. One implementation
// per platform, so two-process tests run the same on Linux and on Windows.
// Thread-compatible.
#ifndef QXVANT_TESTS_SUPPORT_CHILD_PROCESS_H_
#define QXVANT_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// The full file name of the helper program `name` (without ".exe") beside
// the running test program.
std::string HelperPath(const std::string& name);

class ChildProcess {
 public:
  // A process of the helper program `helper`, named as for HelperPath.
  explicit ChildProcess(const std::string& helper);
  ~ChildProcess();  // kills the process if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the helper with `args`; false when it could not be started or
  // still runs from an earlier start.
  bool Start(const std::vector<std::string>& args);
  // The exit code, or -1 when the process did not end within `timeout_ms`.
  int Wait(uint32_t timeout_ms);
  // Ends the process at once, as a crash would.
  void Kill();

 private:
  struct Impl;
  std::string program_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support

#endif  // QXVANT_TESTS_SUPPORT_CHILD_PROCESS_H_
