/*
 * Builds the plug-in path and the data folder from the executable's folder and the relative pieces
 * defined below; only the plug-in path is checked on disk.
 */
#include "tool/install_paths.h"

#include <filesystem>
#include <system_error>

#include "tool/tool_os.h"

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

std::string DefaultPluginPath() {
  const fs::path dir = tool_os::ExecutableDir();
  const fs::path beside = dir / VANTHOST_PLUGIN_FILE;
  for (const fs::path& candidate : {beside, dir / VANTHOST_LIB_FROM_BIN / VANTHOST_PLUGIN_FILE,
                                    dir / ".." / VANTHOST_PLUGIN_FILE}) {
    // With an error code, a candidate that cannot be examined is skipped instead of throwing. The
    // normal form is worked out on the text alone: "bin/../lib/x.so" becomes "lib/x.so".
    std::error_code code;
    if (fs::is_regular_file(candidate, code)) return candidate.lexically_normal().string();
  }
  return beside.string();
}

std::string DataDir() {
  return (fs::path(tool_os::ExecutableDir()) / VANTHOST_DATA_FROM_BIN).lexically_normal().string();
}

}  // namespace vanthost
