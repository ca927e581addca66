/*
 * Checks the conversion of host records to JSON and back, from single scalars up to whole entities
 * and the report on a ReferenceHost. The readers share one form: a JSON value, the path to it, an
 * output and an error text; they return false on bad input, and the errors checked here open with
 * that path. Values JSON cannot hold directly, such as undecodable text or non-finite doubles,
 * travel as byte objects or special texts and must come back exact. The report tests fill a host
 * through its scene, document, entities and messages, then compare the fields and their order.
 */
#include "host/json_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "host/reference_host.h"
#include "platform/guid.h"

namespace vanthost {
namespace json {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

TEST(JsonScalarsTest, IdsAreUpperCaseBraceTexts) {
  // Given in lower case, so the upper-case result below comes from the writer and not from the
  // input.
  const QxVant::ID id = QxVant::IdFromText("{c2bcec89-4c96-463d-a0d5-a736d8664851}");
  EXPECT_EQ(IdToJson(id), "{C2BCEC89-4C96-463D-A0D5-A736D8664851}");
  QxVant::ID back;
  std::string error;
  ASSERT_TRUE(IdFromJson(IdToJson(id), "/id", back, error));
  EXPECT_EQ(back, id);
  EXPECT_FALSE(IdFromJson("C2BCEC89", "/id", back, error));
  // rfind with position 0 can only match at the start, so this tests that the error begins with
  // the path.
  EXPECT_EQ(error.rfind("/id: ", 0), 0u) << error;
}

TEST(JsonScalarsTest, TextsAreUtf8OrBytes) {
  EXPECT_EQ(TextToJson(texts::kScenePipeNode), "场景.管线");
  // 0xFF cannot start a GBK character, so this text has no UTF-8 form and is written as hex
  // instead: 41 for the A, then ff.
  const std::string broken = "A\xFF";
  const Json as_bytes = TextToJson(broken);
  EXPECT_EQ(as_bytes, Json::parse(R"({"bytes": "41ff"})"));
  std::string back;
  std::string error;
  ASSERT_TRUE(TextFromJson(as_bytes, "/t", back, error));
  EXPECT_EQ(back, broken);
  // Reading converts the other way, from the UTF-8 of the JSON to the GBK the host's texts use.
  ASSERT_TRUE(TextFromJson("重力管", "/t", back, error));
  EXPECT_EQ(back, texts::kGravityPipe);
  EXPECT_FALSE(TextFromJson("😀", "/t", back, error));  // no GBK counterpart
  EXPECT_FALSE(TextFromJson(5, "/t", back, error));
  // A single hex digit is only half a byte.
  EXPECT_FALSE(TextFromJson(Json::parse(R"({"bytes": "4"})"), "/t", back, error));
}

TEST(JsonScalarsTest, DoublesReadBackBitForBit) {
  // Covers values with no exact binary form, the largest finite double and the smallest subnormal,
  // where a writer with too few digits would lose bits.
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 4.9e-324, 0.0};
  for (double v : values) {
    const Json parsed = Json::parse(DoubleToJson(v).dump());
    double back = 0;
    std::string error;
    ASSERT_TRUE(DoubleFromJson(parsed, "/d", back, error));
    // Compares the bits, since == would also accept a zero of the wrong sign.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
  }
  // Widened to double, 0.6f is about 0.6000000238. The writer must give the short text that still
  // narrows back to the same float, as the next line checks.
  EXPECT_EQ(FloatToJson(0.6f).dump(), "0.6");
  EXPECT_EQ(static_cast<float>(FloatToJson(0.6f).get<double>()), 0.6f);
}

// JSON has no number for them, so the non-finite doubles of a block from
// another program are texts that read back to the same bits.
TEST(JsonScalarsTest, NonFiniteDoublesAreTextsThatReadBackBitForBit) {
  struct Case {
    uint64_t bits;
    const char* text;
  };
  // The plain text NaN stands for one bit pattern only. Other NaNs, with the sign set or another
  // payload, spell out their 64 bits so that they can be restored.
  const Case cases[] = {
      {0x7FF0000000000000ull, "Infinity"},
      {0xFFF0000000000000ull, "-Infinity"},
      {0x7FF8000000000000ull, "NaN"},
      {0xFFF8000000000000ull, "NaN(0xfff8000000000000)"},
      {0x7FF0000000000001ull, "NaN(0x7ff0000000000001)"},
  };
  for (const Case& c : cases) {
    double value = 0;
    // Copying the bytes puts the exact pattern into the double, with no conversion that could
    // alter a NaN.
    std::memcpy(&value, &c.bits, sizeof value);
    const Json text = DoubleToJson(value);
    EXPECT_EQ(text, c.text);
    double back = 0;
    std::string error;
    ASSERT_TRUE(DoubleFromJson(Json::parse(text.dump()), "/d", back, error)) << error;
    // A NaN never equals itself under ==, so only a comparison of bytes can show that it came
    // back.
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << c.text;
  }
  EXPECT_EQ(FloatToJson(std::numeric_limits<float>::infinity()), "Infinity");
  double ignored = 0;
  std::string error;
  // The names must match in case. The bits in brackets must be those of a NaN: 0x7ff0000000000000
  // is infinity, 0x3ff0000000000000 is 1.0, and 0x7ff8 is too short. A finite number written as
  // text is refused as well.
  for (const char* bad : {"nan", "Inf", "NaN(0x7ff0000000000000)", "NaN(0x3ff0000000000000)", "NaN(0x7ff8)", "1.5"}) {
    EXPECT_FALSE(DoubleFromJson(Json(bad), "/d", ignored, error)) << bad;
    EXPECT_EQ(error.rfind("/d: ", 0), 0u) << error;
  }
  EXPECT_FALSE(DoubleFromJson(Json(nullptr), "/d", ignored, error));
}

TEST(JsonScalarsTest, CodesColoursAndBytes) {
  EXPECT_EQ(CodeToJson(0xB0000001), "0xB0000001");
  uint32_t code = 0;
  std::string error;
  // The reader takes lower-case digits although the writer gives upper case, and it takes plain
  // JSON numbers too.
  ASSERT_TRUE(CodeFromJson("0x6000002c", "/c", code, error));
  EXPECT_EQ(code, 0x6000002Cu);
  ASSERT_TRUE(CodeFromJson(17, "/c", code, error));
  EXPECT_EQ(code, 17u);
  // Ten hex digits do not fit in 32 bits.
  EXPECT_FALSE(CodeFromJson("0x1234567890", "/c", code, error));
  EXPECT_FALSE(CodeFromJson("periodic", "/c", code, error));

  Qx3DViewAPI::Colour colour{};
  ASSERT_TRUE(ColourFromJson(Json::parse("[1, 2, 3, 255]"), "/c", colour, error));
  EXPECT_EQ(colour, (Qx3DViewAPI::Colour{1, 2, 3, 255}));
  // 256 is one past the largest byte, and the error adds the index of the bad element, 3, to the
  // path.
  EXPECT_FALSE(ColourFromJson(Json::parse("[1, 2, 3, 256]"), "/c", colour, error));
  EXPECT_EQ(error, "/c/3: expected an integer 0-255");
  EXPECT_FALSE(ColourFromJson(Json::parse("[1, 2, 3]"), "/c", colour, error));

  EXPECT_EQ(BytesToJson({0x00, 0xAB, 0x10}), "00ab10");
  std::vector<uint8_t> bytes;
  // Upper-case digits are read as well, though the writer gives lower case.
  ASSERT_TRUE(BytesFromJson("00AB10", "/b", bytes, error));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xAB, 0x10}));
  EXPECT_FALSE(BytesFromJson("0g", "/b", bytes, error));
  // The first byte that is not a digit is named, whatever follows it; the
  // bytes already there stay.
  const std::string long_hex = std::string(300, 'f') + "0x" + std::string(40, 'g');
  // The 300 f digits fill positions 0 to 299 and the 0 at 300 is a valid digit, so the x at 301 is
  // the first bad one, ahead of the g run.
  EXPECT_FALSE(BytesFromJson(long_hex, "/b", bytes, error));
  EXPECT_EQ(error, "/b: not a hex digit at 301");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xAB, 0x10}));
  // 300 digits make 150 bytes, and they replace the three held so far rather than follow them.
  ASSERT_TRUE(BytesFromJson(std::string(300, 'F'), "/b", bytes, error));
  EXPECT_EQ(bytes, std::vector<uint8_t>(150, 0xFF));
}

