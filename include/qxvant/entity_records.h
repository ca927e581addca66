// Scene entity records: the host's description of a model and its parts, and
// the module's in-memory model of scene entities.
//
// Plain values with the construction values the data block encoding relies
// on. VertexInfo, TriangleInfo and TriangleIndices have exactly the layout of
// their block images on a little-endian machine, so whole arrays of them are
// read and written in one copy. Thread-compatible.
#ifndef QXVANT_ENTITY_RECORDS_H_
#define QXVANT_ENTITY_RECORDS_H_

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "qxvant/data_bin_extention.h"

namespace Qx3DViewAPI {

using Colour = std::array<uint8_t, 4>;  // red, green, blue, alpha

// A vertex; block image: eight little-endian doubles, 64 bytes.
struct VertexInfo {
  double position[3] = {0, 0, 0};
  double normal[3] = {0, 0, 1};
  double u = 0;
  double v = 0;
};

// A triangle with its own vertices; block image: 200 bytes.
struct TriangleInfo {
  VertexInfo vertices[3];
  int32_t reserved[2] = {0, 0};  // carried unchanged, no meaning here
};

// Three vertex indices; block image: 12 bytes.
struct TriangleIndices {
  int32_t index[3] = {0, 0, 0};
};

static_assert(sizeof(VertexInfo) == 64, "VertexInfo image is 64 bytes");
static_assert(sizeof(TriangleInfo) == 200, "TriangleInfo image is 200 bytes");
static_assert(sizeof(TriangleIndices) == 12, "TriangleIndices image is 12 bytes");

// An indexed mesh whose vertices and triangles are held in chunks.
struct MeshInfo {
  std::vector<std::vector<VertexInfo>> vertexChunks;
  std::vector<std::vector<TriangleIndices>> triangleChunks;
  Colour colour = {0, 0, 0, 0};
  int32_t maxVerticesPerChunk = 131072;
  int32_t maxTrianglesPerChunk = 262144;

  MeshInfo() {
    vertexChunks.reserve(3);
    triangleChunks.reserve(3);
  }

  // Appends to the last chunk, starting a new one when there is none or the
  // last is full. False only when memory runs out.
  bool AddVertex(const VertexInfo& vertex) { return Append(vertexChunks, vertex, maxVerticesPerChunk); }
  bool AddTriangle(const TriangleIndices& triangle) {
    return Append(triangleChunks, triangle, maxTrianglesPerChunk);
  }

 private:
  template <typename T>
  static bool Append(std::vector<std::vector<T>>& chunks, const T& item, int32_t limit) {
    try {
      if (chunks.empty() || static_cast<int64_t>(chunks.back().size()) >= static_cast<int64_t>(limit)) {
        chunks.emplace_back();
      }
      chunks.back().push_back(item);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

// A text placed in space. param1, param3 and param4 are not encoded.
struct TextInfo {
  double position[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  double normal[3] = {0, 0, 1};
  std::string text;
  double height = 12.0;
  double factor = 1.0;
  int32_t param1 = 0;
  Colour colour = {0, 0, 0, 0};
  double param2 = 0.0;
  int32_t param3 = 4;
  uint8_t param4 = 0;
};

// A scene entity: the tree of a model and its parts.
struct EntityInfo {
  std::string name;
  uint8_t flag = 0;
  Colour colour = {0, 0, 0, 0};
  std::vector<TriangleInfo> triangles;
  std::vector<MeshInfo> meshes;
  std::vector<TextInfo> texts;
  DataBinExtention customData;
  std::vector<EntityInfo> children;
};

}  // namespace Qx3DViewAPI

#endif  // QXVANT_ENTITY_RECORDS_H_
