// The live host behind vanthost serve: the run of a scenario that stands
// after its steps, driven by a person through the page. Every call into the
// plug-in goes through one lock, so the host stays single-threaded whatever
// thread asks. The host's clock follows real time: before each step the
// time passed since the last one is played as a wait step, and Tick() adds
// the host's periodic event. Every step played is recorded, so the visit
// downloads as a scenario that `vanthost run` plays to the same state.
//
//   ServeSession session(run, scenario_json);
//   session.PlayStep(Json::parse(R"({"event": "pick-mode-on"})"), report, error);
//   session.Tick();                                  // every 100 ms
//   session.Recording();                             // {"about", "host", "steps"}
#ifndef QXVANT_TOOL_SERVE_SESSION_H_
#define QXVANT_TOOL_SERVE_SESSION_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tool/json_values.h"
#include "tool/scenario_runner.h"

namespace vanthost {

class ServeSession {
 public:
  using Clock = std::chrono::steady_clock;

  // `scenario` is the scenario as read (its "host" and "steps" start the
  // recording; the run has played those steps already); null for an empty host.
  ServeSession(LiveRun& run, const OrderedJson& scenario);

  // Plays one step given as scenario JSON (one verb; snapshot and expect
  // belong in scenario files and are refused). False with a one-line
  // `error` when the step does not parse; the host is then untouched.
  bool PlayStep(const Json& step, OrderedJson& report, std::string& error);
  // The host's mouse selection answers the model under the ray (absolute
  // coordinates), or nothing, and the pick event is delivered, as the
  // scenario's pick step does.
  OrderedJson PickAt(const std::array<double, 3>& origin, const std::array<double, 3>& direction);
  // The host's periodic event, after the clock has caught up with real time.
  void Tick();

  // The view as the page draws it, with "models" (the revision of the model
  // list: it changes when models may have changed) and "steps" (the count).
  OrderedJson View();
  OrderedJson Models();
  // The texture's image, or null when no texture has that id.
  std::optional<OrderedJson> Texture(const QxVant::ID& id);
  // Step reports from index `from` on (at most `limit`), each with the step
  // as played: [{"step": INPUT, "report": REPORT}].
  OrderedJson Steps(std::size_t from, std::size_t limit);
  OrderedJson State();
  // The whole visit as a scenario.
  OrderedJson Recording();

 private:
  // Plays a wait step of the whole milliseconds passed since the last step.
  void CatchUpClock();
  // Parses and plays a step already checked; records it.
  OrderedJson PlayParsed(const Json& step);

  std::mutex mutex_;
  LiveRun& run_;
  OrderedJson host_ = nullptr;       // the scenario's host set-up, as read
  OrderedJson recorded_;             // every step played, as input
  Clock::time_point clock_base_;     // real time at the host clock's last advance
  uint64_t models_revision_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_TOOL_SERVE_SESSION_H_
