// What the vanthost verbs add to the host's JSON conventions (host/
// json_records.h): an error type for input that cannot be taken, the
// ordered JSON of the reports, JSON Pointer paths and a few field readers.
//
// Inputs and outputs are ordered_json, the host's JSON type, so that a report
// reads in the order it was made; comparisons that must not depend on member
// order (expectations) convert to nlohmann::json first.
// Readers throw InputError("<path>: <what>"); the verbs catch it and print
// one line. Thread-compatible.
#ifndef QXVANT_TOOL_JSON_VALUES_H_
#define QXVANT_TOOL_JSON_VALUES_H_

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanthost {

using Json = nlohmann::ordered_json;
using OrderedJson = nlohmann::ordered_json;

// Input that cannot be taken; the message starts with the JSON Pointer of
// the field.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& what) : std::runtime_error(what) {}
};

// Throws InputError(error) unless `ok`.
inline void Require(bool ok, const std::string& error) {
  if (!ok) throw InputError(error);
}
[[noreturn]] inline void Fail(const std::string& path, const std::string& what) {
  throw InputError((path.empty() ? std::string("/") : path) + ": " + what);
}

// "<base>/<field>" with the field escaped as JSON Pointer wants it.
// Parses the JSON `text` of an input (nesting checked first, as the parser
// recurses per level). False with `error` = "not valid JSON: ..." naming
// the line and column where it stopped.
bool ParseJsonText(const std::string& text, Json& value, std::string& error);

std::string PointerText(const std::string& base, const std::string& field);
std::string PointerText(const std::string& base, std::size_t index);
// One reference token of a JSON Pointer unescaped: "~1" is '/', "~0" is '~'.
std::string PointerToken(const std::string& escaped);

// Hex digits of either case, blanks between byte pairs allowed (for hex text
// given in place of raw bytes).
bool FromHex(const std::string& hex, std::vector<uint8_t>& bytes);
std::string ToHex(const std::vector<uint8_t>& bytes);

// Typed readers of one field; each throws InputError naming `path`.
std::string TextField(const Json& value, const std::string& path);
double DoubleField(const Json& value, const std::string& path);
bool BoolField(const Json& value, const std::string& path);
int64_t IntField(const Json& value, const std::string& path, int64_t low, int64_t high);
const std::string& StringField(const Json& value, const std::string& path);
std::array<double, 3> PointField(const Json& value, const std::string& path);
std::vector<std::array<double, 3>> PointsField(const Json& value, const std::string& path);

OrderedJson PointJson(const std::array<double, 3>& point);
OrderedJson PointsJson(const std::vector<std::array<double, 3>>& points);

// Member `name` of `object` (InputError when `object` is not an object);
// null when absent.
const Json* Member(const Json& object, const std::string& name, const std::string& path);
// InputError for a member not among `known`.
void CheckMembers(const Json& object, const std::vector<std::string>& known, const std::string& path);

}  // namespace vanthost

#endif  // QXVANT_TOOL_JSON_VALUES_H_
