// The reference host: in-memory implementations of every host interface the
// plug-in calls (document, scene, view, entities, message system, model
// data), the host block that hands them over, the simulated clock and main
// window that replace the platform's for an attached plug-in, and the mouse
// selection of the host tools library. Not thread-safe: a host and the
// plug-in attached to it are driven from one thread.
//
// Typical use (in-process, with the plug-in's static library):
//
//   vanthost::ReferenceHost host;
//   host.AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks});
//   host.CallEntry(3);                       // hand over the host block
//   host.CallEntry(1);                       // fill the 3D-side registry
//   host.Messages().DeliverEvent(0x60000008, nullptr);
//   host.AdvanceClock(600);
//   host.Messages().DeliverEvent(0x60000001, nullptr);
//   ...
//   host.DetachPlugin();                     // before the plug-in unloads
//
// or with PluginLoader (a private copy of the shared library):
//
//   vanthost::PluginLoader loader;
//   loader.Load(path, settings_text, error);
//   host.AttachPlugin(loader.Functions());  ...  host.DetachPlugin();
//   loader.Unload();
#ifndef QXVANT_HOST_REFERENCE_HOST_H_
#define QXVANT_HOST_REFERENCE_HOST_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_document.h"
#include "host/host_entities.h"
#include "host/host_messages.h"
#include "host/host_model_data.h"
#include "host/host_scene.h"
#include "host/host_view.h"
#include "host/plugin_loader.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"

namespace vanthost {

// Which host block entries are filled (entry 8 is a marker object).
struct InterfaceSelection {
  bool document = true;
  bool scene = true;
  bool view = true;
  bool entities = true;
  bool messages = true;
  bool modelData = true;
  bool entry8 = true;

  // From the names "document", "scene", "view", "entities", "messages",
  // "modelData", "entry8": those listed are present, the others absent.
  // False with `unknown` set for a name not in that list.
  static bool FromNames(const std::vector<std::string>& names, InterfaceSelection& selection,
                        std::string& unknown);
  std::vector<std::string> Names() const;
};

class ReferenceHost {
 public:
  // Clears the tools library's mouse selection (one per process), when the
  // process has the library loaded.
  ReferenceHost();
  // Does not call the plug-in (it may be gone): call DetachPlugin first to
  // give an in-process plug-in its own clock and window back.
  ~ReferenceHost();
  ReferenceHost(const ReferenceHost&) = delete;
  ReferenceHost& operator=(const ReferenceHost&) = delete;

  HostDocument& Document() { return document_; }
  HostScene& Scene() { return scene_; }
  HostView& View() { return view_; }
  HostEntities& Entities() { return entities_; }
  HostMessageSystem& Messages() { return messages_; }
  HostModelData& ModelData() { return model_data_; }
  const HostDocument& Document() const { return document_; }
  const HostScene& Scene() const { return scene_; }
  const HostView& View() const { return view_; }
  const HostEntities& Entities() const { return entities_; }
  const HostMessageSystem& Messages() const { return messages_; }

  // The block of eleven entries: 0 document, 1 scene, 2 view, 5 entities,
  // 6 messages, 7 model data, 8 a non-null marker; the rest null; each only
  // when selected.
  QxVant::APP::HostBlock MakeHostBlock(const InterfaceSelection& selection) const;
  // The selection that CallEntry(3) hands over (all by default).
  void SetInterfaces(const InterfaceSelection& selection) { selection_ = selection; }
  const InterfaceSelection& Interfaces() const { return selection_; }

  // Simulated clock, milliseconds, wrapping at 2^32; starts at 0.
  uint32_t ClockMs() const { return clock_ms_; }
  void AdvanceClock(uint32_t ms) { clock_ms_ += ms; }
  void SetClock(uint32_t ms) { clock_ms_ = ms; }
  // The main window's client size; nothing: no main window. 1024 x 768 by default.
  void SetWindow(const std::optional<std::array<int32_t, 2>>& size) { window_ = size; }
  const std::optional<std::array<int32_t, 2>>& Window() const { return window_; }

  // Binds the plug-in: installs this host's clock and window as the
  // plug-in's platform hooks. False when the functions lack the entry, when
  // another plug-in is attached to this host, or when every hook slot of the
  // process is taken (a few hosts may be attached at once).
  bool AttachPlugin(const PluginFunctions& functions);
  // Restores the plug-in's own platform sources and drops every listener
  // registration (their listeners live in the plug-in). Safe to call twice.
  void DetachPlugin();
  bool Attached() const { return functions_.entry != nullptr; }

  // Calls the entry function with `code`. Code 3 passes the host block of
  // the current selection (a null argument when `null_argument`); code 4 an
  // int32 that is returned in `value`. False when nothing is attached.
  bool CallEntry(int32_t code, int32_t* value = nullptr, bool null_argument = false);

  // The mouse selection of the tools library answers `name` (nothing: no
  // pick). False when the process has no tools library loaded: a pick then
  // selects nothing.
  bool SetMouseSelection(const std::optional<std::string>& name);

 private:
  HostDocument document_;
  HostScene scene_;
  HostView view_;
  HostEntities entities_;
  HostMessageSystem messages_{&scene_};
  HostModelData model_data_{&scene_};
  int entry8_marker_ = 8;
  InterfaceSelection selection_;
  QxVant::APP::HostBlock block_;
  uint32_t clock_ms_ = 0;
  std::optional<std::array<int32_t, 2>> window_ = std::array<int32_t, 2>{1024, 768};
  PluginFunctions functions_;
  int hook_slot_ = -1;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_REFERENCE_HOST_H_
