/*
 * Turns the text of a scenario into plain, checked values before a host is set up or a step is
 * played. ParseScenario goes down from the root: the host part goes to ParseHost, and each step to
 * ParseStep, which finds its one verb and hands the value on to the parser for that verb. A fault
 * found on the way is thrown with the JSON Pointer of its field, and ParseScenario catches it and
 * makes the error line. Names of steps are resolved last, because that needs the full list of
 * steps. The caller's scenario is replaced only when everything has passed.
 */
#include "tool/scenario.h"

#include <map>
#include <new>
#include <set>

#include "qxvant/codec/data_block_ext.h"
#include "host/cad_exchange.h"
#include "host/json_records.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "tool/block_kinds_json.h"
#include "tool/expect.h"
#include "tool/output_file.h"

namespace vanthost {
namespace {

namespace ids = QxVantAppAsynchCMDManager;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

struct NamedCode {
  const char* name;
  uint32_t code;
};

// Read in both directions: by name when a scenario is parsed, by code when the runner reports an
// event. The add-entity message has no name here although ParseEvent accepts data for it, so a
// scenario gives it by its code.
constexpr NamedCode kEventNames[] = {
    {"periodic", ids::kEventPeriodic},
    {"view-changed", ids::kEventViewChanged},
    {"pick", ids::kEventPick},
    {"clear-store", ids::kEventClearStore},
    {"register-types", ids::kEventRegisterTypes},
    {"unregister-types", ids::kEventUnregisterTypes},
    {"hit-test", ids::kEventHitTest},
    {"load-document", ids::kEventLoadDocument},
    {"save-document", ids::kEventSaveDocument},
    {"reload-settings", ids::kEventReloadSettings},
    {"scene-scan", ids::kEventSceneScan},
    {"pick-mode-on", ids::kEventPickModeOn},
    {"pick-mode-off-clear", ids::kEventPickModeOffClear},
    {"pick-mode-off", ids::kEventPickModeOff},
    {"delete-pipe", ids::kMessageDelEntity},
};

struct NamedAddress {
  const char* name;
  QxVant::ID id;
};

// The error text in AddressFromJson lists these names by hand, so a new name has to be added there
// too.
constexpr NamedAddress kAddressNames[] = {
    {"add-entity", ids::ID_PIPE_ADD_ENTITY},       {"del-entity", ids::ID_PIPE_DEL_ENTITY},
    {"set-extents", ids::ID_PIPE_SET_EXTENTS},     {"set-camera", ids::ID_PIPE_SET_CAMERA},
    {"query-insection", ids::ID_PIPE_QUERY_INSECTION},
};

// ParseStep takes a verb from this list that none of its branches matches as an expectation. A new
// verb therefore needs its own branch there, and a place in the "no verb" text.
const std::vector<std::string> kVerbs = {"entry", "cad",      "send",  "event", "pick",
                                         "view",  "wait",     "snapshot", "expect"};

// Bridges two ways of reporting a fault: the host's readers return false and fill in a text, while
// the parsers here throw. T is deduced from the reader, so the caller names only the function.
template <typename T>
T HostRecord(bool (*reader)(const Json&, const std::string&, T&, std::string&), const Json& value,
             const std::string& path) {
  T record;
  std::string error;
  Require(reader(value, path, record, error), error);
  return record;
}

// ---- host ------------------------------------------------------------------

void ParseHost(const Json& host, HostSetup& setup) {
  const std::string path = "/host";
  CheckMembers(host, {"interfaces", "originOffset", "camera", "window", "settings", "models", "document", "plugins"},
               path);
  if (const Json* plugins = Member(host, "plugins", path)) {
    const std::string at = PointerText(path, "plugins");
    if (!plugins->is_array()) Fail(at, "expected an array of plug-in paths");
    for (std::size_t i = 0; i < plugins->size(); ++i) {
      setup.plugins.push_back(StringField((*plugins)[i], PointerText(at, i)));
    }
  }
  if (const Json* interfaces = Member(host, "interfaces", path)) {
    const std::string at = PointerText(path, "interfaces");
    if (!interfaces->is_array()) Fail(at, "expected an array of interface names");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < interfaces->size(); ++i) {
      names.push_back(StringField((*interfaces)[i], PointerText(at, i)));
    }
    std::string unknown;
    // The setup's selection is filled in directly. When the member is absent, this block is
    // skipped and the default selection of HostSetup stays.
    if (!InterfaceSelection::FromNames(names, setup.interfaces, unknown)) {
      Fail(at, "unknown interface \"" + unknown +
                   "\" (document, scene, view, entities, messages, modelData, entry8)");
    }
  }
  if (const Json* offset = Member(host, "originOffset", path)) {
    setup.originOffset = HostRecord(json::VectorFromJson, *offset, PointerText(path, "originOffset"));
  }
  if (const Json* camera = Member(host, "camera", path)) {
    setup.camera = HostRecord(json::CameraFromJson, *camera, PointerText(path, "camera"));
  }
  if (const Json* window = Member(host, "window", path)) {
    const std::string at = PointerText(path, "window");
    // There are three cases: an absent member keeps the default of 1024 by 768, null leaves the
    // host without a window, and a pair sets the size. The range given to IntField makes the casts
    // to int32_t exact; zero is within it.
    if (window->is_null()) {
      setup.window.reset();
    } else {
      if (!window->is_array() || window->size() != 2) Fail(at, "expected [width, height] or null");
      setup.window = std::array<int32_t, 2>{
          static_cast<int32_t>(IntField((*window)[0], PointerText(at, 0), 0, INT32_MAX)),
          static_cast<int32_t>(IntField((*window)[1], PointerText(at, 1), 0, INT32_MAX))};
    }
  }
  if (const Json* settings = Member(host, "settings", path)) {
    // null means the same as leaving the member out: the optional stays empty.
    if (!settings->is_null()) setup.settings = TextField(*settings, PointerText(path, "settings"));
  }
  if (const Json* models = Member(host, "models", path)) {
    const std::string at = PointerText(path, "models");
    if (!models->is_array()) Fail(at, "expected an array of entities");
    for (std::size_t i = 0; i < models->size(); ++i) {
      setup.models.push_back(HostRecord(json::EntityFromJson, (*models)[i], PointerText(at, i)));
    }
  }
  if (const Json* document = Member(host, "document", path)) {
    const std::string at = PointerText(path, "document");
    if (!document->is_object()) Fail(at, "expected an object of ID: RECORD");
    for (auto it = document->begin(); it != document->end(); ++it) {
      const std::string entry = PointerText(at, it.key());
      QxVant::ID id;
      if (!platform::GuidFromText(it.key(), id)) Fail(entry, "the key is not an ID");
      DataBinExtention record = HostRecord(json::RecordFromJson, it.value(), entry);
      // SetUpHost writes only the record and ignores the first half of the pair, so the ID has to
      // be in the record itself. An ID read from the record's own JSON is overwritten here.
      record.id = id;  // stored under its key
      setup.document.emplace_back(id, std::move(record));
    }
  }
}

// ---- cad -------------------------------------------------------------------

QxVant::ID AddressFromJson(const Json& value, const std::string& path) {
  // The listener names are tried first and must match exactly; other texts have to parse as an ID.
  // The "from" of a send step is read here too, so it accepts the same names.
  const std::string& text = StringField(value, path);
  for (const NamedAddress& address : kAddressNames) {
    if (text == address.name) return address.id;
  }
  QxVant::ID id;
  if (!platform::GuidFromText(text, id)) {
    Fail(path, "expected an ID or one of add-entity, del-entity, set-extents, set-camera, query-insection");
  }
  return id;
}

// Hands a fresh data block to the caller's writer and returns its bytes, so that each shortcut
// gives only the one write call that differs.
template <typename Fill>
std::vector<uint8_t> EncodeWith(Fill fill) {
  datablock::CDataBlockExt out;
  fill(out);
  return out.TakeBytes();
}

// The payload's first block from a shortcut, if the step gives one.
bool ShortcutBlock(const Json& cad, const std::string& path, std::vector<uint8_t>& block) {
  int given = 0;
  // Counted before anything is read: the chain below stops at the first match, so a second
  // shortcut would otherwise be dropped without a word. A member whose value is null counts as
  // given.
  for (const char* name : {"entity", "keys", "camera", "extents"}) given += cad.contains(name) ? 1 : 0;
  if (given == 0) return false;
  if (given > 1) Fail(path, "give at most one of entity, keys, camera, extents");
  if (const Json* entity = Member(cad, "entity", path)) {
    EntityInfo record = HostRecord(json::EntityFromJson, *entity, PointerText(path, "entity"));
    block = EncodeWith([&](datablock::CDataBlockExt& out) { out.WriteEntity(record); });
  } else if (const Json* keys = Member(cad, "keys", path)) {
    const std::string at = PointerText(path, "keys");
    if (!keys->is_array()) Fail(at, "expected an array of texts");
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < keys->size(); ++i) texts.push_back(TextField((*keys)[i], PointerText(at, i)));
    block = EncodeWith([&](datablock::CDataBlockExt& out) { out.WriteStringList(texts); });
  } else if (const Json* camera = Member(cad, "camera", path)) {
    if (!datablock::EncodeCamera(CameraBlockFromJson(*camera, PointerText(path, "camera")), block)) {
      // A failed encoding is not reported as a fault of the scenario. ParseScenario catches only
      // InputError, so this exception passes through it to the caller.
      throw std::bad_alloc();
    }
  } else if (const Json* extents = Member(cad, "extents", path)) {
    if (!datablock::EncodeExtents(ExtentsBlockFromJson(*extents, PointerText(path, "extents")), block)) {
      throw std::bad_alloc();
    }
  }
  return true;
}

