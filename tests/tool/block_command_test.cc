// vanthost block encode | decode: every kind round-trips through its bytes,
// the bytes are the system's encoding, and damaged blocks fail with the kind
// and the byte offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "qxvant/codec/data_block_ext.h"
#include "tool_runner.h"

namespace {

using nlohmann::json;
using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;

// The JSON goes to the tool's standard input and the hex comes back without its line end, so it
// can be compared directly or passed to DecodeHex. A failed encode is recorded by EXPECT, since
// ASSERT cannot be used in a function that returns a value; the caller then goes on with whatever
// was printed.
std::string EncodeHex(const std::string& kind, const std::string& value_json) {
  ToolResult result = RunTool({"block", "encode", "--as", kind, "--hex"}, value_json);
  EXPECT_EQ(result.status, 0) << kind << ": " << result.err;
  while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result.out;
}

// Returns the whole result without checking the status, because the tests of damaged blocks expect
// the decode to fail. Callers that need a value must check the status before they parse the
// output.
ToolResult DecodeHex(const std::string& kind, const std::string& hex) {
  return RunTool({"block", "decode", "--as", kind, "--hex"}, hex);
}

// Every member that `given` names has the same value in `got` (fields left
// out of an input take their construction values).
::testing::AssertionResult Covers(const json& got, const json& given, const std::string& path = "") {
  // The comparison runs one way: members that only `got` has are ignored, so a given {} is covered
  // by any object. The path grows with each step down, so a failure names the exact place, such as
  // /children/0/caption.
  if (given.is_object()) {
    if (!got.is_object()) return ::testing::AssertionFailure() << path << ": not an object: " << got.dump();
    for (auto it = given.begin(); it != given.end(); ++it) {
      if (!got.contains(it.key())) return ::testing::AssertionFailure() << path << "/" << it.key() << " missing";
      auto inner = Covers(got[it.key()], it.value(), path + "/" + it.key());
      if (!inner) return inner;
    }
    return ::testing::AssertionSuccess();
  }
  if (given.is_array()) {
    // Arrays must agree in length, unlike objects, which may have extra members. Their elements
    // still go through Covers, so a vertex given as {} matches a decoded vertex with all its
    // fields.
    if (!got.is_array() || got.size() != given.size()) {
      return ::testing::AssertionFailure() << path << ": " << got.dump() << " vs " << given.dump();
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
      auto inner = Covers(got[i], given[i], path + "/" + std::to_string(i));
      if (!inner) return inner;
    }
    return ::testing::AssertionSuccess();
  }
  // Numbers compare by value here: 1 equals 1.0, and -0.0 equals 0.0. A lost sign of zero would
  // therefore pass this check; comparing the re-encoded bytes is what catches it.
  if (got == given) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << ": got " << got.dump() << ", given " << given.dump();
}

struct KindCase {
  // Serves both as the argument of --as and as the first part of the test's name.
  const char* kind;
  const char* value;
  const char* hex;  // the exact encoding, or "" when only the round trip is checked
};

// The rows feed BlockKinds and also EveryCutOfAGoodBlockFails, so a new row must encode without
// error and its block must fail when cut short. In the first row "abc" becomes a flag byte 00, the
// length 4 as a little-endian int32, the letters reversed as 63 62 61, and a zero byte that the
// length counts. Test names carry the row's index, so a row put in the middle renames those after
// it.
const KindCase kCases[] = {
    {"string", R"("abc")", "000400000063626100"},
    {"string", R"("")", "000100000000"},
    {"string", R"("管线A_確_7")", ""},
    {"string", R"({"bytes": "ff"})", "0002000000ff00"},
    {"strings", R"([])", "00000000"},
    {"strings", R"(["a", "管线"])", ""},
    {"record", R"({})",
     "00000000000000000000000000000000000100000000000100000000000000000000000000000000"},
    {"record", R"({"caption": "", "blocks": [""]})",
     "0000000000000000000000000000000000010000000000010000000000000000010000000000000000000000"},
    {"record",
     R"({"id": "{C2BCEC89-4C96-463D-A0D5-A736D8664851}", "caption": "自定义管线模型信息", "type": "CustomPipeInfo",
         "number": -5, "blocks": ["0102ff", ""],
         "children": [{"caption": "碰撞信息", "type": "InsectInfo", "children": [{"number": 2147483647}]}]})",
     ""},
    {"entity",
     R"({"name": "Custom.A_B_7", "flag": 3, "colour": [1, 2, 3, 4],
         "triangles": [{"vertices": [{"position": [1, 2, 3], "normal": [0, 1, 0], "u": 0.25, "v": 0.75}, {}, {}],
                        "reserved": [5, -6]}],
         "meshes": [{"vertexChunks": [[{"position": [0.1, 0.2, 0.3]}, {}], []], "triangleChunks": [[[0, 1, 0]]],
                     "colour": [9, 8, 7, 6], "maxVerticesPerChunk": 4, "maxTrianglesPerChunk": 5}],
         "texts": [{"position": [1, 1, 1], "direction": [0, 1, 0], "normal": [1, 0, 0], "text": "标签",
                    "height": 0.6, "factor": 2, "colour": [255, 0, 0, 255], "param2": 1.5}],
         "customData": {"caption": "管线扩展数据集合", "children": [{}, {"caption": "重力管"}]},
         "children": [{"name": "part", "children": [{"name": "leaf"}]}]})",
     ""},
    {"triangles", R"([])", "00000000"},
    {"triangles", R"([{"vertices": [{"position": [1e300, -0.0, 3.141592653589793]}, {}, {}], "reserved": [1, 2]}])", ""},
    {"mesh", R"({})", "0000000000000000000000000000020000000400"},
    {"mesh", R"({"vertexChunks": [[{"position": [1, 2, 3]}]], "triangleChunks": [[[0, 0, 0], [1, 2, 3]]],
                 "colour": [1, 1, 1, 1]})", ""},
    {"text", R"({"text": "DN100", "height": 0.6, "colour": [30, 144, 255, 255]})", ""},
    {"insect", R"({"firstPipe": "a", "secondPipe": "b", "intersects": false})", "0002000000610000020000006200" "00"},
    {"insect",
     R"({"firstPipe": "H1", "secondPipe": "H2", "intersects": true, "firstPoint": [1, 0, 0],
         "secondPoint": [2, 0, 0], "text": "净距 0.35m"})",
     ""},
    {"path", R"({"baseOffset": 0.5, "points": [[1, 2, 3], [4, 5, 6]]})",
     "000000000000e03f02000000000000000000f03f00000000000000400000000000000840"
     "000000000000104000000000000014400000000000001840"},
    {"path", R"({"baseOffset": 0, "points": []})", "000000000000000000000000"},
    {"pipelabel",
     R"({"text": "DN100 i=0.003", "axisPoints": [[500, 0, 0]], "labelPoints": [[500, 0, 1]],
         "directions": [[1, 0, 0], [0, 1, 0]]})",
     ""},
    {"camera", R"({"eye": [1, 2, 3], "lookAt": [4, 5, 6]})",
     "000000000000f03f000000000000004000000000000008400000000000001040"
     "00000000000014400000000000001840"},
    {"extents", R"({"first": [0, 0, 0], "second": [2, 2, 2], "direction": [0, 0, 1]})",
     "000000000000000000000000000000000000000000000000000000000000004000000000000000400000000000000040"
     "00000000000000000000000000000000000000000000f03f"},
    // Worked out by hand, field by field: GBK characters reversed as units
    // (確 is B4 5F, its trail byte that of '_'), empty lists, construction
    // values of left-out fields, int32 extremes.
    {"string", R"("確")", "0003000000b45f00"},
    {"string", R"("a管b线")", "0007000000cfdf62b9dc6100"},
    {"strings", R"([""])", "01000000000100000000"},
    {"record",
     R"({"id": "{C2BCEC89-4C96-463D-A0D5-A736D8664851}", "caption": "碰撞信息", "type": "InsectInfo", "number": -1,
         "blocks": ["", "0a0b"], "children": [{}]})",
     "89ecbcc2964c3d46a0d5a736d8664851" "0009000000cfa2d0c5d7b2c5f600" "000b0000006f666e49746365736e4900"
     "ffffffff" "02000000" "00000000" "020000000a0b"
     "01000000" "00000000000000000000000000000000000100000000000100000000000000000000000000000000"},
    {"entity", R"({})",
     "000100000000" "00" "00000000" "00000000" "00000000" "00000000"
     "00000000000000000000000000000000000100000000000100000000000000000000000000000000" "00000000"},
    {"entity", R"({"name": "管线_B_7", "flag": 1, "colour": [1, 2, 3, 4], "meshes": [{}], "texts": [{}], "children": [{}]})",
     "0009000000375f425fcfdfb9dc00" "01" "01020304" "00000000"
     "01000000" "0000000000000000000000000000020000000400"
     "01000000"
     "000000000000000000000000000000000000000000000000" "000000000000f03f00000000000000000000000000000000"
     "00000000000000000000000000000000000000000000f03f" "000100000000" "0000000000002840000000000000f03f"
     "000100000000" "00000000" "0000000000000000"
     "00000000000000000000000000000000000100000000000100000000000000000000000000000000"
     "01000000"
     "000100000000" "00" "00000000" "00000000" "00000000" "00000000"
     "00000000000000000000000000000000000100000000000100000000000000000000000000000000" "00000000"},
    {"triangles", R"([{}])",
     "01000000"
     "000000000000000000000000000000000000000000000000" "00000000000000000000000000000000000000000000f03f" "00000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000" "00000000000000000000000000000000000000000000f03f" "00000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000" "00000000000000000000000000000000000000000000f03f" "00000000000000000000000000000000"
     "0000000000000000"},
    {"triangles",
     R"([{"vertices": [{"position": [1, 2, 3], "normal": [0, 1, 0], "u": 0.25, "v": 0.75}, {}, {}],
          "reserved": [-1, 2147483647]}])",
     "01000000"
     "000000000000f03f00000000000000400000000000000840" "0000000000000000000000000000f03f0000000000000000"
     "000000000000d03f000000000000e83f"
     "000000000000000000000000000000000000000000000000" "00000000000000000000000000000000000000000000f03f" "00000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000" "00000000000000000000000000000000000000000000f03f" "00000000000000000000000000000000"
     "ffffffffffffff7f"},
    {"mesh",
     R"({"vertexChunks": [[], [{"position": [1, 2, 3]}]], "triangleChunks": [[[0, 1, 2], [-1, 0, 2147483647]]],
         "colour": [255, 0, 128, 1], "maxVerticesPerChunk": 1, "maxTrianglesPerChunk": -1})",
     "02000000" "00000000"
     "01000000" "000000000000f03f000000000000004000000000000008400000000000000000000000000000000000000000"
     "0000f03f00000000000000000000000000000000"
     "01000000" "02000000" "000000000100000002000000" "ffffffff00000000ffffff7f"
     "ff008001" "01000000" "ffffffff"},
    {"text", R"({})",
     "000000000000000000000000000000000000000000000000" "000000000000f03f00000000000000000000000000000000"
     "00000000000000000000000000000000000000000000f03f" "000100000000" "0000000000002840" "000000000000f03f"
     "000100000000" "00000000" "0000000000000000"},
    {"text",
     R"({"position": [1, 2, 3], "direction": [0, 1, 0], "normal": [-1, 0, 0], "text": "标签", "height": 0.6,
         "factor": 2, "colour": [30, 144, 255, 255], "param2": 1.5})",
     "000000000000f03f00000000000000400000000000000840" "0000000000000000000000000000f03f0000000000000000"
     "000000000000f0bf00000000000000000000000000000000" "0005000000c7a9b1ea00" "333333333333e33f" "0000000000000040"
     "0005000000c7a9b1ea00" "1e90ffff" "000000000000f83f"},
    {"insect", R"({})", "000100000000" "000100000000" "00"},
    {"insect",
     R"({"firstPipe": "H1", "secondPipe": "管", "intersects": true, "firstPoint": [1, 0, 0], "secondPoint": [0, 0, -2],
         "text": "净距"})",
     "00030000003148" "00" "0003000000b9dc00" "01"
     "000000000000f03f00000000000000000000000000000000" "00000000000000000000000000000000" "00000000000000c0"
     "0005000000bee0bebb00"},
    {"path", R"({})", "0000000000000000" "00000000"},
    {"pipelabel", R"({})", "000100000000" "00000000" "00000000" "00000000"},
    {"pipelabel", R"({"text": "DN100", "axisPoints": [[500, 0, 0]], "labelPoints": [], "directions": [[1, 0, 0], [0, -1, 0]]})",
     "00060000003030314e4400" "01000000" "0000000000407f4000000000000000000000000000000000" "00000000"
     "02000000" "000000000000f03f00000000000000000000000000000000" "0000000000000000000000000000f0bf0000000000000000"},
    {"camera", R"({})", "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
    {"extents", R"({"first": [-1, -2, -3], "second": [4, 5, 6], "direction": [0, 0, 0.5]})",
     "000000000000f0bf00000000000000c000000000000008c0" "000000000000104000000000000014400000000000001840"
     "00000000000000000000000000000000000000000000e03f"},
};

