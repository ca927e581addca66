#include "tool/expect.h"

#include <cmath>
#include <cstdio>

namespace vanthost {
namespace {

constexpr std::size_t kShortText = 240;

// Member order does not count in a comparison: plain JSON objects are maps.
using PlainJson = nlohmann::json;

template <typename AnyJson>
std::string Short(const AnyJson& value) {
  std::string text = value.dump(-1, ' ', false, AnyJson::error_handler_t::replace);
  if (text.size() > kShortText) text = text.substr(0, kShortText) + "...";
  return text;
}

bool Near(const PlainJson& actual, const PlainJson& expected, double tolerance) {
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!Near(actual[i], expected[i], tolerance)) return false;
    }
    return true;
  }
  if (!actual.is_number()) return false;
  const double difference = std::fabs(actual.get<double>() - expected.get<double>());
  return difference <= tolerance;
}

// The value at the JSON Pointer `at`, or null. The pointer is checked as a
// whole first, so that a malformed one throws as it would on the whole
// document; then its first token picks the part, and the rest is looked up
// in that part alone. Throws what the JSON library throws for a pointer that
// leads through a value that is no container.
const OrderedJson* Locate(const std::string& at, const ExpectDocument& document, OrderedJson& whole) {
  const OrderedJson::json_pointer pointer(at);
  if (pointer.empty()) {
    whole = OrderedJson::object();
    whole["steps"] = document.steps;
    whole["snapshots"] = document.snapshots;
    whole["state"] = document.state();
    return &whole;
  }
  const std::size_t cut = at.find('/', 1);
  const std::string part = PointerToken(at.substr(1, cut == std::string::npos ? std::string::npos : cut - 1));
  const OrderedJson* base = nullptr;
  if (part == "steps") {
    base = &document.steps;
  } else if (part == "snapshots") {
    base = &document.snapshots;
  } else if (part == "state") {
    base = &document.state();
  } else {
    return nullptr;
  }
  if (cut == std::string::npos) return base;
  const OrderedJson::json_pointer rest(at.substr(cut));
  return base->contains(rest) ? &base->at(rest) : nullptr;
}

}  // namespace

bool IsNumberTree(const Json& value) {
  if (value.is_number()) return true;
  if (!value.is_array()) return false;
  for (const Json& element : value) {
    if (!IsNumberTree(element)) return false;
  }
  return true;
}

Json TextLines(const std::string& text) {
  Json lines = Json::array();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::size_t stop = end;
    if (!last && stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

ExpectOutcome EvaluateExpect(const ExpectStep& expect, const ExpectDocument& document) {
  ExpectOutcome outcome;
  const OrderedJson* found = nullptr;
  OrderedJson whole;  // the document itself, made only for a pointer to all of it
  try {
    found = Locate(expect.lookup, document, whole);
  } catch (const OrderedJson::exception&) {
    found = nullptr;  // a pointer that leads through a non-container finds nothing
  }
  // Compared as plain JSON: member order does not count. Only what a check
  // reads is converted, and the texts are written only for a failure.
  const auto actual_text = [&] { return found != nullptr ? Short(PlainJson(*found)) : std::string("nothing"); };

  switch (expect.check) {
    case ExpectStep::Check::kExists:
      outcome.passed = (found != nullptr) == expect.exists;
      if (!outcome.passed) {
        outcome.expected = expect.exists ? "something" : "nothing";
        outcome.actual = actual_text();
      }
      break;
    case ExpectStep::Check::kEquals:
      outcome.passed = found != nullptr && PlainJson(*found) == PlainJson(expect.value);
      if (!outcome.passed) {
        outcome.expected = Short(expect.value);
        outcome.actual = actual_text();
      }
      break;
    case ExpectStep::Check::kCount: {
      const bool countable = found != nullptr && (found->is_array() || found->is_object());
      if (countable) outcome.passed = PlainJson(found->size()) == PlainJson(expect.value);
      if (!outcome.passed) {
        outcome.expected = "count " + Short(expect.value);
        if (countable) {
          outcome.actual = "count " + std::to_string(found->size());
        } else if (found != nullptr) {
          outcome.actual = std::string(found->type_name()) + " " + actual_text() + " (no count)";
        } else {
          outcome.actual = "nothing";
        }
      }
      break;
    }
    case ExpectStep::Check::kNear: {
      outcome.passed = found != nullptr && Near(PlainJson(*found), PlainJson(expect.value), expect.tolerance);
      if (!outcome.passed) {
        char tolerance[32];
        std::snprintf(tolerance, sizeof tolerance, "%g", expect.tolerance);
        outcome.expected = Short(expect.value) + " within " + tolerance;
        outcome.actual = actual_text();
      }
      break;
    }
    case ExpectStep::Check::kLines: {
      const bool is_text = found != nullptr && found->is_string();
      const Json actual = is_text ? TextLines(found->get<std::string>()) : Json();
      outcome.passed = is_text && PlainJson(actual) == PlainJson(expect.value);
      if (!outcome.passed) {
        outcome.expected = "lines " + Short(expect.value);
        outcome.actual = is_text ? "lines " + Short(actual) : actual_text();
      }
      break;
    }
  }
  if (!outcome.passed) {
    outcome.message = expect.at + ": expected " + outcome.expected + ", got " + outcome.actual;
  }
  return outcome;
}

}  // namespace vanthost