// Reads one of three forms: a raw exchange taken record by record, a query that needs no further
// input, or a custom or notify request with an address and an optional payload. The first two
// return early and refuse the members they would not use, so that a scenario cannot carry a field
// without effect.
CadStep ParseCad(const Json& cad, const std::string& path) {
  CheckMembers(cad, {"kind", "to", "payload", "entity", "keys", "camera", "extents", "exchange"}, path);
  CadStep step;
  if (const Json* exchange = Member(cad, "exchange", path)) {
    // A raw exchange, for trees the CAD side would never build.
    for (const char* name : {"kind", "to", "payload", "entity", "keys", "camera", "extents"}) {
      if (cad.contains(name)) Fail(PointerText(path, name), "not allowed beside \"exchange\"");
    }
    const std::string at = PointerText(path, "exchange");
    if (!exchange->is_array()) Fail(at, "expected an array of records");
    step.kind = CadStep::Kind::kRaw;
    for (std::size_t i = 0; i < exchange->size(); ++i) {
      step.exchange.children.push_back(HostRecord(json::RecordFromJson, (*exchange)[i], PointerText(at, i)));
    }
    return step;
  }
  std::string kind = "custom";
  if (const Json* value = Member(cad, "kind", path)) kind = StringField(*value, PointerText(path, "kind"));
  if (kind == "query") {
    for (const char* name : {"to", "payload", "entity", "keys", "camera", "extents"}) {
      if (cad.contains(name)) Fail(PointerText(path, name), "a query carries no address and no payload");
    }
    // The CAD side's poll: a query without children, the answer template
    // ID_REPLY_DONE without children.
    step.kind = CadStep::Kind::kQuery;
    DataBinExtention answer;
    answer.id = ids::ID_REPLY_DONE;
    // The order matters: the request comes first and the answer second. The runner reports the
    // second child as the step's answer after delivery.
    step.exchange.children = {CadRequestEnvelope(ids::ID_REQ_QUERY), answer};
    return step;
  }
  if (kind != "custom" && kind != "notify") Fail(PointerText(path, "kind"), "expected custom, notify or query");
  // Without a "kind" the step is custom. The kind kept here also picks the request ID of the
  // exchange built below.
  step.kind = kind == "custom" ? CadStep::Kind::kCustom : CadStep::Kind::kNotify;
  const Json* to = Member(cad, "to", path);
  if (to == nullptr) Fail(PointerText(path, "to"), "missing: the address (an ID or a listener name)");
  const QxVant::ID address = AddressFromJson(*to, PointerText(path, "to"));

  DataBinExtention payload;
  if (const Json* value = Member(cad, "payload", path)) {
    payload = HostRecord(json::RecordFromJson, *value, PointerText(path, "payload"));
  }
  std::vector<uint8_t> block;
  if (ShortcutBlock(cad, path, block)) {
    // A payload and a shortcut may stand together as long as the payload brings no blocks of its
    // own. The shortcut's block is then sure to be the first, while the payload's other fields are
    // kept.
    if (!payload.blocks.empty()) Fail(PointerText(path, "payload/blocks"), "not allowed beside a block shortcut");
    payload.blocks.push_back(std::move(block));
  }

  step.exchange = CadExchange(step.kind == CadStep::Kind::kCustom ? ids::ID_REQ_CUSTOM_DATA : ids::ID_REQ_NOTIFY,
                              address, std::move(payload));
  return step;
}