// Fills the nested lists and sets unusual values, so that a field lost on the way through JSON
// shows up as a difference.
EntityInfo SampleEntity() {
  EntityInfo e;
  e.name = std::string("Custom.") + texts::kPipe + "_B_7";
  e.flag = 3;
  e.colour = {10, 20, 30, 40};
  Qx3DViewAPI::TriangleInfo t;
  t.vertices[1].position[0] = 0.1;
  t.reserved[1] = -9;
  e.triangles.push_back(t);
  Qx3DViewAPI::MeshInfo mesh;
  Qx3DViewAPI::VertexInfo v;
  v.u = 0.25;
  mesh.AddVertex(v);
  // The mesh has a single vertex, so index 0 is the only one a triangle can use.
  mesh.AddTriangle({{0, 0, 0}});
  mesh.maxVerticesPerChunk = 7;
  e.meshes.push_back(mesh);
  Qx3DViewAPI::TextInfo text;
  text.text = texts::kGravityPipe;
  text.param3 = 9;
  e.texts.push_back(text);
  e.customData.caption = texts::kPipeExtensionData;
  // The empty second block must survive as an empty string and not be dropped, or the number of
  // blocks would change.
  e.customData.blocks = {{1, 2}, {}};
  e.customData.children.resize(1);
  e.customData.children[0].number = -4;
  e.children.resize(1);
  e.children[0].name = "child";
  return e;
}

