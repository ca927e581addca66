#include "tool/scenario_runner.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>

#include "host/json_records.h"
#include "qxvant/message_ids.h"
#include "tool/expect.h"
#include "tool/plugin_exports.h"
#include "tool/tool_os.h"

namespace vanthost {
namespace {

namespace ids = QxVantAppAsynchCMDManager;

OrderedJson Ordered(const Json& value) { return OrderedJson(value); }

// The host as it stands, with the settings file of the run's private copy.
OrderedJson StateOf(const ReferenceHost& host, const PluginLoader& loader) {
  return json::HostStateToJson(host, loader.ReadSettingsFile());
}

void SetUpHost(const HostSetup& setup, ReferenceHost& host) {
  host.SetInterfaces(setup.interfaces);
  host.Scene().SetOriginOffset(setup.originOffset);
  host.View().PlaceCamera(setup.camera);
  host.SetWindow(setup.window);
  for (const Qx3DViewAPI::EntityInfo& model : setup.models) host.Scene().AddModel(model);
  for (const auto& entry : setup.document) host.Document().WriteCustomData(entry.second);
}

class Player {
 public:
  Player(ReferenceHost& host, const PluginLoader& loader, RunResult& result, const ViewObserver& observer)
      : host_(host), loader_(loader), result_(result), observer_(observer), colours_(host.Entities()) {}

  OrderedJson Play(std::size_t index, Step& step) {
    report_ = OrderedJson::object();
    // Room for every field a verb adds: the object is not copied as it grows.
    report_.get_ref<OrderedJson::object_t&>().reserve(8);
    report_["step"] = index;
    report_["verb"] = step.verb;
    // Every step answers; the field keeps this place whatever the verb adds.
    report_["result"] = false;
    index_ = index;
    // Only an expectation leaves the host as it is: after any other step the
    // state is built afresh.
    if (!std::holds_alternative<ExpectStep>(step.action)) state_.reset();
    std::visit([this](auto& action) { Do(action); }, step.action);
    return report_;
  }

  // The step reports so far, for expectations.
  void SetSteps(const OrderedJson* steps) { steps_ = steps; }

  OrderedJson& Snapshots() { return snapshots_out_; }
  // The host state as it stands, built once for a run of expectations.
  const OrderedJson& State() {
    if (!state_) state_ = StateOf(host_, loader_);
    return *state_;
  }
  OrderedJson TakeState() {
    State();
    OrderedJson state = std::move(*state_);
    state_.reset();
    return state;
  }
  const TextColourRecorder& Colours() const { return colours_; }

 private:
  void Do(const EntryStep& step) {
    if (step.code == 3) {
      // The host block as the host hands it over, with the entity interface
      // seen through the recorder of text colours.
      QxVant::APP::HostBlock block = host_.MakeHostBlock(host_.Interfaces());
      if (block.entries[5] != nullptr) block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&colours_);
      EntryCommand command;
      command.code = 3;
      command.argument = &block;
      report_["result"] = loader_.Functions().entry(&command);
      CallFurtherEntries(command);
      return;
    }
    int32_t value = 0;
    report_["result"] = host_.CallEntry(step.code, &value);
    if (step.code == 4) report_["value"] = value;
    EntryCommand command;
    command.code = step.code;
    int32_t further_value = 0;
    if (step.code == 4) command.argument = &further_value;
    CallFurtherEntries(command);
  }

  // The host walks its further plug-ins after the module with the same
  // command; their answers are reported in load order.
  void CallFurtherEntries(EntryCommand& command) {
    if (loader_.FurtherEntries().empty()) return;
    OrderedJson results = OrderedJson::array();
    for (bool (*entry)(EntryCommand*) : loader_.FurtherEntries()) results.push_back(entry(&command));
    report_["plugins"] = std::move(results);
  }

  // The step is played once: its exchange is the one delivered (at 100 000
  // pipes a copy would be some 190 MB).
  void Do(CadStep& step) {
    Qx3DViewAPI::DataBinExtention& exchange = step.exchange;
    const Delivery delivery = host_.Messages().DeliverCommand(exchange);
    report_["result"] = delivery.result;
    if (step.kind == CadStep::Kind::kRaw) {
      OrderedJson records = OrderedJson::array();
      for (const auto& record : exchange.children) records.push_back(Ordered(json::RecordToJson(record)));
      report_["exchange"] = records;
    }
    if (exchange.children.size() >= 2) {
      report_["answer"] = Ordered(json::RecordToJson(exchange.children[1]));
    } else {
      report_["answer"] = nullptr;
    }
  }