SendStep ParseSend(const Json& send, const std::string& path) {
  CheckMembers(send, {"from", "payload", "times"}, path);
  SendStep step;
  const Json* from = Member(send, "from", path);
  if (from == nullptr) Fail(PointerText(path, "from"), "missing: the sender's event ID");
  step.from = AddressFromJson(*from, PointerText(path, "from"));
  if (const Json* payload = Member(send, "payload", path)) {
    step.payload = HostRecord(json::RecordFromJson, *payload, PointerText(path, "payload"));
  }
  if (const Json* times = Member(send, "times", path)) {
    // The runner sends the same payload this many times, and the step's result is true only if
    // each send was accepted. Without the member it is sent once.
    step.times = static_cast<int32_t>(IntField(*times, PointerText(path, "times"), 1, 100000));
  }
  return step;
}

// ---- event -----------------------------------------------------------------

EventStep ParseEvent(const Json& step_json, const std::string& path) {
  // Takes the whole step and not just the verb's value, because "data" stands beside "event" in
  // the step.
  EventStep step;
  const std::string at = PointerText(path, "event");
  const Json& code = step_json["event"];
  // The first condition also does the work: for a known name such as "pick" it sets the code and
  // neither body runs. A hex text such as "0x6000002c" takes the same way. A value that is not a
  // text goes to the second branch.
  if (code.is_string() && !EventCodeFromName(code.get<std::string>(), step.code)) {
    Fail(at, "unknown event \"" + code.get<std::string>() + "\"");
  } else if (!code.is_string()) {
    std::string error;
    Require(json::CodeFromJson(code, at, step.code, error), error);
  }
  const Json* data = Member(step_json, "data", path);
  // An event that could carry data may go without: the kind stays kNone and the runner delivers a
  // null pointer.
  if (data == nullptr || data->is_null()) return step;
  const std::string data_at = PointerText(path, "data");
  // Chosen by code and not by name, so an event given as a number or a hex text gets the same data
  // as a named one. For codes not listed, data other than null is refused.
  switch (step.code) {
    case ids::kEventHitTest:
      step.data = EventStep::Data::kHitTest;
      step.hitTest = HostRecord(json::HitTestFromJson, *data, data_at);
      break;
    case ids::kMessageDelEntity:
      step.data = EventStep::Data::kKey;
      step.key = TextField(*data, data_at);
      break;
    case ids::kMessageAddEntity:
      step.data = EventStep::Data::kEntity;
      step.entity = HostRecord(json::EntityFromJson, *data, data_at);
      break;
    default:
      Fail(data_at, "this event carries no data");
  }
  return step;
}

