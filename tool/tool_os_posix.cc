// The vanthost command's system calls on POSIX: rename, /proc/self/exe,
// dlopen without loading, fork with an alarm, signal handlers that leave
// no half-written file or run folder and report a crash.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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

// The run folder to remove; only what a signal handler may touch.
char pending_tree[PATH_MAX];
volatile sig_atomic_t tree_pending = 0;

#ifdef __linux__
// The kernel's directory record, read with getdents64: opendir and readdir
// may allocate, which a signal handler must not.
struct DirectoryRecord {
  uint64_t inode;
  int64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes what the folder open as `folder` holds, folders below it first, up
// to a depth no run folder reaches. A pass that removes something is
// followed by another, as removing entries while reading may skip some.
void RemoveEntries(int folder, int depth) {
  char records[2048];
  for (int pass = 0; pass < 8; ++pass) {
    bool removed = false;
    if (lseek(folder, 0, SEEK_SET) != 0) return;
    for (;;) {
      const long n = syscall(SYS_getdents64, folder, records, sizeof records);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* record = reinterpret_cast<const DirectoryRecord*>(records + at);
        at += record->length;
        const char* name = record->name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (unlinkat(folder, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (depth >= 8) continue;
        const int below = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0) continue;
        RemoveEntries(below, depth + 1);
        close(below);
        if (unlinkat(folder, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!removed) return;
  }
}

void RemovePendingTree() {
  if (!tree_pending) return;
  const int folder = open(pending_tree, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  RemoveEntries(folder, 0);
  close(folder);
  rmdir(pending_tree);
}
#else
void RemovePendingTree() {}
#endif

extern "C" void RemovePendingAndEnd(int signal_number) {
  if (pending) unlink(pending_path);
  RemovePendingTree();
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
  RemovePendingTree();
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

void RemoveTreeOnSignal(const std::string& dir) {
  InstallHandlersOnce();
  tree_pending = 0;
  if (dir.empty() || dir.size() >= sizeof pending_tree) return;  // too long to keep: left as before
  std::memcpy(pending_tree, dir.c_str(), dir.size() + 1);
  tree_pending = 1;
}

void ForgetTreeOnSignal() { tree_pending = 0; }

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
