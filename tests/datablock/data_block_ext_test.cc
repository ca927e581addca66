#include "qxvant/codec/data_block_ext.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::B;
using datablock_test::Bytes;
using datablock_test::Cat;
using datablock_test::Int;
using datablock_test::kEmptyRecord;
using datablock_test::RecordHead;
using datablock_test::Str;
using datablock_test::Zeros;
using Qx3DViewAPI::TriangleIndices;
using Qx3DViewAPI::VertexInfo;

template <typename Fn>
Bytes Encode(Fn&& write) {
  CDataBlockExt out;
  EXPECT_TRUE(write(out));
  return out.TakeBytes();
}

// ---------------------------------------------------------------- samples

VertexInfo Vertex(double seed) {
  VertexInfo v;
  v.position[0] = seed;
  v.position[1] = seed + 0.5;
  v.position[2] = -seed;
  v.normal[0] = 0.25;
  v.u = seed * 2;
  v.v = seed * 3;
  return v;
}

TriangleInfo Triangle(double seed) {
  TriangleInfo t;
  for (int i = 0; i < 3; ++i) t.vertices[i] = Vertex(seed + i);
  t.reserved[0] = static_cast<int32_t>(seed);
  t.reserved[1] = -7;
  return t;
}

MeshInfo Mesh() {
  MeshInfo mesh;
  mesh.maxVerticesPerChunk = 3;
  mesh.maxTrianglesPerChunk = 2;
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(mesh.AddVertex(Vertex(i)));
  for (int i = 0; i < 5; ++i) {
    TriangleIndices t;
    t.index[0] = i;
    t.index[1] = i + 1;
    t.index[2] = -i;
    EXPECT_TRUE(mesh.AddTriangle(t));
  }
  mesh.colour = {1, 2, 3, 4};
  return mesh;
}

TextInfo Text(const std::string& s) {
  TextInfo text;
  text.position[0] = 1;
  text.direction[1] = 2;
  text.normal[2] = 3;
  text.text = s;
  text.height = 2.5;
  text.factor = 0.75;
  text.colour = {9, 8, 7, 6};
  text.param2 = 1.25;
  return text;
}

DataBinExtention Record(int depth) {
  DataBinExtention r;
  r.id = QxVant::ID(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
  r.caption = "\xB9\xDC\xCF\xDF" "caption";  // 管线caption
  r.type = "CustomPipeInfo";
  r.number = -3 - depth;
  r.blocks = {B({1, 2, 3}), B({}), B({0xFF})};
  if (depth > 0) r.children = {Record(depth - 1), DataBinExtention()};
  return r;
}

EntityInfo Entity(int depth) {
  EntityInfo e;
  e.name = "A_\xB4\x5F_" + std::to_string(depth);
  e.flag = 3;
  e.colour = {10, 20, 30, 40};
  e.triangles = {Triangle(1), Triangle(2)};
  e.meshes = {Mesh(), MeshInfo()};
  e.texts = {Text("DN100"), Text("")};
  e.customData = Record(1);
  if (depth > 0) e.children = {Entity(depth - 1), EntityInfo()};
  return e;
}

// ------------------------------------------------------------- comparison

void ExpectSame(const VertexInfo& a, const VertexInfo& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

void ExpectSame(const TriangleInfo& a, const TriangleInfo& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

void ExpectSame(const MeshInfo& a, const MeshInfo& b) {
  ASSERT_EQ(a.vertexChunks.size(), b.vertexChunks.size());
  for (std::size_t c = 0; c < a.vertexChunks.size(); ++c) {
    ASSERT_EQ(a.vertexChunks[c].size(), b.vertexChunks[c].size());
    for (std::size_t i = 0; i < a.vertexChunks[c].size(); ++i) ExpectSame(a.vertexChunks[c][i], b.vertexChunks[c][i]);
  }
  ASSERT_EQ(a.triangleChunks.size(), b.triangleChunks.size());
  for (std::size_t c = 0; c < a.triangleChunks.size(); ++c) {
    ASSERT_EQ(a.triangleChunks[c].size(), b.triangleChunks[c].size());
    EXPECT_EQ(std::memcmp(a.triangleChunks[c].data(), b.triangleChunks[c].data(), a.triangleChunks[c].size() * 12), 0);
  }
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.maxVerticesPerChunk, b.maxVerticesPerChunk);
  EXPECT_EQ(a.maxTrianglesPerChunk, b.maxTrianglesPerChunk);
}

void ExpectSame(const TextInfo& a, const TextInfo& b) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.position[i], b.position[i]);
    EXPECT_EQ(a.direction[i], b.direction[i]);
    EXPECT_EQ(a.normal[i], b.normal[i]);
  }
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.factor, b.factor);
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.param2, b.param2);
  EXPECT_EQ(a.param1, b.param1);
  EXPECT_EQ(a.param3, b.param3);
  EXPECT_EQ(a.param4, b.param4);
}

void ExpectSame(const DataBinExtention& a, const DataBinExtention& b) {
  EXPECT_TRUE(a.id == b.id);
  EXPECT_EQ(a.caption, b.caption);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.blocks, b.blocks);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) ExpectSame(a.children[i], b.children[i]);
}

void ExpectSame(const EntityInfo& a, const EntityInfo& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.colour, b.colour);
  ASSERT_EQ(a.triangles.size(), b.triangles.size());
  for (std::size_t i = 0; i < a.triangles.size(); ++i) ExpectSame(a.triangles[i], b.triangles[i]);
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (std::size_t i = 0; i < a.meshes.size(); ++i) ExpectSame(a.meshes[i], b.meshes[i]);
  ASSERT_EQ(a.texts.size(), b.texts.size());
  for (std::size_t i = 0; i < a.texts.size(); ++i) ExpectSame(a.texts[i], b.texts[i]);
  ExpectSame(a.customData, b.customData);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) ExpectSame(a.children[i], b.children[i]);
}

// -------------------------------------------- plain and derived writers

