#include "host/json_records.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/reference_host.h"
#include "platform/codepage.h"
#include "platform/guid.h"

namespace vanthost {
namespace json {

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

std::string PointerChild(const std::string& path, std::size_t index) { return path + "/" + std::to_string(index); }

namespace {

// Deeper record trees than this are no real input; refuse them before the
// stack runs out.
constexpr int kMaxDepth = 256;

std::string Sub(const std::string& path, const std::string& key) { return PointerChild(path, key); }
std::string Sub(const std::string& path, std::size_t index) { return PointerChild(path, index); }

bool Fail(std::string& error, const std::string& path, const std::string& what) {
  error = (path.empty() ? std::string("/") : path) + ": " + what;
  return false;
}

// An object whose fields are all among `allowed`.
bool CheckObject(const Json& j, const std::string& path, std::initializer_list<const char*> allowed,
                 std::string& error) {
  if (!j.is_object()) return Fail(error, path, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* name : allowed) known = known || it.key() == name;
    if (!known) return Fail(error, Sub(path, it.key()), "unknown field");
  }
  return true;
}

// Reads the field when present; a missing field keeps the construction value.
template <typename Reader>
bool Field(const Json& j, const char* name, const std::string& path, Reader&& read) {
  auto it = j.find(name);
  if (it == j.end()) return true;
  return read(*it, Sub(path, name));
}

// A list of elements read by `read`, into a fresh vector.
template <typename T, typename Reader>
bool ListFromJson(const Json& j, const std::string& path, std::vector<T>& out, std::string& error, Reader&& read) {
  if (!j.is_array()) return Fail(error, path, "expected an array");
  std::vector<T> list(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!read(j[i], Sub(path, i), list[i])) return false;
  }
  out = std::move(list);
  return true;
}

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

Json Doubles(const double* values, std::size_t count) {
  Json out = Json::array();
  for (std::size_t i = 0; i < count; ++i) out.push_back(DoubleToJson(values[i]));
  return out;
}

Json Floats(const float* values, std::size_t count) {
  Json out = Json::array();
  for (std::size_t i = 0; i < count; ++i) out.push_back(FloatToJson(values[i]));
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool RecordAt(const Json& j, const std::string& path, Qx3DViewAPI::DataBinExtention& r, int depth,
              std::string& error);
bool EntityAt(const Json& j, const std::string& path, Qx3DViewAPI::EntityInfo& e, int depth, std::string& error);

}  // namespace

// ---- Scalars --------------------------------------------------------------

Json IdToJson(const QxVant::ID& id) { return platform::GuidToText(id); }

bool IdFromJson(const Json& j, const std::string& path, QxVant::ID& id, std::string& error) {
  if (!j.is_string() || !platform::GuidFromText(j.get<std::string>(), id)) {
    return Fail(error, path, "expected an ID \"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\"");
  }
  return true;
}

Json TextToJson(const std::string& multibyte) {
  std::string utf8;
  if (platform::MultiByteToUtf8(multibyte, utf8)) return utf8;
  Json out = Json::object();
  out["bytes"] = BytesToJson(std::vector<uint8_t>(multibyte.begin(), multibyte.end()));
  return out;
}

bool TextFromJson(const Json& j, const std::string& path, std::string& multibyte, std::string& error) {
  if (j.is_string()) {
    std::string converted;
    if (!platform::Utf8ToMultiByte(j.get<std::string>(), converted)) {
      return Fail(error, path, "text does not convert to the code page (give {\"bytes\": hex})");
    }
    multibyte = converted;
    return true;
  }
  if (j.is_object() && j.size() == 1 && j.contains("bytes")) {
    std::vector<uint8_t> bytes;
    if (!BytesFromJson(j["bytes"], Sub(path, "bytes"), bytes, error)) return false;
    multibyte.assign(bytes.begin(), bytes.end());
    return true;
  }
  return Fail(error, path, "expected a text (string or {\"bytes\": hex})");
}

Json BytesToJson(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

bool BytesFromJson(const Json& j, const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (!j.is_string()) return Fail(error, path, "expected a hex string");
  const std::string& hex = j.get_ref<const std::string&>();
  if (hex.size() % 2 != 0) return Fail(error, path, "hex string of odd length");
  std::vector<uint8_t> out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = HexValue(hex[2 * i]);
    const int lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return Fail(error, path, "not a hex digit at " + std::to_string(hi < 0 ? 2 * i : 2 * i + 1));
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  bytes = std::move(out);
  return true;
}

namespace {

// The NaN that arithmetic makes; it prints as plain "NaN".
constexpr uint64_t kDefaultNaNBits = 0x7FF8000000000000ull;
constexpr uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr uint64_t kFractionBits = 0x000FFFFFFFFFFFFFull;

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOfBits(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// "NaN(0x<16 hex digits>)": the bits of a NaN other than the default one.
bool NaNFromText(const std::string& text, double& value) {
  const std::string head = "NaN(0x";
  if (text.size() != head.size() + 17 || text.compare(0, head.size(), head) != 0 || text.back() != ')') {
    return false;
  }
  uint64_t bits = 0;
  for (std::size_t i = head.size(); i + 1 < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return false;
    bits = bits * 16u + static_cast<uint64_t>(digit);
  }
  if ((bits & kExponentBits) != kExponentBits || (bits & kFractionBits) == 0) return false;  // not a NaN
  value = DoubleOfBits(bits);
  return true;
}

}  // namespace

Json DoubleToJson(double value) {
  if (std::isfinite(value)) return value;
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  const uint64_t bits = BitsOf(value);
  if (bits == kDefaultNaNBits) return "NaN";
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "NaN(0x";
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(bits >> shift) & 0x0F];
  return text + ")";
}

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

Json FloatToJson(float value) {
  if (!std::isfinite(value)) return DoubleToJson(static_cast<double>(value));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr = '\0';
  return std::strtod(buffer, nullptr);
}

Json Point3ToJson(const double xyz[3]) { return Doubles(xyz, 3); }

bool Point3FromJson(const Json& j, const std::string& path, double xyz[3], std::string& error) {
  return FixedDoubles(j, path, xyz, 3, error);
}

Json PointToJson(const Qx3DViewAPI::AcGePoint3d& p) {
  const double xyz[3] = {p.x, p.y, p.z};
  return Doubles(xyz, 3);
}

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

bool ColourFromJson(const Json& j, const std::string& path, Qx3DViewAPI::Colour& c, std::string& error) {
  if (!j.is_array() || j.size() != 4) return Fail(error, path, "expected a colour [r, g, b, a]");
  Qx3DViewAPI::Colour out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 255) {
      return Fail(error, Sub(path, i), "expected an integer 0-255");
    }
    out[i] = static_cast<uint8_t>(j[i].get<int64_t>());
  }
  c = out;
  return true;
}