// ---- the others --------------------------------------------------------------

ViewStep ParseView(const Json& view, const std::string& path) {
  CheckMembers(view, {"eye", "lookAt", "up"}, path);
  ViewStep step;
  const Json* eye = Member(view, "eye", path);
  const Json* look_at = Member(view, "lookAt", path);
  if (eye == nullptr) Fail(PointerText(path, "eye"), "missing");
  if (look_at == nullptr) Fail(PointerText(path, "lookAt"), "missing");
  step.eye = HostRecord(json::PointFromJson, *eye, PointerText(path, "eye"));
  step.lookAt = HostRecord(json::PointFromJson, *look_at, PointerText(path, "lookAt"));
  // Without "up" the optional stays empty, and the runner keeps the up vector the host's camera
  // has at that moment.
  if (const Json* up = Member(view, "up", path)) step.up = HostRecord(json::VectorFromJson, *up, PointerText(path, "up"));
  return step;
}

ExpectStep ParseExpect(const Json& expect, const std::string& path) {
  CheckMembers(expect, {"at", "equals", "count", "near", "tolerance", "exists", "lines"}, path);
  ExpectStep step;
  const Json* at = Member(expect, "at", path);
  if (at == nullptr) Fail(PointerText(path, "at"), "missing: a JSON Pointer");
  step.at = StringField(*at, PointerText(path, "at"));
  try {
    // Built only for its syntax check and then dropped. A step's name passes, since "@NAME" is an
    // ordinary token to a JSON Pointer.
    Json::json_pointer pointer(step.at);
  } catch (const Json::exception&) {
    Fail(PointerText(path, "at"), "not a JSON Pointer: \"" + step.at + "\"");
  }
  step.lookup = step.at;  // a step's name is resolved once every step is read
  int checks = 0;
  // Presence is counted, not value, so "equals": null is a proper check against null. Exactly one
  // check must be given, as the chain below would use the first and ignore the others.
  for (const char* name : {"equals", "count", "near", "exists", "lines"}) checks += expect.contains(name) ? 1 : 0;
  if (checks != 1) Fail(path, "give exactly one of equals, count, near, exists, lines");
  if (const Json* equals = Member(expect, "equals", path)) {
    step.check = ExpectStep::Check::kEquals;
    step.value = *equals;
  } else if (const Json* count = Member(expect, "count", path)) {
    step.check = ExpectStep::Check::kCount;
    step.value = IntField(*count, PointerText(path, "count"), 0, INT64_MAX);
  } else if (const Json* near = Member(expect, "near", path)) {
    step.check = ExpectStep::Check::kNear;
    const std::string near_at = PointerText(path, "near");
    if (!IsNumberTree(*near)) Fail(near_at, "expected a number or an array of numbers");
    step.value = *near;
  } else if (const Json* lines = Member(expect, "lines", path)) {
    step.check = ExpectStep::Check::kLines;
    const std::string lines_at = PointerText(path, "lines");
    if (!lines->is_array()) Fail(lines_at, "expected an array of texts");
    for (std::size_t i = 0; i < lines->size(); ++i) {
      if (!(*lines)[i].is_string()) Fail(lines_at + "/" + std::to_string(i), "expected a text");
    }
    step.value = *lines;
  } else {
    step.check = ExpectStep::Check::kExists;
    // Reading the member directly relies on the count above: one of the five checks is present and
    // the other four have been ruled out. On a const object the index operator must not be used
    // with a missing key.
    step.exists = BoolField(expect["exists"], PointerText(path, "exists"));
  }
  if (const Json* tolerance = Member(expect, "tolerance", path)) {
    if (step.check != ExpectStep::Check::kNear) Fail(PointerText(path, "tolerance"), "only with \"near\"");
    step.tolerance = DoubleField(*tolerance, PointerText(path, "tolerance"));
    // Written as a negation so that a NaN, which fails every comparison, would be refused as well.
    if (!(step.tolerance >= 0)) Fail(PointerText(path, "tolerance"), "must not be negative");
  }
  return step;
}

