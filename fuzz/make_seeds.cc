// Writes the seed corpus of every fuzz target from the encoders: well-formed
// inputs of a few shapes, the deepest nesting the decoders accept and one
// level beyond it. make_seeds OUT_DIR (one folder per target inside).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/codec.h"
#include "qxvant/message_ids.h"

namespace {

using namespace datablock;
using Bytes = std::vector<uint8_t>;
namespace ids = QxVantAppAsynchCMDManager;

// Set once by main before the seed functions run; Save builds its paths from it.
std::filesystem::path g_root;

// The target becomes the folder and the name becomes the file in it, so a second call with the
// same pair replaces the first seed. Seeds of one target need different names.
void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path dir = g_root / target;
  std::filesystem::create_directories(dir);
  // Binary mode keeps line ends as given on any platform; the settings seeds differ in exactly
  // that, one with CRLF and one with LF.
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}

// The characters as they are, with no length in front and no terminator behind, for targets that
// take plain text.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A braced part is a list of byte values, so {1, 1} stands for two bytes. This lets callers mix
// hand-written choice bytes with encoded blocks.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs one writer on a fresh stream and takes its bytes. The writer returns whether the encoding
// worked; a refusal is reported on stderr and does not stop the run.
template <typename Fn>
Bytes Encode(Fn&& write) {
  CDataBlockExt out;
  if (!write(out)) std::fprintf(stderr, "make_seeds: an encoder failed\n");
  return out.TakeBytes();
}

// Record(depth) is a chain of depth + 1 records whose number counts down to 0 at the innermost:
// Record(2) holds 2, 1, 0. The second block is empty on purpose of shape: a block list may hold a
// block of no bytes.
DataBinExtention Record(int depth) {
  DataBinExtention r;
  r.id = QxVant::ID(0x11223344, 0x5566, 0x7788, 1, 2, 3, 4, 5, 6, 7, 8);
  r.caption = "\xB9\xDC\xCF\xDF";
  r.type = "CustomPipeInfo";
  r.number = depth;
  r.blocks = {{1, 2, 3}, {}};
  if (depth > 0) r.children = {Record(depth - 1)};
  return r;
}

// Three vertices against a limit of two per chunk, so the mesh is one vertex over what a single
// chunk may hold.
MeshInfo Mesh() {
  MeshInfo mesh;
  mesh.maxVerticesPerChunk = 2;
  mesh.colour = {9, 8, 7, 6};
  for (int i = 0; i < 3; ++i) mesh.AddVertex(Qx3DViewAPI::VertexInfo());
  mesh.AddTriangle(Qx3DViewAPI::TriangleIndices());
  return mesh;
}

TextInfo Label(const std::string& text) {
  TextInfo info;
  info.text = text;
  info.height = 0.6;
  return info;
}

// The name applies to the outermost entity only: nested ones take the default, so Entity(1,
// "X_Y_7") has a child with the default name. The byte 5F in that default equals an ASCII
// underscore, so a bytewise split at underscores finds one more than the two written out. Each
// level above the last has two children, a filled one and an empty one.
EntityInfo Entity(int depth, const std::string& name = "A_\xB4\x5F_7") {
  EntityInfo e;
  e.name = name;
  e.flag = 1;
  e.colour = {1, 2, 3, 4};
  e.triangles.resize(1);
  e.meshes = {Mesh()};
  e.texts = {Label("DN100")};
  e.customData = Record(1);
  if (depth > 0) e.children = {Entity(depth - 1), EntityInfo()};
  return e;
}

// A chain `levels` deep from the encodings of one level and of two: the
// bytes around the inner value repeat at every level. The encoder refuses
// chains beyond the limit, which these seeds must still reach.
Bytes Chain(const Bytes& one, const Bytes& two, int levels) {
  // two == before + one + after
  const std::size_t before = two.size() - one.size();
  // Here before is the size of the wrapping on both sides together, and so the last offset at
  // which one still fits into two. The earliest match is taken, so one must not occur in two ahead
  // of the real child. With one = 5 and two = 1 5 9, the match is at 1, head is 1 and tail is 9;
  // three levels give 1 1 5 9 9.
  std::size_t at = 0;
  while (at <= before && !std::equal(one.begin(), one.end(), two.begin() + static_cast<std::ptrdiff_t>(at))) ++at;
  const Bytes head(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(at));
  const Bytes tail(two.begin() + static_cast<std::ptrdiff_t>(at + one.size()), two.end());
  Bytes chain;
  // One wrapping fewer than levels, because the innermost value is a level itself; levels = 1
  // gives just one.
  for (int i = 1; i < levels; ++i) chain.insert(chain.end(), head.begin(), head.end());
  chain.insert(chain.end(), one.begin(), one.end());
  for (int i = 1; i < levels; ++i) chain.insert(chain.end(), tail.begin(), tail.end());
  return chain;
}