  void Do(const SendStep& step) {
    std::string error;
    if (!exports_bound_ && !exports_.Bind(loader_.CopyPath(), error)) {
      report_["result"] = false;
      report_["message"] = error;
      return;
    }
    exports_bound_ = true;
    int queued = 0;
    std::string refusal;
    for (int32_t i = 0; i < step.times; ++i) {
      std::string send_error;
      if (exports_.SendCustomData(step.from, step.payload, send_error)) {
        ++queued;
      } else {
        refusal = send_error;
      }
    }
    report_["result"] = queued == step.times;
    report_["value"] = queued;
    if (queued != step.times) report_["error"] = Ordered(json::TextToJson(refusal));
  }

  void Do(const EventStep& step) {
    Delivery delivery;
    const std::string name = EventName(step.code);
    report_["event"] = Ordered(json::CodeToJson(step.code));
    if (!name.empty()) report_["name"] = name;
    switch (step.data) {
      case EventStep::Data::kNone:
        delivery = host_.Messages().DeliverEvent(step.code, nullptr);
        break;
      case EventStep::Data::kHitTest: {
        Qx3DViewAPI::HitTestRequest request = step.hitTest;
        delivery = host_.Messages().DeliverEvent(step.code, &request);
        report_["value"] = Ordered(json::HitTestToJson(request));
        // The candidates as the plug-in left them, also at the top.
        report_["candidates"] = report_["value"]["candidates"];
        break;
      }
      case EventStep::Data::kKey: {
        std::string key = step.key;
        delivery = host_.Messages().DeliverEvent(step.code, &key);
        break;
      }
      case EventStep::Data::kEntity: {
        Qx3DViewAPI::EntityInfo entity = step.entity;
        delivery = host_.Messages().DeliverEvent(step.code, &entity);
        break;
      }
    }
    report_["result"] = delivery.result;
  }

  void Do(const PickStep& step) {
    host_.SetMouseSelection(step.name);
    report_["result"] = host_.Messages().DeliverEvent(ids::kEventPick, nullptr).result;
  }

  void Do(const ViewStep& step) {
    Qx3DViewAPI::HostCamera camera = host_.View().Camera();
    camera.eye = step.eye;
    camera.lookAt = step.lookAt;
    if (step.up) camera.up = *step.up;
    host_.View().PlaceCamera(camera);
    report_["result"] = host_.Messages().DeliverEvent(ids::kEventViewChanged, nullptr).result;
  }

  void Do(const WaitStep& step) {
    host_.AdvanceClock(step.ms);
    report_["result"] = true;
    report_["value"] = host_.ClockMs();
  }

  void Do(const SnapshotStep& step) {
    snapshots_out_[step.name] = State();
    if (observer_) observer_(step.name, host_, colours_);
    state_.reset();  // the picture is drawn from the host, which it may touch
    report_["result"] = true;
  }

  void Do(const ExpectStep& step) {
    // The reports so far, the snapshots and the state as they stand, looked
    // into where they are: copying them all for every expectation would cost
    // the whole report each time.
    const ExpectDocument document{*steps_, snapshots_out_, [this]() -> const OrderedJson& { return State(); }};
    const ExpectOutcome outcome = EvaluateExpect(step, document);
    report_["result"] = outcome.passed;
    report_["at"] = step.at;
    if (outcome.passed) {
      ++result_.passed;
    } else {
      report_["message"] = outcome.message;
      result_.failed.push_back({index_, step.at, outcome.expected, outcome.actual});
    }
  }

  ReferenceHost& host_;
  const PluginLoader& loader_;
  RunResult& result_;
  const ViewObserver& observer_;
  TextColourRecorder colours_;
  PluginExports exports_;  // bound on the first send
  bool exports_bound_ = false;
  OrderedJson report_;
  OrderedJson snapshots_out_ = OrderedJson::object();
  const OrderedJson* steps_ = nullptr;
  std::optional<OrderedJson> state_;  // the host state since the last step that may change it
  std::size_t index_ = 0;
};

class LivePlayer : public LiveRun {
 public:
  LivePlayer(Player& player, OrderedJson& steps, ReferenceHost& host)
      : player_(player), steps_(steps), host_(host) {}