// Works in two passes: the loop checks the keys and finds the verb, then the verb's value is read.
// The set of snapshot names is shared by all steps of a scenario, which is how a repeated name is
// noticed.
Step ParseStep(const Json& step_json, const std::string& path, std::set<std::string>& snapshot_names) {
  if (!step_json.is_object()) Fail(path, std::string("expected a step object, got ") + step_json.type_name());
  std::string verb;
  for (auto it = step_json.begin(); it != step_json.end(); ++it) {
    const std::string& key = it.key();
    if (key == "about" || key == "name") {
      StringField(it.value(), PointerText(path, key));
      continue;
    }
    if (key == "data") continue;  // checked with its event
    bool known = false;
    for (const std::string& name : kVerbs) known = known || key == name;
    if (!known) Fail(PointerText(path, key), "unknown verb \"" + key + "\"");
    if (!verb.empty()) Fail(PointerText(path, key), "a step has one verb (also \"" + verb + "\")");
    verb = key;
  }
  if (verb.empty()) Fail(path, "no verb (entry, cad, send, event, pick, view, wait, snapshot, expect)");
  // This can only be decided after the loop, since "data" may come before the verb. A step with
  // "data" and "wait" passes the loop and is refused here.
  if (step_json.contains("data") && verb != "event") Fail(PointerText(path, "data"), "only an event carries data");

  const Json& value = step_json[verb];
  const std::string at = PointerText(path, verb);
  Step step;
  step.verb = verb;
  if (const Json* name = Member(step_json, "name", path)) {
    step.name = StringField(*name, PointerText(path, "name"));
    // An empty name stands for "no name" in a Step, and StepNames skips it, so one written out
    // would never be found.
    if (step.name.empty()) Fail(PointerText(path, "name"), "a step name must not be empty");
  }
  if (verb == "entry") {
    step.action = EntryStep{static_cast<int32_t>(IntField(value, at, INT32_MIN, INT32_MAX))};
  } else if (verb == "cad") {
    step.action = ParseCad(value, at);
  } else if (verb == "send") {
    step.action = ParseSend(value, at);
  } else if (verb == "event") {
    step.action = ParseEvent(step_json, path);
  } else if (verb == "pick") {
    PickStep pick;
    if (!value.is_null()) pick.name = TextField(value, at);
    step.action = pick;
  } else if (verb == "view") {
    step.action = ParseView(value, at);
  } else if (verb == "wait") {
    step.action = WaitStep{static_cast<uint32_t>(IntField(value, at, 0, UINT32_MAX))};
  } else if (verb == "snapshot") {
    const std::string& name = StringField(value, at);
    // The name also names a picture file.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
        name.find('\0') != std::string::npos) {
      Fail(at, "a snapshot name is a plain file name (no / \\ :)");
    }
    // Snapshots are kept in the report under their names, so a second one would overwrite the
    // first.
    if (!snapshot_names.insert(name).second) Fail(at, "snapshot \"" + name + "\" already taken");
    step.action = SnapshotStep{name};
  } else {
    step.action = ParseExpect(value, at);
  }
  return step;
}