// A stream derived from CDataBlockExt sees every field through its virtual
// writers; the plain stream encodes a record's fields in one piece. Both
// give the same bytes.
class CountingStream : public CDataBlockExt {
 public:
  int calls = 0;
  bool WriteBytes(const void* data, int count) override { return ++calls, CDataBlockExt::WriteBytes(data, count); }
  bool WriteInt32(int32_t value) override { return ++calls, CDataBlockExt::WriteInt32(value); }
  bool WriteInt(int32_t value) override { return ++calls, CDataBlockExt::WriteInt(value); }
  bool WriteString(const std::string& text) override { return ++calls, CDataBlockExt::WriteString(text); }
  bool WriteDouble(double value) override { return ++calls, CDataBlockExt::WriteDouble(value); }
  bool WriteByte(uint8_t value) override { return ++calls, CDataBlockExt::WriteByte(value); }
};

TEST(PlainAndDerivedWritersTest, GiveTheSameBytes) {
  DataBinExtention big_blocks;
  big_blocks.caption = std::string(200, 'c');
  big_blocks.blocks = {Bytes(5000, 0xA5), B({}), Bytes(64, 1)};
  EntityInfo long_name;
  long_name.name = std::string(100, '\xB9') + "x";  // a long GBK name, odd length
  long_name.meshes.resize(1);  // a mesh without chunks
  long_name.children = {Entity(0), EntityInfo(), long_name};
  const struct {
    const char* name;
    std::vector<DataBinExtention> records;
    std::vector<EntityInfo> entities;
  } cases[] = {
      {"empty record", {DataBinExtention()}, {}},
      {"record with blocks", {Record(0)}, {}},
      {"nested records", {Record(3)}, {}},
      {"large blocks and caption", {big_blocks, Record(1)}, {}},
      {"empty entity", {}, {EntityInfo()}},
      {"entity", {}, {Entity(0)}},
      {"entity tree", {}, {Entity(3)}},
      {"long name, empty mesh", {}, {long_name}},
      {"records and entities in one block", {Record(2), big_blocks}, {Entity(1), long_name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDataBlockExt plain;
    CountingStream derived;
    for (const DataBinExtention& record : c.records) {
      EXPECT_TRUE(plain.WriteDataBinExtention(record));
      EXPECT_TRUE(derived.WriteDataBinExtention(record));
    }
    for (const EntityInfo& entity : c.entities) {
      EXPECT_TRUE(plain.WriteEntity(entity));
      EXPECT_TRUE(derived.WriteEntity(entity));
    }
    EXPECT_GT(derived.calls, 3);
    EXPECT_EQ(plain.TakeBytes(), derived.TakeBytes());
  }
}

// A scene of many like children is not sized child by child before it is
// written: its room comes from a few of them. Children unlike those few
// (one far larger than the rest; sizes a little apart; sizes spread far,
// every third child large) still give the bytes of the field-by-field
// writer, and the taken block keeps no more room than a block grown write
// by write.
TEST(PlainAndDerivedWritersTest, ManyChildrenOfUnequalSizes) {
  std::vector<EntityInfo> scenes;
  EntityInfo last_large;
  last_large.children.assign(600, Entity(0));
  last_large.children.back().customData.blocks.push_back(Bytes(300000, 7));
  scenes.push_back(last_large);
  std::mt19937 random(5);
  for (int round = 0; round < 3; ++round) {
    EntityInfo alike;
    alike.children.resize(300 + 200 * round);
    for (EntityInfo& child : alike.children) {
      child.name = "P_" + std::to_string(random() % 1000);
      child.customData.blocks.push_back(Bytes(1000 + random() % 900, 3));
    }
    scenes.push_back(alike);
  }
  EntityInfo apart;
  apart.children.resize(900);
  for (std::size_t i = 0; i < apart.children.size(); i += 3) apart.children[i].customData.blocks.push_back(Bytes(20000, 9));
  scenes.push_back(apart);
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(i);
    CDataBlockExt plain;
    CountingStream derived;
    EXPECT_TRUE(plain.WriteEntity(scenes[i]));
    EXPECT_TRUE(derived.WriteEntity(scenes[i]));
    const Bytes bytes = plain.TakeBytes();
    EXPECT_EQ(bytes, derived.TakeBytes());
    EXPECT_LE(bytes.capacity() - bytes.size(), bytes.size() / 8);
    CDataBlockExt in;
    in.AttachBlock(bytes);
    EntityInfo back;
    ASSERT_TRUE(in.ReadEntity(back));
    ExpectSame(back, scenes[i]);
  }
}

// A tree of mostly empty children whose few large ones sit where a fixed
// stride of samples would look: the room reserved must stay near what the
// write needs, not room for every child as large (here 64 MB for 7 MB).
TEST(PlainAndDerivedWritersTest, LargeChildrenAtEvenStepsDoNotInflateTheRoom) {
  constexpr std::size_t kChildren = 640;
  EntityInfo scene;
  scene.children.resize(kChildren);
  for (std::size_t i = 0; i < 64; ++i) {
    scene.children[i * kChildren / 64].customData.blocks.push_back(Bytes(100000, 5));
  }
  for (int round = 0; round < 5; ++round) {
    CDataBlockExt out;
    ASSERT_TRUE(out.WriteEntity(scene));
    EXPECT_LE(out.Capacity(), 2 * out.GetLength()) << round;
  }
}

// ------------------------------------------------------------- round trips

TEST(RoundTripTest, StringList) {
  const std::vector<std::string> texts = {"a", "", "\xB9\xDC\xCF\xDF_1", std::string(3000, 'x')};
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteStringList(texts); });
  CDataBlockExt in;
  in.AttachBlock(block);
  std::vector<std::string> back;
  ASSERT_TRUE(in.ReadStringList(back));
  EXPECT_EQ(back, texts);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(RoundTripTest, DataBinExtentionTree) {
  const DataBinExtention record = Record(3);
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); });
  CDataBlockExt in;
  in.AttachBlock(block);
  DataBinExtention back;
  ASSERT_TRUE(in.ReadDataBinExtention(back));
  ExpectSame(back, record);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(RoundTripTest, Triangles) {
  const std::vector<TriangleInfo> triangles = {Triangle(0), Triangle(5), Triangle(-2)};
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteTriangles(triangles); });
  EXPECT_EQ(block.size(), 4u + 3 * 200);
  CDataBlockExt in;
  in.AttachBlock(block);
  std::vector<TriangleInfo> back(7);  // resized to the count read
  ASSERT_TRUE(in.ReadTriangles(back));
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectSame(back[i], triangles[i]);
}