class BlockKinds : public ::testing::TestWithParam<KindCase> {};

// Checks one row in both directions. The bytes are compared with the expected ones where the row
// has them, then decoded, compared with the given JSON, and encoded again. Rows without expected
// bytes rely on the last two checks alone, which would not notice an encoder and decoder that
// share the same mistake.
TEST_P(BlockKinds, EncodesTheSystemBytesAndDecodesBack) {
  const KindCase& c = GetParam();
  const std::string hex = EncodeHex(c.kind, c.value);
  if (std::string(c.hex).size() > 0) {
    EXPECT_EQ(hex, c.hex);
  }

  ToolResult decoded = DecodeHex(c.kind, hex);
  // Stops the test here, because json::parse throws on the empty output of a failed decode.
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  // An empty error stream also shows that the decoder used up the whole block, as bytes left over
  // would produce a note there.
  EXPECT_EQ(decoded.err, "");
  const json value = json::parse(decoded.out);
  EXPECT_TRUE(Covers(value, json::parse(c.value)));
  // The decoded JSON is the full form of the same block.
  EXPECT_EQ(EncodeHex(c.kind, decoded.out), hex);
}

// Builds names such as string_0 and string_1. The index is needed because kinds repeat within a
// table and googletest requires unique names; kinds must stay within letters, digits and
// underscores. Works for any case type with a `kind` member.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.kind) + "_" + std::to_string(info.index);
}