Json MatrixToJson(const Qx3DViewAPI::AcGeMatrix3d& m) { return Doubles(m.m, 16); }

bool MatrixFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGeMatrix3d& m, std::string& error) {
  return FixedDoubles(j, path, m.m, 16, error);
}

Json CodeToJson(uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
  return buffer;
}

bool CodeFromJson(const Json& j, const std::string& path, uint32_t& code, std::string& error) {
  if (j.is_number_integer()) {
    const int64_t value = j.get<int64_t>();
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
      return Fail(error, path, "code out of range");
    }
    code = static_cast<uint32_t>(value);
    return true;
  }
  if (j.is_string()) {
    const std::string& text = j.get_ref<const std::string&>();
    if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      uint32_t value = 0;
      bool ok = true;
      for (std::size_t i = 2; i < text.size(); ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) ok = false;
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

Json RecordToJson(const Qx3DViewAPI::DataBinExtention& r) {
  Json out = Json::object();
  out["id"] = IdToJson(r.id);
  out["caption"] = TextToJson(r.caption);
  out["type"] = TextToJson(r.type);
  out["number"] = r.number;
  Json blocks = Json::array();
  for (const auto& block : r.blocks) blocks.push_back(BytesToJson(block));
  out["blocks"] = std::move(blocks);
  Json children = Json::array();
  for (const auto& child : r.children) children.push_back(RecordToJson(child));
  out["children"] = std::move(children);
  return out;
}

namespace {

bool RecordAt(const Json& j, const std::string& path, Qx3DViewAPI::DataBinExtention& r, int depth,
              std::string& error) {
  if (depth > kMaxDepth) return Fail(error, path, "records nested too deeply");
  if (!CheckObject(j, path, {"id", "caption", "type", "number", "blocks", "children"}, error)) return false;
  Qx3DViewAPI::DataBinExtention out;
  const bool ok =
      Field(j, "id", path, [&](const Json& v, const std::string& p) { return IdFromJson(v, p, out.id, error); }) &&
      Field(j, "caption", path,
            [&](const Json& v, const std::string& p) { return TextFromJson(v, p, out.caption, error); }) &&
      Field(j, "type", path, [&](const Json& v, const std::string& p) { return TextFromJson(v, p, out.type, error); }) &&
      Field(j, "number", path,
            [&](const Json& v, const std::string& p) { return Int32FromJson(v, p, out.number, error); }) &&
      Field(j, "blocks", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.blocks, error, [&](const Json& e, const std::string& ep, auto& block) {
                return BytesFromJson(e, ep, block, error);
              });
            }) &&
      Field(j, "children", path, [&](const Json& v, const std::string& p) {
        return ListFromJson(v, p, out.children, error, [&](const Json& e, const std::string& ep, auto& child) {
          return RecordAt(e, ep, child, depth + 1, error);
        });
      });
  if (!ok) return false;
  r = std::move(out);
  return true;
}

}  // namespace