TEST(RoundTripTest, MeshWithSeveralChunks) {
  const MeshInfo mesh = Mesh();
  ASSERT_EQ(mesh.vertexChunks.size(), 3u);
  ASSERT_EQ(mesh.triangleChunks.size(), 3u);
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteMesh(mesh); });
  CDataBlockExt in;
  in.AttachBlock(block);
  MeshInfo back;
  ASSERT_TRUE(in.ReadMesh(back));
  ExpectSame(back, mesh);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(RoundTripTest, Text) {
  const TextInfo text = Text("\xD6\xD8\xC1\xA6\xB9\xDC DN300");  // 重力管 DN300
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteText(text); });
  CDataBlockExt in;
  in.AttachBlock(block);
  TextInfo back;
  ASSERT_TRUE(in.ReadText(back));
  ExpectSame(back, text);
}

TEST(RoundTripTest, EntityTree) {
  const EntityInfo entity = Entity(3);
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteEntity(entity); });
  CDataBlockExt in;
  in.AttachBlock(block);
  EntityInfo back;
  ASSERT_TRUE(in.ReadEntity(back));
  ExpectSame(back, entity);
  EXPECT_EQ(in.Remaining(), 0u);
  // Re-encoding what was read gives the same bytes.
  EXPECT_EQ(Encode([&](CDataBlockExt& s) { return s.WriteEntity(back); }), block);
}

// A tree read into again keeps its lists' and texts' room; what it holds
// afterwards is the second record alone, whatever the first left, with
// lists growing, shrinking and emptying from one read to the next.
TEST(RoundTripTest, ReadingIntoATreeReadBeforeGivesTheNewTree) {
  EntityInfo big_blocks = Entity(2);
  big_blocks.customData.blocks = {Bytes(5000, 0xA5), Bytes(17, 3), B({})};
  big_blocks.meshes = {Mesh(), Mesh(), Mesh()};
  EntityInfo shrunk = Entity(1);
  shrunk.name = "x";
  shrunk.triangles.resize(1);
  shrunk.meshes.resize(1);
  shrunk.meshes[0].vertexChunks.resize(1);
  shrunk.meshes[0].vertexChunks[0].resize(1);
  shrunk.customData.blocks = {B({9})};
  const struct {
    const char* name;
    EntityInfo first, second;
  } cases[] = {
      {"a larger tree after a smaller", Entity(1), Entity(3)},
      {"a smaller tree after a larger", Entity(3), Entity(1)},
      {"an empty entity after a tree", Entity(3), EntityInfo()},
      {"shorter lists, texts and blocks", big_blocks, shrunk},
      {"longer lists, texts and blocks", shrunk, big_blocks},
      {"the same tree again", big_blocks, big_blocks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntityInfo back;
    for (const EntityInfo* entity : {&c.first, &c.second}) {
      const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteEntity(*entity); });
      CDataBlockExt in;
      in.AttachBlock(block);
      ASSERT_TRUE(in.ReadEntity(back));
      EXPECT_EQ(in.Remaining(), 0u);
    }
    ExpectSame(back, c.second);
  }
}

TEST(RoundTripTest, SeveralRecordsInOneBlock) {
  const Bytes block = Encode([&](CDataBlockExt& s) {
    return s.WriteEntity(Entity(0)) && s.WriteEntity(Entity(1)) && s.WriteByte(0xAB);
  });
  CDataBlockExt in;
  in.AttachBlock(block);
  EntityInfo first, second;
  uint8_t tail = 0;
  ASSERT_TRUE(in.ReadEntity(first));
  ASSERT_TRUE(in.ReadEntity(second));
  ASSERT_TRUE(in.ReadByte(tail));
  ExpectSame(first, Entity(0));
  ExpectSame(second, Entity(1));
  EXPECT_EQ(tail, 0xAB);
}

// -------------------------------------------------------- byte-exact forms

TEST(RecordBytesTest, EmptyDataBinExtentionIs40Bytes) {
  const Bytes block = Encode([](CDataBlockExt& s) { return s.WriteDataBinExtention(DataBinExtention()); });
  EXPECT_EQ(block, kEmptyRecord);
  EXPECT_EQ(block.size(), 40u);
}

TEST(RecordBytesTest, OneEmptyBlockIsASingleZeroCount) {
  DataBinExtention record;
  record.blocks.emplace_back();
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); });
  EXPECT_EQ(block, Cat({RecordHead(), Int(1), Int(0), Int(0)}));
}

TEST(RecordBytesTest, DataBinExtentionFieldOrder) {
  DataBinExtention record;
  record.id = QxVant::ID(0x04030201, 0x0605, 0x0807, 9, 10, 11, 12, 13, 14, 15, 16);
  record.caption = "ab";
  record.type = "t";
  record.number = 258;
  record.blocks = {B({0xEE, 0xDD})};
  record.children.emplace_back();
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); });
  EXPECT_EQ(block, Cat({B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), Str("ba"), Str("t"), Int(258),
                        Int(1), Int(2), B({0xEE, 0xDD}), Int(1), kEmptyRecord}));
}

TEST(RecordBytesTest, MeshLayout) {
  MeshInfo mesh;
  mesh.AddVertex(VertexInfo());
  TriangleIndices t;
  t.index[1] = 0x01020304;
  mesh.AddTriangle(t);
  mesh.colour = {1, 2, 3, 4};
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteMesh(mesh); });
  const Bytes vertex = Cat({Zeros(40), B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), Zeros(16)});
  EXPECT_EQ(block, Cat({Int(1), Int(1), vertex, Int(1), Int(1), Int(0), B({4, 3, 2, 1}), Int(0), B({1, 2, 3, 4}),
                        Int(131072), Int(262144)}));
}