// The full test names start with this prefix, as in
// EveryKind/BlockKinds.EncodesTheSystemBytesAndDecodesBack/string_0, which is the form a test
// filter has to match.
INSTANTIATE_TEST_SUITE_P(EveryKind, BlockKinds, ::testing::ValuesIn(kCases), CaseName<KindCase>);

// Forms that no writer produces but a reader takes: wide strings (any
// non-zero flag), payloads without their zero or with one inside, any
// non-zero byte as true, counts of 0 or less as no items.
struct DecodeCase {
  const char* kind;
  const char* hex;
  // Compared for equality and not through Covers, so fields with construction values must be
  // written out as well.
  const char* value;  // the whole decoded JSON
  std::size_t left;   // bytes after the value, named in the note; 0: no note
};

// These blocks are only decoded, since encoding the value again would give the usual form and not
// these bytes. The length of a wide string counts bytes: the first row says 8 for three letters
// and a zero of two bytes each. In the row with length 5 the text ends at the inner zero, yet the
// two bytes behind it belong to the payload, so `left` is 0.
const DecodeCase kReaderForms[] = {
    {"string", "0108000000" "6300620061000000", R"("abc")", 0},
    {"string", "0106000000" "bf7ea17b0000", R"("管线")", 0},  // 线管 as UTF-16, converted, then reversed
    {"string", "0204000000" "61000000", R"("a")", 0},
    {"string", "0003000000" "636261", R"("abc")", 0},
    {"string", "0005000000" "6261006364", R"("ab")", 0},
    {"string", "0000000000", R"("")", 0},
    {"string", "0003000000" "b45f00", R"("確")", 0},
    {"strings", "00000000" "ee", R"([])", 1},
    // A count that the smallest strings (flag and a zero length) just fill.
    {"strings", "03000000" "0000000000" "0000000000" "0100000000", R"(["", "", ""])", 0},
    {"insect",
     "000200000061000002000000620002"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000100000000",
     R"({"firstPipe": "a", "secondPipe": "b", "intersects": true, "firstPoint": [0, 0, 0], "secondPoint": [0, 0, 0],
         "text": ""})",
     0},
    {"insect", "000200000061000002000000620000" "ffff", R"({"firstPipe": "a", "secondPipe": "b", "intersects": false})",
     2},
    {"path", "000000000000f03f" "ffffffff", R"({"baseOffset": 1, "points": []})", 0},
    {"path", "0000000000000000" "00000080", R"({"baseOffset": 0, "points": []})", 0},
    {"pipelabel", "00020000004100" "ffffffff" "00000000" "feffffff" "0102",
     R"({"text": "A", "axisPoints": [], "labelPoints": [], "directions": []})", 2},
    // The text twice, "a" then "b": the second copy is the one that counts.
    {"text",
     "000000000000000000000000000000000000000000000000" "000000000000f03f00000000000000000000000000000000"
     "00000000000000000000000000000000000000000000f03f" "00020000006100" "0000000000002840000000000000f03f"
     "00020000006200" "00000000" "0000000000000000",
     R"({"position": [0, 0, 0], "direction": [1, 0, 0], "normal": [0, 0, 1], "text": "b", "height": 12, "factor": 1,
         "param1": 0, "colour": [0, 0, 0, 0], "param2": 0, "param3": 4, "param4": 0})",
     0},
    {"camera", "000000000000f03f00000000000000400000000000000840" "000000000000104000000000000014400000000000001840" "00",
     R"({"eye": [1, 2, 3], "lookAt": [4, 5, 6]})", 1},
};