TEST(JsonRecordsTest, EntityRoundTripsThroughText) {
  const EntityInfo e = SampleEntity();
  // Goes through dump and parse, so the text form is tested and not just the tree in memory.
  const Json j = Json::parse(EntityToJson(e).dump());
  EXPECT_EQ(j["name"], "Custom.管线_B_7");
  EXPECT_EQ(j["customData"]["blocks"], Json::parse(R"(["0102", ""])"));
  EntityInfo back;
  std::string error;
  ASSERT_TRUE(EntityFromJson(j, "", back, error)) << error;
  // Comparing the two JSON trees covers whatever the writer puts out. A field it left out would be
  // missing from both, which is why some fields are also checked directly below.
  EXPECT_EQ(EntityToJson(back), EntityToJson(e));
  EXPECT_EQ(back.name, e.name);
  EXPECT_EQ(back.meshes[0].maxVerticesPerChunk, 7);
  EXPECT_EQ(back.texts[0].param3, 9);
  EXPECT_EQ(back.triangles[0].reserved[1], -9);
}

TEST(JsonRecordsTest, MissingFieldsTakeConstructionValues) {
  EntityInfo e;
  std::string error;
  // The empty object inside texts still makes one entry, whose height and direction come from
  // construction.
  ASSERT_TRUE(EntityFromJson(Json::parse(R"({"name": "A", "texts": [{}]})"), "", e, error)) << error;
  EXPECT_EQ(e.name, "A");
  ASSERT_EQ(e.texts.size(), 1u);
  EXPECT_EQ(e.texts[0].height, 12.0);
  EXPECT_EQ(e.texts[0].direction[0], 1.0);
  DataBinExtention r;
  ASSERT_TRUE(RecordFromJson(Json::object(), "", r, error));
  // An empty object is a valid record, and its id stays null.
  EXPECT_TRUE(r.id.IsNull());
}

