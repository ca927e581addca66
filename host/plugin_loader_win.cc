// The loader's system calls on Windows: a fresh folder under the temporary
// path, and LoadLibrary.
#include <windows.h>

#include <filesystem>
#include <random>

#include "host/plugin_loader.h"

namespace vanthost {
namespace loader_os {

// The error_code overload reports a failed lookup without throwing, and the current directory then
// serves as the root.
std::string TempRoot() {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::temp_directory_path(ec);
  return ec ? std::string(".") : root.string();
}

bool MakeRunDir(const std::string& root, std::string& dir, std::string& error) {
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "run-";
    // Subtracting 1 leaves out the array's terminating zero, so each draw picks one of 36
    // characters and no zero byte lands inside the name.
    for (int i = 0; i < 6; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
    const std::string candidate = (std::filesystem::path(root) / name).string();
    // Creation fails when the name is taken, so success proves that the folder is new and belongs
    // to this run.
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      dir = candidate;
      return true;
    }
    // Only a name clash is worth another draw; a missing root, for example, would fail the same
    // way each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "run folder under " + root + ": cannot create";
  return false;
}

void* OpenLibrary(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  // `error` stays untouched on success.
  if (module == nullptr) error = "LoadLibrary failed, error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

}  // namespace loader_os
}  // namespace vanthost