class ReaderForms : public ::testing::TestWithParam<DecodeCase> {};

// Takes the decoded JSON as a whole, so an unexpected extra field fails too. Bytes left over do
// not change the status, which must be 0 for each row.
TEST_P(ReaderForms, DecodeToTheirValue) {
  const DecodeCase& c = GetParam();
  ToolResult decoded = DecodeHex(c.kind, c.hex);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(json::parse(decoded.out), json::parse(c.value));
  // Without leftovers the error stream must be empty. With them it holds exactly one line that
  // gives their number, such as "2 byte(s) left".
  if (c.left == 0) {
    EXPECT_EQ(decoded.err, "");
  } else {
    ASSERT_EQ(decoded.ErrLines().size(), 1u) << decoded.err;
    EXPECT_NE(decoded.err.find(std::to_string(c.left) + " byte(s) left"), std::string::npos) << decoded.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ReaderForms, ::testing::ValuesIn(kReaderForms), CaseName<DecodeCase>);

// Asks just whether the tool knows the kind. Status 2 is the answer to an unknown one, as
// MisuseOfTheCommandLineIsStatusTwo shows with "nothing". Status 1 is accepted, because {} is no
// fitting value for the kinds that take an array, such as strings and triangles.
TEST(BlockCommand, EveryKindOfTheContractIsThere) {
  for (const char* kind : {"string", "strings", "record", "entity", "triangles", "mesh", "text", "insect", "path",
                           "pipelabel", "camera", "extents"}) {
    // The std::string makes this a comparison of text; two plain character pointers would be
    // compared by address.
    ToolResult result = RunTool({"block", "encode", "--as", kind, "--hex"}, kind == std::string("string") ? "\"\"" : "{}");
    EXPECT_NE(result.status, 2) << kind << ": " << result.err;
  }
}

// The block has no place for param1, param3 and param4, so the values 9, 1 and 7 given here are
// dropped when encoding. Decoding then shows the construction values 0, 4 and 0. param2 is
// different: it is part of the encoding, as the text rows of kCases show.
TEST(BlockCommand, TextInfoCarriesOnlyItsEncodedFields) {
  const std::string hex = EncodeHex("text", R"({"text": "abc", "param1": 9, "param3": 1, "param4": 7})");
  ToolResult decoded = DecodeHex("text", hex);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const json value = json::parse(decoded.out);
  EXPECT_EQ(value["text"], "abc");
  EXPECT_EQ(value["param1"], 0);
  EXPECT_EQ(value["param3"], 4);
  EXPECT_EQ(value["param4"], 0);
}

// Without --hex the tool reads and writes the block as raw bytes. The test goes from a JSON file
// to a block file and back to JSON, using both spellings of the output option, -o and --out.
TEST(BlockCommand, RawBytesThroughFilesEqualTheHexForm) {
  TempDir dir;
  const std::string input = dir.Write("camera.json", R"({"eye": [1, 2, 3], "lookAt": [4, 5, 6]})");
  const std::string block = dir.File("camera.bin");
  ToolResult encoded = RunTool({"block", "encode", "--as", "camera", input, "-o", block});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  // With an output file named, nothing may go to standard output as well.
  EXPECT_EQ(encoded.out, "");
  // Two points of three doubles each: 2 * 3 * 8 = 48 bytes, with no header or count.
  EXPECT_EQ(tooltest::ReadFile(block).size(), 48u);

  const std::string out = dir.File("camera.out.json");
  ToolResult decoded = RunTool({"block", "decode", "--as", "camera", block, "--out", out});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(json::parse(tooltest::ReadFile(out)), json::parse(R"({"eye": [1.0, 2.0, 3.0], "lookAt": [4.0, 5.0, 6.0]})"));
  // Only the three files: no temporary one left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
}

// The values are ones that a JSON writer with too few digits or careless parsing would change:
// 0.1, which has no exact binary form, a subnormal, the smallest normal and the largest double,
// the next double above 3, and negative zero. The test compares the hex of both encodings, because
// a comparison of JSON numbers would take -0.0 for 0.0.
TEST(BlockCommand, DoublesReadBackBitForBit) {
  const std::string value = R"({"eye": [0.1, 1e-310, -2.2250738585072014e-308], "lookAt": [1.7976931348623157e308, 3.0000000000000004, -0.0]})";
  const std::string hex = EncodeHex("camera", value);
  ToolResult decoded = DecodeHex("camera", hex);
  ASSERT_EQ(decoded.status, 0);
  EXPECT_EQ(EncodeHex("camera", decoded.out), hex);
}

// JSON has no numbers for infinities and NaN, so the decoder writes them as strings and the
// encoder must accept the same strings. A NaN other than the default one carries its bits in the
// text, or its payload would be lost on the way back.
TEST(BlockCommand, NonFiniteDoublesReadBackBitForBit) {
  // eye: +infinity, -infinity, the default NaN; look-at: a NaN with other bits, 1, -0.
  const std::string hex =
      "000000000000f07f000000000000f0ff000000000000f87f"
      "0100000000f0ff7f000000000000f03f0000000000000080";
  ToolResult decoded = DecodeHex("camera", hex);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  // The NaN's bytes 01 00 00 00 00 f0 ff 7f are little-endian and so read as 0x7ffff00000000001.
  // The sign of the last zero is not settled by this comparison but by the encoding below.
  EXPECT_EQ(json::parse(decoded.out),
            json::parse(R"j({"eye": ["Infinity", "-Infinity", "NaN"], "lookAt": ["NaN(0x7ffff00000000001)", 1.0, -0.0]})j"));
  EXPECT_EQ(EncodeHex("camera", decoded.out), hex);
}

// The member names of every object in `value`, depth first, in the order
// the text gives them.
void CollectKeyOrders(const nlohmann::ordered_json& value, const std::string& path,
                      std::vector<std::pair<std::string, std::vector<std::string>>>& orders) {
  if (value.is_object()) {
    std::vector<std::string> keys;
    // Relies on ordered_json, which keeps members in the order of the text. The plain json type
    // sorts them by name, and the order would be lost at parsing.
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    orders.emplace_back(path, keys);
    // A second loop, so that an object's own entry comes before those of the objects inside it.
    // The expected list in the test depends on this order.
    for (auto it = value.begin(); it != value.end(); ++it) CollectKeyOrders(it.value(), path + "/" + it.key(), orders);
  } else if (value.is_array() && !value.empty()) {
    // Looks at the first element alone, which stands for the others of its list. An array of
    // numbers adds nothing, because a number is neither an object nor an array, and an empty array
    // is skipped since it has no element 0.
    CollectKeyOrders(value[0], path + "/0", orders);
  }
}

// Decodes an entity that holds at least one object of each nested type and compares the member
// names in the order they were printed. Vectors are compared, so the sequence of the objects
// counts as well as that of their fields. A field added to one of these types has to be added here
// at its place.
TEST(BlockCommand, DecodedRecordsListTheirFieldsInTheirOwnOrder) {
  using Keys = std::vector<std::string>;
  const Keys record = {"id", "caption", "type", "number", "blocks", "children"};
  const Keys vertex = {"position", "normal", "u", "v"};
  const Keys mesh = {"vertexChunks", "triangleChunks", "colour", "maxVerticesPerChunk", "maxTrianglesPerChunk"};
  const Keys text = {"position", "direction", "normal", "text", "height", "factor",
                     "param1",   "colour",    "param2", "param3", "param4"};
  const Keys entity = {"name", "flag", "colour", "triangles", "meshes", "texts", "customData", "children"};
  // One element in a list is enough for its type to show up. The lists left out, such as the
  // entity's own children, decode as empty and have no entry in the expected paths.
  const std::string value = R"({"name": "p", "triangles": [{}], "meshes": [{"vertexChunks": [[{}]]}], "texts": [{}],
                                "customData": {"children": [{}]}})";
  ToolResult decoded = DecodeHex("entity", EncodeHex("entity", value));
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  std::vector<std::pair<std::string, Keys>> orders;
  CollectKeyOrders(nlohmann::ordered_json::parse(decoded.out), "", orders);
  const std::vector<std::pair<std::string, Keys>> expected = {
      {"", entity},
      {"/triangles/0", {"vertices", "reserved"}},
      {"/triangles/0/vertices/0", vertex},
      {"/meshes/0", mesh},
      {"/meshes/0/vertexChunks/0/0", vertex},
      {"/texts/0", text},
      {"/customData", record},
      {"/customData/children/0", record},
  };
  EXPECT_EQ(orders, expected);
}