// Both variants agree in all fields but intersects, so the two seeds made from them differ in that
// flag alone.
ids::InsectInfo Collision(bool intersects) {
  ids::InsectInfo info;
  info.firstPipe = "\xB9\xDC_1";
  info.secondPipe = "B_2";
  info.intersects = intersects;
  info.firstPoint[0] = 1.5;
  info.secondPoint[2] = -3;
  info.text = "\xBE\xE0\xC0\xEB 120";
  return info;
}

Bytes InsectBlock(bool intersects) {
  Bytes bytes;
  ids::EncodeInsectInfo(Collision(intersects), bytes);
  return bytes;
}

// Seeds for the targets that read a single stream value, then the same kinds of value again behind
// a kind number for the derived-stream target.
void StreamSeeds() {
  Save("read_string", "list", Encode([](CDataBlockExt& s) {
         return s.WriteStringList({"a", "", "\xB9\xDC\xCF\xDF_\xB9\x5C"});
       }));
  Save("read_string", "text", Encode([](CDataBlockExt& s) { return s.WriteString("abc"); }));
  Save("read_string", "gbk", Encode([](CDataBlockExt& s) { return s.WriteString("\xB9\xDC\xCF\xDF_\xB4\x5F"); }));
  // Written by hand instead of encoded. After the leading 1, the bytes 8 0 0 0 are a little-endian
  // 8, which equals the bytes that follow: three 16-bit letters and a 16-bit zero.
  Save("read_string", "utf16", {1, 8, 0, 0, 0, 'c', 0, 'b', 0, 'a', 0, 0, 0});

  const int limit = CDataBlockExt::kMaxDepth;
  for (int depth : {0, 1, 2}) {
    const std::string n = std::to_string(depth);
    Save("read_entity", "entity" + n, Encode([&](CDataBlockExt& s) { return s.WriteEntity(Entity(depth)); }));
    Save("read_data_bin_extention", "record" + n,
         Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(Record(depth)); }));
  }
  Save("read_entity", "empty", Encode([](CDataBlockExt& s) { return s.WriteEntity(EntityInfo()); }));
  // Chain finds the first encoding inside the second, so the child of Record(1) must be exactly
  // Record(0). Changing Record so that a nested record differs from a lone one would break the
  // search.
  const Bytes record1 = Encode([](CDataBlockExt& s) { return s.WriteDataBinExtention(Record(0)); });
  const Bytes record2 = Encode([](CDataBlockExt& s) { return s.WriteDataBinExtention(Record(1)); });
  Save("read_data_bin_extention", "deepest", Chain(record1, record2, limit));
  Save("read_data_bin_extention", "too_deep", Chain(record1, record2, limit + 1));
  // The same pairing for entities: parent differs from a default entity only in holding leaf,
  // which keeps the wrapping small.
  EntityInfo leaf;
  EntityInfo parent;
  parent.children = {leaf};
  const Bytes entity1 = Encode([&](CDataBlockExt& s) { return s.WriteEntity(leaf); });
  const Bytes entity2 = Encode([&](CDataBlockExt& s) { return s.WriteEntity(parent); });
  Save("read_entity", "deepest", Chain(entity1, entity2, limit));
  Save("read_entity", "too_deep", Chain(entity1, entity2, limit + 1));

  Save("read_mesh", "mesh", Encode([](CDataBlockExt& s) { return s.WriteMesh(Mesh()); }));
  Save("read_mesh", "empty", Encode([](CDataBlockExt& s) { return s.WriteMesh(MeshInfo()); }));
  Save("read_triangles", "two", Encode([](CDataBlockExt& s) {
         return s.WriteTriangles(std::vector<TriangleInfo>(2));
       }));
  Save("read_triangles", "none", Encode([](CDataBlockExt& s) { return s.WriteTriangles({}); }));
  Save("read_text", "ascii", Encode([](CDataBlockExt& s) { return s.WriteText(Label("DN100")); }));
  Save("read_text", "gbk", Encode([](CDataBlockExt& s) { return s.WriteText(Label("\xB9\xDC\xCF\xDF")); }));

  // The derived-stream target: the record kind's number, then its block.
  const auto Kind = [](uint8_t kind, const Bytes& block) { return Cat({Bytes{kind}, block}); };
  // Kind puts its number in braces, which makes one byte of that value; parentheses would make
  // that many zero bytes, and kind 0 would lose its prefix. The numbers 0 to 5 must stay in step
  // with the order the target uses.
  Save("derived_stream", "list", Kind(0, Encode([](CDataBlockExt& s) {
         return s.WriteStringList({"a", "", "\xB9\xDC\xCF\xDF_\xB9\x5C"});
       })));
  Save("derived_stream", "record", Kind(1, Encode([](CDataBlockExt& s) { return s.WriteDataBinExtention(Record(2)); })));
  Save("derived_stream", "triangles", Kind(2, Encode([](CDataBlockExt& s) {
         return s.WriteTriangles(std::vector<TriangleInfo>(2));
       })));
  Save("derived_stream", "mesh", Kind(3, Encode([](CDataBlockExt& s) { return s.WriteMesh(Mesh()); })));
  Save("derived_stream", "text", Kind(4, Encode([](CDataBlockExt& s) { return s.WriteText(Label("\xB9\xDC\xCF\xDF")); })));
  Save("derived_stream", "entity", Kind(5, Encode([](CDataBlockExt& s) { return s.WriteEntity(Entity(2)); })));
}

