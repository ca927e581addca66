// A plain CDataBlockExt reads a record's fields straight at the position; a
// stream derived from it reads each through its virtual readers. Both must
// agree on every block, whole or not: the same result, the same fields
// filled (the same partly filled record on a failure) and the same position
// after the read. Every truncation of the encodings and many single-byte
// corruptions are read both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"

namespace {

using datablock::CDataBlockExt;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleInfo;
using Bytes = std::vector<uint8_t>;

// Delegates every reader to the base: same bytes, but every field goes
// through a virtual call.
class DelegatingStream : public CDataBlockExt {
 public:
  // Raised by each override before it hands on, through the comma operator, whose result is the
  // base reader's. ExpectAgree uses it to tell that the overrides were reached at all.
  int calls = 0;
  // The qualified call is what keeps this from recursing: it runs the base body directly, while
  // virtual calls made inside that body still come back to these overrides.
  bool ReadBytes(void* destination, int count) override { return ++calls, CDataBlockExt::ReadBytes(destination, count); }
  bool ReadInt32(int32_t& value) override { return ++calls, CDataBlockExt::ReadInt32(value); }
  bool ReadInt(int32_t& value) override { return ++calls, CDataBlockExt::ReadInt(value); }
  bool ReadString(std::string& text) override { return ++calls, CDataBlockExt::ReadString(text); }
  bool ReadDouble(double& value) override { return ++calls, CDataBlockExt::ReadDouble(value); }
  bool ReadBool(bool& value) override { return ++calls, CDataBlockExt::ReadBool(value); }
  bool ReadByte(uint8_t& value) override { return ++calls, CDataBlockExt::ReadByte(value); }
  bool ReadStringList(std::vector<std::string>& texts) override {
    return ++calls, CDataBlockExt::ReadStringList(texts);
  }
  bool ReadDataBinExtention(DataBinExtention& record) override {
    return ++calls, CDataBlockExt::ReadDataBinExtention(record);
  }
  bool ReadTriangles(std::vector<TriangleInfo>& triangles) override {
    return ++calls, CDataBlockExt::ReadTriangles(triangles);
  }
  bool ReadMesh(MeshInfo& mesh) override { return ++calls, CDataBlockExt::ReadMesh(mesh); }
  bool ReadText(TextInfo& text) override { return ++calls, CDataBlockExt::ReadText(text); }
  bool ReadEntity(EntityInfo& entity) override { return ++calls, CDataBlockExt::ReadEntity(entity); }
};

TextInfo Text(const std::string& s, double seed) {
  TextInfo t;
  t.position[0] = seed;
  t.direction[1] = seed + 1;
  t.normal[2] = -seed;
  t.text = s;
  t.height = 3.5 + seed;
  t.factor = 0.75;
  t.colour = {1, 2, 3, 4};
  t.param2 = seed * 2;
  return t;
}

// Recurses down to depth 0, which has no children. Record(2) holds Record(1) and a default record,
// and Record(1) holds Record(0) and another default, so five records are nested in three levels.
DataBinExtention Record(int depth) {
  DataBinExtention r;
  // Four different bytes, so a change of byte order or a shift by one byte shows.
  r.id.data1 = 0x01020304u + static_cast<uint32_t>(depth);
  r.id.data4[7] = 0xEE;
  r.caption = "\xB9\xDC\xCF\xDF" + std::to_string(depth);
  r.type = "CustomPipeInfo";
  r.number = -7 * depth;
  // The empty block in the middle checks that a zero length is read as a block of its own and that
  // the nine bytes after it still land in the third one.
  r.blocks = {Bytes{1, 2, 3}, Bytes{}, Bytes(9, 0xA5)};
  if (depth > 0) r.children = {Record(depth - 1), DataBinExtention()};
  return r;
}

// Three vertices, one triangle over them and an empty second list entry, which gives the reader
// both filled and zero element counts.
MeshInfo Mesh() {
  MeshInfo m;
  for (int i = 0; i < 3; ++i) {
    Qx3DViewAPI::VertexInfo v;
    v.position[0] = i;
    v.u = 0.5 * i;
    m.AddVertex(v);
  }
  Qx3DViewAPI::TriangleIndices t;
  t.index[0] = 0;
  t.index[1] = 1;
  t.index[2] = 2;
  m.AddTriangle(t);
  m.vertexChunks.emplace_back();  // an empty chunk
  m.colour = {9, 8, 7, 6};
  // Set after the vertices are added, so AddVertex ran with the default value and this 5 is just a
  // field to carry through.
  m.maxVerticesPerChunk = 5;
  return m;
}

// Covers every kind of nested record at once. Each level down to depth 0 pairs a filled child with
// a default one, so reading must go on correctly after an entity whose lists are empty.
EntityInfo Entity(int depth) {
  EntityInfo e;
  e.name = "Custom.\xB9\xDC_DN100_" + std::to_string(depth);
  e.flag = 3;
  e.colour = {10, 20, 30, 40};
  e.triangles.resize(2);
  // The first triangle stays default. These two values sit at the end of the second one, in its
  // last vertex and its last integer, where a wrong element size or a read that stops early would
  // show.
  e.triangles[1].vertices[2].v = 4.25;
  e.triangles[1].reserved[1] = 77;
  e.meshes = {Mesh(), MeshInfo()};
  e.texts = {Text("DN100", 1), Text("", 2)};
  e.customData = Record(1);
  if (depth > 0) e.children = {Entity(depth - 1), EntityInfo()};
  return e;
}

// The encoded fields of a read record, for comparison: the plain writer's
// bytes of it.
template <typename Write>
Bytes Image(Write&& write) {
  CDataBlockExt out;
  // EXPECT, since ASSERT needs a function returning void. After a failed write the bytes written
  // so far are still returned, and the test is already marked as failed.
  EXPECT_TRUE(write(out));
  return out.TakeBytes();
}

// One record type under test. Putting the read behind a function lets the same truncation and
// corruption loops run over all types without knowing them.
struct Kind {
  // Labels failures, and also picks out the string list, which the byte tally test skips by this
  // name.
  const char* name;
  // The valid block that the tests cut short and corrupt, always on a copy.
  Bytes encoded;
  // What a read of the whole block fills, as written again.
  Bytes whole;
  // Reads one record from `in` and gives the image of what it filled.
  std::function<bool(CDataBlockExt& in, Bytes& image)> read;
};

// The write lambdas capture locals by reference but run at once inside Image. The read lambdas are
// kept in the result, so they capture nothing and stay valid after this function returns.
std::vector<Kind> Kinds() {
  std::vector<Kind> kinds;
  // An ordinary text, an empty one, one of double-byte characters with ASCII after them, and a
  // lone lead byte with no trail byte.
  const std::vector<std::string> texts = {"a", "", "\xB9\xDC\xCF\xDF_1", "\xB4"};
  // Reading appends to the list it is given, so the expected result has five texts although the
  // block holds four.
  std::vector<std::string> appended = {"kept"};
  appended.insert(appended.end(), texts.begin(), texts.end());
  kinds.push_back({"string list", Image([&](CDataBlockExt& s) { return s.WriteStringList(texts); }),
                   Image([&](CDataBlockExt& s) { return s.WriteStringList(appended); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     // Starts with one entry, so a reader that cleared the list, or overwrote its
                     // start, would give a different image.
                     std::vector<std::string> read = {"kept"};
                     const bool ok = in.ReadStringList(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteStringList(read); });
                     return ok;
                   }});
  const DataBinExtention record = Record(2);
  kinds.push_back({"record", Image([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); }),
                   Image([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     // A fresh record: whatever a failed read did not reach keeps its default, so
                     // the image shows how far the read got.
                     DataBinExtention read;
                     const bool ok = in.ReadDataBinExtention(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteDataBinExtention(read); });
                     return ok;
                   }});
  // Two triangles. In the layout of reference_codec.h each takes three vertices of eight doubles
  // and two integers, 200 bytes, so with the leading count the block is 404 bytes.
  const std::vector<TriangleInfo> triangles = Entity(0).triangles;
  kinds.push_back({"triangles", Image([&](CDataBlockExt& s) { return s.WriteTriangles(triangles); }),
                   Image([&](CDataBlockExt& s) { return s.WriteTriangles(triangles); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     std::vector<TriangleInfo> read;
                     const bool ok = in.ReadTriangles(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteTriangles(read); });
                     return ok;
                   }});
  const MeshInfo mesh = Mesh();
  kinds.push_back({"mesh", Image([&](CDataBlockExt& s) { return s.WriteMesh(mesh); }),
                   Image([&](CDataBlockExt& s) { return s.WriteMesh(mesh); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     MeshInfo read;
                     const bool ok = in.ReadMesh(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteMesh(read); });
                     return ok;
                   }});
  // The layout in reference_codec.h stores the string twice, before the height and after the
  // factor, so the truncations fall in both copies.
  const TextInfo text = Text("\xB9\xDC DN150", 3);
  kinds.push_back({"text", Image([&](CDataBlockExt& s) { return s.WriteText(text); }),
                   Image([&](CDataBlockExt& s) { return s.WriteText(text); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     TextInfo read;
                     const bool ok = in.ReadText(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteText(read); });
                     return ok;
                   }});
  const EntityInfo entity = Entity(2);
  kinds.push_back({"entity", Image([&](CDataBlockExt& s) { return s.WriteEntity(entity); }),
                   Image([&](CDataBlockExt& s) { return s.WriteEntity(entity); }),
                   [](CDataBlockExt& in, Bytes& image) {
                     EntityInfo read;
                     const bool ok = in.ReadEntity(read);
                     image = Image([&](CDataBlockExt& s) { return s.WriteEntity(read); });
                     return ok;
                   }});
  return kinds;
}