TEST(RecordBytesTest, TextCarriesItsTextTwiceAndNotItsParams) {
  TextInfo text;
  text.text = "ab";
  text.param1 = 7;
  text.param3 = 9;
  text.param4 = 3;
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteText(text); });
  const Bytes one = B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  const Bytes axes = Cat({Zeros(24), one, Zeros(16), Zeros(16), one});
  EXPECT_EQ(block, Cat({axes, Str("ba"), B({0, 0, 0, 0, 0, 0, 0x28, 0x40}), one, Str("ba"), Zeros(4), Zeros(8)}));

  CDataBlockExt in;
  in.AttachBlock(block);
  TextInfo back;
  ASSERT_TRUE(in.ReadText(back));
  EXPECT_EQ(back.text, "ab");
  EXPECT_EQ(back.height, 12.0);
  EXPECT_EQ(back.param1, 0);
  EXPECT_EQ(back.param3, 4);
  EXPECT_EQ(back.param4, 0);
}

// Every field the block carries comes back into a new record, each away from
// its construction value; the three the block does not carry come back as
// constructed, whatever the encoded record held.
TEST(RoundTripTest, TextGivesBackItsEncodedFieldsAndConstructsTheOthers) {
  TextInfo text = Text("\xB9\xDC\xCF\xDF P-7");  // 管线 P-7
  text.position[2] = -4.5;
  text.direction[0] = 0.5;
  text.normal[1] = -1;
  text.param1 = 7;
  text.param3 = 9;
  text.param4 = 3;
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteText(text); });
  CDataBlockExt in;
  in.AttachBlock(block);
  TextInfo back;
  ASSERT_TRUE(in.ReadText(back));
  EXPECT_EQ(in.Remaining(), 0u);
  TextInfo expected = text;
  expected.param1 = 0;
  expected.param3 = 4;
  expected.param4 = 0;
  ExpectSame(back, expected);
}

TEST(RecordBytesTest, SecondTextCopyIsTheOneThatCounts) {
  const Bytes block = Cat({Zeros(72), Str("tsrif"), Zeros(16), Str("dnoces"), Zeros(12)});
  CDataBlockExt in;
  in.AttachBlock(block);
  TextInfo text;
  ASSERT_TRUE(in.ReadText(text));
  EXPECT_EQ(text.text, "second");
}

TEST(RecordBytesTest, EntityFieldOrder) {
  EntityInfo entity;
  entity.name = "p";
  entity.flag = 2;
  entity.colour = {5, 6, 7, 8};
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteEntity(entity); });
  EXPECT_EQ(block, Cat({Str("p"), B({2}), B({5, 6, 7, 8}), Int(0), Int(0), Int(0), kEmptyRecord, Int(0)}));
}

// ------------------------------------------------------------ list reading

TEST(StringListTest, ReadAppends) {
  CDataBlockExt in;
  const Bytes none = Int(0);
  in.AttachBlock(none);
  std::vector<std::string> texts = {"kept"};
  ASSERT_TRUE(in.ReadStringList(texts));
  EXPECT_EQ(texts, std::vector<std::string>({"kept"}));

  const Bytes two = Cat({Int(2), Str("x"), Str("zy")});
  CDataBlockExt in2;
  in2.AttachBlock(two);
  ASSERT_TRUE(in2.ReadStringList(texts));
  EXPECT_EQ(texts, std::vector<std::string>({"kept", "x", "yz"}));
}

TEST(StringListTest, ShortListKeepsWhatWasRead) {
  const Bytes block = Cat({Int(3), Str("a"), Str("b"), B({0, 9, 0})});
  CDataBlockExt in;
  in.AttachBlock(block);
  std::vector<std::string> texts;
  EXPECT_FALSE(in.ReadStringList(texts));
  EXPECT_EQ(texts, std::vector<std::string>({"a", "b"}));
}

// The plain stream reads and writes a list in one piece; a derived stream
// sees every text through its virtual ReadString and WriteString. Both give
// the same bytes and the same texts: random GBK texts of every length past
// 64 bytes, an empty one, a long one, one that ends in a lone lead byte, two
// lists one after the other in a stream.
class TextCountingStream : public CountingStream {
 public:
  bool ReadString(std::string& text) override { return ++calls, CDataBlockExt::ReadString(text); }
};

TEST(StringListTest, PlainAndDerivedStreamsAgree) {
  std::mt19937 rng(5);
  std::vector<std::string> texts = {"", "a", std::string(301, '\xB9') + "x", "\xB9\xDC\xB4"};
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(rng() % 2 == 0 ? 0x20 + rng() % 95 : 0x81 + rng() % 127);
    texts.push_back(text);
  }
  const std::vector<std::string> second = {"DN100 \xB8\xF8\xCB\xAE", "\xB8\xF8\xCB\xAE\xB9\xDC_DN100_17"};
  CDataBlockExt plain;
  TextCountingStream derived;
  ASSERT_TRUE(plain.WriteStringList(texts));
  ASSERT_TRUE(plain.WriteStringList(second));
  ASSERT_TRUE(derived.WriteStringList(texts));
  ASSERT_TRUE(derived.WriteStringList(second));
  EXPECT_GE(derived.calls, static_cast<int>(texts.size() + second.size()));
  const Bytes block = plain.TakeBytes();
  ASSERT_EQ(block, derived.TakeBytes());

  std::vector<std::string> expected = texts;
  expected.insert(expected.end(), second.begin(), second.end());
  CDataBlockExt plain_in;
  plain_in.AttachBlock(block);
  std::vector<std::string> plain_read;
  ASSERT_TRUE(plain_in.ReadStringList(plain_read));
  ASSERT_TRUE(plain_in.ReadStringList(plain_read));
  TextCountingStream derived_in;
  derived_in.AttachBlock(block);
  std::vector<std::string> derived_read;
  ASSERT_TRUE(derived_in.ReadStringList(derived_read));
  ASSERT_TRUE(derived_in.ReadStringList(derived_read));
  EXPECT_EQ(derived_in.calls, static_cast<int>(expected.size()));
  ASSERT_EQ(plain_read.size(), expected.size());
  ASSERT_EQ(derived_read.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    EXPECT_EQ(plain_read[i], derived_read[i]);
    // A text that ends in a lone lead byte either way has no stored form of
    // its own; every other one reads back as it was written.
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < expected[i].size(); pos += platform::CharLength(expected[i], pos)) last = pos;
    const bool lone_lead = !expected[i].empty() && last + 1 == expected[i].size() &&
                           platform::IsLeadByte(static_cast<uint8_t>(expected[i][last]));
    if (!lone_lead || i == 3) {
      EXPECT_EQ(plain_read[i], expected[i]);
    }
  }
}