void PipeSeeds() {
  Save("insect_info", "intersecting", InsectBlock(true));
  Save("insect_info", "apart", InsectBlock(false));

  CameraBlock camera;
  camera.eye = {0, -50, 20};
  // One buffer serves the encoders below in turn, so each result has to be saved before the next
  // call. This relies on an encoder replacing what the buffer held.
  Bytes bytes;
  EncodeCamera(camera, bytes);
  Save("camera_block", "camera", bytes);
  ExtentsBlock extents;
  extents.second = {10, 10, 10};
  extents.direction = {0, 0, 1};
  EncodeExtents(extents, bytes);
  Save("extents_block", "extents", bytes);

  PathBlock path;
  path.baseOffset = 0.25;
  // Two segments, 10 and 5 long, with a right-angle turn at (10, 0, 0).
  path.points = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}};
  EncodePath(path, bytes);
  Save("path_block", "path", bytes);
  EncodePath(PathBlock(), bytes);
  Save("path_block", "empty", bytes);

  PipeLabelBlock label;
  label.text = "DN100 \xB9\xDC";
  // The lists differ in length, two axis points against one label point and one direction, so a
  // reader cannot take one count for all three.
  label.axisPoints = {{0, 0, 0}, {5, 0, 0}};
  label.labelPoints = {{2, 0, 1}};
  label.directions = {{1, 0, 0}};
  EncodePipeLabel(label, bytes);
  Save("pipe_label_data", "label", bytes);

  for (const char* name : {"A_B_7", "Scene.Pipes.X_Y_key.Z_W_77", "\xB9\xDC_\xB4\x5F_\xCF\xDF", "a.b", "_._"}) {
    // The file name is the hash of the key modulo 100000, since the keys hold bytes that suit a
    // file name badly: a hash of 1234567 gives "34567". std::hash differs between standard
    // libraries, so these names may too, and keys with equal remainders would share one file.
    Save("pipe_key", std::to_string(std::hash<std::string>()(name) % 100000), Text(name));
  }

  Save("settings", "crlf",
       Text("[Label]\r\nShowPipeLabel=1\r\nShowDistance=250\r\n\r\n[ArrowData]\r\nTotalLength=2\r\n"
            "SpaceLength=3\r\nLengthScale=0.2\r\nWidthScale=0.2\r\n[Distance]\r\nArrowPipeDistance=0.5\r\n"
            "[Text]\r\nHeight=0.6\r\n"));
  // Starts with a UTF-8 byte order mark, then varies what the other seed keeps regular: lower-case
  // names, spaces around a line, both kinds of quotes and no final line end.
  Save("settings", "lf_quotes", Text("\xEF\xBB\xBF[label]\n showdistance = \"300\" \n[Text]\nHeight='1'"));

  // Scenario-like texts: a hex block, escapes, numbers of every kind, a
  // repeated member, and a text one byte short of whole.
  const std::string scenario =
      "{\"name\": \"s\\u00e9\\n\\\"q\\\"\", \"steps\": [{\"cad\": \"0x60000001\", \"block\": \"0a0B ff\"},"
      " {\"camera\": {\"eye\": [1, -2.5, 3e2], \"up\": [0, 0, 1.0]}}, {\"n\": 18446744073709551615},"
      " {\"n\": -9223372036854775808}, {\"n\": 1e400}], \"steps\": null, \"t\": true, \"f\": false}";
  // The integers sit at the edges of 64 bits, the largest unsigned and the smallest signed value,
  // and 1e400 is beyond the range of a double.
  Save("json_text", "scenario", Text(scenario));
  Save("json_text", "cut", Text(scenario.substr(0, scenario.size() - 1)));
  // The escapes in the second string form a whole surrogate pair; the third string has a high
  // surrogate without its low half, which has no valid UTF-8 form.
  Save("json_text", "utf8", Text("[\"\xE7\xAE\xA1\", \"\\ud83d\\ude00\", \"\\ud83d\"]"));
}

