// vanthost block encode | decode: one data block to JSON and back.
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "host/json_records.h"
#include "tool/block_kinds_json.h"
#include "tool/commands.h"
#include "tool/json_values.h"
#include "tool/output_file.h"
#include "tool/tracked_block.h"

namespace vanthost {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TextInfo;
using Qx3DViewAPI::TriangleInfo;

// One block kind: JSON -> bytes (throws InputError) and bytes -> JSON (false
// when the block does not decode).
struct BlockKind {
  // The kind as typed on the command line, matched exactly by FindKind().
  const char* name;
  std::function<std::vector<uint8_t>(const Json&)> encode;
  // Reads from the front of the block and may leave bytes over, which DecodeBlock() reports.
  std::function<bool(TrackedBlock&, OrderedJson&)> decode;
};

// Reads a host record with the host's JSON reader, turning its error into
// an InputError.
template <typename T>
T FromHostJson(bool (*reader)(const Json&, const std::string&, T&, std::string&), const Json& value) {
  // T is deduced from the reader's signature, so a caller names just the reader:
  // json::MeshFromJson yields a MeshInfo. The empty path passed below stands for the root of the
  // input.
  T record;
  std::string error;
  Require(reader(value, "", record, error), error);
  return record;
}

// Runs `fill` on a fresh block and returns the bytes written. It serves the kinds that are written
// by one call on CDataBlockExt, while Encoded() below wraps complete encoder functions.
template <typename Fill>
std::vector<uint8_t> Encode(Fill fill) {
  datablock::CDataBlockExt out;
  fill(out);
  return out.TakeBytes();
}

// The bytes of a codec encoder; it fails only when memory runs out.
template <typename T>
std::vector<uint8_t> Encoded(bool (*encode)(const T&, std::vector<uint8_t>&), const T& value) {
  std::vector<uint8_t> bytes;
  // This is deliberately no InputError: EncodeBlock() catches only that type, so running out of
  // memory is not reported as a mistake in the input.
  if (!encode(value, bytes)) throw std::bad_alloc();
  return bytes;
}

// The table behind both commands: a new kind needs one entry here and nothing in EncodeBlock() or
// DecodeBlock(). It is built on the first call and never changed afterwards, so pointers to its
// entries stay valid. The first seven kinds use the read and write calls of the block classes, the
// last five use pairs of codec functions.
const std::vector<BlockKind>& Kinds() {
  static const std::vector<BlockKind> kinds = {
      {"string",
       [](const Json& value) {
         // The JSON is converted before Encode() starts, so bad input throws before a block
         // exists.
         std::string text = TextField(value, "");
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteString(text); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         std::string text;
         // As in the other entries, the value is read into a local first, and `out` stays
         // untouched when the read fails.
         if (!in.ReadString(text)) return false;
         out = OrderedJson(json::TextToJson(text));
         return true;
       }},
      {"strings",
       [](const Json& value) {
         if (!value.is_array()) Fail("", std::string("expected an array of texts, got ") + value.type_name());
         std::vector<std::string> texts;
         // The index becomes part of the error's location, so a wrong element is named by its
         // place in the array.
         for (std::size_t i = 0; i < value.size(); ++i) texts.push_back(TextField(value[i], PointerText("", i)));
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteStringList(texts); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         std::vector<std::string> texts;
         if (!in.ReadStringList(texts)) return false;
         // Making `out` an array first lets an empty list come out as [], where an unset value
         // would print as null.
         out = OrderedJson::array();
         for (const std::string& text : texts) out.push_back(OrderedJson(json::TextToJson(text)));
         return true;
       }},
      {"record",
       [](const Json& value) {
         DataBinExtention record = FromHostJson(json::RecordFromJson, value);
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteDataBinExtention(record); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         DataBinExtention record;
         if (!in.ReadDataBinExtention(record)) return false;
         out = OrderedJson(json::RecordToJson(record));
         return true;
       }},
      {"entity",
       [](const Json& value) {
         EntityInfo entity = FromHostJson(json::EntityFromJson, value);
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteEntity(entity); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         EntityInfo entity;
         if (!in.ReadEntity(entity)) return false;
         out = OrderedJson(json::EntityToJson(entity));
         return true;
       }},
      {"triangles",
       [](const Json& value) {
         std::vector<TriangleInfo> triangles = FromHostJson(json::TrianglesFromJson, value);
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteTriangles(triangles); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         std::vector<TriangleInfo> triangles;
         if (!in.ReadTriangles(triangles)) return false;
         out = OrderedJson(json::TrianglesToJson(triangles));
         return true;
       }},
      {"mesh",
       [](const Json& value) {
         MeshInfo mesh = FromHostJson(json::MeshFromJson, value);
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteMesh(mesh); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         MeshInfo mesh;
         if (!in.ReadMesh(mesh)) return false;
         out = OrderedJson(json::MeshToJson(mesh));
         return true;
       }},
      {"text",
       [](const Json& value) {
         TextInfo text = FromHostJson(json::TextInfoFromJson, value);
         return Encode([&](datablock::CDataBlockExt& out) { out.WriteText(text); });
       },
       [](TrackedBlock& in, OrderedJson& out) {
         TextInfo text;
         if (!in.ReadText(text)) return false;
         out = OrderedJson(json::TextInfoToJson(text));
         return true;
       }},
      {"insect", [](const Json& value) { return Encoded(QxVantAppAsynchCMDManager::EncodeInsectInfo, InsectFromJson(value, "")); },
       [](TrackedBlock& in, OrderedJson& out) {
         InsectInfo value;
         // The codec of this kind belongs to QxVantAppAsynchCMDManager, for both directions; the
         // four kinds below use functions in datablock.
         if (!QxVantAppAsynchCMDManager::ReadInsectInfo(in, value)) return false;
         out = InsectToJson(value);
         return true;
       }},
      {"path", [](const Json& value) { return Encoded(datablock::EncodePath, PathFromJson(value, "")); },
       [](TrackedBlock& in, OrderedJson& out) {
         PathBlock value;
         // The decoder reads through the TrackedBlock itself, so after a failure DecodeBlock() can
         // still ask that block where reading stopped.
         if (!datablock::DecodePath(in, value)) return false;
         out = PathToJson(value);
         return true;
       }},
      {"pipelabel", [](const Json& value) { return Encoded(datablock::EncodePipeLabel, PipeLabelFromJson(value, "")); },
       [](TrackedBlock& in, OrderedJson& out) {
         PipeLabelBlock value;
         if (!datablock::DecodePipeLabel(in, value)) return false;
         out = PipeLabelToJson(value);
         return true;
       }},
      {"camera", [](const Json& value) { return Encoded(datablock::EncodeCamera, CameraBlockFromJson(value, "")); },
       [](TrackedBlock& in, OrderedJson& out) {
         CameraBlock value;
         if (!datablock::DecodeCamera(in, value)) return false;
         out = CameraBlockToJson(value);
         return true;
       }},
      {"extents", [](const Json& value) { return Encoded(datablock::EncodeExtents, ExtentsBlockFromJson(value, "")); },
       [](TrackedBlock& in, OrderedJson& out) {
         ExtentsBlock value;
         if (!datablock::DecodeExtents(in, value)) return false;
         out = ExtentsBlockToJson(value);
         return true;
       }},
  };
  return kinds;
}

// Returns null for an unknown name, and the comparison is case-sensitive. The result points into
// the static table and is not to be freed.
const BlockKind* FindKind(const std::string& name) {
  for (const BlockKind& kind : Kinds()) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// The name used in messages: an empty input and "-" both appear as stdin.
std::string InputName(const BlockOptions& options) {
  return options.input.empty() || options.input == "-" ? "stdin" : options.input;
}

// The value returned here becomes the result of the command, so a failing step can report and
// leave in one statement.
int Error(const std::string& message) { return ReportError(message); }

}  // namespace

// The names are copied from Kinds() once, in table order, so this list and the kinds FindKind()
// accepts cannot drift apart.
const std::vector<std::string>& BlockKinds() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const BlockKind& kind : Kinds()) list.emplace_back(kind.name);
    return list;
  }();
  return names;
}