// The bytes of a chain of `levels` records, each the only child of the one
// before it.
std::string RecordChainHex(int levels) {
  // The fields of a record before its child count: 16 zero bytes of id, two empty strings of 6
  // bytes, the number and the block count, 36 bytes together. With the child count a record takes
  // 40 bytes.
  const std::string head = std::string(32, '0') + "000100000000" "000100000000" "00000000" "00000000";
  std::string hex;
  // Nesting is plain concatenation here because the children are the last field: the single child
  // starts right after the count 1. For two levels this gives 80 bytes, with the count 1 in the
  // first record and 0 in the second.
  for (int i = 0; i < levels; ++i) hex += head + (i + 1 < levels ? "01000000" : "00000000");
  return hex;
}

// A chain of `levels` entities; the deepest one's custom data is a chain of
// `record_levels` records.
std::string EntityChainHex(int levels, int record_levels) {
  // An entity up to its custom data: an empty name of 6 bytes, the flag, four colour bytes and the
  // three zero counts of triangles, meshes and texts, 23 bytes in all.
  const std::string head = "000100000000" "00" "00000000" "00000000" "00000000" "00000000";
  std::string hex;
  for (int i = 0; i < levels; ++i) {
    const bool deepest = i + 1 == levels;
    // The custom data comes before the child count, so each entity needs at least one whole record
    // there. Only the deepest entity gets the long record chain, which places the deepest record
    // below the deepest entity.
    hex += head + RecordChainHex(deepest ? record_levels : 1) + (deepest ? "00000000" : "01000000");
  }
  return hex;
}

