#include "host/reference_host.h"

#include <atomic>
#include <mutex>

#include "platform/tools_library.h"

namespace vanthost {
namespace {

// The platform hooks are plain function pointers without a context, so each
// attached host takes one of a few slots, each with its own pair of
// functions that read that slot's host.
constexpr int kHookSlots = 8;
std::atomic<ReferenceHost*> g_slots[kHookSlots];

template <int Slot>
uint32_t SlotTick() {
  ReferenceHost* host = g_slots[Slot].load();
  return host != nullptr ? host->ClockMs() : 0;
}

template <int Slot>
bool SlotWindow(int32_t* width, int32_t* height) {
  ReferenceHost* host = g_slots[Slot].load();
  if (host == nullptr || !host->Window()) return false;
  if (width != nullptr) *width = (*host->Window())[0];
  if (height != nullptr) *height = (*host->Window())[1];
  return true;
}

constexpr QxVantPlatformHooks kSlotHooks[kHookSlots] = {
    {&SlotTick<0>, &SlotWindow<0>}, {&SlotTick<1>, &SlotWindow<1>}, {&SlotTick<2>, &SlotWindow<2>},
    {&SlotTick<3>, &SlotWindow<3>}, {&SlotTick<4>, &SlotWindow<4>}, {&SlotTick<5>, &SlotWindow<5>},
    {&SlotTick<6>, &SlotWindow<6>}, {&SlotTick<7>, &SlotWindow<7>},
};

struct NamedFlag {
  const char* name;
  bool InterfaceSelection::*flag;
};
constexpr NamedFlag kInterfaceNames[] = {
    {"document", &InterfaceSelection::document}, {"scene", &InterfaceSelection::scene},
    {"view", &InterfaceSelection::view},         {"entities", &InterfaceSelection::entities},
    {"messages", &InterfaceSelection::messages}, {"modelData", &InterfaceSelection::modelData},
    {"entry8", &InterfaceSelection::entry8},
};

}  // namespace

bool InterfaceSelection::FromNames(const std::vector<std::string>& names, InterfaceSelection& selection,
                                   std::string& unknown) {
  InterfaceSelection result;
  for (const NamedFlag& entry : kInterfaceNames) result.*entry.flag = false;
  for (const std::string& name : names) {
    bool known = false;
    for (const NamedFlag& entry : kInterfaceNames) {
      if (name == entry.name) {
        result.*entry.flag = true;
        known = true;
      }
    }
    if (!known) {
      unknown = name;
      return false;
    }
  }
  selection = result;
  return true;
}

std::vector<std::string> InterfaceSelection::Names() const {
  std::vector<std::string> names;
  for (const NamedFlag& entry : kInterfaceNames) {
    if (this->*entry.flag) names.emplace_back(entry.name);
  }
  return names;
}

// The mouse selection lives in the tools library, once per process: a fresh
// host starts with nothing picked, whatever an earlier host left there.
ReferenceHost::ReferenceHost() { SetMouseSelection(std::nullopt); }

// The plug-in may already be unloaded here, so it is not called: the slot is
// only released, and its functions answer "tick 0, no window" until another
// host takes it. A loaded plug-in gets its own sources back when PluginLoader
// unloads it.
ReferenceHost::~ReferenceHost() {
  if (hook_slot_ >= 0) g_slots[hook_slot_].store(nullptr);
}

QxVant::APP::HostBlock ReferenceHost::MakeHostBlock(const InterfaceSelection& selection) const {
  // The block carries mutable interface pointers; the host hands itself over.
  auto* self = const_cast<ReferenceHost*>(this);
  QxVant::APP::HostBlock block;
  if (selection.document) block.entries[0] = static_cast<QxVant::APP::IHostDocument*>(&self->document_);
  if (selection.scene) block.entries[1] = static_cast<QxVant::APP::IHostScene*>(&self->scene_);
  if (selection.view) block.entries[2] = static_cast<QxVant::APP::IHostView*>(&self->view_);
  if (selection.entities) block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&self->entities_);
  if (selection.messages) block.entries[6] = static_cast<QxVant::APP::IHostMessageSystem*>(&self->messages_);
  if (selection.modelData) block.entries[7] = static_cast<QxVant::APP::IHostModelData*>(&self->model_data_);
  if (selection.entry8) block.entries[8] = &self->entry8_marker_;
  return block;
}

bool ReferenceHost::AttachPlugin(const PluginFunctions& functions) {
  if (functions.entry == nullptr || Attached()) return false;
  int slot = -1;
  if (functions.setPlatformHooks != nullptr) {
    for (int i = 0; i < kHookSlots && slot < 0; ++i) {
      ReferenceHost* expected = nullptr;
      if (g_slots[i].compare_exchange_strong(expected, this)) slot = i;
    }
    if (slot < 0) return false;
    functions.setPlatformHooks(&kSlotHooks[slot]);
  }
  hook_slot_ = slot;
  functions_ = functions;
  return true;
}

void ReferenceHost::DetachPlugin() {
  if (!Attached()) return;
  if (functions_.setPlatformHooks != nullptr) functions_.setPlatformHooks(nullptr);
  if (hook_slot_ >= 0) g_slots[hook_slot_].store(nullptr);
  hook_slot_ = -1;
  functions_ = PluginFunctions();
  messages_.ClearRegistrations();
}

bool ReferenceHost::CallEntry(int32_t code, int32_t* value, bool null_argument) {
  if (!Attached()) return false;
  EntryCommand command;
  command.code = code;
  int32_t answer = 0;
  if (code == 3 && !null_argument) {
    block_ = MakeHostBlock(selection_);
    command.argument = &block_;
  } else if (code == 4 && !null_argument) {
    command.argument = &answer;
  }
  const bool result = functions_.entry(&command);
  if (code == 4 && value != nullptr) *value = answer;
  return result;
}

bool ReferenceHost::SetMouseSelection(const std::optional<std::string>& name) {
  const platform::SetMouseSelectedModelFn set_selection = platform::FindSetMouseSelectedModel();
  if (set_selection == nullptr) return false;
  set_selection(name ? name->c_str() : nullptr);
  return true;
}

}  // namespace vanthost
