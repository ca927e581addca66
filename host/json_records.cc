/*
 * Turns the host's records into JSON and back, and writes the host's whole state as one JSON
 * report. Scalars have a writer and a reader each; most records are a table of fields that refers
 * to those pairs, and one generic writer and one generic reader walk the tables. A failing reader
 * returns false with a message that begins with the JSON Pointer path of the bad value, and
 * records and lists are built aside and moved over the caller's value only on success. Trees of
 * records and of entities carry their depth along while they are read, so that input nested too
 * deeply ends in an error.
 */
#include "host/json_records.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/reference_host.h"
#include "host/triangle_indices.h"
#include "platform/codepage.h"
#include "platform/guid.h"

namespace vanthost {
namespace json {

// Escapes the key as JSON Pointer requires, so that a slash inside a key is not taken for a step
// down: key "a/b~c" under "/x" gives "/x/a~1b~0c". Going character by character keeps the '~' of
// an escape just written from being escaped again.
std::string PointerChild(const std::string& path, const std::string& key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return path + "/" + escaped;
}

// An index is digits only and needs no escaping: element 2 of "/blocks" is "/blocks/2".
std::string PointerChild(const std::string& path, std::size_t index) { return path + "/" + std::to_string(index); }

namespace {

// An object with room for `fields` members. The library's ordered object is
// a vector of (const name, value) pairs, which it copies, values and all,
// each time it grows: a report object made with its room is never copied.
Json ObjectWithRoom(std::size_t fields) {
  Json out = Json::object();
  // Sets capacity, not size: the object is still empty, and more members than `fields` still fit,
  // at the price of the copy.
  out.get_ref<Json::object_t&>().reserve(fields);
  return out;
}

// Deeper record trees than this are no real input; refuse them before the
// stack runs out.
constexpr int kMaxDepth = 256;

std::string Sub(const std::string& path, const std::string& key) { return PointerChild(path, key); }
std::string Sub(const std::string& path, std::size_t index) { return PointerChild(path, index); }

// Returns false whatever it is given, so a reader can report and leave in one statement. The root
// has an empty path and is shown as "/", as in "/: expected an object".
bool Fail(std::string& error, const std::string& path, const std::string& what) {
  error = (path.empty() ? std::string("/") : path) + ": " + what;
  return false;
}

// A list of elements read by `read`, into a fresh vector.
template <typename T, typename Reader>
bool ListFromJson(const Json& j, const std::string& path, std::vector<T>& out, std::string& error, Reader&& read) {
  if (!j.is_array()) return Fail(error, path, "expected an array");
  // All elements are constructed first and then read in place; a field missing from an element's
  // JSON thus has its construction value. `out` is untouched until the last element has been read,
  // so a failure midway leaves the old list whole. An empty array gives an empty list.
  std::vector<T> list(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!read(j[i], Sub(path, i), list[i])) return false;
  }
  out = std::move(list);
  return true;
}

// Reads exactly `count` numbers, no fewer and no more. REQUIRES: `count` is at most 16, the size
// of the local buffer; a matrix uses all of it. The buffer is there so that a bad number late in
// the array leaves `out` unchanged.
bool FixedDoubles(const Json& j, const std::string& path, double* out, std::size_t count, std::string& error) {
  if (!j.is_array() || j.size() != count) {
    return Fail(error, path, "expected an array of " + std::to_string(count) + " numbers");
  }
  double values[16];
  for (std::size_t i = 0; i < count; ++i) {
    if (!DoubleFromJson(j[i], Sub(path, i), values[i], error)) return false;
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = values[i];
  return true;
}

// Goes through DoubleToJson for each value, because an infinity or a NaN has no JSON number and
// must become a string.
Json Doubles(const double* values, std::size_t count) {
  Json out = Json::array();
  for (std::size_t i = 0; i < count; ++i) out.push_back(DoubleToJson(values[i]));
  return out;
}

// Like Doubles, but through FloatToJson, which keeps the digits as short as a float needs.
Json Floats(const float* values, std::size_t count) {
  Json out = Json::array();
  for (std::size_t i = 0; i < count; ++i) out.push_back(FloatToJson(values[i]));
  return out;
}

// A byte's value as a hex digit of either case, 0xFF for any other byte.
constexpr std::array<uint8_t, 256> kHexDigitValues = [] {
  std::array<uint8_t, 256> values{};
  // Filling with 0xFF first is what BytesFromJson builds on: a digit's entry has its high four
  // bits clear (0 to 15), and any other byte's entry has them set.
  for (uint8_t& value : values) value = 0xFF;
  for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    values['a' + c] = static_cast<uint8_t>(10 + c);
    values['A' + c] = static_cast<uint8_t>(10 + c);
  }
  return values;
}();

// Plain char may be signed; without the cast a byte of 0x80 or more would become a negative number
// and index outside the table.
uint8_t HexDigitValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

// The same lookup with -1 for a byte that is no digit, for callers that test one digit at a time.
int HexValue(char c) {
  const uint8_t value = HexDigitValue(c);
  return value == 0xFF ? -1 : value;
}

}  // namespace

// ---- Scalars --------------------------------------------------------------

Json IdToJson(const QxVant::ID& id) { return platform::GuidToText(id); }

bool IdFromJson(const Json& j, const std::string& path, QxVant::ID& id, std::string& error) {
  // The type test must stay first: get<std::string> throws on a value that is not a string, and
  // the && keeps it from being reached.
  if (!j.is_string() || !platform::GuidFromText(j.get<std::string>(), id)) {
    return Fail(error, path, "expected an ID \"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\"");
  }
  return true;
}

// Text that converts to UTF-8 is written as a plain string. Text that does not is written as its
// raw bytes, so nothing is lost: the bytes 0x41 0xFF would appear as {"bytes": "41ff"}.
// TextFromJson takes both forms.
Json TextToJson(const std::string& multibyte) {
  std::string utf8;
  if (platform::MultiByteToUtf8(multibyte, utf8)) return utf8;
  Json out = Json::object();
  out["bytes"] = BytesToJson(std::vector<uint8_t>(multibyte.begin(), multibyte.end()));
  return out;
}

bool TextFromJson(const Json& j, const std::string& path, std::string& multibyte, std::string& error) {
  if (j.is_string()) {
    // Converted aside, so that `multibyte` keeps its old text when the conversion fails.
    std::string converted;
    if (!platform::Utf8ToMultiByte(j.get<std::string>(), converted)) {
      return Fail(error, path, "text does not convert to the code page (give {\"bytes\": hex})");
    }
    multibyte = converted;
    return true;
  }
  // The size test refuses an object that has other keys beside "bytes", instead of ignoring them.
  if (j.is_object() && j.size() == 1 && j.contains("bytes")) {
    std::vector<uint8_t> bytes;
    if (!BytesFromJson(j["bytes"], Sub(path, "bytes"), bytes, error)) return false;
    multibyte.assign(bytes.begin(), bytes.end());
    return true;
  }
  return Fail(error, path, "expected a text (string or {\"bytes\": hex})");
}

// Two lower-case digits per byte, the high half first: 0x2F becomes "2f". The string gets its full
// length at the start and is filled through a pointer, so it never grows; no bytes give an empty
// string.
Json BytesToJson(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(bytes.size() * 2, '\0');
  char* out = hex.data();
  for (uint8_t b : bytes) {
    *out++ = kDigits[b >> 4];
    *out++ = kDigits[b & 0x0F];
  }
  return Json(std::move(hex));
}

bool BytesFromJson(const Json& j, const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (!j.is_string()) return Fail(error, path, "expected a hex string");
  const std::string& hex = j.get_ref<const std::string&>();
  // An even length is what makes hex[2 * i + 1] below a valid position for the last byte.
  if (hex.size() % 2 != 0) return Fail(error, path, "hex string of odd length");
  std::vector<uint8_t> out(hex.size() / 2);
  // Any byte that is not a digit sets bits above the low four in `stray`;
  // only then is the first one looked for.
  uint8_t stray = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const uint8_t hi = HexDigitValue(hex[2 * i]);
    const uint8_t lo = HexDigitValue(hex[2 * i + 1]);
    stray |= static_cast<uint8_t>(hi | lo);
    // "2f" gives hi = 2 and lo = 15, so 0x20 | 0x0F = 0x2F. With a bad digit the result is
    // meaningless, but then `stray` has high bits set and `out` is dropped before it reaches the
    // caller.
    out[i] = static_cast<uint8_t>((hi << 4) | (lo & 0x0F));
  }
  if ((stray & 0xF0) != 0) {
    // The scan needs no end test, because `stray` has already shown that a non-digit is there. For
    // "2g" it stops at 1, the position that the message names.
    std::size_t at = 0;
    while (HexValue(hex[at]) >= 0) ++at;
    return Fail(error, path, "not a hex digit at " + std::to_string(at));
  }
  bytes = std::move(out);
  return true;
}

