// A second process for the tests: the lock holder helper that sits beside
// the test program, started with arguments, waited for or killed.
// Thread-compatible.
#ifndef QXVANT_TESTS_PLATFORM_SUPPORT_CHILD_PROCESS_H_
#define QXVANT_TESTS_PLATFORM_SUPPORT_CHILD_PROCESS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform_test {

// The full file name of the helper program beside the running test program.
std::string HelperPath();

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();  // kills the process if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the helper with `args`; false when it could not be started.
  bool Start(const std::vector<std::string>& args);
  // The exit code, or -1 when the process did not end within `timeout_ms`.
  int Wait(uint32_t timeout_ms);
  // Ends the process at once, as a crash would.
  void Kill();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform_test

#endif  // QXVANT_TESTS_PLATFORM_SUPPORT_CHILD_PROCESS_H_