  const OrderedJson& Play(Step step) override {
    steps_.push_back(player_.Play(steps_.size(), step));
    return steps_.back();
  }
  const OrderedJson& Steps() const override { return steps_; }
  OrderedJson State() override { return player_.State(); }
  ReferenceHost& Host() override { return host_; }
  const TextColourRecorder& Colours() const override { return player_.Colours(); }

 private:
  Player& player_;
  OrderedJson& steps_;
  ReferenceHost& host_;
};

// A further plug-in as a scenario names it. A name without an extension
// takes the platform's library suffix, so that one scenario serves every
// platform. A relative path is taken from the scenario's folder, or, when
// no file is there, from the module's folder (the host's plug-in folder).
std::string FurtherPluginPath(const std::string& given, const std::string& scenario_folder,
                              const std::string& module_path) {
  namespace fs = std::filesystem;
  fs::path path = fs::u8path(given);
  if (!path.has_extension()) {
#if defined(_WIN32)
    path += ".dll";
#else
    path += ".so";
#endif
  }
  if (path.is_absolute()) return path.string();
  std::error_code code;
  const fs::path from_scenario = fs::path(scenario_folder) / path;
  if (fs::is_regular_file(from_scenario, code)) return from_scenario.string();
  return (fs::path(module_path).parent_path() / path).string();
}

}  // namespace

namespace {

// A run that is ended by a signal, or crashes, takes its run folder with it.
class RunFolderOnSignal {
 public:
  explicit RunFolderOnSignal(const std::string& dir) { tool_os::RemoveTreeOnSignal(dir); }
  ~RunFolderOnSignal() { tool_os::ForgetTreeOnSignal(); }
  RunFolderOnSignal(const RunFolderOnSignal&) = delete;
  RunFolderOnSignal& operator=(const RunFolderOnSignal&) = delete;
};

}  // namespace

bool RunScenario(Scenario&& scenario, const std::string& plugin_path, RunResult& result,
                 std::string& error, const ViewObserver& observer, const LiveHook& live,
                 const std::string& temp_root) {
  // The host outlives the loaded copy: the plug-in is detached and unloaded
  // while the host still stands.
  ReferenceHost host;
  PluginLoader loader;
  if (!loader.Load(plugin_path, scenario.host.settings, error, temp_root)) return false;
  const RunFolderOnSignal folder_on_signal(loader.RunDir());
  for (const std::string& further : scenario.host.plugins) {
    if (!loader.LoadFurther(FurtherPluginPath(further, scenario.folder, plugin_path), error)) {
      loader.Unload();
      return false;
    }
  }
  SetUpHost(scenario.host, host);
  if (!host.AttachPlugin(loader.Functions())) {
    error = plugin_path + ": the plug-in cannot be attached to the host (no entry function)";
    loader.Unload();
    return false;
  }
  if (loader.Functions().setPlatformHooks == nullptr) {
    std::fprintf(stderr, "vanthost: note: %s has no QxVantAPPSetPlatformHooks export: it reads the real clock and window, "
                 "so wait steps do not reach it\n", plugin_path.c_str());
  }

  RunResult run;
  {
    // The player lets go of the library before it is unloaded.
    OrderedJson steps = OrderedJson::array();
    Player player(host, loader, run, observer);
    player.SetSteps(&steps);
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) steps.push_back(player.Play(i, scenario.steps[i]));
    if (live) {
      LivePlayer live_player(player, steps, host);
      live(live_player);
    }
    run.report = OrderedJson::object();
    // Room for the pictures' field too: a growing object copies what it holds.
    run.report.get_ref<OrderedJson::object_t&>().reserve(4);
    run.report["steps"] = std::move(steps);
    run.report["snapshots"] = std::move(player.Snapshots());
    run.report["state"] = player.TakeState();
    if (observer) observer("", host, player.Colours());
  }
  host.DetachPlugin();
  loader.Unload();
  result = std::move(run);
  return true;
}

}  // namespace vanthost