bool RecordFromJson(const Json& j, const std::string& path, Qx3DViewAPI::DataBinExtention& r, std::string& error) {
  return RecordAt(j, path, r, 0, error);
}

Json VertexToJson(const Qx3DViewAPI::VertexInfo& v) {
  Json out = Json::object();
  out["position"] = Point3ToJson(v.position);
  out["normal"] = Point3ToJson(v.normal);
  out["u"] = DoubleToJson(v.u);
  out["v"] = DoubleToJson(v.v);
  return out;
}

bool VertexFromJson(const Json& j, const std::string& path, Qx3DViewAPI::VertexInfo& v, std::string& error) {
  if (!CheckObject(j, path, {"position", "normal", "u", "v"}, error)) return false;
  Qx3DViewAPI::VertexInfo out;
  const bool ok =
      Field(j, "position", path,
            [&](const Json& x, const std::string& p) { return Point3FromJson(x, p, out.position, error); }) &&
      Field(j, "normal", path,
            [&](const Json& x, const std::string& p) { return Point3FromJson(x, p, out.normal, error); }) &&
      Field(j, "u", path, [&](const Json& x, const std::string& p) { return DoubleFromJson(x, p, out.u, error); }) &&
      Field(j, "v", path, [&](const Json& x, const std::string& p) { return DoubleFromJson(x, p, out.v, error); });
  if (!ok) return false;
  v = out;
  return true;
}

Json TriangleToJson(const Qx3DViewAPI::TriangleInfo& t) {
  Json out = Json::object();
  Json vertices = Json::array();
  for (const auto& v : t.vertices) vertices.push_back(VertexToJson(v));
  out["vertices"] = std::move(vertices);
  out["reserved"] = Json::array({t.reserved[0], t.reserved[1]});
  return out;
}

