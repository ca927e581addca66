#include "tool/install_paths.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

// The plug-in's file name and the install layout relative to the bin
// folder, set by the build.
#ifndef VANTHOST_PLUGIN_FILE
#define VANTHOST_PLUGIN_FILE "QxVantAppAsynchCMDManager.so"
#endif
#ifndef VANTHOST_LIB_FROM_BIN
#define VANTHOST_LIB_FROM_BIN "../lib"
#endif
#ifndef VANTHOST_DATA_FROM_BIN
#define VANTHOST_DATA_FROM_BIN "../share/QxVantAppAsynchCMDManager"
#endif

namespace vanthost {

namespace fs = std::filesystem;

std::string ExecutableDir() {
#if defined(_WIN32)
  char buffer[1024];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return ".";
  const std::string path(buffer, length);
  return path.substr(0, path.find_last_of("\\/"));
#else
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  const std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
#endif
}

std::string DefaultPluginPath() {
  const fs::path dir = ExecutableDir();
  const fs::path beside = dir / VANTHOST_PLUGIN_FILE;
  for (const fs::path& candidate : {beside, dir / VANTHOST_LIB_FROM_BIN / VANTHOST_PLUGIN_FILE,
                                    dir / ".." / VANTHOST_PLUGIN_FILE}) {
    std::error_code code;
    if (fs::is_regular_file(candidate, code)) return candidate.lexically_normal().string();
  }
  return beside.string();
}

std::string DataDir() { return (fs::path(ExecutableDir()) / VANTHOST_DATA_FROM_BIN).lexically_normal().string(); }

}  // namespace vanthost