// The steps by name. Throws at the second step that takes a name already
// taken, with `index` set to it.
std::map<std::string, std::size_t> StepNames(const std::vector<Step>& steps, std::size_t& index) {
  std::map<std::string, std::size_t> names;
  for (index = 0; index < steps.size(); ++index) {
    const std::string& name = steps[index].name;
    if (name.empty()) continue;
    // emplace leaves an existing entry alone and returns it, which gives the message the earlier
    // step. With steps 1 and 4 both named "add", the fault is thrown at index 4 and names step 1.
    const auto taken = names.emplace(name, index);
    if (!taken.second) {
      Fail(PointerText(PointerText("/steps", index), "name"),
           "step name \"" + name + "\" already taken by step " + std::to_string(taken.first->second));
    }
  }
  return names;
}

// Replaces a step's name in the expectations' pointers ("/steps/@NAME...")
// by its index. A name must be an earlier step's: a later step has no report
// yet when the expectation is checked. Throws with `index` set to the
// expectation.
void ResolveStepNames(std::vector<Step>& steps, std::size_t& index) {
  const std::map<std::string, std::size_t> names = StepNames(steps, index);
  const std::string prefix = "/steps/@";
  for (index = 0; index < steps.size(); ++index) {
    auto* expect = std::get_if<ExpectStep>(&steps[index].action);
    // Pointers that do not start with the prefix, such as "/steps/2/result", keep the lookup
    // ParseExpect gave them.
    if (expect == nullptr || expect->at.compare(0, prefix.size(), prefix) != 0) continue;
    // The end of the name is searched for in the escaped text, where a slash inside a name is
    // still "~1". Unescaping first would cut such a name short.
    const std::size_t cut = expect->at.find('/', prefix.size());
    const std::string name =
        PointerToken(expect->at.substr(prefix.size(), cut == std::string::npos ? std::string::npos : cut - prefix.size()));
    const std::string at = PointerText(PointerText(PointerText("/steps", index), "expect"), "at");
    const auto found = names.find(name);
    if (found == names.end()) Fail(at, "no step named \"" + name + "\"");
    // Equal is refused too: an expectation's own report is added only after it has been played.
    if (found->second >= index) {
      Fail(at, "step \"" + name + "\" is step " + std::to_string(found->second) +
                   ", not one before this expectation");
    }
    // If "add" is step 2, "/steps/@add/answer/id" is cut at position 11 and becomes
    // "/steps/2/answer/id"; "/steps/@add" alone has no cut and becomes "/steps/2". The pointer as
    // written stays in "at", which the runner reports.
    expect->lookup = "/steps/" + std::to_string(found->second) +
                     (cut == std::string::npos ? std::string() : expect->at.substr(cut));
  }
}

}  // namespace