bool TriangleFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TriangleInfo& t, std::string& error) {
  if (!CheckObject(j, path, {"vertices", "reserved"}, error)) return false;
  Qx3DViewAPI::TriangleInfo out;
  const bool ok =
      Field(j, "vertices", path,
            [&](const Json& v, const std::string& p) {
              if (!v.is_array() || v.size() != 3) return Fail(error, p, "expected an array of 3 vertices");
              for (std::size_t i = 0; i < 3; ++i) {
                if (!VertexFromJson(v[i], Sub(p, i), out.vertices[i], error)) return false;
              }
              return true;
            }) &&
      Field(j, "reserved", path, [&](const Json& v, const std::string& p) {
        if (!v.is_array() || v.size() != 2) return Fail(error, p, "expected an array of 2 integers");
        for (std::size_t i = 0; i < 2; ++i) {
          if (!Int32FromJson(v[i], Sub(p, i), out.reserved[i], error)) return false;
        }
        return true;
      });
  if (!ok) return false;
  t = out;
  return true;
}

Json TrianglesToJson(const std::vector<Qx3DViewAPI::TriangleInfo>& list) {
  Json out = Json::array();
  for (const auto& t : list) out.push_back(TriangleToJson(t));
  return out;
}

bool TrianglesFromJson(const Json& j, const std::string& path, std::vector<Qx3DViewAPI::TriangleInfo>& list,
                       std::string& error) {
  return ListFromJson(j, path, list, error, [&](const Json& e, const std::string& p, Qx3DViewAPI::TriangleInfo& t) {
    return TriangleFromJson(e, p, t, error);
  });
}

Json IndicesToJson(const Qx3DViewAPI::TriangleIndices& t) {
  return Json::array({t.index[0], t.index[1], t.index[2]});
}

bool IndicesFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TriangleIndices& t, std::string& error) {
  if (!j.is_array() || j.size() != 3) return Fail(error, path, "expected [i, j, k]");
  Qx3DViewAPI::TriangleIndices out;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!Int32FromJson(j[i], Sub(path, i), out.index[i], error)) return false;
  }
  t = out;
  return true;
}

Json MeshToJson(const Qx3DViewAPI::MeshInfo& m) {
  Json out = Json::object();
  Json vertex_chunks = Json::array();
  for (const auto& chunk : m.vertexChunks) {
    Json list = Json::array();
    for (const auto& v : chunk) list.push_back(VertexToJson(v));
    vertex_chunks.push_back(std::move(list));
  }
  Json triangle_chunks = Json::array();
  for (const auto& chunk : m.triangleChunks) {
    Json list = Json::array();
    for (const auto& t : chunk) list.push_back(IndicesToJson(t));
    triangle_chunks.push_back(std::move(list));
  }
  out["vertexChunks"] = std::move(vertex_chunks);
  out["triangleChunks"] = std::move(triangle_chunks);
  out["colour"] = ColourToJson(m.colour);
  out["maxVerticesPerChunk"] = m.maxVerticesPerChunk;
  out["maxTrianglesPerChunk"] = m.maxTrianglesPerChunk;
  return out;
}

bool MeshFromJson(const Json& j, const std::string& path, Qx3DViewAPI::MeshInfo& m, std::string& error) {
  if (!CheckObject(j, path,
                   {"vertexChunks", "triangleChunks", "colour", "maxVerticesPerChunk", "maxTrianglesPerChunk"}, error)) {
    return false;
  }
  Qx3DViewAPI::MeshInfo out;
  const bool ok =
      Field(j, "vertexChunks", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.vertexChunks, error, [&](const Json& c, const std::string& cp, auto& chunk) {
                return ListFromJson(c, cp, chunk, error, [&](const Json& e, const std::string& ep, auto& vertex) {
                  return VertexFromJson(e, ep, vertex, error);
                });
              });
            }) &&
      Field(j, "triangleChunks", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.triangleChunks, error,
                                  [&](const Json& c, const std::string& cp, auto& chunk) {
                                    return ListFromJson(c, cp, chunk, error,
                                                        [&](const Json& e, const std::string& ep, auto& tri) {
                                                          return IndicesFromJson(e, ep, tri, error);
                                                        });
                                  });
            }) &&
      Field(j, "colour", path,
            [&](const Json& v, const std::string& p) { return ColourFromJson(v, p, out.colour, error); }) &&
      Field(j, "maxVerticesPerChunk", path,
            [&](const Json& v, const std::string& p) { return Int32FromJson(v, p, out.maxVerticesPerChunk, error); }) &&
      Field(j, "maxTrianglesPerChunk", path, [&](const Json& v, const std::string& p) {
        return Int32FromJson(v, p, out.maxTrianglesPerChunk, error);
      });
  if (!ok) return false;
  m = std::move(out);
  return true;
}