namespace {

// The NaN that arithmetic makes; it prints as plain "NaN".
constexpr uint64_t kDefaultNaNBits = 0x7FF8000000000000ull;
// In an IEEE 754 double, a full exponent means infinity when the fraction is zero and NaN when it
// is not. NaNFromText tests both parts with these masks.
constexpr uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr uint64_t kFractionBits = 0x000FFFFFFFFFFFFFull;

// Copying the bytes is the defined way to see a double's bits; a cast of the value would convert
// the number instead.
uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The inverse of BitsOf; it makes a NaN with exactly the given sign and payload.
double DoubleOfBits(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// "NaN(0x<16 hex digits>)": the bits of a NaN other than the default one.
bool NaNFromText(const std::string& text, double& value) {
  const std::string head = "NaN(0x";
  // Six characters of head, 16 digits and the closing bracket make 23. Fixing the length lets the
  // loop below see just the digits and keeps `bits` within 64 bits.
  if (text.size() != head.size() + 17 || text.compare(0, head.size(), head) != 0 || text.back() != ')') {
    return false;
  }
  uint64_t bits = 0;
  for (std::size_t i = head.size(); i + 1 < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return false;
    bits = bits * 16u + static_cast<uint64_t>(digit);
  }
  // "NaN(0x7ff0000000000000)" is refused because those bits are infinity, and
  // "NaN(0x3ff0000000000000)" because they are 1.0. Without this test, a text that says NaN could
  // yield an ordinary number.
  if ((bits & kExponentBits) != kExponentBits || (bits & kFractionBits) == 0) return false;  // not a NaN
  value = DoubleOfBits(bits);
  return true;
}

}  // namespace

// JSON has no number for infinity or NaN, so these become strings that DoubleFromJson reads back.
// A NaN whose sign or payload differs from the default keeps its bits in the text: the default
// with its sign bit set is "NaN(0xfff8000000000000)".
Json DoubleToJson(double value) {
  if (std::isfinite(value)) return value;
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  const uint64_t bits = BitsOf(value);
  if (bits == kDefaultNaNBits) return "NaN";
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "NaN(0x";
  // Shifts of 60 down to 0 in steps of 4 give 16 digits, the highest first, which is the length
  // NaNFromText insists on.
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(bits >> shift) & 0x0F];
  return text + ")";
}

// Takes JSON integers as well as fractions. Of strings it takes just the spellings that
// DoubleToJson writes, with hex digits in either case; a number in quotes such as "1.5" is an
// error.
bool DoubleFromJson(const Json& j, const std::string& path, double& value, std::string& error) {
  if (j.is_number()) {
    value = j.get<double>();
    return true;
  }
  if (j.is_string()) {
    const std::string& text = j.get_ref<const std::string&>();
    if (text == "Infinity") {
      value = std::numeric_limits<double>::infinity();
      return true;
    }
    if (text == "-Infinity") {
      value = -std::numeric_limits<double>::infinity();
      return true;
    }
    if (text == "NaN") {
      value = DoubleOfBits(kDefaultNaNBits);
      return true;
    }
    if (NaNFromText(text, value)) return true;
  }
  return Fail(error, path, "expected a number");
}

