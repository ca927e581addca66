// The module's own file name on Windows: the DLL (or program) whose code
// holds this very function, not the program that loaded it.
#include "platform/module_path.h"

#include <limits>
#include <vector>

#include "platform/win/windows_api.h"

namespace platform {

bool ModuleFileName(std::string& name, std::size_t capacity) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&ModuleFileName), &module)) {
    return false;
  }
  if (capacity == 0) return false;
  const DWORD size = capacity > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                                  : static_cast<DWORD>(capacity);
  std::vector<char> buffer(size, '\0');
  const DWORD length = GetModuleFileNameA(module, buffer.data(), size);
  // A name that fills the buffer was cut.
  if (length == 0 || length >= size) return false;
  name.assign(buffer.data(), length);
  return true;
}

char PathSeparator() { return '\\'; }

}  // namespace platform
