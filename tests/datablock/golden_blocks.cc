/*
 * Supplies the sample blocks that the golden writer and the golden test walk through: each entry
 * pairs a file name with one function that encodes fixed values and one that decodes a block and
 * encodes the result again. Small makers such as Record, Mesh and Entity produce the values, with
 * Entity built out of several others. Encode and Decode put a fresh stream around a write or read
 * call, and ExtKind and BlockKind turn a maker and its codec pair into an entry. The values are
 * part of the stored layouts, so changing one means writing the golden files again.
 */
#include "tests/datablock/golden_blocks.h"

#include <cstring>
#include <limits>
#include <utility>

#include "platform/guid.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"
#include "qxvant/entity_records.h"

namespace golden_blocks {
namespace {

using datablock::CDataBlockExt;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleIndices;
using Qx3DViewAPI::TriangleInfo;
using Qx3DViewAPI::VertexInfo;

// GBK texts: a plain one, one of double-byte characters only, one mixed.
const std::string kGbkPipe = "\xB9\xDC\xCF\xDF";                   // the word for pipe
// The literals are split because a hex escape takes in every hex digit that follows it: unsplit,
// \xDC before b and \xDF before 7 would each be read as one oversized escape.
const std::string kGbkMixed = "A\xB9\xDC" "b-\xCF\xDF" "7";        // single and double bytes
const std::string kGbkCaption = "\xB9\xDC\xCF\xDF\xBE\xE4\xB1\xFA";  // pipe handle

// Doubles whose images tell rounding and width apart.
const double kSubnormal = std::numeric_limits<double>::denorm_min() * 3;
// One third has no finite binary form, so its last bits show a detour through a narrower type.
// kSubnormal is three times the smallest double, bit pattern 3, which a cast to float turns into
// zero.
const double kThird = 1.0 / 3.0;

// One stream, its values written with `write`; the bytes are its content.
template <typename Stream, typename Write>
bool Encode(Bytes& out, Write&& write) {
  Stream stream;
  if (!write(stream)) return false;
  // Reached only when `write` reported success, so a failed encoder leaves the caller's bytes as
  // they were.
  out = stream.TakeBytes();
  return true;
}

// Reads `block` in place with `read`; the whole block must be taken.
template <typename Stream, typename Read>
bool Decode(const Bytes& block, Read&& read) {
  Stream stream;
  stream.AttachBlock(block);
  // Remaining is asked only after `read` has succeeded. Bytes left over mean that reader and
  // layout disagree, and count as a failure.
  return read(stream) && stream.Remaining() == 0;
}

// Every typed writer of the stream, in slot order, then the texts.
struct StreamValues {
  // The integers are chosen so that swapped bytes or a lost sign show: 0xDEADBEEF and 0x80000001
  // have the top bit set, and the eight bytes of u64 all differ.
  uint32_t u32 = 0xDEADBEEF;
  int32_t i32 = std::numeric_limits<int32_t>::min();
  uint64_t u64 = 0x0123456789ABCDEFull;
  int32_t count = -2;
  float f = -0.15625f;
  double d1 = -1.5;
  double d2 = kThird;
  double d3 = kSubnormal;
  // -0.0 equals 0.0 under ==; only a comparison of the bytes sees the sign bit.
  double d4 = -0.0;
  bool yes = true;
  bool no = false;
  uint32_t dword = 0x80000001u;
  std::string empty;
  std::string plain = "abc";
  std::string mixed = kGbkMixed;
  uint8_t raw[3] = {0x00, 0x7F, 0xFF};
};

// The order of this chain is the order of the fields in stream.bin, and ReadStream must follow it
// call for call. The && stops at the first failure, so no later field is written behind one that
// failed.
bool WriteStream(datablock::CDataBlockFile& s, const StreamValues& v) {
  return s.WriteUInt32(v.u32) && s.WriteInt32(v.i32) && s.WriteUInt64(v.u64) && s.WriteInt(v.count) &&
         s.WriteFloat(v.f) && s.WriteDouble(v.d1) && s.WriteDouble(v.d2) && s.WriteDouble(v.d3) &&
         s.WriteDouble(v.d4) && s.WriteBool(v.yes) && s.WriteBool(v.no) && s.WriteDword(v.dword) &&
         s.WriteString(v.empty) && s.WriteString(v.plain) && s.WriteString(v.mixed) &&
         s.WriteBytes(v.raw, static_cast<int>(sizeof v.raw));
}

bool ReadStream(datablock::CDataBlockFile& s, StreamValues& v) {
  return s.ReadUInt32(v.u32) && s.ReadInt32(v.i32) && s.ReadUInt64(v.u64) && s.ReadInt(v.count) &&
         s.ReadFloat(v.f) && s.ReadDouble(v.d1) && s.ReadDouble(v.d2) && s.ReadDouble(v.d3) &&
         s.ReadDouble(v.d4) && s.ReadBool(v.yes) && s.ReadBool(v.no) && s.ReadDword(v.dword) &&
         s.ReadString(v.empty) && s.ReadString(v.plain) && s.ReadString(v.mixed) &&
         s.ReadBytes(v.raw, static_cast<int>(sizeof v.raw));
}

QxVant::ID Id(const char* text) {
  QxVant::ID id;
  platform::GuidFromText(text, id);
  return id;
}

// A message exchange as the CAD side sends one: request kind, addressed
// record, payload with blocks; GBK texts; a negative number.
DataBinExtention Record() {
  // Built from the innermost record outwards: the request holds the addressed record, which holds
  // the payload and a second child with nothing set.
  DataBinExtention payload;
  payload.id = Id("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  payload.caption = kGbkCaption;
  payload.type = "PipeInsection";
  payload.number = -7;
  // An empty block, a short one with both byte extremes, and one of 300 bytes, a length (0x12C)
  // that no longer fits into a single byte.
  payload.blocks = {{}, {0x00, 0x01, 0xFE, 0xFF}, Bytes(300, 0xA5)};
  DataBinExtention addressed;
  addressed.id = Id("{B39EA0A1-A6A3-4EDF-AF78-2BF13C22616C}");
  addressed.caption = kGbkPipe;
  addressed.children = {payload, DataBinExtention()};
  DataBinExtention request;
  request.id = Id("{FFFFFFFF-0000-FFFF-0001-000000000080}");
  request.number = std::numeric_limits<int32_t>::max();
  request.children = {addressed};
  return request;
}

// Spreads one number over the fields so that neighbours differ: base 0.5 gives positions 0.5,
// 0.833, 1.167 (rounded) and normals -0.5, -1, -1.5.
VertexInfo Vertex(double base) {
  VertexInfo vertex;
  for (int i = 0; i < 3; ++i) {
    vertex.position[i] = base + i * kThird;
    vertex.normal[i] = -base * (i + 1);
  }
  vertex.u = base / 7;
  vertex.v = -kSubnormal;
  return vertex;
}

std::vector<TriangleInfo> Triangles() {
  std::vector<TriangleInfo> triangles(2);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    // The first triangle gets the bases 0.5, 1.5, 2.5 and the second 10.5, 11.5, 12.5, so a vertex
    // out of place changes the bytes.
    for (int k = 0; k < 3; ++k) triangles[t].vertices[k] = Vertex(static_cast<double>(10 * t + k) + 0.5);
    // The reserved fields carry values too, here -1 and -2, so that a codec which skipped or
    // zeroed them would be noticed. The cast to a signed type keeps the subtraction out of
    // unsigned arithmetic.
    triangles[t].reserved[0] = -1 - static_cast<int32_t>(t);
    triangles[t].reserved[1] = 0x01020304;
  }
  return triangles;
}

MeshInfo Mesh() {
  MeshInfo mesh;
  // Three vertices against a limit of 2 and two triangles against a limit of 1 go past both chunk
  // limits, which are set before anything is added.
  mesh.maxVerticesPerChunk = 2;
  mesh.maxTrianglesPerChunk = 1;
  for (int i = 0; i < 3; ++i) mesh.AddVertex(Vertex(100.0 + i));
  TriangleIndices first;
  first.index[0] = 0;
  first.index[1] = 1;
  first.index[2] = 2;
  TriangleIndices second;
  second.index[0] = 2;
  // Neither -1 nor 0x7FFFFFFF names one of the three vertices. They stand here as extreme 32-bit
  // patterns, so the sample relies on indices being carried through without a range check.
  second.index[1] = -1;
  second.index[2] = 0x7FFFFFFF;
  mesh.AddTriangle(first);
  mesh.AddTriangle(second);
  mesh.colour = {30, 144, 255, 0};
  return mesh;
}

TextInfo Text() {
  TextInfo text;
  for (int i = 0; i < 3; ++i) {
    text.position[i] = 1.25 * (i + 1);
    // The direction becomes 1, 0, 0 and the normal 1/3, 1/3, -1, so the two vectors cannot change
    // places unnoticed.
    text.direction[i] = i == 0 ? 1 : 0;
    text.normal[i] = i == 2 ? -1 : kThird;
  }
  text.text = kGbkMixed;
  text.height = 0.6;
  text.factor = 1.5;
  text.colour = {255, 0, 127, 200};
  text.param2 = -2.75;
  return text;
}

EntityInfo Entity() {
  // The child sets only a name and a text. Its other fields go through the codec in their default
  // state, inside a parent whose lists are filled.
  EntityInfo child;
  child.name = "Custom." + kGbkPipe + "_H_2";
  child.texts = {Text()};
  EntityInfo entity;
  entity.name = "Custom.N_P_1";
  entity.flag = 0x81;
  entity.colour = {1, 2, 3, 4};
  entity.triangles = Triangles();
  entity.meshes = {Mesh(), MeshInfo()};
  entity.texts = {Text()};
  entity.customData = Record();
  entity.children = {child};
  return entity;
}

QxVantAppAsynchCMDManager::InsectInfo Insect() {
  QxVantAppAsynchCMDManager::InsectInfo info;
  info.firstPipe = "N_P_1";
  info.secondPipe = kGbkPipe + "_2";
  // Must stay true: without a result the points and the text are not encoded, and the values below
  // would drop out of the file.
  info.intersects = true;
  info.firstPoint[0] = 1.5;
  info.firstPoint[1] = -kThird;
  info.firstPoint[2] = 0;
  // 1e300 lies far outside the range of float, so a coordinate narrowed on the way could not come
  // back.
  info.secondPoint[0] = 1e300;
  info.secondPoint[1] = -0.0;
  info.secondPoint[2] = kSubnormal;
  info.text = "1.25m";
  return info;
}

datablock::PathBlock Path() {
  datablock::PathBlock path;
  path.baseOffset = 0.3;
  path.points = {{0, 0, 0}, {10, kThird, -2}, {10, 5, 1e-3}};
  return path;
}

datablock::PipeLabelBlock PipeLabel() {
  datablock::PipeLabelBlock label;
  label.text = "DN150 " + kGbkPipe;
  // Lists of two, one and no points: the differing counts give away lists written in the wrong
  // order, and the empty one still has to leave its count in the block.
  label.axisPoints = {{0, 0, 0}, {0, 0, 10}};
  label.labelPoints = {{0.5, 0, 5}};
  label.directions = {};
  return label;
}

datablock::CameraBlock Camera() {
  datablock::CameraBlock camera;
  camera.eye = {0, -50, 20};
  camera.lookAt = {kThird, 0, -0.0};
  return camera;
}

datablock::ExtentsBlock Extents() {
  datablock::ExtentsBlock extents;
  extents.first = {-1, -2, -3};
  extents.second = {4, 5, 6.5};
  extents.direction = {0, -1, 0.25};
  return extents;
}

// A kind encoded and read with one of CDataBlockExt's record operations.
template <typename T>
GoldenBlock ExtKind(const char* file, T (*make)(), bool (CDataBlockExt::*write)(const T&),
                    bool (CDataBlockExt::*read)(T&)) {
  GoldenBlock kind;
  kind.file = file;
  // The outer lambdas copy the function pointers because the GoldenBlock outlives this call. The
  // inner ones may capture by reference, as they run before Encode or Decode returns.
  kind.encode = [make, write](Bytes& out) {
    return Encode<CDataBlockExt>(out, [&](CDataBlockExt& s) { return (s.*write)(make()); });
  };
  kind.reencode = [write, read](const Bytes& block, Bytes& again) {
    // Starts out default-made and not from `make`, so the sample values can reach `again` only
    // through the block.
    T value;
    return Decode<CDataBlockExt>(block, [&](CDataBlockExt& s) { return (s.*read)(value); }) &&
           Encode<CDataBlockExt>(again, [&](CDataBlockExt& s) { return (s.*write)(value); });
  };
  return kind;
}

// A kind with a block codec of its own: Encode(value, out), Decode(block, value).
template <typename T>
GoldenBlock BlockKind(const char* file, T (*make)(), bool (*encode)(const T&, Bytes&),
                      bool (*decode)(const Bytes&, T&)) {
  GoldenBlock kind;
  kind.file = file;
  kind.encode = [make, encode](Bytes& out) { return encode(make(), out); };
  kind.reencode = [encode, decode](const Bytes& block, Bytes& again) {
    T value;
    // The && keeps a half-read value from being encoded; when decoding fails, `again` is left
    // alone.
    return decode(block, value) && encode(value, again);
  };
  return kind;
}

// Covers no characters, one-byte and two-byte characters alone, both mixed, and 0x7F, the highest
// byte with a clear top bit.
std::vector<std::string> Strings() { return {"", "abc", kGbkPipe, kGbkMixed, std::string(1, '\x7F')}; }
bool WriteStrings(CDataBlockExt& s, const std::vector<std::string>& texts) { return s.WriteStringList(texts); }

}  // namespace

const std::vector<GoldenBlock>& GoldenBlocks() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  // Building the list runs none of the value makers; they run when an entry's encode is called, so
  // the list does not depend on the string constants above being initialised yet.
  static const std::vector<GoldenBlock> blocks = [] {
    std::vector<GoldenBlock> list;

    GoldenBlock stream;
    // The part before the dot also becomes the name of the test, so it has to be unique in the
    // list and keep to letters, digits and underscores, as gtest demands.
    stream.file = "stream.bin";
    stream.encode = [](Bytes& out) {
      return Encode<datablock::CDataBlockFile>(out, [](datablock::CDataBlockFile& s) {
        return WriteStream(s, StreamValues());
      });
    };
    stream.reencode = [](const Bytes& block, Bytes& again) {
      StreamValues values;
      // Clears the default bytes, so that the ones encoded again are those ReadBytes delivered.
      std::memset(values.raw, 0, sizeof values.raw);
      return Decode<datablock::CDataBlockFile>(block, [&](datablock::CDataBlockFile& s) {
               return ReadStream(s, values);
             }) &&
             Encode<datablock::CDataBlockFile>(again, [&](datablock::CDataBlockFile& s) {
               return WriteStream(s, values);
             });
    };
    list.push_back(stream);

    GoldenBlock strings;
    strings.file = "strings.bin";
    strings.encode = [](Bytes& out) {
      return Encode<CDataBlockExt>(out, [](CDataBlockExt& s) { return WriteStrings(s, Strings()); });
    };
    strings.reencode = [](const Bytes& block, Bytes& again) {
      std::vector<std::string> texts;
      return Decode<CDataBlockExt>(block, [&](CDataBlockExt& s) { return s.ReadStringList(texts); }) &&
             Encode<CDataBlockExt>(again, [&](CDataBlockExt& s) { return WriteStrings(s, texts); });
    };
    list.push_back(strings);

    list.push_back(ExtKind<DataBinExtention>("record.bin", Record, &CDataBlockExt::WriteDataBinExtention,
                                             &CDataBlockExt::ReadDataBinExtention));
    list.push_back(ExtKind<std::vector<TriangleInfo>>("triangles.bin", Triangles, &CDataBlockExt::WriteTriangles,
                                                      &CDataBlockExt::ReadTriangles));
    list.push_back(ExtKind<MeshInfo>("mesh.bin", Mesh, &CDataBlockExt::WriteMesh, &CDataBlockExt::ReadMesh));
    list.push_back(ExtKind<TextInfo>("text.bin", Text, &CDataBlockExt::WriteText, &CDataBlockExt::ReadText));
    list.push_back(ExtKind<EntityInfo>("entity.bin", Entity, &CDataBlockExt::WriteEntity,
                                       &CDataBlockExt::ReadEntity));
    // From here on the codecs are free functions working on whole blocks, not stream members,
    // hence BlockKind.
    list.push_back(BlockKind<QxVantAppAsynchCMDManager::InsectInfo>(
        "insect.bin", Insect, &QxVantAppAsynchCMDManager::EncodeInsectInfo, &QxVantAppAsynchCMDManager::DecodeInsectInfo));
    list.push_back(BlockKind<datablock::PathBlock>("path.bin", Path, &datablock::EncodePath, &datablock::DecodePath));
    list.push_back(BlockKind<datablock::PipeLabelBlock>("pipelabel.bin", PipeLabel, &datablock::EncodePipeLabel,
                                                        &datablock::DecodePipeLabel));
    list.push_back(
        BlockKind<datablock::CameraBlock>("camera.bin", Camera, &datablock::EncodeCamera, &datablock::DecodeCamera));
    list.push_back(BlockKind<datablock::ExtentsBlock>("extents.bin", Extents, &datablock::EncodeExtents,
                                                      &datablock::DecodeExtents));
    return list;
  }();
  return blocks;
}

}  // namespace golden_blocks
