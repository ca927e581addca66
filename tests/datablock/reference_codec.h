// A second, deliberately plain codec of the data block values and records,
// written from the byte layout alone: one byte at a time, no reserving, no
// in-place reads. The differential tests hold the real codec to it in both
// directions.
#ifndef QXVANT_TESTS_DATABLOCK_REFERENCE_CODEC_H_
#define QXVANT_TESTS_DATABLOCK_REFERENCE_CODEC_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qxvant/codec/insect_info.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"

namespace reference_codec {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleIndices;
using Qx3DViewAPI::TriangleInfo;
using Qx3DViewAPI::VertexInfo;
using QxVantAppAsynchCMDManager::InsectInfo;
using Bytes = std::vector<uint8_t>;

inline bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// The text with its characters in reverse order; a lead byte and the byte
// after it move together.
inline std::string ReverseByCharacter(const std::string& text) {
  std::vector<std::string> units;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = IsGbkLead(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    units.push_back(text.substr(i, n));
    i += n;
  }
  std::string out;
  for (auto it = units.rbegin(); it != units.rend(); ++it) out += *it;
  return out;
}

class Writer {
 public:
  Bytes bytes;

  void Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(p[i]);
  }
  void Byte(uint8_t b) { bytes.push_back(b); }
  void Int(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Double(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Doubles(const double* d, int n) {
    for (int i = 0; i < n; ++i) Double(d[i]);
  }
  void String(const std::string& text) {
    Byte(0);
    Int(static_cast<int32_t>(text.size() + 1));
    const std::string reversed = ReverseByCharacter(text);
    Raw(reversed.data(), reversed.size());
    Byte(0);
  }
  void Vertex(const VertexInfo& v) {
    Doubles(v.position, 3);
    Doubles(v.normal, 3);
    Double(v.u);
    Double(v.v);
  }
  void Triangle(const TriangleInfo& t) {
    for (const VertexInfo& v : t.vertices) Vertex(v);
    Int(t.reserved[0]);
    Int(t.reserved[1]);
  }
  void StringList(const std::vector<std::string>& texts) {
    Int(static_cast<int32_t>(texts.size()));
    for (const std::string& t : texts) String(t);
  }
  void Record(const DataBinExtention& r) {
    Raw(&r.id, 16);
    String(r.caption);
    String(r.type);
    Int(r.number);
    Int(static_cast<int32_t>(r.blocks.size()));
    for (const Bytes& b : r.blocks) {
      Int(static_cast<int32_t>(b.size()));
      Raw(b.data(), b.size());
    }
    Int(static_cast<int32_t>(r.children.size()));
    for (const DataBinExtention& c : r.children) Record(c);
  }
  void Triangles(const std::vector<TriangleInfo>& list) {
    Int(static_cast<int32_t>(list.size()));
    for (const TriangleInfo& t : list) Triangle(t);
  }
  void Mesh(const MeshInfo& m) {
    Int(static_cast<int32_t>(m.vertexChunks.size()));
    for (const auto& chunk : m.vertexChunks) {
      Int(static_cast<int32_t>(chunk.size()));
      for (const VertexInfo& v : chunk) Vertex(v);
    }
    Int(static_cast<int32_t>(m.triangleChunks.size()));
    for (const auto& chunk : m.triangleChunks) {
      Int(static_cast<int32_t>(chunk.size()));
      for (const TriangleIndices& t : chunk)
        for (int32_t i : t.index) Int(i);
    }
    Raw(m.colour.data(), 4);
    Int(m.maxVerticesPerChunk);
    Int(m.maxTrianglesPerChunk);
  }
  void Text(const TextInfo& t) {
    Doubles(t.position, 3);
    Doubles(t.direction, 3);
    Doubles(t.normal, 3);
    String(t.text);
    Double(t.height);
    Double(t.factor);
    String(t.text);
    Raw(t.colour.data(), 4);
    Double(t.param2);
  }
  void Entity(const EntityInfo& e) {
    String(e.name);
    Byte(e.flag);
    Raw(e.colour.data(), 4);
    Triangles(e.triangles);
    Int(static_cast<int32_t>(e.meshes.size()));
    for (const MeshInfo& m : e.meshes) Mesh(m);
    Int(static_cast<int32_t>(e.texts.size()));
    for (const TextInfo& t : e.texts) Text(t);
    Record(e.customData);
    Int(static_cast<int32_t>(e.children.size()));
    for (const EntityInfo& c : e.children) Entity(c);
  }
  void Insect(const InsectInfo& info) {
    String(info.firstPipe);
    String(info.secondPipe);
    Byte(info.intersects ? 1 : 0);
    if (!info.intersects) return;
    Doubles(info.firstPoint, 3);
    Doubles(info.secondPoint, 3);
    String(info.text);
  }
};

// Reads as the layout says: a short read consumes what is left and fails; a
// count that is negative or too large for the bytes left fails before the
// list is touched; lists are resized to their count before their elements
// are read into them.
class Reader {
 public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - pos_; }

  // A short read copies what is left to the start of the destination,
  // consumes it and fails. Fields are little-endian images, so an int or a
  // double that runs out keeps the bytes there were as its low bytes.
  bool Raw(void* destination, std::size_t n) {
    if (n > Left()) {
      if (Left() != 0) std::memcpy(destination, bytes_.data() + pos_, Left());
      pos_ = bytes_.size();
      return false;
    }
    if (n != 0) std::memcpy(destination, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool Byte(uint8_t& b) { return Raw(&b, 1); }
  bool Bool(bool& value) {
    uint8_t b;
    if (!Byte(b)) return false;
    value = b != 0;
    return true;
  }
  bool Int(int32_t& v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    const bool ok = Raw(b, 4);
    v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return ok;
  }
  bool Double(double& d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    const bool ok = Raw(b, 8);
    u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    std::memcpy(&d, &u, 8);
    return ok;
  }
  bool Doubles(double* d, int n) {
    for (int i = 0; i < n; ++i)
      if (!Double(d[i])) return false;
    return true;
  }
  // A negative count, or one larger than the bytes left, fails before the
  // list is touched; any other list is resized to its count and read in
  // place up to where the bytes run out.
  bool Count(int32_t& n) { return Int(n) && n >= 0 && static_cast<std::size_t>(n) <= Left(); }
  // A list resized to `n`, the bytes of its elements counted.
  template <typename T>
  void Resize(std::vector<T>& list, int32_t n) {
    resized_ += static_cast<uint64_t>(n) * sizeof(T);
    list.resize(static_cast<std::size_t>(n));
  }
  // The bytes of every list element the read made room for.
  uint64_t ResizedBytes() const { return resized_; }

  // Multibyte payloads only, and the UTF-16 ones whose characters are in
  // `wide_table` (pairs of a UTF-16 unit and its two GBK bytes, or one byte
  // below 0x80 mapping to itself).
  bool String(std::string& text) {
    bool wide;
    int32_t n = 0;
    if (!Bool(wide) || !Int(n)) return false;
    // A negative length, taken as unsigned, is longer than any rest.
    if (n < 0 || static_cast<std::size_t>(n) > Left()) {
      pos_ = bytes_.size();
      return false;
    }
    const std::string payload(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(pos_) + n);
    pos_ += static_cast<std::size_t>(n);
    std::string value;
    if (!wide) {
      value = payload.substr(0, payload.find('\0'));
    } else {
      for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
        const uint16_t unit = static_cast<uint8_t>(payload[i]) | static_cast<uint8_t>(payload[i + 1]) << 8;
        if (unit == 0) break;
        const std::string character = WideToGbk(unit);
        if (character.empty()) outside_table_ = true;
        value += character;
      }
    }
    text = ReverseByCharacter(value);
    return true;
  }

  bool Vertex(VertexInfo& v) {
    return Doubles(v.position, 3) && Doubles(v.normal, 3) && Double(v.u) && Double(v.v);
  }
  bool Triangle(TriangleInfo& t) {
    for (VertexInfo& v : t.vertices)
      if (!Vertex(v)) return false;
    return Int(t.reserved[0]) && Int(t.reserved[1]);
  }
  bool StringList(std::vector<std::string>& texts) {
    int32_t n = 0;
    if (!Count(n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      std::string t;
      if (!String(t)) return false;
      texts.push_back(t);
    }
    return true;
  }
  bool Record(DataBinExtention& r) {
    int32_t n = 0;
    if (!Raw(&r.id, 16) || !String(r.caption) || !String(r.type) || !Int(r.number)) return false;
    if (!Count(n)) return false;
    Resize(r.blocks, n);
    for (Bytes& b : r.blocks) {
      int32_t size = 0;
      if (!Count(size)) return false;
      b.resize(static_cast<std::size_t>(size));
      if (!Raw(b.data(), b.size())) return false;
    }
    if (!Count(n)) return false;
    Resize(r.children, n);
    for (DataBinExtention& c : r.children)
      if (!Record(c)) return false;
    return true;
  }
  bool Triangles(std::vector<TriangleInfo>& list) {
    int32_t n = 0;
    if (!Count(n)) return false;
    Resize(list, n);
    for (TriangleInfo& t : list)
      if (!Triangle(t)) return false;
    return true;
  }
  bool Mesh(MeshInfo& m) {
    int32_t n = 0;
    if (!Count(n)) return false;
    Resize(m.vertexChunks, n);
    for (auto& chunk : m.vertexChunks) {
      int32_t k = 0;
      if (!Count(k)) return false;
      Resize(chunk, k);
      for (VertexInfo& v : chunk)
        if (!Vertex(v)) return false;
    }
    if (!Count(n)) return false;
    Resize(m.triangleChunks, n);
    for (auto& chunk : m.triangleChunks) {
      int32_t k = 0;
      if (!Count(k)) return false;
      Resize(chunk, k);
      for (TriangleIndices& t : chunk)
        for (int32_t& i : t.index)
          if (!Int(i)) return false;
    }
    return Raw(m.colour.data(), 4) && Int(m.maxVerticesPerChunk) && Int(m.maxTrianglesPerChunk);
  }
  bool Text(TextInfo& t) {
    return Doubles(t.position, 3) && Doubles(t.direction, 3) && Doubles(t.normal, 3) && String(t.text) &&
           Double(t.height) && Double(t.factor) && String(t.text) && Raw(t.colour.data(), 4) && Double(t.param2);
  }
  bool Entity(EntityInfo& e) {
    int32_t n = 0;
    if (!String(e.name) || !Byte(e.flag) || !Raw(e.colour.data(), 4) || !Triangles(e.triangles)) return false;
    if (!Count(n)) return false;
    Resize(e.meshes, n);
    for (MeshInfo& m : e.meshes)
      if (!Mesh(m)) return false;
    if (!Count(n)) return false;
    Resize(e.texts, n);
    for (TextInfo& t : e.texts)
      if (!Text(t)) return false;
    if (!Record(e.customData)) return false;
    if (!Count(n)) return false;
    Resize(e.children, n);
    for (EntityInfo& c : e.children)
      if (!Entity(c)) return false;
    return true;
  }
  bool Insect(InsectInfo& info) {
    if (bytes_.size() < 4) return false;
    bool intersects;
    if (!String(info.firstPipe) || !String(info.secondPipe) || !Bool(intersects)) return false;
    info.intersects = intersects;
    if (!intersects) return true;
    return Doubles(info.firstPoint, 3) && Doubles(info.secondPoint, 3) && String(info.text);
  }

  // A few characters with their GBK bytes (from the code page's table).
  static std::string WideToGbk(uint16_t unit) {
    struct Pair {
      uint16_t unit;
      const char* gbk;
    };
    static const Pair kTable[] = {{0x4E2D, "\xD6\xD0"}, {0x6587, "\xCE\xC4"}, {0x7BA1, "\xB9\xDC"},
                                  {0x7EBF, "\xCF\xDF"}, {0x573A, "\xB3\xA1"}, {0x666F, "\xBE\xB0"},
                                  {0x78B0, "\xC5\xF6"}, {0x649E, "\xD7\xB2"}};
    if (unit < 0x80) return std::string(1, static_cast<char>(unit));
    for (const Pair& p : kTable)
      if (p.unit == unit) return p.gbk;
    return "";
  }

  // A UTF-16 string held a character this reader cannot convert: what it
  // read is not to be compared.
  bool OutsideTable() const { return outside_table_; }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
  bool outside_table_ = false;
  uint64_t resized_ = 0;
};

}  // namespace reference_codec

#endif  // QXVANT_TESTS_DATABLOCK_REFERENCE_CODEC_H_
