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

}  // namespace

bool IsNumberTree(const Json& value) {
  if (value.is_number()) return true;
  if (!value.is_array()) return false;
  for (const Json& element : value) {
    if (!IsNumberTree(element)) return false;
  }
  return true;
}

ExpectOutcome EvaluateExpect(const ExpectStep& expect, const OrderedJson& document) {
  ExpectOutcome outcome;
  const PlainJson* found = nullptr;
  PlainJson actual;
  try {
    const OrderedJson::json_pointer pointer(expect.at);
    if (document.contains(pointer)) {
      // Compared as plain JSON: member order does not count.
      actual = PlainJson(document.at(pointer));
      found = &actual;
    }
  } catch (const OrderedJson::exception&) {
    found = nullptr;  // a pointer that leads through a non-container finds nothing
  }
  outcome.actual = found != nullptr ? Short(actual) : "nothing";

  switch (expect.check) {
    case ExpectStep::Check::kExists:
      outcome.expected = expect.exists ? "something" : "nothing";
      outcome.passed = (found != nullptr) == expect.exists;
      if (!outcome.passed && found == nullptr) outcome.actual = "nothing";
      break;
    case ExpectStep::Check::kEquals:
      outcome.expected = Short(expect.value);
      outcome.passed = found != nullptr && actual == PlainJson(expect.value);
      break;
    case ExpectStep::Check::kCount:
      outcome.expected = "count " + Short(expect.value);
      if (found != nullptr) {
        if (actual.is_array() || actual.is_object()) {
          outcome.actual = "count " + std::to_string(actual.size());
          outcome.passed = PlainJson(actual.size()) == PlainJson(expect.value);
        } else {
          outcome.actual = std::string(actual.type_name()) + " " + Short(actual) + " (no count)";
        }
      }
      break;
    case ExpectStep::Check::kNear: {
      char tolerance[32];
      std::snprintf(tolerance, sizeof tolerance, "%g", expect.tolerance);
      outcome.expected = Short(expect.value) + " within " + tolerance;
      outcome.passed = found != nullptr && Near(actual, PlainJson(expect.value), expect.tolerance);
      break;
    }
  }
  if (!outcome.passed) {
    outcome.message = expect.at + ": expected " + outcome.expected + ", got " + outcome.actual;
  }
  return outcome;
}

}  // namespace vanthost
