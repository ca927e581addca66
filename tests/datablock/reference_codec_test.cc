// The real codec against the plain one of reference_codec.h, on seeded random
// records (GBK texts, empty lists, empty blocks) and on every truncation and
// random corruption of their blocks: the same bytes out, the same records in,
// the same failures.
#include "tests/datablock/reference_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/insect_info.h"

namespace {

using namespace reference_codec;
using datablock::CDataBlockExt;

// Field by field; doubles by their bits, so NaN payloads count too.
bool Same(const std::string& a, const std::string& b) { return a == b; }
bool Same(const uint8_t& a, const uint8_t& b) { return a == b; }
bool Same(const VertexInfo& a, const VertexInfo& b);
bool Same(const TriangleIndices& a, const TriangleIndices& b);
bool Same(const MeshInfo& a, const MeshInfo& b);
bool Same(const TextInfo& a, const TextInfo& b);
bool Same(const DataBinExtention& a, const DataBinExtention& b);
bool Same(const EntityInfo& a, const EntityInfo& b);
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b);
bool Same(const double* a, const double* b, int n) { return std::memcmp(a, b, sizeof(double) * n) == 0; }
bool Same(const VertexInfo& a, const VertexInfo& b) {
  return Same(a.position, b.position, 3) && Same(a.normal, b.normal, 3) && Same(&a.u, &b.u, 1) &&
         Same(&a.v, &b.v, 1);
}
bool Same(const TriangleInfo& a, const TriangleInfo& b) {
  for (int i = 0; i < 3; ++i)
    if (!Same(a.vertices[i], b.vertices[i])) return false;
  return a.reserved[0] == b.reserved[0] && a.reserved[1] == b.reserved[1];
}
bool Same(const TriangleIndices& a, const TriangleIndices& b) {
  return std::memcmp(a.index, b.index, sizeof a.index) == 0;
}
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}
bool Same(const MeshInfo& a, const MeshInfo& b) {
  return Same(a.vertexChunks, b.vertexChunks) && Same(a.triangleChunks, b.triangleChunks) &&
         a.colour == b.colour && a.maxVerticesPerChunk == b.maxVerticesPerChunk &&
         a.maxTrianglesPerChunk == b.maxTrianglesPerChunk;
}
bool Same(const TextInfo& a, const TextInfo& b) {
  return Same(a.position, b.position, 3) && Same(a.direction, b.direction, 3) && Same(a.normal, b.normal, 3) &&
         a.text == b.text && Same(&a.height, &b.height, 1) && Same(&a.factor, &b.factor, 1) &&
         a.param1 == b.param1 && a.colour == b.colour && Same(&a.param2, &b.param2, 1) && a.param3 == b.param3 &&
         a.param4 == b.param4;
}
bool Same(const DataBinExtention& a, const DataBinExtention& b) {
  return a.id == b.id && a.caption == b.caption && a.type == b.type && a.number == b.number &&
         Same(a.blocks, b.blocks) && Same(a.children, b.children);
}
bool Same(const EntityInfo& a, const EntityInfo& b) {
  return a.name == b.name && a.flag == b.flag && a.colour == b.colour && Same(a.triangles, b.triangles) &&
         Same(a.meshes, b.meshes) && Same(a.texts, b.texts) && Same(a.customData, b.customData) &&
         Same(a.children, b.children);
}
bool Same(const InsectInfo& a, const InsectInfo& b) {
  return a.firstPipe == b.firstPipe && a.secondPipe == b.secondPipe && a.intersects == b.intersects &&
         Same(a.firstPoint, b.firstPoint, 3) && Same(a.secondPoint, b.secondPoint, 3) && a.text == b.text;
}

class RandomRecords {
 public:
  explicit RandomRecords(uint32_t seed) : rng_(seed) {}

  bool lone_leads = false;

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  uint8_t AnyByte() { return static_cast<uint8_t>(rng_()); }