// What must be equal between the two ways of reading. The image counts even when ok is false,
// since a failed read must leave the same partly filled record.
struct Outcome {
  bool ok;
  Bytes image;
  // Bytes not yet consumed, which stands for the position, as both streams read the same block.
  uint64_t left;
};

// Takes the stream by reference so that a derived one keeps its overrides. Remaining() is asked
// only after the read, as it reports where the read stopped.
Outcome ReadWith(CDataBlockExt& in, const Kind& kind, const Bytes& block) {
  in.AttachBlock(block);
  Outcome outcome;
  outcome.ok = kind.read(in, outcome.image);
  outcome.left = in.Remaining();
  return outcome;
}

// A failed ASSERT leaves only this function, so the calling loop goes on with its next block. Both
// streams are new each time, and nothing carries over from an earlier read.
void ExpectAgree(const Kind& kind, const Bytes& block, const std::string& what) {
  CDataBlockExt plain;
  DelegatingStream derived;
  const Outcome a = ReadWith(plain, kind, block);
  const Outcome b = ReadWith(derived, kind, block);
  ASSERT_EQ(a.ok, b.ok) << kind.name << ", " << what;
  ASSERT_EQ(a.left, b.left) << kind.name << ", " << what;
  ASSERT_EQ(a.image, b.image) << kind.name << ", " << what;
  // Guards the comparison itself: if no override had run, both reads would have taken the same
  // path and agreement would prove nothing.
  ASSERT_GT(derived.calls, 0);
}