Json TextInfoToJson(const Qx3DViewAPI::TextInfo& t) {
  Json out = Json::object();
  out["position"] = Point3ToJson(t.position);
  out["direction"] = Point3ToJson(t.direction);
  out["normal"] = Point3ToJson(t.normal);
  out["text"] = TextToJson(t.text);
  out["height"] = DoubleToJson(t.height);
  out["factor"] = DoubleToJson(t.factor);
  out["param1"] = t.param1;
  out["colour"] = ColourToJson(t.colour);
  out["param2"] = DoubleToJson(t.param2);
  out["param3"] = t.param3;
  out["param4"] = t.param4;
  return out;
}

bool TextInfoFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TextInfo& t, std::string& error) {
  if (!CheckObject(j, path,
                   {"position", "direction", "normal", "text", "height", "factor", "param1", "colour", "param2",
                    "param3", "param4"},
                   error)) {
    return false;
  }
  Qx3DViewAPI::TextInfo out;
  auto point = [&](double* target) {
    return [&error, target](const Json& v, const std::string& p) { return Point3FromJson(v, p, target, error); };
  };
  auto number = [&](double& target) {
    return [&error, &target](const Json& v, const std::string& p) { return DoubleFromJson(v, p, target, error); };
  };
  auto integer = [&](int32_t& target) {
    return [&error, &target](const Json& v, const std::string& p) { return Int32FromJson(v, p, target, error); };
  };
  const bool ok =
      Field(j, "position", path, point(out.position)) && Field(j, "direction", path, point(out.direction)) &&
      Field(j, "normal", path, point(out.normal)) &&
      Field(j, "text", path, [&](const Json& v, const std::string& p) { return TextFromJson(v, p, out.text, error); }) &&
      Field(j, "height", path, number(out.height)) && Field(j, "factor", path, number(out.factor)) &&
      Field(j, "param1", path, integer(out.param1)) &&
      Field(j, "colour", path,
            [&](const Json& v, const std::string& p) { return ColourFromJson(v, p, out.colour, error); }) &&
      Field(j, "param2", path, number(out.param2)) && Field(j, "param3", path, integer(out.param3)) &&
      Field(j, "param4", path,
            [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.param4, error); });
  if (!ok) return false;
  t = std::move(out);
  return true;
}

Json EntityToJson(const Qx3DViewAPI::EntityInfo& e) {
  Json out = Json::object();
  out["name"] = TextToJson(e.name);
  out["flag"] = e.flag;
  out["colour"] = ColourToJson(e.colour);
  out["triangles"] = TrianglesToJson(e.triangles);
  Json meshes = Json::array();
  for (const auto& m : e.meshes) meshes.push_back(MeshToJson(m));
  out["meshes"] = std::move(meshes);
  Json texts = Json::array();
  for (const auto& t : e.texts) texts.push_back(TextInfoToJson(t));
  out["texts"] = std::move(texts);
  out["customData"] = RecordToJson(e.customData);
  Json children = Json::array();
  for (const auto& c : e.children) children.push_back(EntityToJson(c));
  out["children"] = std::move(children);
  return out;
}

