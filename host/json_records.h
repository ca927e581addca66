// JSON forms of the host records and of the host state report, with the
// conventions every vanthost verb uses: an ID is its upper-case brace text;
// a text is UTF-8 converted from / to the code page, or {"bytes": "<hex>"}
// when its bytes do not convert (accepted on input too); a byte array is
// lower-case hex; points and vectors [x, y, z]; colours [r, g, b, a] as
// integers 0-255; a matrix 16 numbers, row-major; doubles print so that they
// read back bit for bit (JSON has no number for the non-finite ones: they
// are the texts "Infinity", "-Infinity", "NaN", or "NaN(0x<16 hex digits>)"
// for a NaN with other bits, and are read back from them); event codes and
// masks are "0x%08X" texts. Field names are the record field names, and
// objects keep them in the record's own order (ordered_json), so that a
// record reads as it is declared.
//
// Readers take the JSON value and its JSON Pointer path (for messages); a
// field left out keeps the record's construction value, an unknown field or
// a wrong type fails with `error` = "<path>: <what>". Readers and writers
// never throw. Thread-safe (no shared state).
#ifndef QXVANT_HOST_JSON_RECORDS_H_
#define QXVANT_HOST_JSON_RECORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_records.h"
#include "qxvant/id.h"

namespace vanthost {

class ReferenceHost;

namespace json {

using Json = nlohmann::ordered_json;

// The JSON Pointer of a member (escaped: '~' as ~0, '/' as ~1) or an
// element below `path`; every error text names its place this way.
std::string PointerChild(const std::string& path, const std::string& key);
std::string PointerChild(const std::string& path, std::size_t index);

// ---- Scalars --------------------------------------------------------------
Json IdToJson(const QxVant::ID& id);
bool IdFromJson(const Json& j, const std::string& path, QxVant::ID& id, std::string& error);
Json TextToJson(const std::string& multibyte);
bool TextFromJson(const Json& j, const std::string& path, std::string& multibyte, std::string& error);
Json BytesToJson(const std::vector<uint8_t>& bytes);  // lower-case hex
bool BytesFromJson(const Json& j, const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// A number, or for a non-finite double the text form above.
Json DoubleToJson(double value);
// A number or one of the non-finite texts.
bool DoubleFromJson(const Json& j, const std::string& path, double& value, std::string& error);
// A float printed with its own shortest digits (0.6f prints 0.6).
Json FloatToJson(float value);
Json Point3ToJson(const double xyz[3]);
bool Point3FromJson(const Json& j, const std::string& path, double xyz[3], std::string& error);
Json PointToJson(const Qx3DViewAPI::AcGePoint3d& p);
bool PointFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGePoint3d& p, std::string& error);
Json VectorToJson(const Qx3DViewAPI::AcGeVector3d& v);
bool VectorFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGeVector3d& v, std::string& error);
Json ColourToJson(const Qx3DViewAPI::Colour& c);
bool ColourFromJson(const Json& j, const std::string& path, Qx3DViewAPI::Colour& c, std::string& error);
Json MatrixToJson(const Qx3DViewAPI::AcGeMatrix3d& m);
bool MatrixFromJson(const Json& j, const std::string& path, Qx3DViewAPI::AcGeMatrix3d& m, std::string& error);
// "0x%08X"; input also accepts a JSON integer or a text "0x..." of either case.
Json CodeToJson(uint32_t code);
bool CodeFromJson(const Json& j, const std::string& path, uint32_t& code, std::string& error);
// Integers in range, and byte flags (an integer 0-255 or a boolean).
bool Int32FromJson(const Json& j, const std::string& path, int32_t& value, std::string& error);
bool ByteFromJson(const Json& j, const std::string& path, uint8_t& value, std::string& error);

// ---- Records --------------------------------------------------------------
// {"id", "caption", "type", "number", "blocks": [hex...], "children": [...]}
Json RecordToJson(const Qx3DViewAPI::DataBinExtention& r);
bool RecordFromJson(const Json& j, const std::string& path, Qx3DViewAPI::DataBinExtention& r, std::string& error);
// {"position", "normal", "u", "v"}
Json VertexToJson(const Qx3DViewAPI::VertexInfo& v);
bool VertexFromJson(const Json& j, const std::string& path, Qx3DViewAPI::VertexInfo& v, std::string& error);
// {"vertices": [3 vertices], "reserved": [int, int]}
Json TriangleToJson(const Qx3DViewAPI::TriangleInfo& t);
bool TriangleFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TriangleInfo& t, std::string& error);
Json TrianglesToJson(const std::vector<Qx3DViewAPI::TriangleInfo>& list);
bool TrianglesFromJson(const Json& j, const std::string& path, std::vector<Qx3DViewAPI::TriangleInfo>& list,
                       std::string& error);
