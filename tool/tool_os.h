// The vanthost command's system calls, one implementation file per platform
// (tool_os_posix.cc, tool_os_win.cc), so the verbs hold no platform code.
// One thread, as the verbs are.
#ifndef QXVANT_TOOL_TOOL_OS_H_
#define QXVANT_TOOL_TOOL_OS_H_

#include <cstdio>
#include <functional>
#include <string>

namespace vanthost {
namespace tool_os {

// Stops the system translating line ends on `stream` (blocks are bytes).
void SetBinaryMode(FILE* stream);

// Replaces `target` by `source` in one step. False when the system refuses;
// errno then says why.
bool RenameOver(const std::string& source, const std::string& target);

// While an output file is written through the temporary file `path`, a
// signal that ends the process (interrupt, termination, hang-up) removes
// that file first, so that nothing half-written stays beside the target;
// ForgetOnSignal once it is renamed or removed. POSIX; on Windows nothing is
// done (an open file cannot be removed there).
void RemoveOnSignal(const std::string& path);
void ForgetOnSignal();

// While a run folder stands, a signal that ends the process (as above) or
// a crash (below) removes it first, with everything in it, so that no
// private copy of a plug-in is left in the temporary folder; ForgetTree-
// OnSignal once the folder is removed. Linux; elsewhere nothing is done.
void RemoveTreeOnSignal(const std::string& dir);
void ForgetTreeOnSignal();

// From now on a crash of the process (a fault in the plug-in under test,
// say) ends it with `line`, the signal's number and ")" on stderr and exit
// status 1, as an error, instead of dying by the signal; the temporary file
// of RemoveOnSignal and the folder of RemoveTreeOnSignal go first. A crash signal that already has a handler
// (a sanitizer's) keeps it. POSIX; on Windows nothing is done.
void ReportCrashAs(const std::string& line);

// The folder of the running vanthost executable ("." when it cannot be told).
std::string ExecutableDir();

// The handle of the library that this process has already loaded from
// `path`, without loading it again; null when it is not loaded.
// REQUIRES: the library stays loaded while the handle and its symbols are
// used; ReleaseLibrary hands the handle back.
void* FindLoadedLibrary(const std::string& path);
// The address of the exported symbol `name` in `library`; null when absent.
void* LibrarySymbol(void* library, const char* name);
void ReleaseLibrary(void* library);

// What a child run gave back.
struct ChildResult {
  std::string text;     // what `work` returned (empty after a crash)
  std::string failure;  // set when the child crashed or timed out
  int exit_status = 0;  // the child's exit status (-1 when it did not exit)
};
// True where RunInChild runs `work` in a child process (POSIX); on Windows it
// runs it here.
bool HasChildRuns();
// Runs `work` in a child process where the system allows it, so that a crash
// or a hang ends the child and not this process; the child is stopped after
// `timeout_seconds`. Where there are no child processes (or one cannot be
// started) `work` runs here.
ChildResult RunInChild(const std::function<std::string()>& work, unsigned timeout_seconds);

}  // namespace tool_os
}  // namespace vanthost

#endif  // QXVANT_TOOL_TOOL_OS_H_