namespace {

bool EntityAt(const Json& j, const std::string& path, Qx3DViewAPI::EntityInfo& e, int depth, std::string& error) {
  if (depth > kMaxDepth) return Fail(error, path, "entities nested too deeply");
  if (!CheckObject(j, path, {"name", "flag", "colour", "triangles", "meshes", "texts", "customData", "children"},
                   error)) {
    return false;
  }
  Qx3DViewAPI::EntityInfo out;
  const bool ok =
      Field(j, "name", path, [&](const Json& v, const std::string& p) { return TextFromJson(v, p, out.name, error); }) &&
      Field(j, "flag", path, [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.flag, error); }) &&
      Field(j, "colour", path,
            [&](const Json& v, const std::string& p) { return ColourFromJson(v, p, out.colour, error); }) &&
      Field(j, "triangles", path,
            [&](const Json& v, const std::string& p) { return TrianglesFromJson(v, p, out.triangles, error); }) &&
      Field(j, "meshes", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.meshes, error, [&](const Json& m, const std::string& mp, auto& mesh) {
                return MeshFromJson(m, mp, mesh, error);
              });
            }) &&
      Field(j, "texts", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.texts, error, [&](const Json& t, const std::string& tp, auto& text) {
                return TextInfoFromJson(t, tp, text, error);
              });
            }) &&
      Field(j, "customData", path,
            [&](const Json& v, const std::string& p) { return RecordAt(v, p, out.customData, 0, error); }) &&
      Field(j, "children", path, [&](const Json& v, const std::string& p) {
        return ListFromJson(v, p, out.children, error, [&](const Json& c, const std::string& cp, auto& child) {
          return EntityAt(c, cp, child, depth + 1, error);
        });
      });
  if (!ok) return false;
  e = std::move(out);
  return true;
}

}  // namespace

bool EntityFromJson(const Json& j, const std::string& path, Qx3DViewAPI::EntityInfo& e, std::string& error) {
  return EntityAt(j, path, e, 0, error);
}

Json CameraToJson(const Qx3DViewAPI::HostCamera& c) {
  Json out = Json::object();
  out["eye"] = PointToJson(c.eye);
  out["lookAt"] = PointToJson(c.lookAt);
  out["fov"] = DoubleToJson(c.fov);
  if (c.flag <= 1) {
    out["flag"] = c.flag != 0;
  } else {
    out["flag"] = c.flag;
  }
  out["up"] = VectorToJson(c.up);
  return out;
}

bool CameraFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HostCamera& c, std::string& error) {
  if (!CheckObject(j, path, {"eye", "lookAt", "fov", "flag", "up"}, error)) return false;
  Qx3DViewAPI::HostCamera out;
  const bool ok =
      Field(j, "eye", path, [&](const Json& v, const std::string& p) { return PointFromJson(v, p, out.eye, error); }) &&
      Field(j, "lookAt", path,
            [&](const Json& v, const std::string& p) { return PointFromJson(v, p, out.lookAt, error); }) &&
      Field(j, "fov", path, [&](const Json& v, const std::string& p) { return DoubleFromJson(v, p, out.fov, error); }) &&
      Field(j, "flag", path, [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.flag, error); }) &&
      Field(j, "up", path, [&](const Json& v, const std::string& p) { return VectorFromJson(v, p, out.up, error); });
  if (!ok) return false;
  c = out;
  return true;
}

Json ModelTypeToJson(const Qx3DViewAPI::ModelTypeRecord& t) {
  Json out = Json::object();
  out["typeId"] = IdToJson(t.typeId);
  out["ownerId"] = IdToJson(t.ownerId);
  out["texts"] = Json::array({TextToJson(t.texts[0]), TextToJson(t.texts[1]), TextToJson(t.texts[2])});
  out["number"] = t.number;
  out["flag"] = t.flag;
  return out;
}

Json HitCandidateToJson(const Qx3DViewAPI::HitCandidate& c) {
  Json out = Json::object();
  out["name"] = TextToJson(c.name);
  out["distance"] = DoubleToJson(c.distance);
  out["hitPoint"] = Point3ToJson(c.hitPoint);
  out["hit"] = c.hit;
  out["pending"] = c.pending;
  return out;
}