TEST(StringListTest, PlainAndDerivedReadersAgreeOnZerosAndWideTexts) {
  // A text with a zero inside runs to it; a UTF-16 text is converted.
  const Bytes block = Cat({Int(4), Str("ba"), B({0, 5, 0, 0, 0, 'x', 0, 'z', 'y', 0}), B({1, 4, 0, 0, 0, 'A', 0, 0, 0}),
                           B({0, 0, 0, 0, 0})});
  CDataBlockExt plain;
  plain.AttachBlock(block);
  std::vector<std::string> plain_read;
  ASSERT_TRUE(plain.ReadStringList(plain_read));
  TextCountingStream derived;
  derived.AttachBlock(block);
  std::vector<std::string> derived_read;
  ASSERT_TRUE(derived.ReadStringList(derived_read));
  EXPECT_EQ(plain_read, std::vector<std::string>({"ab", "x", "A", ""}));
  EXPECT_EQ(derived_read, plain_read);
}

// ----------------------------------------------------------- partial reads

TEST(PartialReadTest, TruncatedChildEntityKeepsParentFields) {
  EntityInfo parent = Entity(0);
  parent.children = {Entity(0)};
  const Bytes full = Encode([&](CDataBlockExt& s) { return s.WriteEntity(parent); });
  const Bytes child_only = Encode([&](CDataBlockExt& s) { return s.WriteEntity(Entity(0)); });
  // Cut inside the child, in its triangles.
  const Bytes cut(full.begin(), full.end() - static_cast<std::ptrdiff_t>(child_only.size()) + 100);
  CDataBlockExt in;
  in.AttachBlock(cut);
  EntityInfo back;
  EXPECT_FALSE(in.ReadEntity(back));
  EXPECT_EQ(back.name, parent.name);
  EXPECT_EQ(back.flag, parent.flag);
  EXPECT_EQ(back.colour, parent.colour);
  ASSERT_EQ(back.triangles.size(), 2u);
  ExpectSame(back.triangles[1], parent.triangles[1]);
  ASSERT_EQ(back.meshes.size(), 2u);
  ExpectSame(back.meshes[0], parent.meshes[0]);
  ASSERT_EQ(back.texts.size(), 2u);
  ExpectSame(back.customData, parent.customData);
  ASSERT_EQ(back.children.size(), 1u);  // resized, then partly read
  EXPECT_EQ(back.children[0].name, parent.children[0].name);
  // The list was resized to its count: the triangle that ran out holds what
  // was there of it, the one after it its construction values.
  ASSERT_EQ(back.children[0].triangles.size(), parent.children[0].triangles.size());
  const TriangleInfo& partial = back.children[0].triangles[0];
  const TriangleInfo& sent = parent.children[0].triangles[0];
  ExpectSame(partial.vertices[0], sent.vertices[0]);  // 79 of its 200 bytes were there
  ExpectSame(partial.vertices[2], TriangleInfo().vertices[2]);
  ExpectSame(back.children[0].triangles[1], TriangleInfo());
}

TEST(PartialReadTest, EveryTruncationOfAnEntityFailsCleanly) {
  const Bytes full = Encode([](CDataBlockExt& s) { return s.WriteEntity(Entity(1)); });
  for (std::size_t n = 0; n < full.size(); n += 7) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    CDataBlockExt in;
    in.AttachBlock(cut);
    EntityInfo back;
    EXPECT_FALSE(in.ReadEntity(back)) << "cut at " << n;
  }
}

TEST(PartialReadTest, ListElementsNotReadKeepConstructionValues) {
  MeshInfo mesh;
  // A mesh with two vertex chunks where the second is missing.
  const Bytes mesh_block = Cat({Int(2), Int(1), Cat({Zeros(64)}), Int(1)});
  CDataBlockExt mesh_in;
  mesh_in.AttachBlock(mesh_block);
  EXPECT_FALSE(mesh_in.ReadMesh(mesh));
  ASSERT_EQ(mesh.vertexChunks.size(), 2u);
  EXPECT_EQ(mesh.vertexChunks[0].size(), 1u);
  EXPECT_EQ(mesh.vertexChunks[0][0].normal[2], 0.0);  // read from the block
  EXPECT_TRUE(mesh.vertexChunks[1].empty());
  EXPECT_EQ(mesh.maxVerticesPerChunk, 131072);
}

// A field that runs out keeps the bytes that were there at the start of its
// image, read by the codec itself or through a derived stream's readers.
TEST(PartialReadTest, AFieldThatRunsOutKeepsTheBytesThatWereThere) {
  const Bytes empty_text = B({0, 1, 0, 0, 0, 0});
  // Id, caption, type, then two of the number's four bytes.
  const Bytes record_block = Cat({Zeros(16), empty_text, empty_text, B({0x34, 0x12})});
  // No vertex or triangle chunks, a colour, then three bytes of the chunk limit.
  const Bytes mesh_block = Cat({Int(0), Int(0), B({1, 2, 3, 4}), B({0x56, 0x34, 0x12})});
  for (bool derived : {false, true}) {
    SCOPED_TRACE(derived ? "derived stream" : "plain stream");
    CountingStream counting;
    CDataBlockExt plain;
    CDataBlockExt& in = derived ? counting : plain;

    DataBinExtention record;
    record.number = -1;
    in.AttachBlock(record_block);
    EXPECT_FALSE(in.ReadDataBinExtention(record));
    EXPECT_EQ(record.number, static_cast<int32_t>(0xFFFF1234));
    EXPECT_TRUE(record.blocks.empty());

    MeshInfo mesh;  // its chunk limits start at 131072 (0x00020000)
    in.AttachBlock(mesh_block);
    EXPECT_FALSE(in.ReadMesh(mesh));
    EXPECT_EQ(mesh.maxVerticesPerChunk, 0x00123456);
    EXPECT_EQ(mesh.maxTrianglesPerChunk, MeshInfo().maxTrianglesPerChunk);
  }
}

