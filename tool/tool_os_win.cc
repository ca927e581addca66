// The vanthost command's system calls on Windows: _setmode, MoveFileEx,
// GetModuleFileName, GetModuleHandleEx; scenarios run in this process.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "tool/tool_os.h"

namespace vanthost {
namespace tool_os {

void SetBinaryMode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool RenameOver(const std::string& source, const std::string& target) {
  return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveOnSignal(const std::string& /*path*/) {}
void ForgetOnSignal() {}
void RemoveTreeOnSignal(const std::string& /*dir*/) {}
void ForgetTreeOnSignal() {}
void ReportCrashAs(const std::string& /*line*/) {}

std::string ExecutableDir() {
  char buffer[1024];
  DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path(buffer, length);
  return path.substr(0, path.find_last_of("\\/"));
}

void* FindLoadedLibrary(const std::string& path) {
  // The module that is already loaded; its reference count stays as it is.
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module)) return nullptr;
  return module;
}

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// The reference count was left unchanged, so there is nothing to hand back.
void ReleaseLibrary(void* /*library*/) {}

bool HasChildRuns() { return false; }

// No fork: the work runs in this process.
ChildResult RunInChild(const std::function<std::string()>& work, unsigned /*timeout_seconds*/) {
  ChildResult result;
  result.text = work();
  return result;
}

}  // namespace tool_os
}  // namespace vanthost