// The document record the store saves, and an entity with collision
// records in its custom record.
void DocumentSeeds() {
  DataBinExtention document;
  document.type = texts::kCustomPipeInfoType;
  // Each block is a complete entity encoding of its own, while the collision records go into a
  // child record below.
  document.blocks = {Encode([](CDataBlockExt& s) { return s.WriteEntity(Entity(1, "X_Y_7")); }),
                     Encode([](CDataBlockExt& s) { return s.WriteEntity(Entity(0, "X_Y_\xB9\xDC")); })};
  DataBinExtention collisions;
  collisions.type = texts::kInsectInfoType;
  collisions.blocks = {InsectBlock(true), InsectBlock(false)};
  document.children = {collisions};
  // The leading byte tells the two shapes of this target apart: 0 before a document record, 1
  // before an entity.
  Save("document_import", "document",
       Cat({{0}, Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(document); })}));

  EntityInfo pipe = Entity(0, "X_Y_8");
  DataBinExtention insections;
  insections.type = texts::kPipeInsectionType;
  insections.blocks = {InsectBlock(true)};
  // Replaces the nested record that Entity put there; the other fields of the custom record stay.
  // The type here differs from the one the document's collision record uses.
  pipe.customData.children = {insections};
  Save("document_import", "insections", Cat({{1}, Encode([&](CDataBlockExt& s) { return s.WriteEntity(pipe); })}));
}

// Exchanges as the host hands them over: the request, then the answer.
void ExchangeSeeds() {
  // Builds three nested records: the kind of request outside, the listener's address within, and
  // the payload innermost. An empty block leaves the payload without blocks, which is not the same
  // as one block of no bytes. The request and a default answer then go into one stream, and &&
  // fixes that order.
  auto exchange = [](const QxVant::ID& kind, const QxVant::ID& listener, const Bytes& block) {
    DataBinExtention request;
    request.id = kind;
    request.caption = request.type = "AppCustomDataCommunication";
    request.number = 100;
    DataBinExtention addressed;
    addressed.id = listener;
    DataBinExtention payload;
    payload.caption = "payload";
    if (!block.empty()) payload.blocks.push_back(block);
    addressed.children.push_back(payload);
    request.children.push_back(addressed);
    DataBinExtention answer;
    return Encode([&](CDataBlockExt& s) { return s.WriteDataBinExtention(request) && s.WriteDataBinExtention(answer); });
  };
  Bytes camera;
  CameraBlock view;
  view.eye = {0, -50, 20};
  EncodeCamera(view, camera);
  Bytes extents;
  ExtentsBlock box;
  box.second = {10, 10, 10};
  box.direction = {0, -1, 1};
  EncodeExtents(box, extents);
  // The outer entity is only a container for the pipes to add. The last parts of their names, 7
  // and 8, are the keys that the delete and collision seeds use.
  EntityInfo pipes;
  pipes.children = {Entity(0, "X_Y_7"), Entity(0, "X_Y_8")};
  const Bytes add = Encode([&](CDataBlockExt& s) { return s.WriteEntity(pipes); });
  const Bytes del = Encode([](CDataBlockExt& s) { return s.WriteStringList({"7", "8"}); });
  Save("exchange_dispatch", "add", exchange(ids::ID_REQ_CUSTOM_DATA, ids::ID_PIPE_ADD_ENTITY, add));
  Save("exchange_dispatch", "delete", exchange(ids::ID_REQ_CUSTOM_DATA, ids::ID_PIPE_DEL_ENTITY, del));
  Save("exchange_dispatch", "camera", exchange(ids::ID_REQ_CUSTOM_DATA, ids::ID_PIPE_SET_CAMERA, camera));
  Save("exchange_dispatch", "extents", exchange(ids::ID_REQ_CUSTOM_DATA, ids::ID_PIPE_SET_EXTENTS, extents));
  Save("exchange_dispatch", "insection",
       exchange(ids::ID_REQ_CUSTOM_DATA, ids::ID_PIPE_QUERY_INSECTION, Text("7_8")));
  Save("exchange_dispatch", "notify", exchange(ids::ID_REQ_NOTIFY, ids::ID_PIPE_SET_CAMERA, {}));
  Save("exchange_dispatch", "query", exchange(ids::ID_REQ_QUERY, QxVant::ID(), {}));
}