bool HitCandidateFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HitCandidate& c, std::string& error) {
  if (!CheckObject(j, path, {"name", "distance", "hitPoint", "hit", "pending"}, error)) return false;
  Qx3DViewAPI::HitCandidate out;
  const bool ok =
      Field(j, "name", path, [&](const Json& v, const std::string& p) { return TextFromJson(v, p, out.name, error); }) &&
      Field(j, "distance", path,
            [&](const Json& v, const std::string& p) { return DoubleFromJson(v, p, out.distance, error); }) &&
      Field(j, "hitPoint", path,
            [&](const Json& v, const std::string& p) { return Point3FromJson(v, p, out.hitPoint, error); }) &&
      Field(j, "hit", path, [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.hit, error); }) &&
      Field(j, "pending", path,
            [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.pending, error); });
  if (!ok) return false;
  c = std::move(out);
  return true;
}

Json HitTestToJson(const Qx3DViewAPI::HitTestRequest& r) {
  Json out = Json::object();
  out["origin"] = Point3ToJson(r.origin);
  out["direction"] = Point3ToJson(r.direction);
  Json candidates = Json::array();
  for (const auto& c : r.candidates) candidates.push_back(HitCandidateToJson(c));
  out["candidates"] = std::move(candidates);
  out["hitFound"] = r.hitFound;
  return out;
}

bool HitTestFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HitTestRequest& r, std::string& error) {
  if (!CheckObject(j, path, {"origin", "direction", "candidates", "hitFound"}, error)) return false;
  Qx3DViewAPI::HitTestRequest out;
  const bool ok =
      Field(j, "origin", path,
            [&](const Json& v, const std::string& p) { return Point3FromJson(v, p, out.origin, error); }) &&
      Field(j, "direction", path,
            [&](const Json& v, const std::string& p) { return Point3FromJson(v, p, out.direction, error); }) &&
      Field(j, "candidates", path,
            [&](const Json& v, const std::string& p) {
              return ListFromJson(v, p, out.candidates, error, [&](const Json& c, const std::string& cp, auto& cand) {
                return HitCandidateFromJson(c, cp, cand, error);
              });
            }) &&
      Field(j, "hitFound", path,
            [&](const Json& v, const std::string& p) { return ByteFromJson(v, p, out.hitFound, error); });
  if (!ok) return false;
  r = std::move(out);
  return true;
}

// ---- Host state -----------------------------------------------------------

namespace {

// Every vertex of an entity's triangles and meshes (and its parts'), with
// triangles indexing that one list.
void FlattenGeometry(const Qx3DViewAPI::EntityInfo& entity, int depth, Json& vertices, Json& uvs, Json& triangles) {
  if (depth > kMaxDepth) return;
  auto add_vertex = [&](const Qx3DViewAPI::VertexInfo& v) {
    vertices.push_back(Point3ToJson(v.position));
    uvs.push_back(Json::array({DoubleToJson(v.u), DoubleToJson(v.v)}));
  };
  for (const auto& tri : entity.triangles) {
    const std::size_t base = vertices.size();
    for (const auto& v : tri.vertices) add_vertex(v);
    triangles.push_back(Json::array({base, base + 1, base + 2}));
  }
  for (const auto& mesh : entity.meshes) {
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
        bool in_range = true;
        for (int32_t index : t.index) in_range = in_range && index >= 0 && static_cast<std::size_t>(index) < count;
        if (!in_range) continue;
        triangles.push_back(Json::array({base + static_cast<std::size_t>(t.index[0]),
                                         base + static_cast<std::size_t>(t.index[1]),
                                         base + static_cast<std::size_t>(t.index[2])}));
      }
    }
  }
  for (const auto& child : entity.children) FlattenGeometry(child, depth + 1, vertices, uvs, triangles);
}