  // Single bytes, GBK characters (trail bytes such as '_', '\' and '@'
  // included) and the module's own Chinese words; never a zero byte.
  std::string Text() {
    static const char* const kWords[] = {"场景", ".", "_", "管线", "Custom", "BlockEntity", "碰撞信息"};
    std::string out;
    const int n = Below(4) == 0 ? 0 : Below(12);
    for (int i = 0; i < n; ++i) {
      switch (Below(4)) {
        case 0:
          out += static_cast<char>(1 + Below(0x7F));
          break;
        case 1: {
          // Below 0x40 is no GBK trail byte, but a lead byte takes it along.
          static const uint8_t kTrails[] = {0x40, 0x5C, 0x5F, 0x7E, 0x80, 0xA1, 0xFE, '.', '0'};
          out += static_cast<char>(0x81 + Below(0x7E));
          out += static_cast<char>(Below(2) ? kTrails[Below(9)] : 0x80 + Below(0x7F));
          break;
        }
        case 2:
          out += kWords[Below(7)];
          break;
        default:
          out += static_cast<char>('a' + Below(26));
      }
    }
    // A lead byte with no trail: it pairs with another byte once reversed, so
    // such a text does not come back as it was.
    if (lone_leads && Below(16) == 0) out += static_cast<char>(0x81 + Below(0x7E));
    return out;
  }
  double Double() {
    switch (Below(6)) {
      case 0:
        return 0.0;
      case 1: {
        uint64_t bits = static_cast<uint64_t>(rng_()) << 32 | rng_();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
      }
      default:
        return (static_cast<double>(rng_()) - 2147483648.0) / 1024.0;
    }
  }
  void Doubles(double* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = Double();
  }
  Qx3DViewAPI::Colour Colour() { return {AnyByte(), AnyByte(), AnyByte(), AnyByte()}; }
  int32_t Int() { return static_cast<int32_t>(rng_()); }

  VertexInfo Vertex() {
    VertexInfo v;
    Doubles(v.position, 3);
    Doubles(v.normal, 3);
    v.u = Double();
    v.v = Double();
    return v;
  }
  TriangleInfo Triangle() {
    TriangleInfo t;
    for (VertexInfo& v : t.vertices) v = Vertex();
    t.reserved[0] = Int();
    t.reserved[1] = Int();
    return t;
  }
  MeshInfo Mesh() {
    MeshInfo m;
    m.vertexChunks.resize(static_cast<std::size_t>(Below(3)));
    for (auto& chunk : m.vertexChunks)
      for (int i = Below(4); i > 0; --i) chunk.push_back(Vertex());
    m.triangleChunks.resize(static_cast<std::size_t>(Below(3)));
    for (auto& chunk : m.triangleChunks)
      for (int i = Below(4); i > 0; --i) chunk.push_back(TriangleIndices{{Int(), Int(), Int()}});
    m.colour = Colour();
    m.maxVerticesPerChunk = Int();
    m.maxTrianglesPerChunk = Int();
    return m;
  }
  TextInfo Text3() {
    TextInfo t;
    Doubles(t.position, 3);
    Doubles(t.direction, 3);
    Doubles(t.normal, 3);
    t.text = Text();
    t.height = Double();
    t.factor = Double();
    t.colour = Colour();
    t.param2 = Double();
    return t;
  }
  DataBinExtention Record(int depth) {
    DataBinExtention r;
    for (int i = 0; i < 16; ++i) reinterpret_cast<uint8_t*>(&r.id)[i] = Below(3) ? AnyByte() : 0;
    r.caption = Text();
    r.type = Text();
    r.number = Int();
    for (int i = Below(4); i > 0; --i) {
      Bytes block(static_cast<std::size_t>(Below(3) ? Below(20) : 0));
      for (uint8_t& b : block) b = AnyByte();
      r.blocks.push_back(block);
    }
    if (depth > 0)
      for (int i = Below(3); i > 0; --i) r.children.push_back(Record(depth - 1));
    return r;
  }
  EntityInfo Entity(int depth) {
    EntityInfo e;
    e.name = Text();
    e.flag = AnyByte();
    e.colour = Colour();
    for (int i = Below(3); i > 0; --i) e.triangles.push_back(Triangle());
    for (int i = Below(3); i > 0; --i) e.meshes.push_back(Mesh());
    for (int i = Below(3); i > 0; --i) e.texts.push_back(Text3());
    if (Below(2)) e.customData = Record(1);
    if (depth > 0)
      for (int i = Below(3); i > 0; --i) e.children.push_back(Entity(depth - 1));
    return e;
  }
  InsectInfo Insect() {
    InsectInfo info;
    info.firstPipe = Text();
    info.secondPipe = Text();
    info.intersects = Below(3) != 0;
    if (info.intersects) {
      Doubles(info.firstPoint, 3);
      Doubles(info.secondPoint, 3);
      info.text = Text();
    }
    return info;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = Below(5); i > 0; --i) texts.push_back(Text());
    return texts;
  }

 private:
  std::mt19937 rng_;
};