// Writes the shortest decimal that still reads back as the same float, then parses it as a double.
// Widening the float directly would show 0.1f as 0.10000000149011612; this way it shows as 0.1.
// Values that are not finite are widened and take the string forms of DoubleToJson.
Json FloatToJson(float value) {
  if (!std::isfinite(value)) return DoubleToJson(static_cast<double>(value));
  char buffer[64];
  // One byte of the buffer is held back because to_chars writes no terminating null, and strtod
  // needs one.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr = '\0';
  return std::strtod(buffer, nullptr);
}

Json Point3ToJson(const double xyz[3]) { return Doubles(xyz, 3); }

// Leaves `xyz` unchanged unless all three numbers read.
bool Point3FromJson(const Json& j, const std::string& path, double xyz[3], std::string& error) {
  return FixedDoubles(j, path, xyz, 3, error);
}

// The members are gathered into an array so that points and vectors share the code of plain
// double[3] fields, with its handling of infinities and NaNs.
Json PointToJson(const Qx3DViewAPI::AcGePoint3d& p) {
  const double xyz[3] = {p.x, p.y, p.z};
  return Doubles(xyz, 3);
}

// `p` is assigned in one go after all three coordinates have been read, so it never holds a mix of
// old and new ones.
bool PointFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGePoint3d& p, std::string& error) {
  double xyz[3];
  if (!FixedDoubles(j, path, xyz, 3, error)) return false;
  p = {xyz[0], xyz[1], xyz[2]};
  return true;
}

Json VectorToJson(const Qx3DViewAPI::AcGeVector3d& v) {
  const double xyz[3] = {v.x, v.y, v.z};
  return Doubles(xyz, 3);
}

bool VectorFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGeVector3d& v, std::string& error) {
  double xyz[3];
  if (!FixedDoubles(j, path, xyz, 3, error)) return false;
  v = {xyz[0], xyz[1], xyz[2]};
  return true;
}

Json ColourToJson(const Qx3DViewAPI::Colour& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

// Needs all four channels, alpha included; there is no default for a missing one.
bool ColourFromJson(const Json& j, const std::string& path, Qx3DViewAPI::Colour& c, std::string& error) {
  if (!j.is_array() || j.size() != 4) return Fail(error, path, "expected a colour [r, g, b, a]");
  Qx3DViewAPI::Colour out{};
  for (std::size_t i = 0; i < 4; ++i) {
    // A number with a fraction part, even 255.0, is not an integer here and is refused. An
    // unsigned value too large for int64_t turns negative in the conversion and so fails the first
    // range test.
    if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 255) {
      return Fail(error, Sub(path, i), "expected an integer 0-255");
    }
    out[i] = static_cast<uint8_t>(j[i].get<int64_t>());
  }
  c = out;
  return true;
}

Json MatrixToJson(const Qx3DViewAPI::AcGeMatrix3d& m) { return Doubles(m.m, 16); }

// The 16 numbers go straight into the matrix's own storage order, the same order MatrixToJson
// writes, with no transposing on either side.
bool MatrixFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGeMatrix3d& m, std::string& error) {
  return FixedDoubles(j, path, m.m, 16, error);
}

// Always eight upper-case digits after "0x", so 31 becomes "0x0000001F". That is ten characters
// and a terminator, which fit the buffer.
Json CodeToJson(uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
  return buffer;
}

// Takes an integer or a text of "0x" and one to eight hex digits; a decimal number in quotes is
// refused. `code` is set only on success.
bool CodeFromJson(const Json& j, const std::string& path, uint32_t& code, std::string& error) {
  if (j.is_number_integer()) {
    const int64_t value = j.get<int64_t>();
    // An unsigned value beyond int64_t has turned negative by now, so the first test catches it
    // too.
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
      return Fail(error, path, "code out of range");
    }
    code = static_cast<uint32_t>(value);
    return true;
  }
  if (j.is_string()) {
    const std::string& text = j.get_ref<const std::string&>();
    // At most ten characters means at most eight digits, so `value` below cannot overflow 32 bits.
    // A bare "0x" is too short and falls through to the error.
    if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      uint32_t value = 0;
      bool ok = true;
      for (std::size_t i = 2; i < text.size(); ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) ok = false;
        // For "0x1F" the value goes 1, then 1 * 16 + 15 = 31. A bad digit counts as zero just to
        // let the loop run on; `ok` then keeps the result from being used.
        value = value * 16u + static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      if (ok) {
        code = value;
        return true;
      }
    }
  }
  return Fail(error, path, "expected a code \"0x...\" or an integer");
}

bool Int32FromJson(const Json& j, const std::string& path, int32_t& value, std::string& error) {
  if (!j.is_number_integer()) return Fail(error, path, "expected an integer");
  // This test has to come before the conversion to int64_t: 18446744073709551615 would become -1
  // there and pass the range test that follows.
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return Fail(error, path, "integer out of 32-bit range");
  }
  const int64_t v = j.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return Fail(error, path, "integer out of 32-bit range");
  }
  value = static_cast<int32_t>(v);
  return true;
}

// A flag may be given as true or false, which become 1 and 0, or as an integer, so that a byte
// such as 2 can be read back too.
bool ByteFromJson(const Json& j, const std::string& path, uint8_t& value, std::string& error) {
  if (j.is_boolean()) {
    value = j.get<bool>() ? 1 : 0;
    return true;
  }
  if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > 255) {
    return Fail(error, path, "expected a boolean or an integer 0-255");
  }
  value = static_cast<uint8_t>(j.get<int64_t>());
  return true;
}

// ---- Records --------------------------------------------------------------
//
// Each record's JSON form is one table of fields, in the record's own order:
// a field's name, how its value is written and how it is read. The writer,
// the check for unknown keys and the reader all walk that one table.

namespace {

// What a field reader needs beside its value: where errors go, and how deep
// in a tree of records the value stands.
struct Reading {
  // A reference, so the Readings made for deeper levels all report into the caller's one string,
  // while `depth` belongs to each Reading alone.
  std::string& error;
  int depth;
};

// One row of a record's table. Both converters are plain function pointers, so the lambdas put in
// a row cannot capture anything; what they need must come in through their parameters.
template <typename R>
struct FieldSpec {
  const char* name;
  Json (*write)(const R& record);
  // Reads the value into the field of `record`. REQUIRES: the value is
  // present (a missing field keeps its construction value).
  bool (*read)(const Json& value, const std::string& path, R& record, Reading& reading);
};

// Finds the record type from a pointer to one of its members, so a row such as
// Convert<&VertexInfo::u, ...> need not name VertexInfo twice. The general form has no body, and a
// template argument that is no member pointer therefore fails to compile.
template <typename M>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
  using Record = C;
};

