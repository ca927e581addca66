// Where vanthost finds the plug-in and its data: relative to its own
// executable, as installed (the plug-in beside it or in the library folder,
// the data under ../share/QxVantAppAsynchCMDManager) or as built (the build
// tree mirrors the installed layout). Nothing of the build machine is
// compiled in.
#ifndef QXVANT_TOOL_INSTALL_PATHS_H_
#define QXVANT_TOOL_INSTALL_PATHS_H_

#include <string>

namespace vanthost {

// The plug-in library to load without --plugin: beside the executable, in
// the installed library folder, or one folder up (the build tree). The
// path beside the executable when none of them exists, so that the error
// names where it was looked for.
std::string DefaultPluginPath();

// The installed data folder (scenarios/, examples/, serve/), or the build
// tree's mirror of it.
std::string DataDir();

}  // namespace vanthost

#endif  // QXVANT_TOOL_INSTALL_PATHS_H_