// Takes the limit from the codec's own constant, so the test follows when that changes. The entity
// tree combines both limits, a full chain of entities that ends in a full chain of records, and
// must still decode. This requires that records in custom data are not counted together with the
// entities above them.
TEST(BlockCommand, TreesAsDeepAsTheCodecReadsTurnIntoJsonAndBack) {
  const int depth = datablock::CDataBlockExt::kMaxDepth;
  const std::vector<std::pair<std::string, std::string>> trees = {{"record", RecordChainHex(depth)},
                                                                  {"entity", EntityChainHex(depth, depth)}};
  for (const auto& [kind, hex] : trees) {
    ToolResult decoded = DecodeHex(kind, hex);
    ASSERT_EQ(decoded.status, 0) << kind << ": " << decoded.err;
    ToolResult encoded = RunTool({"block", "encode", "--as", kind, "--hex"}, decoded.out);
    ASSERT_EQ(encoded.status, 0) << kind << ": " << encoded.err;
    // The tool ends its hex with one newline; the output is compared as printed because RunTool is
    // used here and not EncodeHex.
    EXPECT_EQ(encoded.out, hex + "\n") << kind;
  }
  // One record deeper than the codec goes: refused either way, on one line.
  ToolResult deeper = DecodeHex("record", RecordChainHex(depth + 1));
  EXPECT_EQ(deeper.status, 1);
  EXPECT_EQ(deeper.ErrLines().size(), 1u) << deeper.err;
  // From here to the end of the test `json` is this string and hides the JSON type of the same
  // name.
  std::string json;
  // Wraps a {} in depth + 1 records. For a depth of 2 the text has three openings, the {} and
  // three closings. Encoding has to refuse it with status 1 and one line, and print no part of the
  // hex.
  for (int i = 0; i <= depth; ++i) json += R"({"children": [)";
  json += "{}";
  for (int i = 0; i <= depth; ++i) json += "]}";
  ToolResult refused = RunTool({"block", "encode", "--as", "record", "--hex"}, json);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.ErrLines().size(), 1u) << refused.err;
}

// ---- damaged blocks ----------------------------------------------------------

struct Damage {
  const char* kind;
  const char* hex;
  // In many rows this is the start of the value that could not be read and not the place where the
  // bytes run out.
  std::size_t offset;  // where the decoder stopped
};

// A string cut in its payload reports 0, where its flag stands, and a count that promises too much
// reports the count. How fine the offset is depends on the kind: a text with 8 bytes of its first
// point reports 0, the start of the point, while a camera with 47 bytes reports 40, the start of
// its sixth double. The record rows follow from its layout: the block count lies at 16 + 6 + 6 + 4
// = 32 and the child count at 36.
const Damage kDamaged[] = {
    {"string", "", 0},
    {"string", "0004000000636261", 0},            // one payload byte short
    {"string", "00ffffff7f", 0},                  // a length far beyond the block
    {"strings", "01000000000200000061", 4},      // the only string is cut
    {"strings", "ffffffff", 0},                   // a negative count
    {"record", "000000000000000000000000000000000001000000000001000000000000000000000000000000", 36},  // the child count is cut
    {"record", "0000000000000000000000000000000000010000000000010000000000000000000000", 32},  // the block count is cut
    {"record", "0000000000000000000000000000000000010000000000010000000000000000ffffff7f", 32},  // more blocks than bytes
    {"entity", "000100000000", 6},                    // the flag is missing
    {"entity", "00010000000003", 7},                  // the colour is missing
    {"triangles", "01000000", 0},                      // one triangle announced, none there
    {"mesh", "0100000002000000", 4},                   // a chunk of two vertices, no vertex bytes
    {"text", "000000000000f03f", 0},
    {"text", "000000000000f03f00000000000000000000000000000000000000000000f03f", 24},  // the direction is cut
    {"insect", "000200000061000002000000620001", 15},  // intersects, but no points
    {"path", "000000000000e03f", 8},                   // no count
    {"path", "000000000000e03fe8030000000000000000f03f", 8},  // 1000 points announced
    // three points announced, two there: the points read are kept, yet the
    // stop is the count, not the last coordinate read
    {"path", "000000000000e03f03000000000000000000f03f00000000000000400000000000000840000000000000104000000000000014400000000000001840", 8},
    {"pipelabel", "0001000000000100000000000000", 6},  // axis points cut
    {"camera", "000000000000f03f000000000000004000000000000008400000000000001040000000000000144000000000000018", 40},
    {"extents", "", 0},
};

