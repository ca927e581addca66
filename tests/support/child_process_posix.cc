/*
 * Runs a helper program that sits beside the test executable as a child process. The constructor
 * works out the helper's path, Start forks and executes it, and Wait or Kill reaps it. They share
 * the pid in Impl: -1 means no child, and reaping sets it back to -1 so that Start can be used
 * again.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace test_support {

std::string HelperPath(const std::string& name) {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + name;
}

struct ChildProcess::Impl {
  pid_t pid = -1;
};

ChildProcess::ChildProcess(const std::string& helper) : program_(HelperPath(helper)), impl_(new Impl) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& args) {
  if (impl_->pid >= 0 || program_.empty()) return false;
  std::vector<std::string> all{program_};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execv(program_.c_str(), argv.data());
    // Reached when execv fails. Start still returns true in the parent, so the failure shows up as
    // 127 from Wait.
    _exit(127);
  }
  impl_->pid = pid;
  return true;
}

int ChildProcess::Wait(uint32_t timeout_ms) {
  if (impl_->pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(impl_->pid, &status, WNOHANG);
    if (done == impl_->pid) {
      impl_->pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A timeout keeps the pid, so a later Wait or Kill still reaches the child.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Kill() {
  if (impl_->pid < 0) return;
  kill(impl_->pid, SIGKILL);
  int status = 0;
  waitpid(impl_->pid, &status, 0);
  impl_->pid = -1;
}

}  // namespace test_support