// A raw field that runs out (an id, a colour, a text's vectors) takes the
// bytes that were there over the start of its image; the rest of the field,
// and the fields after it, keep what they held.
TEST(PartialReadTest, ARawFieldThatRunsOutKeepsTheBytesThatWereThere) {
  const Bytes empty_text = B({0, 1, 0, 0, 0, 0});
  const Bytes one = B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});  // 1.0
  const Qx3DViewAPI::Colour kept = {9, 8, 7, 6};
  for (bool derived : {false, true}) {
    SCOPED_TRACE(derived ? "derived stream" : "plain stream");
    CountingStream counting;
    CDataBlockExt plain;
    CDataBlockExt& in = derived ? counting : plain;

    {  // Five of the id's sixteen bytes.
      DataBinExtention record;
      record.id = QxVant::ID(0xAAAAAAAA, 0xBBBB, 0xCCCC, 1, 2, 3, 4, 5, 6, 7, 8);
      record.caption = "kept";
      const Bytes block = B({0x11, 0x22, 0x33, 0x44, 0x55});
      in.AttachBlock(block);
      EXPECT_FALSE(in.ReadDataBinExtention(record));
      EXPECT_EQ(record.id, QxVant::ID(0x44332211, 0xBB55, 0xCCCC, 1, 2, 3, 4, 5, 6, 7, 8));
      EXPECT_EQ(record.caption, "kept");
    }
    {  // An entity's name and flag, then two of its colour's four bytes.
      EntityInfo entity;
      entity.colour = kept;
      const Bytes block = Cat({empty_text, B({3}), B({1, 2})});
      in.AttachBlock(block);
      EXPECT_FALSE(in.ReadEntity(entity));
      EXPECT_EQ(entity.flag, 3);
      EXPECT_EQ(entity.colour, (Qx3DViewAPI::Colour{1, 2, 7, 6}));
    }
    {  // A mesh without chunks, then three bytes of its colour.
      MeshInfo mesh;
      mesh.colour = kept;
      const Bytes block = Cat({Int(0), Int(0), B({1, 2, 3})});
      in.AttachBlock(block);
      EXPECT_FALSE(in.ReadMesh(mesh));
      EXPECT_EQ(mesh.colour, (Qx3DViewAPI::Colour{1, 2, 3, 6}));
    }
    {  // A text's position: one double and two bytes of the next.
      TextInfo text;
      text.position[0] = 5.0;
      text.position[1] = 6.0;  // 0x4018000000000000
      text.position[2] = 7.0;
      const Bytes block = Cat({one, B({0x01, 0x00})});
      in.AttachBlock(block);
      EXPECT_FALSE(in.ReadText(text));
      EXPECT_EQ(text.position[0], 1.0);
      EXPECT_EQ(text.position[1], std::nextafter(6.0, 7.0));
      EXPECT_EQ(text.position[2], 7.0);
      EXPECT_EQ(text.direction[0], 1.0);  // as constructed
    }
    {  // A text's vectors, strings and numbers whole, then one colour byte.
      TextInfo text;
      text.colour = kept;
      text.param2 = -2.0;
      const Bytes block = Cat({Zeros(72), empty_text, one, one, empty_text, B({5})});
      in.AttachBlock(block);
      EXPECT_FALSE(in.ReadText(text));
      EXPECT_EQ(text.normal[2], 0.0);  // read from the block
      EXPECT_EQ(text.height, 1.0);
      EXPECT_EQ(text.colour, (Qx3DViewAPI::Colour{5, 8, 7, 6}));
      EXPECT_EQ(text.param2, -2.0);
    }
  }
}

// A count that the bytes left cannot all hold, though it is no larger than
// them, fails like any read that runs out: the elements that are there are
// read first.
TEST(PartialReadTest, ACountTheBlockCannotHoldKeepsTheElementsThatAreThere) {
  {  // Three texts announced, two there: both appended after the one before.
    std::vector<std::string> texts = {"x"};
    CDataBlockExt in;
    const Bytes block = Cat({Int(3), Str("a"), Str("b")});
    in.AttachBlock(block);
    EXPECT_FALSE(in.ReadStringList(texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "a", "b"}));
  }
  {  // Two blocks announced, the first there: it is read, the second made.
    const Bytes block = Cat({RecordHead(), Int(2), Int(3), B({1, 2, 3})});
    CDataBlockExt in;
    in.AttachBlock(block);
    DataBinExtention record;
    EXPECT_FALSE(in.ReadDataBinExtention(record));
    EXPECT_EQ(record.blocks, (std::vector<Bytes>{B({1, 2, 3}), B({})}));
  }
  {  // Three vertices announced, one and a half there.
    const Bytes block = Cat({Int(1), Int(3), Zeros(64), Zeros(32)});
    CDataBlockExt in;
    in.AttachBlock(block);
    MeshInfo mesh;
    EXPECT_FALSE(in.ReadMesh(mesh));
    ASSERT_EQ(mesh.vertexChunks.size(), 1u);
    ASSERT_EQ(mesh.vertexChunks[0].size(), 3u);  // resized to the count
    EXPECT_EQ(mesh.vertexChunks[0][0].normal[2], 0.0);  // read from the block
    EXPECT_EQ(mesh.vertexChunks[0][1].position[2], 0.0);  // the half that was there
    EXPECT_EQ(mesh.vertexChunks[0][1].normal[2], 1.0);  // beyond it, as constructed
    ExpectSame(mesh.vertexChunks[0][2], VertexInfo());
  }
  {  // Three triangles announced into a list of five read before, one and a
     // bit there: shrunk to the count, the first read, the second partly,
     // the third as it was.
    std::vector<TriangleInfo> triangles(5);
    for (std::size_t i = 0; i < triangles.size(); ++i) triangles[i].reserved[0] = static_cast<int32_t>(i + 10);
    const Bytes block = Cat({Int(3), Zeros(200), B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})});  // 1.0
    CDataBlockExt in;
    in.AttachBlock(block);
    EXPECT_FALSE(in.ReadTriangles(triangles));
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[0].reserved[0], 0);
    EXPECT_EQ(triangles[1].vertices[0].position[0], 1.0);  // the bytes that were there
    EXPECT_EQ(triangles[1].reserved[0], 11);
    EXPECT_EQ(triangles[2].reserved[0], 12);
  }
  {  // Three children announced, two there: both read, the third made.
    EntityInfo parent;
    parent.children.resize(2);
    parent.children[0].name = "p";
    parent.children[1].name = "q";
    parent.children[1].flag = 7;
    Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteEntity(parent); });
    const std::size_t children_size = Encode([&](CDataBlockExt& s) { return s.WriteEntity(parent.children[0]); }).size() +
                                      Encode([&](CDataBlockExt& s) { return s.WriteEntity(parent.children[1]); }).size();
    const std::size_t count_at = block.size() - children_size - 4;
    ASSERT_EQ(Bytes(block.begin() + count_at, block.begin() + count_at + 4), Int(2));
    const Bytes three = Int(3);
    std::copy(three.begin(), three.end(), block.begin() + count_at);
    CDataBlockExt in;
    in.AttachBlock(block);
    EntityInfo back;
    EXPECT_FALSE(in.ReadEntity(back));
    ASSERT_EQ(back.children.size(), 3u);
    EXPECT_EQ(back.children[0].name, "p");
    EXPECT_EQ(back.children[1].name, "q");
    EXPECT_EQ(back.children[1].flag, 7);
    EXPECT_EQ(back.children[2].name, "");
  }
}