class DamagedBlocks : public ::testing::TestWithParam<Damage> {};

// A damaged block gives status 1, no output at all and a single line of error. The empty output
// matters, as a caller could otherwise take the fields read before the damage for a whole value.
TEST_P(DamagedBlocks, FailWithTheKindAndTheOffsetOnOneLine) {
  const Damage& d = GetParam();
  ToolResult result = DecodeHex(d.kind, d.hex);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Must be an ASSERT, because the next statement reads the first line.
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  const std::string line = result.ErrLines()[0];
  EXPECT_NE(line.find(std::string(d.kind) + " does not decode"), std::string::npos) << line;
  // The space after the number keeps a wrong offset from matching by its first digits: without it,
  // an expected 4 would also be found in "byte offset 40".
  EXPECT_NE(line.find("byte offset " + std::to_string(d.offset) + " "), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedBlocks, ::testing::ValuesIn(kDamaged), CaseName<Damage>);

// Complements kDamaged with cuts of the blocks in kCases: nothing at all, half, and all but the
// last byte. For the 48 bytes of a camera these are 0, 24 and 47. The offset is not checked here,
// just the failure and the empty output.
TEST(BlockCommand, EveryCutOfAGoodBlockFails) {
  for (const KindCase& c : kCases) {
    const std::string hex = EncodeHex(c.kind, c.value);
    const std::size_t bytes = hex.size() / 2;
    for (std::size_t cut : {std::size_t{0}, bytes / 2, bytes - 1}) {
      // Also guards against an empty result of EncodeHex: `bytes` is then 0, and bytes - 1 wraps
      // round to the largest size_t.
      if (cut >= bytes) continue;
      // Two hex digits make a byte, so the cut falls between whole bytes and the decoder sees
      // valid hex.
      ToolResult result = DecodeHex(c.kind, hex.substr(0, cut * 2));
      EXPECT_EQ(result.status, 1) << c.kind << " cut to " << cut << " of " << bytes;
      EXPECT_EQ(result.out, "");
    }
  }
}

// The string takes 9 bytes: the flag, four for the length and four of payload. The remaining ff
// and ee are reported on the error stream with the offset where they begin, while the value is
// still printed and the status stays 0.
TEST(BlockCommand, BytesLeftAfterTheValueAreANoteNotAnError) {
  ToolResult result = DecodeHex("string", "000400000063626100ffee");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(json::parse(result.out), "abc");
  ASSERT_EQ(result.ErrLines().size(), 1u);
  EXPECT_NE(result.err.find("2 byte(s) left"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("offset 9"), std::string::npos) << result.err;
}

// Covers both commands. A decode that fails must keep the earlier content of its output file, and
// an encode that fails must not create one.
TEST(BlockCommand, AFailedDecodeLeavesTheOutputFileAlone) {
  TempDir dir;
  const std::string out = dir.Write("out.json", "previous");
  ToolResult result = RunTool({"block", "decode", "--as", "record", "--hex", "-o", out}, "0000");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(tooltest::ReadFile(out), "previous");
  const std::string fresh = dir.File("fresh.bin");
  result = RunTool({"block", "encode", "--as", "camera", "-o", fresh}, R"({"eye": "up"})");
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // Just out.json may be in the directory, so a partial or temporary file left by either failure
  // would be noticed here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

struct BadValue {
  const char* kind;
  const char* value;
  const char* field;  // the JSON Pointer the error names
};

// Each value has one fault, so the field to be named is unambiguous: a wrong number of
// coordinates, a name in the wrong case, a number given as text, a digit that is not hex, 256 in a
// colour byte. Array positions in the pointers count from 0, so /points/0/2 is the third
// coordinate of the first point.
const BadValue kBadValues[] = {
    {"camera", R"({"eye": [1, 2]})", "/eye"},
    {"camera", R"({"eye": [1, 2, 3], "lookat": [1, 2, 3]})", "/lookat"},
    {"record", R"({"number": "7"})", "/number"},
    {"record", R"({"children": [{"blocks": ["0g"]}]})", "/children/0/blocks/0"},
    {"entity", R"({"colour": [1, 2, 3, 256]})", "/colour/3"},
    {"insect", R"({"intersects": 1})", "/intersects"},
    {"path", R"({"points": [[1, 2, "3"]]})", "/points/0/2"},
    {"strings", R"(["a", 5])", "/1"},
    {"pipelabel", R"({"text": {"bytes": "xyz"}})", "/text/bytes"},
};

class BadValues : public ::testing::TestWithParam<BadValue> {};

// A value that does not fit its kind is bad input, hence status 1 and not the 2 of a wrong command
// line. The error must fit on one line and nothing may be printed as output.
TEST_P(BadValues, NameTheField) {
  const BadValue& b = GetParam();
  ToolResult result = RunTool({"block", "encode", "--as", b.kind, "--hex"}, b.value);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  // The space and the colon enclose the whole pointer. An error that named /eye/0 where /eye is
  // expected would not match.
  EXPECT_NE(result.err.find(std::string(" ") + b.field + ":"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadValues, ::testing::ValuesIn(kBadValues), CaseName<BadValue>);

// Goes through input that fails before any value is built: a JSON string without its end, a
// trailing comma, a character that is not a hex digit, and a file that does not exist. Input from
// standard input is called "stdin" in the message, a file by its path.
TEST(BlockCommand, InputThatIsNotJsonOrNotHexFails) {
  ToolResult result = RunTool({"block", "encode", "--as", "string"}, "\"abc");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.ErrLines().size(), 1u);
  // Where the JSON stops being JSON, as a scenario's error says it.
  result = RunTool({"block", "encode", "--as", "strings"}, "[\"a\",\n \"b\",]");
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u);
  EXPECT_NE(result.err.find("stdin: not valid JSON"), std::string::npos) << result.err;
  // Lines and columns count from 1. The second line is a space, "b" in quotes, a comma and the
  // bracket, which puts the unexpected bracket in column 6.
  EXPECT_NE(result.err.find("line 2, column 6"), std::string::npos) << result.err;
  result = RunTool({"block", "decode", "--as", "string", "--hex"}, "0g");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.ErrLines().size(), 1u);
  result = RunTool({"block", "decode", "--as", "string", "/nonexistent/block.bin"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("/nonexistent/block.bin"), std::string::npos);
}

// Status 2 is for a command line the tool cannot act on, status 1 for input or files that fail.
// The list has missing verbs, a missing and an unknown kind, unknown verbs, a second input file
// and no arguments at all.
TEST(BlockCommand, MisuseOfTheCommandLineIsStatusTwo) {
  const std::vector<std::vector<std::string>> misuses = {
      {"block"}, {"block", "encode"}, {"block", "encode", "--as", "nothing"}, {"block", "turn", "--as", "string"},
      {"block", "decode", "--as", "string", "a", "b"}, {"frobnicate"}, {}};
  for (const auto& args : misuses) {
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args) << ": " << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(BlockCommand, AnUnknownVerbIsNamed) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"frobnicate"}, {"block", "turn", "--as", "string"}}) {
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    // The expected name depends on the level of the unknown verb: one word gives "frobnicate",
    // while below block both words are quoted, as in "block turn".
    EXPECT_NE(result.err.find("unknown verb \"" + (args.size() == 1 ? args[0] : "block " + args[1]) + "\""),
              std::string::npos)
        << result.err;
  }
}