// One record kind: how the reference writes and reads it, how the real
// codec does, and a random record of it.
template <typename T>
struct Kind {
  void (Writer::*ref_write)(const T&);
  bool (Reader::*ref_read)(T&);
  bool (CDataBlockExt::*write)(const T&);
  bool (CDataBlockExt::*read)(T&);
};

std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

// A stream of a class of its own: the records go through its virtual
// readers and writers instead of straight at the position.
class DerivedStream : public CDataBlockExt {};

template <typename Stream, typename T>
Bytes RealBytes(const Kind<T>& kind, const T& record) {
  Stream stream;
  EXPECT_TRUE((stream.*kind.write)(record));
  return stream.TakeBytes();
}

template <typename T>
Bytes ReferenceBytes(const Kind<T>& kind, const T& record) {
  Writer w;
  (w.*kind.ref_write)(record);
  return w.bytes;
}

// Reads `bytes` into a copy of `start` both ways: the same answer and the
// same record, after a failed read too (each list resized to its count and
// read up to where the bytes ran out, each field holding what was there of
// it).
template <typename T, typename Stream = CDataBlockExt>
void ExpectSameRead(const Kind<T>& kind, const Bytes& bytes, const T& start, const char* what, int round) {
  T real = start;
  T ref = start;
  Stream stream;
  stream.AttachBlock(bytes);
  const bool real_ok = (stream.*kind.read)(real);
  Reader reader(bytes);
  const bool ref_ok = (reader.*kind.ref_read)(ref);
  if (reader.OutsideTable()) return;
  ASSERT_EQ(real_ok, ref_ok) << what << " round " << round << ": " << Hex(bytes);
  // A failed read leaves the same partly read record, as long as the lists
  // it made room for stay within the reader's budget (twice the block and
  // 4 KB), beyond which it makes only the elements it can read.
  if (real_ok || reader.ResizedBytes() <= 2 * static_cast<uint64_t>(bytes.size()) + 4096) {
    ASSERT_TRUE(Same(real, ref)) << what << " round " << round << (real_ok ? "" : " (failed)") << ": " << Hex(bytes);
  }
  if (std::is_same<Stream, CDataBlockExt>::value) ExpectSameRead<T, DerivedStream>(kind, bytes, start, what, round);
}

// A count field set to a count that cannot be met, or to one more or less.
void SetCountAt(Bytes& bytes, std::size_t at, uint32_t count) {
  for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<uint8_t>(count >> (8 * i));
}