// --------------------------------------------------------------- chunking

TEST(MeshChunkTest, AddVertexStartsNewChunkAtLimit) {
  MeshInfo mesh;
  EXPECT_EQ(mesh.maxVerticesPerChunk, 131072);
  EXPECT_EQ(mesh.maxTrianglesPerChunk, 262144);
  EXPECT_GE(mesh.vertexChunks.capacity(), 3u);
  EXPECT_GE(mesh.triangleChunks.capacity(), 3u);
  for (int i = 0; i < 131072; ++i) ASSERT_TRUE(mesh.AddVertex(VertexInfo()));
  ASSERT_EQ(mesh.vertexChunks.size(), 1u);
  EXPECT_EQ(mesh.vertexChunks[0].size(), 131072u);
  ASSERT_TRUE(mesh.AddVertex(Vertex(1)));
  ASSERT_EQ(mesh.vertexChunks.size(), 2u);
  EXPECT_EQ(mesh.vertexChunks[1].size(), 1u);
  ExpectSame(mesh.vertexChunks[1][0], Vertex(1));

  for (int i = 0; i < 262145; ++i) ASSERT_TRUE(mesh.AddTriangle(TriangleIndices()));
  ASSERT_EQ(mesh.triangleChunks.size(), 2u);
  EXPECT_EQ(mesh.triangleChunks[0].size(), 262144u);
  EXPECT_EQ(mesh.triangleChunks[1].size(), 1u);
}

TEST(MeshChunkTest, LargeMeshRoundTrips) {
  MeshInfo mesh;
  for (int i = 0; i < 131072 + 10; ++i) mesh.AddVertex(Vertex(i));
  for (int i = 0; i < 1000; ++i) mesh.AddTriangle(TriangleIndices());
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteMesh(mesh); });
  EXPECT_EQ(block.size(), 4u + 2 * 4 + (131072u + 10) * 64 + 4 + 4 + 1000 * 12 + 12);
  CDataBlockExt in;
  in.AttachBlock(block);
  MeshInfo back;
  ASSERT_TRUE(in.ReadMesh(back));
  ExpectSame(back, mesh);
}

// ------------------------------------------------------------------ depth

// A tree of `levels` empty records (or entities), each the only child of the
// one before.
template <typename Record>
Record Chain(int levels) {
  Record root;
  Record* at = &root;
  for (int i = 1; i < levels; ++i) {
    at->children.emplace_back();
    at = &at->children.back();
  }
  return root;
}

// The encoded chain of `levels` empty records, each the only child of the last.
Bytes ChainBytes(int levels) {
  Bytes out;
  for (int i = 0; i < levels; ++i) {
    const Bytes head = Cat({RecordHead(), Int(0), Int(i + 1 < levels ? 1 : 0)});
    out.insert(out.end(), head.begin(), head.end());
  }
  return out;
}

TEST(DepthTest, TreesUpToTheLimitRoundTrip) {
  const DataBinExtention record = Chain<DataBinExtention>(CDataBlockExt::kMaxDepth);
  const Bytes block = Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(record); });
  EXPECT_EQ(block, ChainBytes(CDataBlockExt::kMaxDepth));
  CDataBlockExt in;
  in.AttachBlock(block);
  DataBinExtention back;
  EXPECT_TRUE(in.ReadDataBinExtention(back));

  const EntityInfo entity = Chain<EntityInfo>(CDataBlockExt::kMaxDepth);
  const Bytes entity_block = Encode([&](CDataBlockExt& s) { return s.WriteEntity(entity); });
  CDataBlockExt entity_in;
  entity_in.AttachBlock(entity_block);
  EntityInfo entity_back;
  EXPECT_TRUE(entity_in.ReadEntity(entity_back));
}

TEST(DepthTest, DeeperTreesFailToWriteAndToRead) {
  CDataBlockExt out;
  EXPECT_FALSE(out.WriteDataBinExtention(Chain<DataBinExtention>(CDataBlockExt::kMaxDepth + 1)));
  CDataBlockExt entity_out;
  EXPECT_FALSE(entity_out.WriteEntity(Chain<EntityInfo>(CDataBlockExt::kMaxDepth + 1)));

  const Bytes block = ChainBytes(100000);  // far deeper than any stack allows
  CDataBlockExt in;
  in.AttachBlock(block);
  DataBinExtention back;
  EXPECT_FALSE(in.ReadDataBinExtention(back));
}


// ------------------------------------------------- plain and derived readers

// A plain CDataBlockExt reads a record's fields straight at the position; a
// stream derived from it reads each through its virtual readers. Both must
// agree on every block, whole or not: the same result, the same fields
// filled (the same partly filled record on a failure) and the same position
// after the read. Every truncation of the encodings and many corruptions of
// a few bytes are read both ways.