TEST(PlainAndDerivedReadersTest, AgreeOnWholeAndEveryTruncatedBlock) {
  for (const Kind& kind : Kinds()) {
    // The whole block reads back and leaves nothing.
    CDataBlockExt plain;
    const Outcome whole = ReadWith(plain, kind, kind.encoded);
    EXPECT_TRUE(whole.ok) << kind.name;
    EXPECT_EQ(whole.left, 0u) << kind.name;
    EXPECT_EQ(whole.image, kind.whole) << kind.name;
    // The bounds are inclusive: n = 0 is the empty block and the last n is the whole one.
    for (std::size_t n = 0; n <= kind.encoded.size(); ++n) {
      const Bytes cut(kind.encoded.begin(), kind.encoded.begin() + static_cast<std::ptrdiff_t>(n));
      ExpectAgree(kind, cut, "cut at " + std::to_string(n));
      // Agreement alone would accept two readers that both succeed on a short block. Every strict
      // prefix lacks part of a needed field, so the read must also fail.
      if (n < kind.encoded.size()) {
        CDataBlockExt in;
        EXPECT_FALSE(ReadWith(in, kind, cut).ok) << kind.name << ", cut at " << n;
      }
    }
  }
}

TEST(PlainAndDerivedReadersTest, AgreeOnCorruptedBlocks) {
  std::mt19937 rng(17);
  // Values at the edges: small counts and flags, 0x7F and 0x80 around the sign bit when they land
  // in an integer's top byte, and 0xB9, a lead byte used in the texts.
  const uint8_t values[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xB9, 0xFF};
  for (const Kind& kind : Kinds()) {
    for (int trial = 0; trial < 2000; ++trial) {
      Bytes block = kind.encoded;
      // One to three changes, which may hit the same byte twice or write the value already there.
      // A trial can thus leave a valid block, so only agreement is checked, not failure.
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < changes; ++c) {
        const std::size_t at = rng() % block.size();
        // About half the changes come from the table and the rest are random bytes. sizeof gives
        // the number of entries because each is one byte.
        block[at] = rng() % 2 == 0 ? values[rng() % sizeof values] : static_cast<uint8_t>(rng());
      }
      ExpectAgree(kind, block, "trial " + std::to_string(trial));
    }
  }
}

}  // namespace