// A field written by `To` and read by `From`, the converters of its type.
template <auto Member, auto To, auto From>
constexpr FieldSpec<typename MemberOf<decltype(Member)>::Record> Convert(const char* name) {
  using R = typename MemberOf<decltype(Member)>::Record;
  // Member, To and From are template arguments and not captures, which is why these lambdas still
  // turn into the function pointers that FieldSpec holds.
  return {name, [](const R& r) -> Json { return To(r.*Member); },
          [](const Json& v, const std::string& p, R& r, Reading& reading) {
            // Just the error string is passed on, not the depth. A field that holds a tree of its
            // own kind must therefore have a handwritten row, as the "children" rows do, or the
            // depth limit would not see it.
            return From(v, p, r.*Member, reading.error);
          }};
}

// A list field whose elements are written by `To` and read by `From`.
template <auto Member, auto To, auto From>
constexpr FieldSpec<typename MemberOf<decltype(Member)>::Record> List(const char* name) {
  using R = typename MemberOf<decltype(Member)>::Record;
  return {name,
          [](const R& r) -> Json {
            // An empty list is written as [] and not left out.
            Json out = Json::array();
            for (const auto& element : r.*Member) out.push_back(To(element));
            return out;
          },
          [](const Json& v, const std::string& p, R& r, Reading& reading) {
            // Capturing `reading` by reference is sound because ListFromJson calls the lambda only
            // before it returns.
            return ListFromJson(v, p, r.*Member, reading.error, [&](const Json& e, const std::string& ep, auto& element) {
              return From(e, ep, element, reading.error);
            });
          }};
}

// An integer field written as a JSON number.
template <typename T>
Json Number(const T& value) {
  return value;
}

// N is taken from the table itself, so the reserved room always matches the number of rows. Rows
// are written in table order, with fields at their construction value included; moving a row moves
// the field in the output.
template <typename R, std::size_t N>
Json WriteFields(const R& record, const FieldSpec<R> (&fields)[N]) {
  Json out = ObjectWithRoom(N);
  for (const FieldSpec<R>& field : fields) out[field.name] = field.write(record);
  return out;
}

// An object whose keys are all fields of the table, read field by field in
// table order; `record` is replaced only when every field reads.
template <typename R, std::size_t N>
bool ReadFields(const Json& j, const std::string& path, R& record, const FieldSpec<R> (&fields)[N],
                Reading& reading) {
  if (!j.is_object()) return Fail(reading.error, path, "expected an object");
  // Unknown keys are looked for before any field is read. A misspelt optional field would
  // otherwise pass unnoticed and leave its construction value; here "heigth" gives "/heigth:
  // unknown field".
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const FieldSpec<R>& field : fields) known = known || it.key() == field.name;
    if (!known) return Fail(reading.error, Sub(path, it.key()), "unknown field");
  }
  // Starts from a new record, not from the caller's: a field missing from the JSON ends up at its
  // construction value, not at what `record` held before. An empty object thus resets the record.
  R out;
  for (const FieldSpec<R>& field : fields) {
    auto it = j.find(field.name);
    if (it != j.end() && !field.read(*it, Sub(path, field.name), out, reading)) return false;
  }
  record = std::move(out);
  return true;
}

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::HitCandidate;
using Qx3DViewAPI::HitTestRequest;
using Qx3DViewAPI::HostCamera;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleIndices;
using Qx3DViewAPI::TriangleInfo;
using Qx3DViewAPI::VertexInfo;

// Declared ahead because the two need each other: the table's "children" row reads through this
// function, and the function walks the table.
bool RecordFieldsAt(const Json& j, const std::string& path, DataBinExtention& r, Reading& reading);

// A child record one level deeper than its parent.
bool ChildRecordFromJson(const Json& j, const std::string& path, DataBinExtention& r, Reading& reading) {
  // A new Reading instead of a raised counter in the parent's, so that siblings all stand at the
  // same depth and a long list of children does not use up the limit.
  Reading child{reading.error, reading.depth + 1};
  return RecordFieldsAt(j, path, r, child);
}

// The rows set both the accepted keys and the order of the output. "children" is spelled out
// because it recurs: it writes each child through RecordToJson, which walks this table again.
const FieldSpec<DataBinExtention> kRecordFields[] = {
    Convert<&DataBinExtention::id, IdToJson, IdFromJson>("id"),
    Convert<&DataBinExtention::caption, TextToJson, TextFromJson>("caption"),
    Convert<&DataBinExtention::type, TextToJson, TextFromJson>("type"),
    Convert<&DataBinExtention::number, Number<int32_t>, Int32FromJson>("number"),
    List<&DataBinExtention::blocks, BytesToJson, BytesFromJson>("blocks"),
    {"children",
     [](const DataBinExtention& r) -> Json {
       Json out = Json::array();
       for (const auto& child : r.children) out.push_back(RecordToJson(child));
       return out;
     },
     [](const Json& v, const std::string& p, DataBinExtention& r, Reading& reading) {
       // Goes through ChildRecordFromJson and not RecordFromJson, which would start again at depth
       // 0 at each level and never reach the limit.
       return ListFromJson(v, p, r.children, reading.error, [&](const Json& e, const std::string& ep, auto& child) {
         return ChildRecordFromJson(e, ep, child, reading);
       });
     }},
};

bool RecordFieldsAt(const Json& j, const std::string& path, DataBinExtention& r, Reading& reading) {
  // Tested before the value is walked, so recursion stops here. The top record is at depth 0, so
  // 257 levels (0 to 256) are read and the next one is refused.
  if (reading.depth > kMaxDepth) return Fail(reading.error, path, "records nested too deeply");
  return ReadFields(j, path, r, kRecordFields, reading);
}