bool EventCodeFromName(const std::string& name, uint32_t& code) {
  for (const NamedCode& named : kEventNames) {
    if (name == named.name) {
      code = named.code;
      return true;
    }
  }
  // The size test refuses a bare "0x"; the digits are left to CodeFromJson. Its error text is
  // dropped, because the caller only learns that the name is unknown and words its own message.
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    std::string error;
    return json::CodeFromJson(Json(name), "", code, error);
  }
  return false;
}

// For a code outside the table the result is empty, and the runner then leaves the "name" field
// out of the event's report.
std::string EventName(uint32_t code) {
  for (const NamedCode& named : kEventNames) {
    if (code == named.code) return named.name;
  }
  return "";
}

bool ParseScenario(const std::string& text, Scenario& scenario, std::string& error) {
  Json root;
  if (!ParseJsonText(text, root, error)) return false;
  Scenario result;
  result.folder = scenario.folder;  // the caller's, kept
  // Declared outside the try block so that the handler can tell which step was at fault. The parse
  // loop and ResolveStepNames both count with it.
  std::size_t index = 0;
  bool in_steps = false;
  try {
    CheckMembers(root, {"about", "host", "steps"}, "");
    if (const Json* about = Member(root, "about", "")) result.about = StringField(*about, "/about");
    if (const Json* host = Member(root, "host", "")) ParseHost(*host, result.host);
    if (const Json* steps = Member(root, "steps", "")) {
      if (!steps->is_array()) Fail("/steps", "expected an array of steps");
      if (steps->size() > kMaxSteps) Fail("/steps", "more than " + std::to_string(kMaxSteps) + " steps");
      std::set<std::string> snapshot_names;
      // Set only after the checks on the list itself, so a fault such as too many steps is
      // reported without a step number.
      in_steps = true;
      for (index = 0; index < steps->size(); ++index) {
        result.steps.push_back(ParseStep((*steps)[index], PointerText("/steps", index), snapshot_names));
      }
      ResolveStepNames(result.steps, index);
    }
  } catch (const InputError& input_error) {
    error = (in_steps ? "step " + std::to_string(index) + ": " : std::string()) + input_error.what();
    return false;
  }
  // Reached only without a fault; after a failed parse the caller's scenario is as it was.
  scenario = std::move(result);
  return true;
}

}  // namespace vanthost
