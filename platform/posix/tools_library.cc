// The tools library on POSIX: the shared object the process has already
// opened (RTLD_NOLOAD), found by its soname.
#include "platform/tools_library.h"

#include <dlfcn.h>

namespace platform {

const char* ToolsLibraryFileName() { return "QxVantOgreAppTools.so"; }

void* FindToolsSymbol(const char* name) {
  void* library = dlopen(ToolsLibraryFileName(), RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  // Only the reference this lookup took is given back: the library stays
  // loaded as long as whoever loaded it keeps it.
  dlclose(library);
  return symbol;
}

}  // namespace platform