const FieldSpec<VertexInfo> kVertexFields[] = {
    Convert<&VertexInfo::position, Point3ToJson, Point3FromJson>("position"),
    Convert<&VertexInfo::normal, Point3ToJson, Point3FromJson>("normal"),
    Convert<&VertexInfo::u, DoubleToJson, DoubleFromJson>("u"),
    Convert<&VertexInfo::v, DoubleToJson, DoubleFromJson>("v"),
};

// Both fields are arrays of fixed size, which ListFromJson, made for vectors, cannot fill; so each
// row checks the length itself.
const FieldSpec<TriangleInfo> kTriangleFields[] = {
    {"vertices",
     [](const TriangleInfo& t) -> Json {
       Json out = Json::array();
       for (const auto& v : t.vertices) out.push_back(VertexToJson(v));
       return out;
     },
     [](const Json& v, const std::string& p, TriangleInfo& t, Reading& reading) {
       if (!v.is_array() || v.size() != 3) return Fail(reading.error, p, "expected an array of 3 vertices");
       for (std::size_t i = 0; i < 3; ++i) {
         // Writes straight into `t`, which is the new record that ReadFields is building. A bad
         // third vertex therefore never leaves the caller with a half-read triangle.
         if (!VertexFromJson(v[i], Sub(p, i), t.vertices[i], reading.error)) return false;
       }
       return true;
     }},
    {"reserved", [](const TriangleInfo& t) -> Json { return Json::array({t.reserved[0], t.reserved[1]}); },
     [](const Json& v, const std::string& p, TriangleInfo& t, Reading& reading) {
       if (!v.is_array() || v.size() != 2) return Fail(reading.error, p, "expected an array of 2 integers");
       for (std::size_t i = 0; i < 2; ++i) {
         if (!Int32FromJson(v[i], Sub(p, i), t.reserved[i], reading.error)) return false;
       }
       return true;
     }},
};

// A mesh's chunks: a list of lists.
template <typename T>
Json ChunksToJson(const std::vector<std::vector<T>>& chunks, Json (*to)(const T&)) {
  // Keeps the division into chunks, empty ones included: chunks of three and one vertices become
  // [[a, b, c], [d]].
  Json out = Json::array();
  for (const auto& chunk : chunks) {
    Json list = Json::array();
    for (const auto& element : chunk) list.push_back(to(element));
    out.push_back(std::move(list));
  }
  return out;
}

template <typename T>
bool ChunksFromJson(const Json& j, const std::string& path, std::vector<std::vector<T>>& chunks,
                    bool (*from)(const Json&, const std::string&, T&, std::string&), std::string& error) {
  // The reader of an outer element is ListFromJson again, so the paths nest by themselves: a bad
  // fifth vertex of the second chunk is reported under "/vertexChunks/1/4".
  return ListFromJson(j, path, chunks, error, [&](const Json& c, const std::string& cp, auto& chunk) {
    return ListFromJson(c, cp, chunk, error,
                        [&](const Json& e, const std::string& ep, auto& element) { return from(e, ep, element, error); });
  });
}

// The two limits per chunk are read and written as plain numbers; they are not compared with the
// chunks' real sizes here.
const FieldSpec<MeshInfo> kMeshFields[] = {
    {"vertexChunks", [](const MeshInfo& m) { return ChunksToJson(m.vertexChunks, VertexToJson); },
     [](const Json& v, const std::string& p, MeshInfo& m, Reading& reading) {
       return ChunksFromJson(v, p, m.vertexChunks, VertexFromJson, reading.error);
     }},
    {"triangleChunks", [](const MeshInfo& m) { return ChunksToJson(m.triangleChunks, IndicesToJson); },
     [](const Json& v, const std::string& p, MeshInfo& m, Reading& reading) {
       return ChunksFromJson(v, p, m.triangleChunks, IndicesFromJson, reading.error);
     }},
    Convert<&MeshInfo::colour, ColourToJson, ColourFromJson>("colour"),
    Convert<&MeshInfo::maxVerticesPerChunk, Number<int32_t>, Int32FromJson>("maxVerticesPerChunk"),
    Convert<&MeshInfo::maxTrianglesPerChunk, Number<int32_t>, Int32FromJson>("maxTrianglesPerChunk"),
};

// ByteFromJson accepts a boolean but Number writes an integer, so a "param4" given as true comes
// back as 1. The other byte fields written through Number behave the same.
const FieldSpec<TextInfo> kTextFields[] = {
    Convert<&TextInfo::position, Point3ToJson, Point3FromJson>("position"),
    Convert<&TextInfo::direction, Point3ToJson, Point3FromJson>("direction"),
    Convert<&TextInfo::normal, Point3ToJson, Point3FromJson>("normal"),
    Convert<&TextInfo::text, TextToJson, TextFromJson>("text"),
    Convert<&TextInfo::height, DoubleToJson, DoubleFromJson>("height"),
    Convert<&TextInfo::factor, DoubleToJson, DoubleFromJson>("factor"),
    Convert<&TextInfo::param1, Number<int32_t>, Int32FromJson>("param1"),
    Convert<&TextInfo::colour, ColourToJson, ColourFromJson>("colour"),
    Convert<&TextInfo::param2, DoubleToJson, DoubleFromJson>("param2"),
    Convert<&TextInfo::param3, Number<int32_t>, Int32FromJson>("param3"),
    Convert<&TextInfo::param4, Number<uint8_t>, ByteFromJson>("param4"),
};

// Declared ahead for the same reason as RecordFieldsAt: the table and the function refer to each
// other.
bool EntityFieldsAt(const Json& j, const std::string& path, EntityInfo& e, Reading& reading);

