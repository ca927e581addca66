// The vanthost command's system calls on POSIX: rename, /proc/self/exe,
// dlopen without loading, fork with an alarm, signal handlers that leave
// no half-written file and report a crash.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Sets `handler` for `signal_number` unless the signal already has a
// disposition of its own: an ignored signal (nohup) stays ignored, a
// sanitizer's handler stays in place.
void HandleWhereDefault(int signal_number, void (*handler)(int), int flags) {
  struct sigaction previous;
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : kEndingSignals) HandleWhereDefault(signal_number, RemovePendingAndEnd, 0);
}

// The crash line; only what a signal handler may touch.
char crash_line[PATH_MAX + 128];
std::size_t crash_line_length = 0;
// A stack of its own, so that a stack overflow is reported too.
char crash_stack[64 * 1024];

void WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void ReportCrashAndExit(int signal_number) {
  if (pending) unlink(pending_path);
  WriteAll(crash_line, crash_line_length);
  char digits[16];
  std::size_t count = 0;
  for (unsigned value = static_cast<unsigned>(signal_number); count == 0 || value != 0; value /= 10) {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
  }
  WriteAll(digits + sizeof digits - count, count);
  WriteAll(")\n", 2);
  _exit(1);
}

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

}  // namespace

void RemoveOnSignal(const std::string& path) {
  InstallHandlersOnce();
  pending = 0;
  if (path.size() >= sizeof pending_path) return;  // too long to keep: left as before
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  pending = 1;
}

void ForgetOnSignal() { pending = 0; }

void ReportCrashAs(const std::string& line) {
  crash_line_length = std::min(line.size(), sizeof crash_line);
  std::memcpy(crash_line, line.data(), crash_line_length);
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = crash_stack;
  stack.ss_size = sizeof crash_stack;
  const int flags = sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
  for (const int signal_number : kCrashSignals) HandleWhereDefault(signal_number, ReportCrashAndExit, flags);
}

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
