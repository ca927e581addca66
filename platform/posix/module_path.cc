// The module's own file name on POSIX: the shared object (or program) that
// holds this very function, as the dynamic loader knows it.
#include "platform/module_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

bool SelfExecutable(std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return false;
  path.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ModuleFileName(std::string& name, std::size_t capacity) {
  Dl_info info{};
  // The address of a function of this module identifies the module itself,
  // not the program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0) return false;
  std::string path = info.dli_fname != nullptr ? info.dli_fname : "";
  if (path.empty() || path[0] != '/') {
    // The program itself is reported by the name it was started with (or
    // none); a library opened by a relative name by that name.
    std::string program;
    const bool have_program = SelfExecutable(program);
    if (have_program && (path.empty() || BaseName(path) == BaseName(program))) {
      path = program;
    } else {
      char* absolute = realpath(path.c_str(), nullptr);
      if (absolute == nullptr) return false;
      path = absolute;
      free(absolute);
    }
  }
  // Room for the terminating zero, as a character buffer of `capacity` has.
  if (path.size() + 1 > capacity) return false;
  name = path;
  return true;
}

char PathSeparator() { return '/'; }

}  // namespace platform