// A derived stream sees every byte of a record through the stream's own
// virtual readers and writers (raw bytes, integers, doubles, strings): the
// bytes that pass through them add up to the whole block, written or read.
class TallyStream : public CDataBlockExt {
 public:
  // Counts what was asked for, not what succeeded, so the total means something only after a
  // successful read or write. It also comes out too high if one counted call reaches another for
  // the same bytes.
  std::size_t bytes = 0;
  bool WriteBytes(const void* data, int count) override {
    bytes += static_cast<std::size_t>(count);
    return CDataBlockExt::WriteBytes(data, count);
  }
  bool WriteInt32(int32_t value) override { return bytes += 4, CDataBlockExt::WriteInt32(value); }
  bool WriteInt(int32_t value) override { return bytes += 4, CDataBlockExt::WriteInt(value); }
  bool WriteDouble(double value) override { return bytes += 8, CDataBlockExt::WriteDouble(value); }
  // Besides the text there are a flag byte, a four-byte length and a closing zero: "DN100" counts
  // as 11.
  bool WriteString(const std::string& text) override {
    bytes += 6 + text.size();
    return CDataBlockExt::WriteString(text);
  }
  // Single-byte reads have no override here, so an entity's flag byte enters the tally only by
  // passing through this one.
  bool ReadBytes(void* destination, int count) override {
    bytes += static_cast<std::size_t>(count);
    return CDataBlockExt::ReadBytes(destination, count);
  }
  bool ReadInt32(int32_t& value) override { return bytes += 4, CDataBlockExt::ReadInt32(value); }
  bool ReadInt(int32_t& value) override { return bytes += 4, CDataBlockExt::ReadInt(value); }
  bool ReadDouble(double& value) override { return bytes += 8, CDataBlockExt::ReadDouble(value); }
  bool ReadString(std::string& text) override {
    const bool ok = CDataBlockExt::ReadString(text);
    // Added after the read, as the size is known only then. It equals the stored size because the
    // texts in these blocks hold no zero byte that would cut them short.
    bytes += 6 + text.size();
    return ok;
  }
};

TEST(PlainAndDerivedReadersTest, DerivedStreamSeesEveryByteThroughItsReadersAndWriters) {
  for (const Kind& kind : Kinds()) {
    if (std::string(kind.name) == "string list") continue;  // its texts go through ReadString, one by one
    SCOPED_TRACE(kind.name);
    TallyStream in;
    Bytes image;
    in.AttachBlock(kind.encoded);
    ASSERT_TRUE(kind.read(in, image));
    EXPECT_EQ(in.bytes, kind.encoded.size());
  }
  const EntityInfo entity = Entity(2);
  TallyStream out;
  ASSERT_TRUE(out.WriteEntity(entity));
  EXPECT_EQ(out.bytes, out.GetDataLength());
  // The tally would not notice bytes in the wrong order, so the content is compared with the plain
  // writer's too.
  EXPECT_EQ(out.TakeBytes(), Image([&](CDataBlockExt& s) { return s.WriteEntity(entity); }));
  const MeshInfo mesh = Mesh();
  // A separate stream, so its tally starts at zero, with the mesh as the outermost record instead
  // of one inside an entity.
  TallyStream mesh_out;
  ASSERT_TRUE(mesh_out.WriteMesh(mesh));
  EXPECT_EQ(mesh_out.bytes, mesh_out.GetDataLength());
}