template <typename T, typename Make>
void CompareKind(const Kind<T>& kind, Make make, const char* what, int rounds) {
  RandomRecords random(20261225);
  for (int round = 0; round < rounds; ++round) {
    random.lone_leads = round % 2 == 1;
    const T record = make(random);
    const Bytes ref = ReferenceBytes(kind, record);
    // (A text that ends in a lone lead byte is the writer's own to arrange
    // so that what it writes reads back as that text where any form does.)
    if (!random.lone_leads) {
      ASSERT_EQ(Hex(RealBytes<CDataBlockExt>(kind, record)), Hex(ref)) << what << " round " << round;
      ASSERT_EQ(Hex(RealBytes<DerivedStream>(kind, record)), Hex(ref)) << what << " round " << round;
    }

    // Whole, then every truncation, into a fresh record and into another
    // record read before.
    const T other = make(random);
    T back;
    ExpectSameRead(kind, ref, T(), what, round);
    if (!random.lone_leads) {
      CDataBlockExt stream;
      stream.AttachBlock(ref);
      ASSERT_TRUE((stream.*kind.read)(back)) << what << " round " << round;
      ASSERT_TRUE(Same(back, record)) << what << " round " << round;
    }
    ExpectSameRead(kind, ref, other, what, round);
    // Every truncation of a small block, a sample of a large one's.
    const bool every_cut = ref.size() <= 200;
    for (std::size_t k = 0; k < (every_cut ? ref.size() : 200); ++k) {
      const std::size_t cut = every_cut ? k : static_cast<std::size_t>(random.Below(static_cast<int>(ref.size())));
      const Bytes prefix(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(cut));
      ExpectSameRead(kind, prefix, T(), what, round);
    }
    // Random corruptions: a byte, or four bytes set to a huge, negative or
    // nearly right count, so that counts, lengths and flags go astray.
    static const uint32_t kCounts[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0, 1, 2, 5, 200};
    for (int k = 0; k < 16 && !ref.empty(); ++k) {
      Bytes bad = ref;
      const auto at = static_cast<std::size_t>(random.Below(static_cast<int>(bad.size())));
      if (k % 2 == 0) {
        bad[at] = random.AnyByte();
      } else {
        SetCountAt(bad, at, kCounts[random.Below(8)]);
      }
      ExpectSameRead(kind, bad, T(), what, round);
    }
  }
}

TEST(ReferenceCodecTest, StringListsMatchBothWays) {
  const Kind<std::vector<std::string>> kind{&Writer::StringList, &Reader::StringList,
                                            &CDataBlockExt::WriteStringList, &CDataBlockExt::ReadStringList};
  CompareKind(kind, [](RandomRecords& r) { return r.Texts(); }, "strings", 600);
}

TEST(ReferenceCodecTest, DataBinExtentionTreesMatchBothWays) {
  const Kind<DataBinExtention> kind{&Writer::Record, &Reader::Record, &CDataBlockExt::WriteDataBinExtention,
                                    &CDataBlockExt::ReadDataBinExtention};
  CompareKind(kind, [](RandomRecords& r) { return r.Record(2); }, "record", 100);
}

TEST(ReferenceCodecTest, TriangleListsMatchBothWays) {
  const Kind<std::vector<TriangleInfo>> kind{&Writer::Triangles, &Reader::Triangles,
                                             &CDataBlockExt::WriteTriangles, &CDataBlockExt::ReadTriangles};
  CompareKind(kind, [](RandomRecords& r) {
    std::vector<TriangleInfo> list;
    for (int i = r.Below(4); i > 0; --i) list.push_back(r.Triangle());
    return list;
  }, "triangles", 100);
}

TEST(ReferenceCodecTest, MeshesMatchBothWays) {
  const Kind<MeshInfo> kind{&Writer::Mesh, &Reader::Mesh, &CDataBlockExt::WriteMesh, &CDataBlockExt::ReadMesh};
  CompareKind(kind, [](RandomRecords& r) { return r.Mesh(); }, "mesh", 200);
}

TEST(ReferenceCodecTest, TextsMatchBothWays) {
  const Kind<TextInfo> kind{&Writer::Text, &Reader::Text, &CDataBlockExt::WriteText, &CDataBlockExt::ReadText};
  CompareKind(kind, [](RandomRecords& r) { return r.Text3(); }, "text", 400);
}