// Only "children" nests entities within entities, so it alone raises the depth of the entity tree.
// The rows made by Convert and List read flat records, which do not need it.
const FieldSpec<EntityInfo> kEntityFields[] = {
    Convert<&EntityInfo::name, TextToJson, TextFromJson>("name"),
    Convert<&EntityInfo::flag, Number<uint8_t>, ByteFromJson>("flag"),
    Convert<&EntityInfo::colour, ColourToJson, ColourFromJson>("colour"),
    Convert<&EntityInfo::triangles, TrianglesToJson, TrianglesFromJson>("triangles"),
    List<&EntityInfo::meshes, MeshToJson, MeshFromJson>("meshes"),
    List<&EntityInfo::texts, TextInfoToJson, TextInfoFromJson>("texts"),
    // Its own tree of records, counted from the top again.
    {"customData", [](const EntityInfo& e) { return RecordToJson(e.customData); },
     [](const Json& v, const std::string& p, EntityInfo& e, Reading& reading) {
       Reading record{reading.error, 0};
       return RecordFieldsAt(v, p, e.customData, record);
     }},
    {"children",
     [](const EntityInfo& e) -> Json {
       Json out = Json::array();
       for (const auto& child : e.children) out.push_back(EntityToJson(child));
       return out;
     },
     [](const Json& v, const std::string& p, EntityInfo& e, Reading& reading) {
       return ListFromJson(v, p, e.children, reading.error, [&](const Json& c, const std::string& cp, auto& child) {
         // Calls EntityFieldsAt with the raised depth; EntityFromJson in its place would count
         // from 0 again.
         Reading deeper{reading.error, reading.depth + 1};
         return EntityFieldsAt(c, cp, child, deeper);
       });
     }},
};

bool EntityFieldsAt(const Json& j, const std::string& path, EntityInfo& e, Reading& reading) {
  // The same limit as for records, but counted apart. An entity at depth 256 may still hold custom
  // data nested down to depth 256, so the stack must have room for both trees at once; keep that
  // in mind when raising kMaxDepth.
  if (reading.depth > kMaxDepth) return Fail(reading.error, path, "entities nested too deeply");
  return ReadFields(j, path, e, kEntityFields, reading);
}

// "flag" has its own row because its written form depends on the value: 0 and 1 become false and
// true, while 2 stays 2. ByteFromJson reads each of them back to the same byte.
const FieldSpec<HostCamera> kCameraFields[] = {
    Convert<&HostCamera::eye, PointToJson, PointFromJson>("eye"),
    Convert<&HostCamera::lookAt, PointToJson, PointFromJson>("lookAt"),
    Convert<&HostCamera::fov, DoubleToJson, DoubleFromJson>("fov"),
    // A boolean when it is one.
    {"flag", [](const HostCamera& c) { return c.flag <= 1 ? Json(c.flag != 0) : Json(c.flag); },
     [](const Json& v, const std::string& p, HostCamera& c, Reading& reading) {
       return ByteFromJson(v, p, c.flag, reading.error);
     }},
    Convert<&HostCamera::up, VectorToJson, VectorFromJson>("up"),
};

const FieldSpec<HitCandidate> kHitCandidateFields[] = {
    Convert<&HitCandidate::name, TextToJson, TextFromJson>("name"),
    Convert<&HitCandidate::distance, DoubleToJson, DoubleFromJson>("distance"),
    Convert<&HitCandidate::hitPoint, Point3ToJson, Point3FromJson>("hitPoint"),
    Convert<&HitCandidate::hit, Number<uint8_t>, ByteFromJson>("hit"),
    Convert<&HitCandidate::pending, Number<uint8_t>, ByteFromJson>("pending"),
};

// Candidates are read through HitCandidateFromJson with the path carried along, so a bad z of the
// first hit point is reported at "/candidates/0/hitPoint/2".
const FieldSpec<HitTestRequest> kHitTestFields[] = {
    Convert<&HitTestRequest::origin, Point3ToJson, Point3FromJson>("origin"),
    Convert<&HitTestRequest::direction, Point3ToJson, Point3FromJson>("direction"),
    List<&HitTestRequest::candidates, HitCandidateToJson, HitCandidateFromJson>("candidates"),
    Convert<&HitTestRequest::hitFound, Number<uint8_t>, ByteFromJson>("hitFound"),
};

// A flat record: read at depth 0, its errors into `error`.
template <typename R, std::size_t N>
bool ReadFlat(const Json& j, const std::string& path, R& record, const FieldSpec<R> (&fields)[N], std::string& error) {
  // The depth is a mere filler, since no row of the flat tables looks at it. A record type that
  // can contain itself needs a depth-checking function such as RecordFieldsAt instead.
  Reading reading{error, 0};
  return ReadFields(j, path, record, fields, reading);
}

}  // namespace

// Recurs through the "children" row of the table, so a whole tree comes out of one call.
Json RecordToJson(const DataBinExtention& r) { return WriteFields(r, kRecordFields); }

// The entry point for a whole tree, starting at depth 0.
bool RecordFromJson(const Json& j, const std::string& path, DataBinExtention& r, std::string& error) {
  Reading reading{error, 0};
  return RecordFieldsAt(j, path, r, reading);
}

Json VertexToJson(const VertexInfo& v) { return WriteFields(v, kVertexFields); }

// This parameter order (value, path, target, error) is the one that Convert, List and
// ChunksFromJson call; the readers named in the tables have to keep it.
bool VertexFromJson(const Json& j, const std::string& path, VertexInfo& v, std::string& error) {
  return ReadFlat(j, path, v, kVertexFields, error);
}

Json TriangleToJson(const TriangleInfo& t) { return WriteFields(t, kTriangleFields); }

bool TriangleFromJson(const Json& j, const std::string& path, TriangleInfo& t, std::string& error) {
  return ReadFlat(j, path, t, kTriangleFields, error);
}

// Does the whole list in one function, which lets the "triangles" row of an entity be an ordinary
// Convert.
Json TrianglesToJson(const std::vector<TriangleInfo>& list) {
  Json out = Json::array();
  for (const auto& t : list) out.push_back(TriangleToJson(t));
  return out;
}

bool TrianglesFromJson(const Json& j, const std::string& path, std::vector<TriangleInfo>& list, std::string& error) {
  return ListFromJson(j, path, list, error,
                      [&](const Json& e, const std::string& p, TriangleInfo& t) { return TriangleFromJson(e, p, t, error); });
}

// A bare array instead of an object with named fields, which keeps large meshes short.
Json IndicesToJson(const TriangleIndices& t) { return Json::array({t.index[0], t.index[1], t.index[2]}); }

