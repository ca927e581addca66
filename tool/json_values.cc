/*
 * Parses JSON and hex text, and reads single JSON fields into C++ values. The typed readers either
 * return a usable value or throw InputError with the field's path: some test the JSON type
 * themselves, others pass the json:: helpers' result through Require. Member and CheckMembers work
 * on objects, and PointerText extends the path as callers go down. ParseJsonText and FromHex
 * report failure by returning false instead.
 */
#include "tool/json_values.h"

#include <cmath>
#include <limits>

#include "host/json_records.h"
#include "host/json_text_reader.h"
#include "tool/output_file.h"

namespace vanthost {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseJsonText(const std::string& text, Json& value, std::string& error) {
  if (!CheckJsonNesting(text, kMaxJsonNesting, error)) return false;
  // The fast reader takes any valid text; what it refuses, the library reads
  // again to say where and why.
  if (ReadJsonText(text, value)) return true;
  // Reached only when the fast reader refused the text. If the library does accept it, its value
  // is the result.
  try {
    value = Json::parse(text);
  } catch (const Json::exception& parse_error) {
    // The library's text after its "[json.exception...] " tag says where.
    const std::string what = parse_error.what();
    const std::size_t cut = what.find("] ");
    error = "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2));
    return false;
  }
  return true;
}

std::string PointerText(const std::string& base, const std::string& field) {
  return json::PointerChild(base, field);
}

std::string PointerText(const std::string& base, std::size_t index) { return json::PointerChild(base, index); }

std::string PointerToken(const std::string& escaped) {
  std::string token = escaped;
  // "~01" is "~1" unescaped: '/' first, then '~'.
  for (std::size_t pos = 0; (pos = token.find("~1", pos)) != std::string::npos; ++pos) token.replace(pos, 2, "/");
  // Stepping past each replacement keeps the new '~' from being read again: "~00" becomes "~0" and
  // stays so.
  for (std::size_t pos = 0; (pos = token.find("~0", pos)) != std::string::npos; ++pos) token.replace(pos, 2, "~");
  return token;
}

// `high` holds the first digit of a pair, or -1 between pairs. For "4a", 4 is held, then 4 * 16 +
// 10 gives 74. Empty text succeeds with no bytes; on failure `bytes` keeps the pairs read so far.
bool FromHex(const std::string& hex, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (high >= 0) return false;  // a blank inside a byte pair
      continue;
    }
    int digit = HexDigit(c);
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  // A digit still held means an odd number of digits.
  return high < 0;
}

std::string ToHex(const std::vector<uint8_t>& bytes) { return json::BytesToJson(bytes).get<std::string>(); }

std::string TextField(const Json& value, const std::string& path) {
  std::string text;
  std::string error;
  // Require takes `error` by reference, so it sees the message that the reader writes within this
  // same statement.
  Require(json::TextFromJson(value, path, text, error), error);
  return text;
}

double DoubleField(const Json& value, const std::string& path) {
  double number = 0;
  std::string error;
  Require(json::DoubleFromJson(value, path, number, error), error);
  return number;
}

// Only JSON true and false pass; 0, 1 and "true" are refused.
bool BoolField(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, std::string("expected true or false, got ") + value.type_name());
  return value.get<bool>();
}

int64_t IntField(const Json& value, const std::string& path, int64_t low, int64_t high) {
  int64_t result = 0;
  // Asked first, because the library's is_number_integer() is also true for unsigned values.
  if (value.is_number_unsigned()) {
    uint64_t unsigned_value = value.get<uint64_t>();
    // Compared as unsigned before the cast, so that a value above the int64_t range cannot turn
    // negative. This relies on `high` being zero or more.
    if (unsigned_value > static_cast<uint64_t>(high)) Fail(path, "integer " + value.dump() + " out of range");
    result = static_cast<int64_t>(unsigned_value);
  } else if (value.is_number_integer()) {
    result = value.get<int64_t>();
  } else if (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>() &&
             std::fabs(value.get<double>()) < 9.0e15) {
    // A whole float such as 3.0 is taken as 3, while 3.5 falls through to the error. The limit of
    // 9.0e15 lies just below 2^53, so each whole number under it is exact and the cast cannot
    // overflow.
    result = static_cast<int64_t>(value.get<double>());
  } else {
    Fail(path, std::string("expected an integer, got ") + (value.is_number() ? value.dump() : value.type_name()));
  }
  if (result < low || result > high) {
    Fail(path, "integer " + std::to_string(result) + " out of range " + std::to_string(low) + ".." +
                   std::to_string(high));
  }
  return result;
}

// The reference points into `value`, so it must not outlive that JSON value.
const std::string& StringField(const Json& value, const std::string& path) {
  if (!value.is_string()) Fail(path, std::string("expected a string, got ") + value.type_name());
  return value.get_ref<const std::string&>();
}

std::array<double, 3> PointField(const Json& value, const std::string& path) {
  std::array<double, 3> point{};
  std::string error;
  Require(json::Point3FromJson(value, path, point.data(), error), error);
  return point;
}

std::vector<std::array<double, 3>> PointsField(const Json& value, const std::string& path) {
  if (!value.is_array()) Fail(path, std::string("expected an array of points, got ") + value.type_name());
  std::vector<std::array<double, 3>> points;
  points.reserve(value.size());
  // The index goes into the path, so a bad third point is reported under ".../2".
  for (std::size_t i = 0; i < value.size(); ++i) points.push_back(PointField(value[i], PointerText(path, i)));
  return points;
}

OrderedJson PointJson(const std::array<double, 3>& point) { return OrderedJson(json::Point3ToJson(point.data())); }

OrderedJson PointsJson(const std::vector<std::array<double, 3>>& points) {
  OrderedJson array = OrderedJson::array();
  for (const auto& point : points) array.push_back(PointJson(point));
  return array;
}

// The pointer leads into `object` and is good only while that object stays unchanged. A member
// whose value is JSON null is present, so it gives a non-null pointer and its reader decides.
const Json* Member(const Json& object, const std::string& name, const std::string& path) {
  if (!object.is_object()) Fail(path, std::string("expected an object, got ") + object.type_name());
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

void CheckMembers(const Json& object, const std::vector<std::string>& known, const std::string& path) {
  if (!object.is_object()) Fail(path, std::string("expected an object, got ") + object.type_name());
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const std::string& name : known) found = found || name == it.key();
    // The path names the offending member itself, not just the object that holds it.
    if (!found) Fail(PointerText(path, it.key()), "unknown field");
  }
}

}  // namespace vanthost
