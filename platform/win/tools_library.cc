// The tools library on Windows: the DLL the host process has already loaded,
// found by its file name; its reference count is left as it is.
#include "platform/tools_library.h"

#include "platform/win/windows_api.h"

namespace platform {

const char* ToolsLibraryFileName() { return "QxVantOgreAppTools.dll"; }

void* FindToolsSymbol(const char* name) {
  HMODULE library = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, ToolsLibraryFileName(), &library)) {
    return nullptr;
  }
  return reinterpret_cast<void*>(GetProcAddress(library, name));
}

}  // namespace platform
