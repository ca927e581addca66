/*
 * Plays steps into one live run and keeps the input of each beside the run's reports. A step from
 * the page is parsed first, then, under the mutex, the elapsed real time is played as a wait and
 * the step after it. PlayParsed is the one path into the run: it records the step, updates the
 * models revision and plays it. The private helpers expect the caller to hold the mutex, which is
 * not recursive, so they must not lock it. The reading methods take the same lock but do not
 * advance the clock.
 */
#include "tool/serve_session.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/json_records.h"
#include "tool/scenario.h"
#include "tool/serve_scene.h"

namespace vanthost {
namespace {

// Verbs whose steps leave the model tree as it is; after any other the page
// fetches the models again.
bool KeepsModels(const Json& step) {
  if (step.contains("wait") || step.contains("view") || step.contains("pick")) return true;
  const auto event = step.find("event");
  return event != step.end() && event->is_string() && *event == "periodic";
}

// The parser's "step 0: /steps/0/cad/to: ..." for a step given alone: "/cad/to: ...".
std::string StepError(const std::string& error) {
  const std::string prefix = "step 0: /steps/0";
  if (error.compare(0, prefix.size(), prefix) != 0) return error;
  const std::string rest = error.substr(prefix.size());
  // An error on the step itself has no path left: "step 0: /steps/0: bad" becomes "step: bad".
  return rest.empty() || rest[0] != '/' ? "step" + rest : rest;
}

}  // namespace

ServeSession::ServeSession(LiveRun& run, const OrderedJson& scenario)
    : run_(run), recorded_(OrderedJson::array()), clock_base_(Clock::now()) {
  if (scenario.is_object()) {
    if (scenario.contains("host")) host_ = scenario["host"];
    // The run has already played these, so recorded step i and report i belong together; Steps()
    // pairs them by index.
    if (scenario.contains("steps")) recorded_ = scenario["steps"];
  }
}

bool ServeSession::PlayStep(const Json& step, OrderedJson& report, std::string& error) {
  if (!step.is_object()) {
    error = "a step is a JSON object with one verb";
    return false;
  }
  if (step.contains("snapshot") || step.contains("expect")) {
    error = "snapshot and expect steps belong in scenario files, not in a live visit";
    return false;
  }
  // The scenario parser checks the step as it checks a file's steps.
  Scenario parsed;
  OrderedJson wrapper = OrderedJson::object();
  wrapper["steps"] = OrderedJson::array({step});
  // Parsed before the lock and the clock, so a refused step plays no wait and leaves no trace in
  // the recording.
  if (!ParseScenario(wrapper.dump(), parsed, error)) {
    error = StepError(error);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpClock();
  report = PlayParsed(step);
  return true;
}

OrderedJson ServeSession::PickAt(const std::array<double, 3>& origin, const std::array<double, 3>& direction) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpClock();
  const std::optional<std::string> name = ModelUnderRay(run_.Host(), origin, direction);
  OrderedJson step = OrderedJson::object();
  // The step holds the name found, or null for a miss, not the ray, so a replay needs no ray cast.
  step["pick"] = name ? json::TextToJson(*name) : OrderedJson(nullptr);
  OrderedJson report = PlayParsed(step);
  report["name"] = step["pick"];
  return report;
}

void ServeSession::Tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpClock();
  PlayParsed(OrderedJson{{"event", "periodic"}});
}

void ServeSession::CatchUpClock() {
  const Clock::time_point now = Clock::now();
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - clock_base_).count();
  // Under a millisecond the base stays put, so short gaps add up instead of being lost.
  if (passed <= 0) return;
  // A wait step counts at most 2^32 - 1 ms; the rest waits for the next step.
  const auto ms = std::min<long long>(passed, std::numeric_limits<uint32_t>::max());
  // Moves by the time played, not to now: after 10.7 ms a wait of 10 is played and 0.7 ms carries
  // over.
  clock_base_ += std::chrono::milliseconds(ms);
  PlayParsed(OrderedJson{{"wait", ms}});
}

OrderedJson ServeSession::PlayParsed(const Json& step) {
  Scenario parsed;
  std::string error;
  OrderedJson wrapper = OrderedJson::object();
  wrapper["steps"] = OrderedJson::array({step});
  // The session's own steps always parse; one that did not would be a fault
  // here, and is left out rather than recorded unplayed.
  if (!ParseScenario(wrapper.dump(), parsed, error)) return OrderedJson{{"result", false}, {"message", error}};
  recorded_.push_back(step);
  // Raised whatever the report says, so even a step that fails makes the page fetch the models
  // again.
  if (!KeepsModels(step)) ++models_revision_;
  return run_.Play(std::move(parsed.steps.at(0)));
}

OrderedJson ServeSession::View() {
  std::lock_guard<std::mutex> lock(mutex_);
  OrderedJson view = ServeViewJson(run_.Host());
  view["models"] = models_revision_;
  view["steps"] = run_.Steps().size();
  return view;
}

OrderedJson ServeSession::Models() {
  std::lock_guard<std::mutex> lock(mutex_);
  OrderedJson out = OrderedJson::object();
  // Read under the same lock as the list, so the revision matches the models sent with it.
  out["revision"] = models_revision_;
  out["models"] = ServeModelsJson(run_.Host());
  return out;
}

std::optional<OrderedJson> ServeSession::Texture(const QxVant::ID& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ServeTextureJson(run_.Host(), run_.Colours(), id);
}

OrderedJson ServeSession::Steps(std::size_t from, std::size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  const OrderedJson& reports = run_.Steps();
  OrderedJson out = OrderedJson::array();
  // With 12 reports, from 10 and limit 5 give two items; a start past the end gives an empty
  // array.
  for (std::size_t i = from; i < reports.size() && out.size() < limit; ++i) {
    OrderedJson item = OrderedJson::object();
    item["step"] = i < recorded_.size() ? recorded_[i] : OrderedJson(nullptr);
    item["report"] = reports[i];
    out.push_back(std::move(item));
  }
  return out;
}

OrderedJson ServeSession::State() {
  std::lock_guard<std::mutex> lock(mutex_);
  return run_.State();
}

OrderedJson ServeSession::Recording() {
  std::lock_guard<std::mutex> lock(mutex_);
  OrderedJson scenario = OrderedJson::object();
  scenario["about"] = "A visit recorded by vanthost serve: the scenario it started from, then every step the "
                      "person's actions and the host's clock played. Play it with vanthost run.";
  // Without a host set-up the key is left out rather than written as null.
  if (!host_.is_null()) scenario["host"] = host_;
  scenario["steps"] = recorded_;
  return scenario;
}

}  // namespace vanthost