// Operation sequences for the host_sequence target: each byte is the next
// choice of its menu (operation, then its arguments), as that target reads
// them.
void SequenceSeeds() {
  // The values are the case numbers of the target's operation switch, so the order here must
  // follow it: kEntry is 0 and kSettings is 15. A case inserted there shifts the meaning of the
  // seeds without any error.
  enum Op : uint8_t { kEntry, kAdd, kAddRaw, kDelete, kExtents, kCamera, kInsection, kRaw, kQuery, kEvent,
                      kPick, kHitTest, kView, kClock, kScene, kSettings };
  // Indices into the target's event menu.
  enum Event : uint8_t { kPeriodic, kViewChanged, kPickEvent, kClear, kClear2, kRegister, kUnregister, kLoad,
                         kSave, kReload, kScan, kPickOn, kPickOffClear, kPickOff };
  // Two pipes with labels and paths; the first carries the pair's collision
  // record (values are indices of the target's table: 0 is 0, 1 is 1, 3 is
  // 10, 13 is -20).
  const Bytes pipes = {kAdd, 1,
                       0, 64, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                       1, 2 | 8, 3, 0, 0, 3, 0, 1, 0, 1, 0, 0, 2, 3, 0, 0, 3, 3, 0,
                       1};
  // Puts the eye at (0, -20, 10) looking at the origin; the seventh byte, 0, leaves the up vector
  // alone. The clock then takes step 6 of its table, 600, before the periodic event, so that event
  // sees both the new view and the later time.
  const Bytes settled = {kView, 0, 13, 3, 0, 0, 0, 0, kClock, 6, kEvent, kPeriodic};
  // The first 1 picks the settings text and the second, not being a multiple of 8, has the module
  // bound before the first operation. The two picks name pipes 1 and 2. After the query, one pipe
  // is deleted and the document is saved before the clear, then loaded again.
  Save("host_sequence", "pair", Cat({{1, 1}, pipes, {kEvent, kScan, kEvent, kPickOn, kPick, 0, 0, kPick, 0, 1},
                                      settled, {kQuery, kEvent, kPickOffClear, kDelete, 1, 0, kEvent, kSave,
                                                kEvent, kClear, kEvent, kLoad, kEvent, kScan, kEvent, kUnregister}}));
  // Entry choices index a table of codes: 2 calls code 2, then 0 and 1 call codes 3 and 1 to bind
  // again before the pipes are added anew. Choice 7 hands over a host block, and its argument 8
  // withholds the entity interface alone, so the last scan and view change run without it.
  Save("host_sequence", "rebind", Cat({{1, 1}, pipes, {kEntry, 2}, settled, {kEvent, kScan, kEntry, 0, kEntry, 1},
                                        pipes, {kEvent, kScan, kEntry, 7, 8, kEvent, kScan}, settled}));
  // Starts from settings text 3 and switches to text 6. Writing the file is not enough by itself,
  // so the reload event follows the first change; after the second, to text 1, comes a document
  // load instead.
  Save("host_sequence", "settings", Cat({{3, 1}, pipes, {kEvent, kScan, kSettings, 6, kEvent, kReload}, settled,
                                          {kSettings, 1, kEvent, kLoad, kEvent, kPickOn, kPick, 0, 1}}));
  // The nine extents values read as (0, 0, 0), (10, 10, 10) and (0, -20, 1). The hit test takes
  // origin and direction in turn for each axis, so 0 3 13 0 0 0 gives origin (0, -20, 0) and
  // direction (10, 0, 0). Clock step 8 is 0xFFFFFF00; with the 600 that follows, the two steps add
  // up to 344 more than 2 to the power 32.
  Save("host_sequence", "view", Cat({{1, 1}, pipes, {kExtents, 0, 0, 0, 3, 3, 3, 0, 13, 1, kCamera, 3, 3, 3, 0, 0, 0,
                                                     kHitTest, 0, 3, 13, 0, 0, 0, 1, 1, 0, 0, 1, kScene, 3, 1, 1, 1,
                                                     kEvent, kScan, kClock, 8},
                                      settled, {kInsection, 0, 1, kQuery}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR\n");
    return 2;
  }
  // Has to come before the calls below, which may run in any order: they share only this path, and
  // no two of them write to the same target folder.
  g_root = argv[1];
  StreamSeeds();
  PipeSeeds();
  DocumentSeeds();
  ExchangeSeeds();
  SequenceSeeds();
  return 0;
}