// The tool receives a backslash and an n inside the key, which JSON parsing turns into a real line
// break. The message has to escape it again; printed as it is, it would split the error in two and
// break callers that read one line per error.
TEST(BlockCommand, AnErrorStaysOnOneLineWhateverTheInputHolds) {
  ToolResult result = RunTool({"block", "encode", "--as", "camera"}, "{\"eye\\nlookAt\": [1, 2, 3]}");
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find("/eye\\nlookAt: unknown field"), std::string::npos) << result.err;
}

// Opening a folder as if it were a file can fail in different ways, so the message must say
// plainly that it is one. Both `block decode` and `run` are held to the same wording.
TEST(BlockCommand, AFolderGivenAsAnInputFileIsNamed) {
  TempDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{{"block", "decode", "--as", "string", dir.path()},
                                                                {"run", dir.path()}}) {
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find("cannot read " + dir.path() + ": a folder"), std::string::npos) << result.err;
  }
}

// The value {} encodes without error, so what fails is the writing: the folder "missing" is never
// created. The message must give the path as the user typed it, and the last check makes sure that
// no .tmp name appears in its place.
TEST(BlockCommand, AnOutputThatCannotBeWrittenIsNamedAsGiven) {
  TempDir dir;
  const std::string out = dir.File("missing/camera.bin");
  ToolResult result = RunTool({"block", "encode", "--as", "camera", "-o", out}, "{}");
  EXPECT_EQ(result.status, 1);
  ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
  EXPECT_NE(result.err.find("cannot write " + out + ":"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(".tmp"), std::string::npos) << result.err;
}

// Help is a success: it goes to standard output with status 0. This holds for {"block", "--help"}
// too, although {"block"} alone is a misuse with status 2.
TEST(BlockCommand, EveryVerbPrintsHelp) {
  const std::vector<std::vector<std::string>> verbs = {{"--help"},          {"block", "--help"},
                                                      {"block", "encode", "--help"}, {"block", "decode", "--help"},
                                                      {"run", "--help"},    {"validate", "--help"}};
  for (const auto& args : verbs) {
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 0) << testing::PrintToString(args);
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
  }
}

}  // namespace