Json EntityRecordToJson(const HostEntities& entities, const EntityRecord& record) {
  Json out = Json::object();
  out["id"] = IdToJson(record.id);
  out["kind"] = EntityKindName(record.kind);
  out["name"] = TextToJson(record.name);
  out["hidden"] = record.hidden;
  out["transform"] = record.transform ? MatrixToJson(*record.transform) : Json(nullptr);
  // Every kind lists the same fields; one that the kind does not have is
  // null (a mesh draws no lines, a named entity has no colour).
  out["colour"] = nullptr;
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
      FlattenGeometry(record.mesh, 0, vertices, uvs, triangles);
      out["vertices"] = std::move(vertices);
      out["uvs"] = std::move(uvs);
      out["triangles"] = std::move(triangles);
      break;
    }
    case EntityKind::kNamed:
      out["vertices"] = std::move(vertices);
      break;
  }
  const MaterialRecord* material = record.material ? entities.FindMaterial(*record.material) : nullptr;
  const TextureRecord* texture = material != nullptr ? entities.FindTexture(material->info.textureId) : nullptr;
  out["text"] = texture != nullptr ? TextToJson(texture->text) : Json(nullptr);
  out["material"] = record.material ? IdToJson(*record.material) : Json(nullptr);
  out["texture"] = texture != nullptr ? IdToJson(texture->id) : Json(nullptr);
  return out;
}

}  // namespace

Json HostStateToJson(const ReferenceHost& host, const std::optional<std::string>& settings_file) {
  Json state = Json::object();
  state["camera"] = CameraToJson(host.View().Camera());

  Json registrations = Json::array();
  for (const auto& r : host.Messages().Registrations()) {
    Json item = Json::object();
    item["id"] = IdToJson(r.id);
    item["name"] = TextToJson(r.name);
    Json codes = Json::array();
    for (uint32_t code : r.codes) codes.push_back(CodeToJson(code));
    item["codes"] = std::move(codes);
    item["mask"] = CodeToJson(r.mask);
    registrations.push_back(std::move(item));
  }
  state["registrations"] = std::move(registrations);

  Json types = Json::array();
  for (const auto& t : host.Scene().ModelTypes()) types.push_back(ModelTypeToJson(t));
  state["modelTypes"] = std::move(types);

  Json models = Json::array();
  for (const std::string& name : host.Scene().ModelNames()) models.push_back(TextToJson(name));
  state["models"] = std::move(models);

  const HostEntities& entities = host.Entities();
  Json entity_list = Json::array();
  for (const auto& record : entities.Entities()) entity_list.push_back(EntityRecordToJson(entities, record));
  state["entities"] = std::move(entity_list);

  Json materials = Json::array();
  for (const auto& m : entities.Materials()) {
    Json item = Json::object();
    item["id"] = IdToJson(m.id);
    item["kind"] = m.info.kind;
    item["textureId"] = IdToJson(m.info.textureId);
    item["colour2"] = Floats(m.info.colour2, 4);
    item["colour3"] = Floats(m.info.colour3, 4);
    item["flag"] = m.info.flag;
    materials.push_back(std::move(item));
  }
  state["materials"] = std::move(materials);

  Json textures = Json::array();
  for (const auto& t : entities.Textures()) {
    Json item = Json::object();
    item["id"] = IdToJson(t.id);
    item["text"] = TextToJson(t.text);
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
    Json item = Json::object();
    item["event"] = CodeToJson(p.eventCode);
    item["target"] = IdToJson(p.targetId);
    item["sender"] = TextToJson(p.senderName);
    item["number"] = p.number;
    Json codes = Json::array();
    for (uint32_t code : p.codes) codes.push_back(CodeToJson(code));
    item["codes"] = std::move(codes);
    item["data"] = p.dataText ? TextToJson(*p.dataText) : Json(nullptr);
    posted.push_back(std::move(item));
  }
  state["posted"] = std::move(posted);

  Json document = Json::object();
  for (const auto& entry : host.Document().Entries()) {
    document[platform::GuidToText(entry.first)] = RecordToJson(entry.second);
  }
  state["document"] = std::move(document);
  state["settingsFile"] = settings_file ? TextToJson(*settings_file) : Json(nullptr);
  return state;
}

}  // namespace json
}  // namespace vanthost