// [i, j, k]
Json IndicesToJson(const Qx3DViewAPI::TriangleIndices& t);
bool IndicesFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TriangleIndices& t, std::string& error);
// {"vertexChunks", "triangleChunks", "colour", "maxVerticesPerChunk", "maxTrianglesPerChunk"}
Json MeshToJson(const Qx3DViewAPI::MeshInfo& m);
bool MeshFromJson(const Json& j, const std::string& path, Qx3DViewAPI::MeshInfo& m, std::string& error);
// {"position", "direction", "normal", "text", "height", "factor", "param1",
//  "colour", "param2", "param3", "param4"}
Json TextInfoToJson(const Qx3DViewAPI::TextInfo& t);
bool TextInfoFromJson(const Json& j, const std::string& path, Qx3DViewAPI::TextInfo& t, std::string& error);
// {"name", "flag", "colour", "triangles", "meshes", "texts", "customData", "children"}
Json EntityToJson(const Qx3DViewAPI::EntityInfo& e);
bool EntityFromJson(const Json& j, const std::string& path, Qx3DViewAPI::EntityInfo& e, std::string& error);
// {"eye", "lookAt", "fov", "flag", "up"}; flag prints as a boolean when 0 or 1.
Json CameraToJson(const Qx3DViewAPI::HostCamera& c);
bool CameraFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HostCamera& c, std::string& error);
// {"typeId", "ownerId", "texts": [3], "number", "flag"}
Json ModelTypeToJson(const Qx3DViewAPI::ModelTypeRecord& t);
// {"name", "distance", "hitPoint", "hit", "pending"}
Json HitCandidateToJson(const Qx3DViewAPI::HitCandidate& c);
bool HitCandidateFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HitCandidate& c, std::string& error);
// {"origin", "direction", "candidates", "hitFound"}
Json HitTestToJson(const Qx3DViewAPI::HitTestRequest& r);
bool HitTestFromJson(const Json& j, const std::string& path, Qx3DViewAPI::HitTestRequest& r, std::string& error);

// ---- Host state -----------------------------------------------------------
// The STATE report:
//   {"camera", "registrations": [{"id", "name", "codes", "mask"}],
//    "modelTypes", "models": [full names, depth first],
//    "entities": [{"id", "kind", "name", "hidden", "transform" (16 | null),
//                  "colour" (null for named), "lineFlag" (null but for
//                  primitives), "vertices": [[x,y,z]...],
//                  "uvs": [[u,v]...] and "triangles": [[i,j,k]...] (meshes),
//                  "text", "material" (ID | null), "texture" (ID | null)}],
//    "materials": [{"id", "kind", "textureId", "colour2", "colour3", "flag"}],
//    "textures": [{"id", "text", "width", "height"}],
//    "companions": [ID...],
//    "posted": [{"event", "target", "sender", "number", "codes", "data"}],
//    "document": {ID: RECORD}, "settingsFile": text | null}
// Entities in creation order. A primitive's vertices are its points, a mesh
// entity's every vertex of its meshes (chunks in order), with "triangles"
// indexing that list; a named entity has none.
Json HostStateToJson(const ReferenceHost& host, const std::optional<std::string>& settings_file);

}  // namespace json
}  // namespace vanthost

#endif  // QXVANT_HOST_JSON_RECORDS_H_
