// Loads the plug-in shared library from a private copy, as a host does:
// <tmp>/run-XXXXXX/bin/<file> beside an own <tmp>/run-XXXXXX/Data/ folder
// that receives the settings file, so that runs are isolated and the build
// tree is never written. The entry functions are resolved by their plain
// names. Further plug-ins are copied into the same folder and loaded after
// it, as a host loads its plug-ins: one that links the module by name binds
// to the copy already loaded (the same soname on Linux, the same module name
// on Windows), so its listeners reach the module the host drives. Unloading
// unloads them first, then the module, and removes the folder. One loader per
// thread; separate loaders may run in parallel.
#ifndef QXVANT_HOST_PLUGIN_LOADER_H_
#define QXVANT_HOST_PLUGIN_LOADER_H_

#include <optional>
#include <string>
#include <vector>

#include "qxvant/entry.h"

namespace vanthost {

// The plug-in's exported functions; both null when nothing is loaded.
struct PluginFunctions {
  bool (*entry)(EntryCommand*) = nullptr;
  void (*setPlatformHooks)(const QxVantPlatformHooks*) = nullptr;
};

class PluginLoader {
 public:
  PluginLoader() = default;
  ~PluginLoader() { Unload(); }
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  // Copies `plugin_path` into a fresh run folder under `temp_root` (the
  // system's temporary folder when empty), writes `settings` (when given) to
  // Data/QxVantAppPipe3DLabel.dll.ini, loads the tools library found beside
  // `plugin_path` (when there is one and the process has none loaded yet),
  // loads the copy and resolves
  // QxVantAPPEntryPoint and, when the build has it, QxVantAPPSetPlatformHooks
  // (null otherwise). False with `error` (what and where) on any failure;
  // nothing is left behind then.
  bool Load(const std::string& plugin_path, const std::optional<std::string>& settings,
            std::string& error, const std::string& temp_root = "");
  // After Load: copies `plugin_path` beside the module's copy, loads it and
  // resolves its QxVantAPPEntryPoint. False with `error` on any failure
  // (the copy is removed then).
  bool LoadFurther(const std::string& plugin_path, std::string& error);
  // Unloads the further plug-ins (last loaded first), then the library, and
  // deletes the run folder. Safe to call twice.
  void Unload();

  bool Loaded() const { return handle_ != nullptr; }
  const PluginFunctions& Functions() const { return functions_; }
  // The entry functions of the further plug-ins, in load order.
  const std::vector<bool (*)(EntryCommand*)>& FurtherEntries() const { return further_entries_; }
  const std::string& RunDir() const { return run_dir_; }
  const std::string& CopyPath() const { return copy_path_; }
  // <run>/Data/QxVantAppPipe3DLabel.dll.ini
  std::string SettingsPath() const;
  // The settings file's bytes as they stand, or nothing when it does not exist.
  std::optional<std::string> ReadSettingsFile() const;

 private:
  void* handle_ = nullptr;
  void* tools_handle_ = nullptr;  // the tools library this loader loaded
  PluginFunctions functions_;
  std::vector<void*> further_handles_;
  std::vector<bool (*)(EntryCommand*)> further_entries_;
  std::string run_dir_;
  std::string copy_path_;
};

// The platform seam under the loader (plugin_loader_posix.cc / _win.cc).
namespace loader_os {
// A fresh, private directory "<root>/run-XXXXXX"; false on failure.
bool MakeRunDir(const std::string& root, std::string& dir, std::string& error);
std::string TempRoot();
void* OpenLibrary(const std::string& path, std::string& error);
void* FindSymbol(void* handle, const char* name);
void CloseLibrary(void* handle);
}  // namespace loader_os

}  // namespace vanthost

#endif  // QXVANT_HOST_PLUGIN_LOADER_H_
