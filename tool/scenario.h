// A scenario of the reference host: how the host is set up and the steps it
// plays, read and checked as a whole before anything runs.
//
//   Scenario scenario;
//   std::string error;
//   if (!ParseScenario(text, scenario, error)) ...   // "step 3: /steps/3/cad/to: ..."
//
// Every step is one verb (entry, cad, send, event, pick, view, wait,
// snapshot, expect); an optional "about" text documents a step or the whole file.
// A step may carry a "name", unique in the scenario, by which an expectation
// points at its report: "/steps/@NAME/answer/id" is "/steps/INDEX/answer/id"
// for an earlier step (the name escaped as a pointer token: ~1 for '/', ~0
// for '~').
// Plain values, thread-compatible.
#ifndef QXVANT_TOOL_SCENARIO_H_
#define QXVANT_TOOL_SCENARIO_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/reference_host.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"
#include "tool/json_values.h"

namespace vanthost {

struct HostSetup {
  InterfaceSelection interfaces;
  Qx3DViewAPI::AcGeVector3d originOffset;
  Qx3DViewAPI::HostCamera camera;
  std::optional<std::array<int32_t, 2>> window = std::array<int32_t, 2>{1024, 768};
  std::optional<std::string> settings;  // code page text of the settings file
  std::vector<Qx3DViewAPI::EntityInfo> models;
  std::vector<std::pair<QxVant::ID, Qx3DViewAPI::DataBinExtention>> document;
  // Further plug-ins, loaded after the module in this order; a relative path
  // is taken from the scenario's folder.
  std::vector<std::string> plugins;
};

struct EntryStep {
  int32_t code = 0;
};

// An exchange from the CAD side, delivered as the command message.
struct CadStep {
  enum class Kind { kCustom, kNotify, kQuery, kRaw };
  Kind kind = Kind::kCustom;
  // The exchange [request, answer] as the CAD side builds it (kRaw: as the
  // scenario gives it, any number of records).
  Qx3DViewAPI::DataBinExtention exchange;
};

// An application event; the data as the event code defines it.
struct EventStep {
  uint32_t code = 0;
  enum class Data { kNone, kHitTest, kKey, kEntity };
  Data data = Data::kNone;
  Qx3DViewAPI::HitTestRequest hitTest;
  std::string key;
  Qx3DViewAPI::EntityInfo entity;
};

// What another plug-in in the host's process does: queue custom data for
// the CAD side through the plug-in's exported message manager.
struct SendStep {
  QxVant::ID from;  // the sender's event ID
  Qx3DViewAPI::DataBinExtention payload;
  int32_t times = 1;
};

struct PickStep {
  std::optional<std::string> name;  // nothing: no model under the mouse
};

struct ViewStep {
  Qx3DViewAPI::AcGePoint3d eye;
  Qx3DViewAPI::AcGePoint3d lookAt;
  std::optional<Qx3DViewAPI::AcGeVector3d> up;
};

struct WaitStep {
  uint32_t ms = 0;
};

struct SnapshotStep {
  std::string name;  // UTF-8, as written
};

struct ExpectStep {
  enum class Check { kEquals, kCount, kNear, kExists, kLines };
  // JSON Pointer into {"steps", "snapshots", "state"}, as written; it may
  // name a step ("/steps/@NAME/...") instead of giving its index.
  std::string at;
  // The same pointer with a step's name replaced by the step's index.
  std::string lookup;
  Check check = Check::kEquals;
  Json value;  // equals: the value; count: the size; near: number or numbers; lines: texts
  double tolerance = 1e-9;
  bool exists = true;
};

using StepAction = std::variant<EntryStep, CadStep, SendStep, EventStep, PickStep, ViewStep, WaitStep,
                                SnapshotStep, ExpectStep>;

struct Step {
  std::string verb;
  std::string name;  // "" when the step has none; unique in a scenario
  StepAction action;
};

struct Scenario {
  std::string about;
  // The folder of the scenario file ("" for standard input: the current
  // folder); a caller that reads a file sets it before parsing.
  std::string folder;
  HostSetup host;
  std::vector<Step> steps;
};

// The most steps of a scenario, far above any real one: more are refused
// before they cost memory.
inline constexpr std::size_t kMaxSteps = 100000;

// Parses and checks the whole scenario. False with one line in `error`
// naming the step (when the fault is in one) and the field's JSON Pointer.
bool ParseScenario(const std::string& text, Scenario& scenario, std::string& error);

// The event code of a name ("periodic", "pick", ...) or of a hex text
// ("0x6000002c"); false for an unknown name.
bool EventCodeFromName(const std::string& name, uint32_t& code);
// The name of a known code, or "".
std::string EventName(uint32_t code);

}  // namespace vanthost

#endif  // QXVANT_TOOL_SCENARIO_H_