// The kind is checked before any input is read, so a mistyped kind does not wait on stdin. Output
// is written last, so input that cannot be read, parsed or encoded returns before WriteOutput() is
// reached.
int EncodeBlock(const BlockOptions& options) {
  const BlockKind* kind = FindKind(options.kind);
  if (kind == nullptr) return Error("unknown block kind " + options.kind);
  std::string text;
  std::string error;
  if (!ReadInput(options.input, text, error)) return Error(error);
  Json value;
  if (!ParseJsonText(text, value, error)) return Error(InputName(options) + ": " + error);
  std::vector<uint8_t> bytes;
  try {
    bytes = kind->encode(value);
  } catch (const InputError& input_error) {
    return Error(InputName(options) + ": " + options.kind + ": " + input_error.what());
  }
  // Hex text gets a closing newline, raw output gets nothing added. Building the string from
  // iterators keeps zero bytes, which a C string would end at.
  std::string content = options.hex ? ToHex(bytes) + "\n" : std::string(bytes.begin(), bytes.end());
  if (!WriteOutput(options.output, content, error)) return Error(error);
  return 0;
}

// The reverse of EncodeBlock(), with the same order: kind, input, conversion, output. Nothing
// reaches the output unless the value decodes.
int DecodeBlock(const BlockOptions& options) {
  const BlockKind* kind = FindKind(options.kind);
  if (kind == nullptr) return Error("unknown block kind " + options.kind);
  std::string content;
  std::string error;
  if (!ReadInput(options.input, content, error)) return Error(error);
  std::vector<uint8_t> bytes(content.begin(), content.end());
  // In hex mode `bytes` must hold the converted block before TrackedBlock is made from it. The
  // size in the message below then counts bytes of the block, not hex digits.
  if (options.hex && !FromHex(content, bytes)) return Error(InputName(options) + ": not hex text");
  TrackedBlock block(bytes);
  OrderedJson value;
  if (!kind->decode(block, value)) {
    return Error(InputName(options) + ": " + options.kind + " does not decode: stopped at byte offset " +
                 std::to_string(block.FailureOffset()) + " of " + std::to_string(bytes.size()));
  }
  // Leftover bytes are no error: the value is still written and the result is still 0. The note
  // goes to stderr so that it does not mix with JSON on stdout.
  if (block.Remaining() > 0) {
    std::cerr << "vanthost: note: " << block.Remaining() << " byte(s) left after the " << options.kind
              << " value, from byte offset " << block.Position() << "\n";
  }
  if (!WriteJsonOutput(options.output, value, 2, error)) return Error(error);
  return 0;
}

}  // namespace vanthost