// Checks that there are three 32-bit integers, not that they point at existing vertices; a
// negative index is read as it is. FlattenGeometry does the range test when the geometry is
// reported.
bool IndicesFromJson(const Json& j, const std::string& path, TriangleIndices& t, std::string& error) {
  if (!j.is_array() || j.size() != 3) return Fail(error, path, "expected [i, j, k]");
  TriangleIndices out;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!Int32FromJson(j[i], Sub(path, i), out.index[i], error)) return false;
  }
  t = out;
  return true;
}

Json MeshToJson(const MeshInfo& m) { return WriteFields(m, kMeshFields); }

bool MeshFromJson(const Json& j, const std::string& path, MeshInfo& m, std::string& error) {
  return ReadFlat(j, path, m, kMeshFields, error);
}

Json TextInfoToJson(const TextInfo& t) { return WriteFields(t, kTextFields); }

bool TextInfoFromJson(const Json& j, const std::string& path, TextInfo& t, std::string& error) {
  return ReadFlat(j, path, t, kTextFields, error);
}

Json EntityToJson(const EntityInfo& e) { return WriteFields(e, kEntityFields); }

// Starts the entity tree at depth 0; the custom data of each entity starts a count of its own.
bool EntityFromJson(const Json& j, const std::string& path, EntityInfo& e, std::string& error) {
  Reading reading{error, 0};
  return EntityFieldsAt(j, path, e, reading);
}

Json CameraToJson(const HostCamera& c) { return WriteFields(c, kCameraFields); }

// A camera given with "eye" alone gets construction values for the other fields; it is not merged
// with what `c` held.
bool CameraFromJson(const Json& j, const std::string& path, HostCamera& c, std::string& error) {
  return ReadFlat(j, path, c, kCameraFields, error);
}

// Built by hand, without a table. The room for eight members is more than the five set here, so
// the object does not grow.
Json ModelTypeToJson(const Qx3DViewAPI::ModelTypeRecord& t) {
  Json out = ObjectWithRoom(8);
  out["typeId"] = IdToJson(t.typeId);
  out["ownerId"] = IdToJson(t.ownerId);
  out["texts"] = Json::array({TextToJson(t.texts[0]), TextToJson(t.texts[1]), TextToJson(t.texts[2])});
  out["number"] = t.number;
  out["flag"] = t.flag;
  return out;
}

Json HitCandidateToJson(const HitCandidate& c) { return WriteFields(c, kHitCandidateFields); }

bool HitCandidateFromJson(const Json& j, const std::string& path, HitCandidate& c, std::string& error) {
  return ReadFlat(j, path, c, kHitCandidateFields, error);
}

Json HitTestToJson(const HitTestRequest& r) { return WriteFields(r, kHitTestFields); }

bool HitTestFromJson(const Json& j, const std::string& path, HitTestRequest& r, std::string& error) {
  return ReadFlat(j, path, r, kHitTestFields, error);
}

// ---- Host state -----------------------------------------------------------

namespace {

// Every vertex of an entity's triangles and meshes (and its parts'), with
// triangles indexing that one list.
void FlattenGeometry(const Qx3DViewAPI::EntityInfo& entity, int depth, Json& vertices, Json& uvs, Json& triangles) {
  // Parts below the limit are left out of the report without an error, unlike in the reader, which
  // refuses them.
  if (depth > kMaxDepth) return;
  // Adds to both lists together, so `vertices` and `uvs` stay equally long and one index serves
  // both.
  auto add_vertex = [&](const Qx3DViewAPI::VertexInfo& v) {
    vertices.push_back(Point3ToJson(v.position));
    uvs.push_back(Json::array({DoubleToJson(v.u), DoubleToJson(v.v)}));
  };
  for (const auto& tri : entity.triangles) {
    // Loose triangles share no vertices: each adds three of its own. Two of them on empty lists
    // give [0, 1, 2] and [3, 4, 5].
    const std::size_t base = vertices.size();
    for (const auto& v : tri.vertices) add_vertex(v);
    triangles.push_back(Json::array({base, base + 1, base + 2}));
  }
  for (const auto& mesh : entity.meshes) {
    // A mesh's indices count from its first vertex through all its chunks, not from the start of a
    // chunk. With base 6 and chunks of 4 and 2 vertices, `count` is 6, and index 5 is the second
    // vertex of the second chunk, entry 11 of the shared list.
    const std::size_t base = vertices.size();
    std::size_t count = 0;
    for (const auto& chunk : mesh.vertexChunks) {
      for (const auto& v : chunk) {
        add_vertex(v);
        ++count;
      }
    }
    for (const auto& chunk : mesh.triangleChunks) {
      for (const auto& t : chunk) {
        // Tested before the casts below, which would turn a negative index into a huge one. A
        // triangle that fails is dropped while the mesh's vertices stay in the list, so the
        // positions of later ones do not shift.
        if (!IndicesInRange(t, count)) continue;
        triangles.push_back(Json::array({base + static_cast<std::size_t>(t.index[0]),
                                         base + static_cast<std::size_t>(t.index[1]),
                                         base + static_cast<std::size_t>(t.index[2])}));
      }
    }
  }
  // Parts append to the same lists. Each takes its base from the length reached so far, so the
  // indices already written stay right.
  for (const auto& child : entity.children) FlattenGeometry(child, depth + 1, vertices, uvs, triangles);
}

// Takes the whole store beside the record, because the record holds just the id of its material;
// the material and its texture have to be looked up.
Json EntityRecordToJson(const HostEntities& entities, const EntityRecord& record) {
  Json out = ObjectWithRoom(16);
  out["id"] = IdToJson(record.id);
  out["kind"] = EntityKindName(record.kind);
  out["name"] = TextToJson(record.name);
  out["hidden"] = record.hidden;
  out["transform"] = record.transform ? MatrixToJson(*record.transform) : Json(nullptr);
  // Every kind lists the same fields; one that the kind does not have is
  // null (a mesh draws no lines, a named entity has no colour).
  out["colour"] = nullptr;
  // Set ahead of the switch so that the field holds its place in the output; a case that has a
  // value overwrites the null without moving it.
  out["lineFlag"] = nullptr;
  Json vertices = Json::array();
  switch (record.kind) {
    case EntityKind::kPrimitive:
      out["colour"] = ColourToJson(record.primitive.colour);
      out["lineFlag"] = record.primitive.lineFlag;
      for (const auto& v : record.primitive.vertices) vertices.push_back(Point3ToJson(v.position));
      out["vertices"] = std::move(vertices);
      break;
    case EntityKind::kMesh: {
      out["colour"] = ColourToJson(record.mesh.colour);
      Json uvs = Json::array();
      Json triangles = Json::array();
      // Starts at depth 0 with empty lists, so the triangles' indices count within this one
      // entity.
      FlattenGeometry(record.mesh, 0, vertices, uvs, triangles);
      out["vertices"] = std::move(vertices);
      out["uvs"] = std::move(uvs);
      out["triangles"] = std::move(triangles);
      break;
    }
    case EntityKind::kNamed:
      // A named entity has no geometry of its own here, and its list is empty instead of null.
      out["vertices"] = std::move(vertices);
      break;
  }
  // Follows the chain from entity to material to texture. Each step is taken only if the one
  // before found something, so a broken link gives null for "text" and "texture" and is no error.
  const MaterialRecord* material = record.material ? entities.FindMaterial(*record.material) : nullptr;
  const TextureRecord* texture = material != nullptr ? entities.FindTexture(material->info.textureId) : nullptr;
  out["text"] = texture != nullptr ? TextToJson(texture->text) : Json(nullptr);
  // Comes from the record and not from the lookup, so the id is shown even when no such material
  // is found.
  out["material"] = record.material ? IdToJson(*record.material) : Json(nullptr);
  out["texture"] = texture != nullptr ? IdToJson(texture->id) : Json(nullptr);
  return out;
}

}  // namespace