TEST(ReferenceCodecTest, EntityTreesMatchBothWays) {
  const Kind<EntityInfo> kind{&Writer::Entity, &Reader::Entity, &CDataBlockExt::WriteEntity,
                              &CDataBlockExt::ReadEntity};
  CompareKind(kind, [](RandomRecords& r) { return r.Entity(2); }, "entity", 30);
}

TEST(ReferenceCodecTest, InsectInfoMatchesBothWays) {
  RandomRecords random(7);
  for (int round = 0; round < 1000; ++round) {
    random.lone_leads = round % 2 == 1;
    const InsectInfo info = random.Insect();
    Writer w;
    w.Insect(info);
    Bytes real;
    ASSERT_TRUE(QxVantAppAsynchCMDManager::EncodeInsectInfo(info, real));
    if (!random.lone_leads) { ASSERT_EQ(Hex(real), Hex(w.bytes)) << round; }
    InsectInfo fresh;
    ASSERT_TRUE(QxVantAppAsynchCMDManager::DecodeInsectInfo(real, fresh)) << round;
    if (!random.lone_leads) { ASSERT_TRUE(Same(fresh, info)) << round; }
    const InsectInfo before = random.Insect();
    for (std::size_t cut = 0; cut <= w.bytes.size(); ++cut) {
      Bytes block(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      if (cut == w.bytes.size() && random.Below(2)) block.push_back(random.AnyByte());  // bytes after it
      InsectInfo got = before;
      InsectInfo want = before;
      Reader reader(block);
      const bool want_ok = reader.Insect(want);
      ASSERT_EQ(QxVantAppAsynchCMDManager::DecodeInsectInfo(block, got), want_ok) << round << " cut " << cut;
      // A damaged block leaves what was read before it ran out.
      ASSERT_TRUE(Same(got, want)) << round << " cut " << cut;
    }
  }
}

// The second string form: UTF-16 little-endian, to its first zero unit.
TEST(ReferenceCodecTest, WideStringsMatch) {
  RandomRecords random(11);
  const uint16_t kUnits[] = {'a', 'Z', '_', '.', 0x4E2D, 0x6587, 0x7BA1, 0x7EBF, 0x573A, 0x666F, 0x78B0, 0x649E};
  for (int round = 0; round < 2000; ++round) {
    Bytes payload;
    for (int i = random.Below(8); i > 0; --i) {
      const uint16_t unit = kUnits[random.Below(12)];
      payload.push_back(static_cast<uint8_t>(unit));
      payload.push_back(static_cast<uint8_t>(unit >> 8));
    }
    const bool terminated = random.Below(2) != 0;
    if (terminated) payload.insert(payload.end(), {0, 0});
    if (terminated && random.Below(4) == 0)
      for (int i = random.Below(5); i > 0; --i) payload.push_back(random.AnyByte());
    Writer w;
    w.Byte(static_cast<uint8_t>(1 + random.Below(255)));
    w.Int(static_cast<int32_t>(payload.size()));
    w.Raw(payload.data(), payload.size());
    std::string want = "unchanged";
    std::string got = want;
    Reader reader(w.bytes);
    const bool want_ok = reader.String(want);
    ASSERT_FALSE(reader.OutsideTable());
    datablock::CDataBlockFile stream;
    stream.AttachBlock(w.bytes);
    ASSERT_EQ(stream.ReadString(got), want_ok) << round;
    ASSERT_EQ(got, want) << round;
  }
}

}  // namespace

