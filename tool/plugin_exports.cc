/*
 * Finds three member functions of an already loaded library by mangled name and calls them through
 * function pointers. Bind must succeed before the two calls, which fetch the manager instance each
 * time and pass it as the object. The destructor releases the handle.
 */
#include "tool/plugin_exports.h"

#include "tool/tool_os.h"

namespace vanthost {
namespace {

// The exported members of QxVantAppAsynchCMDManager::CVantAsynchMsgMng,
// called as functions that take the object first (VANTHOST_MEMBER_CALL).
constexpr const char kGetInstance[] = "_ZN25QxVantAppAsynchCMDManager17CVantAsynchMsgMng11GetInstanceEv";
// The name encodes the parameter types, std::string in its __cxx11 form, so a library built with
// the older string ABI does not match.
constexpr const char kSendCustomData[] =
    "_ZN25QxVantAppAsynchCMDManager17CVantAsynchMsgMng14SendCustomDataERKN6QxVant2IDERKN11Qx3DViewAPI16"
    "DataBinExtentionERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
constexpr const char kIsCustomDataSent[] =
    "_ZN25QxVantAppAsynchCMDManager17CVantAsynchMsgMng16IsCustomDataSentERKN6QxVant2IDE";

// The cast checks nothing: T must agree with the exported function's signature and calling
// convention.
template <typename T>
T Symbol(void* handle, const char* name) {
  return reinterpret_cast<T>(tool_os::LibrarySymbol(handle, name));
}

}  // namespace

bool PluginExports::Bind(const std::string& library_path, std::string& error) {
  // A handle from an earlier Bind is reused, whatever path is passed now.
  if (handle_ == nullptr) handle_ = tool_os::FindLoadedLibrary(library_path);
  if (handle_ == nullptr) {
    error = library_path + ": not loaded";
    return false;
  }
  get_instance_ = Symbol<void* (*)()>(handle_, kGetInstance);
  send_ = Symbol<decltype(send_)>(handle_, kSendCustomData);
  is_sent_ = Symbol<decltype(is_sent_)>(handle_, kIsCustomDataSent);
  if (get_instance_ == nullptr || send_ == nullptr || is_sent_ == nullptr) {
    error = library_path + ": CVantAsynchMsgMng is not exported";
    return false;
  }
  return true;
}

PluginExports::~PluginExports() { tool_os::ReleaseLibrary(handle_); }

bool PluginExports::SendCustomData(const QxVant::ID& id, const Qx3DViewAPI::DataBinExtention& data,
                                   std::string& error) {
  if (get_instance_ == nullptr) return false;
  return send_(get_instance_(), id, data, error);
}

bool PluginExports::IsCustomDataSent(const QxVant::ID& id) {
  // False here also means that nothing is bound yet.
  if (get_instance_ == nullptr) return false;
  return is_sent_(get_instance_(), id);
}

}  // namespace vanthost
