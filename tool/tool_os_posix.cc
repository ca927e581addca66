// The vanthost command's system calls on POSIX: rename, /proc/self/exe,
// dlopen without loading, fork with an alarm.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tool/tool_os.h"

namespace vanthost {
namespace tool_os {
namespace {

// The temporary file to remove; only what a signal handler may touch.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending = 0;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePendingAndEnd(int signal_number) {
  if (pending) unlink(pending_path);
  // Then the signal's own ending: its status is what the caller sees.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : kEndingSignals) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) {
      continue;  // an ignored signal (nohup) stays ignored
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void RemoveOnSignal(const std::string& path) {
  InstallHandlersOnce();
  pending = 0;
  if (path.size() >= sizeof pending_path) return;  // too long to keep: left as before
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  pending = 1;
}

void ForgetOnSignal() { pending = 0; }

void SetBinaryMode(FILE* /*stream*/) {}

bool RenameOver(const std::string& source, const std::string& target) {
  return std::rename(source.c_str(), target.c_str()) == 0;
}

std::string ExecutableDir() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

void* FindLoadedLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD); }

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void ReleaseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool HasChildRuns() { return true; }

ChildResult RunInChild(const std::function<std::string()>& work, unsigned timeout_seconds) {
  ChildResult result;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    result.text = work();
    return result;
  }
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    result.text = work();
    return result;
  }
  if (child == 0) {
    close(pipe_ends[0]);
    alarm(timeout_seconds);
    const std::string text = work();
    std::size_t written = 0;
    while (written < text.size()) {
      ssize_t n = write(pipe_ends[1], text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(pipe_ends[1]);
    _exit(0);
  }
  close(pipe_ends[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) result.text.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    result.text.clear();
    result.exit_status = -1;
    result.failure = signal_number == SIGALRM
                         ? "timed out after " + std::to_string(timeout_seconds) + " s"
                         : "the run crashed (signal " + std::to_string(signal_number) + ")";
    return result;
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tool_os
}  // namespace vanthost
