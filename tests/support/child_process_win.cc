/*
 * Runs a helper executable from the test program's own directory through the Win32 process calls.
 * Start keeps the process handle in Impl, and Wait and Kill use it, close it and set it back to
 * null. A null handle means no child, which is what lets Start run again; a Wait that times out
 * leaves the handle open for another try.
 */
#include "tests/support/child_process.h"

#include <windows.h>

namespace test_support {

std::string HelperPath(const std::string& name) {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A path that does not fit is cut and reported with the buffer's size, so that length counts as
  // failure too.
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string path(buffer, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + name + ".exe";
}

struct ChildProcess::Impl {
  HANDLE process = nullptr;
};

ChildProcess::ChildProcess(const std::string& helper) : program_(HelperPath(helper)), impl_(new Impl) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& args) {
  if (impl_->process != nullptr || program_.empty()) return false;
  // The arguments of the tests hold no quotes or backslashes before quotes;
  // quoting each one is enough.
  std::string command = "\"" + program_ + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program_.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  impl_->process = info.hProcess;
  return true;
}

int ChildProcess::Wait(uint32_t timeout_ms) {
  if (impl_->process == nullptr) return -1;
  if (WaitForSingleObject(impl_->process, timeout_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(impl_->process, &code);
  CloseHandle(impl_->process);
  impl_->process = nullptr;
  return static_cast<int>(code);
}

void ChildProcess::Kill() {
  if (impl_->process == nullptr) return;
  // 137 is 128 + 9, the form the POSIX Wait gives a child ended by SIGKILL.
  TerminateProcess(impl_->process, 137);
  WaitForSingleObject(impl_->process, INFINITE);
  CloseHandle(impl_->process);
  impl_->process = nullptr;
}

}  // namespace test_support