// Reads the host without changing it and lists things in the order the host gives them. The room
// for twelve members covers the eleven set here; raise it when adding more, or the object copies
// all it holds as it grows.
Json HostStateToJson(const ReferenceHost& host, const std::optional<std::string>& settings_file) {
  Json state = ObjectWithRoom(12);
  state["camera"] = CameraToJson(host.View().Camera());

  Json registrations = Json::array();
  for (const auto& r : host.Messages().Registrations()) {
    Json item = ObjectWithRoom(8);
    item["id"] = IdToJson(r.id);
    item["name"] = TextToJson(r.name);
    Json codes = Json::array();
    for (uint32_t code : r.codes) codes.push_back(CodeToJson(code));
    item["codes"] = std::move(codes);
    // Written in the same form as the codes, eight hex digits, so that single bits are easy to
    // compare.
    item["mask"] = CodeToJson(r.mask);
    // Moved, not copied, as are the finished lists; a copy would duplicate the whole tree of
    // values below.
    registrations.push_back(std::move(item));
  }
  state["registrations"] = std::move(registrations);

  Json types = Json::array();
  for (const auto& t : host.Scene().ModelTypes()) types.push_back(ModelTypeToJson(t));
  state["modelTypes"] = std::move(types);

  Json models = Json::array();
  for (const std::string& name : host.Scene().ModelNames()) models.push_back(TextToJson(name));
  state["models"] = std::move(models);

  // Kept as a reference to the store, since EntityRecordToJson needs it for its lookups as well.
  const HostEntities& entities = host.Entities();
  Json entity_list = Json::array();
  for (const auto& record : entities.Entities()) entity_list.push_back(EntityRecordToJson(entities, record));
  state["entities"] = std::move(entity_list);

  Json materials = Json::array();
  for (const auto& m : entities.Materials()) {
    Json item = ObjectWithRoom(8);
    item["id"] = IdToJson(m.id);
    item["kind"] = m.info.kind;
    item["textureId"] = IdToJson(m.info.textureId);
    // These colours are floats and go through Floats, so 0.1f appears as 0.1; ColourToJson is for
    // the byte colours.
    item["colour2"] = Floats(m.info.colour2, 4);
    item["colour3"] = Floats(m.info.colour3, 4);
    item["flag"] = m.info.flag;
    materials.push_back(std::move(item));
  }
  state["materials"] = std::move(materials);

  Json textures = Json::array();
  for (const auto& t : entities.Textures()) {
    Json item = ObjectWithRoom(8);
    item["id"] = IdToJson(t.id);
    item["text"] = TextToJson(t.text);
    // Just the size of the image is reported, not its pixels.
    item["width"] = t.info.image.width;
    item["height"] = t.info.image.height;
    textures.push_back(std::move(item));
  }
  state["textures"] = std::move(textures);

  Json companions = Json::array();
  for (const auto& id : entities.Companions()) companions.push_back(IdToJson(id));
  state["companions"] = std::move(companions);

  Json posted = Json::array();
  for (const auto& p : host.Messages().Posted()) {
    Json item = ObjectWithRoom(8);
    item["event"] = CodeToJson(p.eventCode);
    item["target"] = IdToJson(p.targetId);
    item["sender"] = TextToJson(p.senderName);
    item["number"] = p.number;
    Json codes = Json::array();
    for (uint32_t code : p.codes) codes.push_back(CodeToJson(code));
    item["codes"] = std::move(codes);
    // No data gives null, which stays distinct from data that is an empty text.
    item["data"] = p.dataText ? TextToJson(*p.dataText) : Json(nullptr);
    posted.push_back(std::move(item));
  }
  state["posted"] = std::move(posted);

  Json document = Json::object();
  for (const auto& entry : host.Document().Entries()) {
    // Keyed by the ID's text, so an entry can be found directly. GuidToText is called instead of
    // IdToJson because a key has to be a string and not a JSON value.
    document[platform::GuidToText(entry.first)] = RecordToJson(entry.second);
  }
  state["document"] = std::move(document);
  // Goes through TextToJson like other code page text, so a name that does not convert to UTF-8
  // shows as bytes; without a settings file the field is null, not missing.
  state["settingsFile"] = settings_file ? TextToJson(*settings_file) : Json(nullptr);
  return state;
}

}  // namespace json
}  // namespace vanthost