// Random programs of typed writes, read back by the same program of typed
// reads from whole, truncated and damaged blocks: the same bytes, the same
// answers read by read (a failed read leaves the stream at its end), the
// same values, and what ReadBytes copies before it fails.
TEST(ReferenceCodecTest, StreamValueProgramsMatch) {
  enum Op { kBool, kInt, kInt32, kDouble, kString, kBytes, kOps };
  RandomRecords random(3);
  for (int round = 0; round < 1500; ++round) {
    std::vector<int> ops;
    for (int i = 1 + random.Below(8); i > 0; --i) ops.push_back(random.Below(kOps));
    Writer w;
    datablock::CDataBlockFile out;
    for (int op : ops) {
      switch (op) {
        case kBool: {
          const bool b = random.Below(2) != 0;
          w.Byte(b ? 1 : 0);
          out.WriteBool(b);
          break;
        }
        case kInt:
        case kInt32: {
          const int32_t v = random.Int();
          w.Int(v);
          op == kInt ? out.WriteInt(v) : out.WriteInt32(v);
          break;
        }
        case kDouble: {
          const double d = random.Double();
          w.Double(d);
          out.WriteDouble(d);
          break;
        }
        case kString: {
          const std::string t = random.Text();
          w.String(t);
          ASSERT_TRUE(out.WriteString(t));
          break;
        }
        default: {
          Bytes raw(static_cast<std::size_t>(random.Below(12)));
          for (uint8_t& b : raw) b = random.AnyByte();
          w.Raw(raw.data(), raw.size());
          ASSERT_TRUE(out.WriteBytes(raw.data(), static_cast<int>(raw.size())));
        }
      }
    }
    ASSERT_EQ(out.GetDataLength(), w.bytes.size());
    const Bytes written = out.TakeBytes();
    ASSERT_EQ(Hex(written), Hex(w.bytes)) << round;

    for (int variant = 0; variant < 3; ++variant) {
      Bytes block = written;
      if (variant == 1) block.resize(static_cast<std::size_t>(random.Below(static_cast<int>(block.size()) + 1)));
      if (variant == 2 && !block.empty()) {
        block[static_cast<std::size_t>(random.Below(static_cast<int>(block.size())))] = random.AnyByte();
      }
      datablock::CDataBlockFile in;
      in.AttachBlock(block);
      Reader reader(block);
      for (std::size_t i = 0; i < ops.size(); ++i) {
        bool ok = false;
        bool want = false;
        switch (ops[i]) {
          case kBool: {
            bool a = false, b = false;
            ok = in.ReadBool(a);
            want = reader.Bool(b);
            if (ok && want) { ASSERT_EQ(a, b); }
            break;
          }
          case kInt:
          case kInt32: {
            // Also on a short read: the bytes left over the start value.
            int32_t a = -0x12345679, b = a;
            ok = ops[i] == kInt ? in.ReadInt(a) : in.ReadInt32(a);
            want = reader.Int(b);
            ASSERT_EQ(a, b);
            break;
          }
          case kDouble: {
            double a = -1.0 / 3, b = a;
            ok = in.ReadDouble(a);
            want = reader.Double(b);
            ASSERT_TRUE(Same(&a, &b, 1));
            break;
          }
          case kString: {
            std::string a = "before", b = "before";
            ok = in.ReadString(a);
            want = reader.String(b);
            if (reader.OutsideTable()) goto next_variant;
            ASSERT_EQ(a, b) << round;  // unchanged when it fails
            break;
          }
          default: {
            // The length the writer used is not known here: any short count.
            const auto n = static_cast<std::size_t>(random.Below(12));
            Bytes a(n, 0xAA), b(n, 0xAA);
            ok = in.ReadBytes(a.data(), static_cast<int>(n));
            // What is left goes to the start of the destination, then fails.
            const std::size_t left = reader.Left();
            const std::size_t k = n < left ? n : left;
            Bytes rest(k);
            want = n <= left;
            reader.Raw(rest.data(), k);
            std::copy(rest.begin(), rest.end(), b.begin());
            ASSERT_EQ(Hex(a), Hex(b)) << round;
          }
        }
        ASSERT_EQ(ok, want) << round << " variant " << variant << " read " << i << ": " << Hex(block);
        ASSERT_EQ(in.Position(), block.size() - reader.Left()) << round << " read " << i << " op " << ops[i] << ": " << Hex(block);
      }
    next_variant:;
    }
  }
}