TEST(JsonRecordsTest, ErrorsNameThePath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each input has one mistake, and the expected path leads to it with indexes counted from 0. In
  // the third case the first child is valid, so the path names children/1. An unknown field is an
  // error, so a misspelt name cannot pass silently.
  const Case cases[] = {
      {R"({"nmae": "A"})", "/host/models/0/nmae: unknown field"},
      {R"({"flag": 300})", "/host/models/0/flag: expected a boolean or an integer 0-255"},
      {R"({"children": [{}, {"triangles": [{"vertices": [{}, {}]}]}]})",
       "/host/models/0/children/1/triangles/0/vertices: expected an array of 3 vertices"},
      {R"({"meshes": [{"triangleChunks": [[[0, 1]]]}]})",
       "/host/models/0/meshes/0/triangleChunks/0/0: expected [i, j, k]"},
      {R"({"customData": {"children": [{"number": 1.5}]}})",
       "/host/models/0/customData/children/0/number: expected an integer"},
      {R"({"texts": [{"position": [0, 0, "x"]}]})", "/host/models/0/texts/0/position/2: expected a number"},
      {R"([])", "/host/models/0: expected an object"},
  };
  for (const Case& c : cases) {
    EntityInfo e;
    std::string error;
    // The path passed in is where the entity sits in a larger document, and the reader appends its
    // own steps to it.
    EXPECT_FALSE(EntityFromJson(Json::parse(c.json), "/host/models/0", e, error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

TEST(JsonRecordsTest, DeepNestingIsRefused) {
  std::string text;
  // Builds 400 records, each the only child of the one around it, with an empty record at the
  // centre.
  for (int i = 0; i < 400; ++i) text += R"({"children": [)";
  text += "{}";
  for (int i = 0; i < 400; ++i) text += "]}";
  DataBinExtention r;
  std::string error;
  // The text itself is well-formed and parses, so the refusal comes from the record reader's limit
  // on depth.
  EXPECT_FALSE(RecordFromJson(Json::parse(text), "", r, error));
}

TEST(JsonRecordsTest, CameraAndHitTest) {
  Qx3DViewAPI::HostCamera camera;
  const Json j = CameraToJson(camera);
  // The flag is written as a boolean, while the reader below also accepts the number 1.
  EXPECT_EQ(j, Json::parse(R"({"eye": [0.0, 0.0, 0.0], "lookAt": [100.0, 0.0, 0.0], "fov": 1.5707963267948966,
                               "flag": false, "up": [0.0, 0.0, 1.0]})"));
  Qx3DViewAPI::HostCamera back;
  std::string error;
  ASSERT_TRUE(CameraFromJson(Json::parse(R"({"eye": [1, 2, 3], "flag": 1})"), "", back, error));
  EXPECT_EQ(back.eye.z, 3);
  EXPECT_EQ(back.flag, 1);
  // lookAt was not given, so it keeps its construction value.
  EXPECT_EQ(back.lookAt.x, 100);

  Qx3DViewAPI::HitTestRequest request;
  ASSERT_TRUE(HitTestFromJson(
      Json::parse(R"({"origin": [0, 0, 0], "direction": [1, 0, 0],
                      "candidates": [{"name": "Custom.A_B_7", "pending": true}, {"name": "X"}]})"),
      "", request, error))
      << error;
  ASSERT_EQ(request.candidates.size(), 2u);
  EXPECT_EQ(request.candidates[0].pending, 1);
  // The second candidate leaves pending out, which reads as 0.
  EXPECT_EQ(request.candidates[1].pending, 0);
  EXPECT_EQ(HitTestToJson(request)["candidates"][0]["name"], "Custom.A_B_7");
}

TEST(HostStateJsonTest, ReportsTheHostAsItStands) {
  ReferenceHost host;
  EntityInfo pipe;
  pipe.name = "Custom.A_B_7";
  host.Scene().AddModel(pipe);
  DataBinExtention record;
  record.id = QxVant::IdFromText("{E410A36A-7D48-4663-B681-5FC6AD1F2332}");
  record.caption = "saved";
  host.Document().WriteCustomData(record);
  Qx3DViewAPI::PrimitiveInfo line;
  line.vertices.resize(2);
  line.vertices[1].position[0] = 2.5;
  line.colour = {255, 0, 0, 255};
  line.lineFlag = 1;
  const QxVant::ID line_id = platform::NewGuid();
  host.Entities().CreatePrimitiveEntity(line, line_id);
  Qx3DViewAPI::EntityInfo quad;
  Qx3DViewAPI::MeshInfo mesh;
  for (int i = 0; i < 4; ++i) {
    Qx3DViewAPI::VertexInfo v;
    v.position[0] = i;
    v.u = i * 0.25;
    mesh.AddVertex(v);
  }
  mesh.AddTriangle({{0, 1, 2}});
  mesh.AddTriangle({{0, 2, 3}});
  quad.meshes.push_back(mesh);
  host.Entities().CreateMeshEntity(quad, platform::NewGuid());
  // Hidden only after the mesh was added: the change must reach the first entity without moving it
  // in the report.
  host.Entities().SetEntityHidden(line_id, true);
  Qx3DViewAPI::TextureInfo texture;
  texture.image.width = 3;
  texture.image.height = 2;
  // CreateTexture fills in texture.id, which the material reads below, so the texture must be made
  // first.
  host.Entities().CreateTexture(texture);
  Qx3DViewAPI::MaterialInfo material;
  material.kind = 2;
  material.textureId = texture.id;
  material.flag = 1;
  const QxVant::ID material_id = platform::NewGuid();
  // Made after the first two entities and just before the third. The host ties a material to the
  // entity created after it, so the mesh reports null and only the third entity gets this material
  // and its texture.
  host.Entities().CreateMaterial(material_id, 1, material);
  const QxVant::ID textured = platform::NewGuid();
  host.Entities().CreatePrimitiveEntity(line, textured);
  std::string key = "7";
  QxVant::APP::System::HostMessage message;
  message.targetId = QxVant::IdFromText("{D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}");
  message.senderName = texts::kSenderName;
  message.eventCode = 0xB0000002;
  message.codes = {0x60000001};
  // The message holds a pointer to key, which is declared in the test's own scope and so is still
  // alive when the report is written.
  message.data = &key;
  int32_t result = 0;
  host.Messages().PostMessage(message, result);

  const Json state = HostStateToJson(host, std::string("[Label]\nShowPipeLabel=1\n"));
  EXPECT_EQ(state["models"], Json::parse(R"(["场景.管线.Custom.A_B_7"])"));
  EXPECT_EQ(state["document"]["{E410A36A-7D48-4663-B681-5FC6AD1F2332}"]["caption"], "saved");
  ASSERT_EQ(state["entities"].size(), 3u);
  const Json& first = state["entities"][0];
  EXPECT_EQ(first["kind"], "primitive");
  EXPECT_EQ(first["hidden"], true);
  EXPECT_TRUE(first["transform"].is_null());
  EXPECT_EQ(first["colour"], Json::parse("[255, 0, 0, 255]"));
  EXPECT_EQ(first["lineFlag"], 1);
  EXPECT_EQ(first["vertices"][1][0], 2.5);
  const Json& second = state["entities"][1];
  EXPECT_EQ(second["kind"], "mesh");
  EXPECT_EQ(second["vertices"].size(), 4u);
  // The fourth vertex has u = 3 * 0.25 = 0.75, and its v was left at zero.
  EXPECT_EQ(second["uvs"][3], Json::parse("[0.75, 0.0]"));
  EXPECT_EQ(second["triangles"], Json::parse("[[0, 1, 2], [0, 2, 3]]"));
  EXPECT_TRUE(second["material"].is_null());
  EXPECT_EQ(state["entities"][2]["material"], IdToJson(material_id));
  EXPECT_EQ(state["entities"][2]["texture"], IdToJson(texture.id));
  // The expected text is put together here because the ids are new on each run. colour2 and
  // colour3 were not set above, so they show their construction values.
  EXPECT_EQ(state["materials"], Json::parse(R"([{"id": ")" + platform::GuidToText(material_id) +
                                            R"(", "kind": 2, "textureId": ")" + platform::GuidToText(texture.id) +
                                            R"(", "colour2": [0.6, 0.6, 0.6, 1.0], "colour3": [0.6, 0.6, 0.6, 1.0],
                                                "flag": 1}])"));
  EXPECT_EQ(state["textures"][0]["width"], 3);
  EXPECT_EQ(state["textures"][0]["height"], 2);
  EXPECT_EQ(state["posted"], Json::parse(R"([{"event": "0xB0000002", "target": "{D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}",
      "sender": "QxVantAppAsynchCMDManager", "number": 0, "codes": ["0x60000001"], "data": "7"}])"));
  EXPECT_EQ(state["settingsFile"], "[Label]\nShowPipeLabel=1\n");
  // With no settings text the field stays in the report as null.
  EXPECT_TRUE(HostStateToJson(host, std::nullopt)["settingsFile"].is_null());
  for (const char* field : {"camera", "registrations", "modelTypes", "materials", "textures", "companions",
                            "posted"}) {
    EXPECT_TRUE(state.contains(field)) << field;
  }
}