// Delegates every reader to the base: same bytes, but every field goes
// through a virtual call.
class DelegatingStream : public CDataBlockExt {
 public:
  int calls = 0;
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

struct Kind {
  const char* name;
  Bytes encoded;
  // What a read of the whole block fills, as written again.
  Bytes whole;
  // Reads one record from `in` and gives the image of what it filled.
  std::function<bool(CDataBlockExt& in, Bytes& image)> read;
};

// A kind of record: `write` and `read` are the stream's writer and reader of
// it. A read starts from `start` and, of the whole block, gives `expected`.
template <typename T, typename Write, typename Read>
Kind MakeKind(const char* name, const T& value, const T& start, const T& expected, Write write, Read read) {
  Kind kind{name, Encode([&](CDataBlockExt& s) { return (s.*write)(value); }),
            Encode([&](CDataBlockExt& s) { return (s.*write)(expected); }), {}};
  kind.read = [start, write, read](CDataBlockExt& in, Bytes& image) {
    T back = start;
    const bool ok = (in.*read)(back);
    image = Encode([&](CDataBlockExt& s) { return (s.*write)(back); });
    return ok;
  };
  return kind;
}

std::vector<Kind> Kinds() {
  EntityInfo entity = Entity(2);
  entity.name = "Custom.\xB9\xDC_DN100_2";
  entity.children[0].meshes[0].vertexChunks.emplace_back();  // an empty chunk
  const std::vector<std::string> texts = {"a", "", "\xB9\xDC\xCF\xDF_1", "\xB4"};
  std::vector<std::string> appended = {"kept"};
  appended.insert(appended.end(), texts.begin(), texts.end());
  const TextInfo text = Text("\xB9\xDC DN150");
  return {
      MakeKind<std::vector<std::string>>("string list", texts, {"kept"}, appended, &CDataBlockExt::WriteStringList,
                                         &CDataBlockExt::ReadStringList),
      MakeKind("record", Record(2), DataBinExtention(), Record(2), &CDataBlockExt::WriteDataBinExtention,
               &CDataBlockExt::ReadDataBinExtention),
      MakeKind("triangles", entity.triangles, {}, entity.triangles, &CDataBlockExt::WriteTriangles,
               &CDataBlockExt::ReadTriangles),
      MakeKind("mesh", Mesh(), MeshInfo(), Mesh(), &CDataBlockExt::WriteMesh, &CDataBlockExt::ReadMesh),
      MakeKind("text", text, TextInfo(), text, &CDataBlockExt::WriteText, &CDataBlockExt::ReadText),
      MakeKind("entity", entity, EntityInfo(), entity, &CDataBlockExt::WriteEntity, &CDataBlockExt::ReadEntity),
  };
}

struct Outcome {
  bool ok;
  Bytes image;
  uint64_t left;
};

Outcome ReadWith(CDataBlockExt& in, const Kind& kind, const Bytes& block) {
  in.AttachBlock(block);
  Outcome outcome;
  outcome.ok = kind.read(in, outcome.image);
  outcome.left = in.Remaining();
  return outcome;
}

void ExpectAgree(const Kind& kind, const Bytes& block, const std::string& what) {
  CDataBlockExt plain;
  DelegatingStream derived;
  const Outcome a = ReadWith(plain, kind, block);
  const Outcome b = ReadWith(derived, kind, block);
  ASSERT_EQ(a.ok, b.ok) << kind.name << ", " << what;
  ASSERT_EQ(a.left, b.left) << kind.name << ", " << what;
  ASSERT_EQ(a.image, b.image) << kind.name << ", " << what;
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
    for (std::size_t n = 0; n <= kind.encoded.size(); ++n) {
      const Bytes cut(kind.encoded.begin(), kind.encoded.begin() + static_cast<std::ptrdiff_t>(n));
      ExpectAgree(kind, cut, "cut at " + std::to_string(n));
      if (n < kind.encoded.size()) {
        CDataBlockExt in;
        EXPECT_FALSE(ReadWith(in, kind, cut).ok) << kind.name << ", cut at " << n;
      }
    }
  }
}

TEST(PlainAndDerivedReadersTest, AgreeOnCorruptedBlocks) {
  std::mt19937 rng(17);
  const uint8_t values[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xB9, 0xFF};
  for (const Kind& kind : Kinds()) {
    for (int trial = 0; trial < 2000; ++trial) {
      Bytes block = kind.encoded;
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < changes; ++c) {
        const std::size_t at = rng() % block.size();
        block[at] = rng() % 2 == 0 ? values[rng() % sizeof values] : static_cast<uint8_t>(rng());
      }
      ExpectAgree(kind, block, "trial " + std::to_string(trial));
    }
  }
}


// A derived stream sees every byte of a record through the stream's own
// virtual readers and writers (raw bytes, integers, doubles, strings): the
// bytes that pass through them add up to the whole block, written or read.
class TallyStream : public CDataBlockExt {
 public:
  std::size_t bytes = 0;
  bool WriteBytes(const void* data, int count) override {
    bytes += static_cast<std::size_t>(count);
    return CDataBlockExt::WriteBytes(data, count);
  }
  bool WriteInt32(int32_t value) override { return bytes += 4, CDataBlockExt::WriteInt32(value); }
  bool WriteInt(int32_t value) override { return bytes += 4, CDataBlockExt::WriteInt(value); }
  bool WriteDouble(double value) override { return bytes += 8, CDataBlockExt::WriteDouble(value); }
  bool WriteString(const std::string& text) override {
    bytes += 6 + text.size();
    return CDataBlockExt::WriteString(text);
  }
  bool ReadBytes(void* destination, int count) override {
    bytes += static_cast<std::size_t>(count);
    return CDataBlockExt::ReadBytes(destination, count);
  }
  bool ReadInt32(int32_t& value) override { return bytes += 4, CDataBlockExt::ReadInt32(value); }
  bool ReadInt(int32_t& value) override { return bytes += 4, CDataBlockExt::ReadInt(value); }
  bool ReadDouble(double& value) override { return bytes += 8, CDataBlockExt::ReadDouble(value); }
  bool ReadString(std::string& text) override {
    const bool ok = CDataBlockExt::ReadString(text);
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
  EXPECT_EQ(out.TakeBytes(), Encode([&](CDataBlockExt& s) { return s.WriteEntity(entity); }));
  const MeshInfo mesh = Mesh();
  TallyStream mesh_out;
  ASSERT_TRUE(mesh_out.WriteMesh(mesh));
  EXPECT_EQ(mesh_out.bytes, mesh_out.GetDataLength());
}

}  // namespace
}  // namespace datablock
