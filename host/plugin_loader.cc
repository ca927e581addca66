#include "host/plugin_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "common/system_texts.h"
#include "platform/tools_library.h"

namespace vanthost {

namespace fs = std::filesystem;

namespace {

// The system's load error names the private copy, which is removed with the
// run folder: the user is told about the file they gave.
std::string LoadError(const std::string& given, const std::string& copy, const std::string& message) {
  std::string text = message;
  for (std::size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + given.size())) {
    text.replace(at, copy.size(), given);
  }
  return "loading " + given + ": " + text;
}

}  // namespace

std::string PluginLoader::SettingsPath() const {
  if (run_dir_.empty()) return "";
  return (fs::path(run_dir_) / "Data" / texts::kSettingsFileName).string();
}

std::optional<std::string> PluginLoader::ReadSettingsFile() const {
  const std::string path = SettingsPath();
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool PluginLoader::Load(const std::string& plugin_path, const std::optional<std::string>& settings,
                        std::string& error, const std::string& temp_root) {
  Unload();
  std::error_code ec;
  if (!fs::is_regular_file(plugin_path, ec)) {
    error = "plug-in " + plugin_path + ": not a file";
    return false;
  }
  std::string dir;
  if (!loader_os::MakeRunDir(temp_root.empty() ? loader_os::TempRoot() : temp_root, dir, error)) return false;
  run_dir_ = dir;
  const fs::path bin = fs::path(dir) / "bin";
  const fs::path data = fs::path(dir) / "Data";
  if (!fs::create_directory(bin, ec) || !fs::create_directory(data, ec)) {
    error = "run folder " + dir + ": " + ec.message();
    Unload();
    return false;
  }
  const fs::path copy = bin / fs::path(plugin_path).filename();
  if (!fs::copy_file(plugin_path, copy, ec)) {
    error = "copy of " + plugin_path + " to " + copy.string() + ": " + ec.message();
    Unload();
    return false;
  }
  copy_path_ = copy.string();
  if (settings) {
    std::ofstream out(SettingsPath(), std::ios::binary);
    out << *settings;
    out.close();
    if (!out) {
      error = "settings file " + SettingsPath() + ": cannot write";
      Unload();
      return false;
    }
  }
  // A host process has its tools library loaded before any plug-in: the one
  // beside the plug-in's build, unless the process has one already. Without
  // it the plug-in still runs; its picks select nothing.
  const fs::path tools = fs::path(plugin_path).parent_path() / platform::ToolsLibraryFileName();
  if (platform::FindSetMouseSelectedModel() == nullptr && fs::is_regular_file(tools, ec)) {
    tools_handle_ = loader_os::OpenLibrary(tools.string(), error);
    if (tools_handle_ == nullptr) {
      error = "loading " + tools.string() + ": " + error;
      Unload();
      return false;
    }
  }
  handle_ = loader_os::OpenLibrary(copy_path_, error);
  if (handle_ == nullptr) {
    error = LoadError(plugin_path, copy_path_, error);
    Unload();
    return false;
  }
  functions_.entry = reinterpret_cast<bool (*)(EntryCommand*)>(loader_os::FindSymbol(handle_, "QxVantAPPEntryPoint"));
  functions_.setPlatformHooks = reinterpret_cast<void (*)(const QxVantPlatformHooks*)>(
      loader_os::FindSymbol(handle_, "QxVantAPPSetPlatformHooks"));
  // Only the entry function is a host's contract; a build without the hooks
  // export still runs, on its own clock and window.
  if (functions_.entry == nullptr) {
    error = std::string(plugin_path) + ": no QxVantAPPEntryPoint export";
    Unload();
    return false;
  }
  return true;
}

bool PluginLoader::LoadFurther(const std::string& plugin_path, std::string& error) {
  if (handle_ == nullptr) {
    error = "plug-in " + plugin_path + ": the module must be loaded first";
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(plugin_path, ec)) {
    error = "plug-in " + plugin_path + ": not a file";
    return false;
  }
  const fs::path copy = fs::path(copy_path_).parent_path() / fs::path(plugin_path).filename();
  if (fs::exists(copy, ec)) {
    error = "plug-in " + plugin_path + ": a plug-in of that file name is already loaded";
    return false;
  }
  if (!fs::copy_file(plugin_path, copy, ec)) {
    error = "copy of " + plugin_path + " to " + copy.string() + ": " + ec.message();
    return false;
  }
  void* handle = loader_os::OpenLibrary(copy.string(), error);
  if (handle == nullptr) {
    error = LoadError(plugin_path, copy.string(), error);
    fs::remove(copy, ec);
    return false;
  }
  auto entry = reinterpret_cast<bool (*)(EntryCommand*)>(loader_os::FindSymbol(handle, "QxVantAPPEntryPoint"));
  if (entry == nullptr) {
    error = plugin_path + ": no QxVantAPPEntryPoint export";
    loader_os::CloseLibrary(handle);
    fs::remove(copy, ec);
    return false;
  }
  further_handles_.push_back(handle);
  further_entries_.push_back(entry);
  return true;
}

void PluginLoader::Unload() {
  // Further plug-ins hold the module; they go first, last loaded first.
  while (!further_handles_.empty()) {
    loader_os::CloseLibrary(further_handles_.back());
    further_handles_.pop_back();
  }
  further_entries_.clear();
  if (handle_ != nullptr) {
    // A host must not leave its clock inside a library that is going away.
    if (functions_.setPlatformHooks != nullptr) functions_.setPlatformHooks(nullptr);
    loader_os::CloseLibrary(handle_);
    handle_ = nullptr;
  }
  functions_ = PluginFunctions();
  if (tools_handle_ != nullptr) {
    loader_os::CloseLibrary(tools_handle_);
    tools_handle_ = nullptr;
  }
  if (!run_dir_.empty()) {
    std::error_code ec;
    fs::remove_all(run_dir_, ec);
    run_dir_.clear();
  }
  copy_path_.clear();
}

}  // namespace vanthost