// Lists the keys in the order the object iterates them. The expected lists below are not
// alphabetical, so they hold only if Json keeps the order of insertion.
std::vector<std::string> KeysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A reader of the report meets the fields in the order the records declare
// them, and every entity, whatever its kind, with the same fields.
TEST(HostStateJsonTest, FieldsComeInTheirOwnOrderAndEveryEntityHasThemAll) {
  ReferenceHost host;
  Qx3DViewAPI::PrimitiveInfo line;
  line.vertices.resize(2);
  host.Entities().CreatePrimitiveEntity(line, platform::NewGuid());
  host.Entities().CreateMeshEntity(EntityInfo(), platform::NewGuid());
  host.Entities().CreateNamedEntity("group", platform::NewGuid());
  // A default record has a null id, so the report files it under the all-zero id looked up below.
  host.Document().WriteCustomData(DataBinExtention());

  const Json state = HostStateToJson(host, std::nullopt);
  using Keys = std::vector<std::string>;
  EXPECT_EQ(KeysOf(state), (Keys{"camera", "registrations", "modelTypes", "models", "entities", "materials",
                                 "textures", "companions", "posted", "document", "settingsFile"}));
  EXPECT_EQ(KeysOf(state["camera"]), (Keys{"eye", "lookAt", "fov", "flag", "up"}));
  EXPECT_EQ(KeysOf(state["document"]["{00000000-0000-0000-0000-000000000000}"]),
            (Keys{"id", "caption", "type", "number", "blocks", "children"}));
  const Keys contract = {"id", "kind", "name", "hidden", "transform", "colour", "lineFlag", "vertices",
                         "text", "material", "texture"};
  ASSERT_EQ(state["entities"].size(), 3u);
  for (const Json& entity : state["entities"]) {
    // Works on a copy of the keys. remove_if keeps the rest in their relative order, so the
    // comparison still tests order and not just presence.
    Keys keys = KeysOf(entity);
    // A mesh adds its texture coordinates and triangles after its vertices.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const std::string& key) { return key == "uvs" || key == "triangles"; }),
               keys.end());
    EXPECT_EQ(keys, contract) << entity.dump();
  }
  // A field that applies to a kind shows its value even when that is zero, and one that does not
  // is null: the primitive has line flag 0, the mesh null. The named entity has no colour, yet its
  // vertices are an empty array.
  EXPECT_EQ(state["entities"][0]["lineFlag"], 0);
  EXPECT_EQ(state["entities"][1]["colour"], Json::parse("[0, 0, 0, 0]"));
  EXPECT_TRUE(state["entities"][1]["lineFlag"].is_null());
  EXPECT_TRUE(state["entities"][2]["colour"].is_null());
  EXPECT_TRUE(state["entities"][2]["lineFlag"].is_null());
  EXPECT_EQ(state["entities"][2]["vertices"], Json::array());

  const Json hit = HitTestToJson(Qx3DViewAPI::HitTestRequest());
  EXPECT_EQ(KeysOf(hit), (Keys{"origin", "direction", "candidates", "hitFound"}));
}

}  // namespace
}  // namespace json
}  // namespace vanthost
