// The plug-in's exported message manager, reached as another plug-in in the
// host's process reaches it: by the exported symbols of the loaded library.
// Scenarios use it to queue records for the CAD side's query, which no
// listener of the plug-in itself does.
//
// The symbols are looked up by their Itanium C++ ABI names (GCC and Clang,
// mingw-w64 included); a build of another ABI is reported as not exporting
// them. One thread.
#ifndef QXVANT_TOOL_PLUGIN_EXPORTS_H_
#define QXVANT_TOOL_PLUGIN_EXPORTS_H_

#include <string>

#include "qxvant/data_bin_extention.h"
#include "qxvant/id.h"

namespace vanthost {

// 32-bit Windows passes the object of a member function in a register
// (thiscall); elsewhere it is the first argument of a plain call.
#if defined(_WIN32) && defined(__i386__)
#define VANTHOST_MEMBER_CALL __attribute__((thiscall))
#else
#define VANTHOST_MEMBER_CALL
#endif

class PluginExports {
 public:
  // Looks the symbols up in the library loaded from `library_path` (it must
  // already be loaded). False with `error` when they are not there.
  bool Bind(const std::string& library_path, std::string& error);
  ~PluginExports();

  // CVantAsynchMsgMng::GetInstance().SendCustomData(id, data, error).
  bool SendCustomData(const QxVant::ID& id, const Qx3DViewAPI::DataBinExtention& data, std::string& error);
  // CVantAsynchMsgMng::GetInstance().IsCustomDataSent(id).
  bool IsCustomDataSent(const QxVant::ID& id);

 private:
  void* handle_ = nullptr;
  void* (*get_instance_)() = nullptr;
  // GCC applies thiscall to a plain function type too, and says so (pedantic).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
  bool(VANTHOST_MEMBER_CALL* send_)(void*, const QxVant::ID&, const Qx3DViewAPI::DataBinExtention&,
                                    std::string&) = nullptr;
  bool(VANTHOST_MEMBER_CALL* is_sent_)(void*, const QxVant::ID&) = nullptr;
#pragma GCC diagnostic pop
};

}  // namespace vanthost

#endif  // QXVANT_TOOL_PLUGIN_EXPORTS_H_
