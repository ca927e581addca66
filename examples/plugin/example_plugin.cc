// A further plug-in of the host. At entry code 1 it adds its listener to the
// registry of the module's 3D-side message manager, at code 2 it takes it out
// again. The listener answers custom data addressed to it: the payload's
// first block is a text list, the answer counts the texts and gives them back
// joined, and a record naming the count is queued for the CAD side's next
// query.
//
// It reaches the manager that the host's module dispatches with because the
// host loads it after the module: linked by name, it binds to that loaded
// copy.
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "qxvant/entry_command.h"
#include "qxvant/id.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"

#if defined(_WIN32)
#define EXAMPLE_API extern "C" __declspec(dllexport)
#else
#define EXAMPLE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

using QxVantAppAsynchCMDManager::CVantAsynchEventListener;
using QxVantAppAsynchCMDManager::CVantAsynchMsgMng;
using Qx3DViewAPI::DataBinExtention;

// The address of this plug-in's listener.
constexpr char kListenerId[] = "{6F3C2A91-58D4-4B0E-9C7A-3E21D4B5A801}";

class TextCountListener : public CVantAsynchEventListener {
 public:
  TextCountListener() : CVantAsynchEventListener(QxVant::IdFromText(kListenerId)) {}

  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    if (input.blocks.empty()) return false;
    datablock::CDataBlockExt stream;
    stream.AttachBlock(input.blocks[0]);
    std::vector<std::string> texts;
    if (!stream.ReadStringList(texts)) return false;

    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "+") + text;
    output.caption = joined;
    output.type = "TextCount";
    output.number = static_cast<int32_t>(texts.size());

    DataBinExtention record;
    record.caption = "counted";
    record.number = output.number;
    std::string error;
    // A full pool still answers the exchange; the record is what is lost.
    SendCustomData(record, error);
    return true;
  }

  bool OnNotify(const DataBinExtention& /*input*/) override { return true; }
};

TextCountListener& Listener() {
  static TextCountListener listener;
  return listener;
}

bool g_registered = false;

// Unloading without code 2 must not leave the module's registry pointing
// into this library.
struct Unregister {
  ~Unregister() {
    if (g_registered) CVantAsynchMsgMng::GetInstance().RemoveListener(&Listener());
  }
} g_unregister;

}  // namespace

EXAMPLE_API bool QxVantAPPEntryPoint(EntryCommand* command) {
  if (command == nullptr) return false;
  // By reference: a copy of the manager would hold the listener where no
  // dispatch looks.
  auto& manager = CVantAsynchMsgMng::GetInstance();
  switch (command->code) {
    case 1:
      if (!g_registered) g_registered = manager.AddListener(&Listener());
      return g_registered;
    case 2:
      if (g_registered) manager.RemoveListener(&Listener());
      g_registered = false;
      return true;
    case 3:
      return command->argument != nullptr;  // nothing of the host is needed
    default:
      return false;
  }
}
