// The host's tools library (QxVantOgreAppTools), reached at run time: the
// module looks its functions up in the copy the host process has loaded, so
// that the module loads and runs without it (a pick then selects nothing).
// The functions are found by the names this toolchain gives them, so the
// tools library must be built with the same compiler as the module.
#ifndef QXVANT_PLATFORM_TOOLS_LIBRARY_H_
#define QXVANT_PLATFORM_TOOLS_LIBRARY_H_

#include <string>
#include <vector>

#include "qxvant/ge_types.h"

namespace platform {

// QxVant::APP::GetMouseSelectedModel and SetMouseSelectedModel.
using MouseSelectedModelFn = bool (*)(std::string& name, Qx3DViewAPI::AcGePoint3d* point,
                                      const std::vector<std::string>& filter);
using SetMouseSelectedModelFn = void (*)(const char* name);

// The function in the loaded tools library; null when the process has not
// loaded the library or the library does not export the function.
MouseSelectedModelFn FindGetMouseSelectedModel();
SetMouseSelectedModelFn FindSetMouseSelectedModel();

// The tools library's file name on this platform.
const char* ToolsLibraryFileName();

// A symbol of the tools library if the process has it loaded, else null; the
// library is neither loaded nor kept loaded by the lookup.
void* FindToolsSymbol(const char* name);

}  // namespace platform

#endif  // QXVANT_PLATFORM_TOOLS_LIBRARY_H_
