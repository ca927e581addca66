// The loader's system calls on POSIX: mkdtemp and dlopen.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "host/plugin_loader.h"

namespace vanthost {
namespace loader_os {

std::string TempRoot() {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : root.string();
}

bool MakeRunDir(const std::string& root, std::string& dir, std::string& error) {
  std::string pattern = (std::filesystem::path(root) / "run-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    error = "run folder under " + root + ": cannot create";
    return false;
  }
  dir = buffer.data();
  return true;
}

void* OpenLibrary(const std::string& path, std::string& error) {
  // RTLD_LOCAL: each copy keeps its own symbols, so two runs do not share state.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    error = message != nullptr ? message : "dlopen failed";
  }
  return handle;
}

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseLibrary(void* handle) { dlclose(handle); }

}  // namespace loader_os
}  // namespace vanthost
