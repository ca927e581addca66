// cereal's view of the scene records, for the serialization peer in the
// benchmarks: every field, in the data block's order, written the idiomatic
// way. And a stream buffer that reads bytes in place, as the data block
// reader does.
#ifndef QXVANT_BENCH_CEREAL_RECORDS_H_
#define QXVANT_BENCH_CEREAL_RECORDS_H_

#include <cstddef>
#include <streambuf>

#include <cereal/archives/binary.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "qxvant/data_bin_extention.h"
#include "qxvant/entity_records.h"

namespace QxVant {
template <class Archive>
void serialize(Archive& ar, ID& id) {
  ar(id.data1, id.data2, id.data3, id.data4);
}
}  // namespace QxVant

namespace Qx3DViewAPI {
template <class Archive>
void serialize(Archive& ar, DataBinExtention& r) {
  ar(r.id, r.caption, r.type, r.number, r.blocks, r.children);
}
template <class Archive>
void serialize(Archive& ar, VertexInfo& v) {
  ar(v.position, v.normal, v.u, v.v);
}
template <class Archive>
void serialize(Archive& ar, TriangleInfo& t) {
  ar(t.vertices, t.reserved);
}
template <class Archive>
void serialize(Archive& ar, TriangleIndices& t) {
  ar(t.index);
}
template <class Archive>
void serialize(Archive& ar, MeshInfo& m) {
  ar(m.vertexChunks, m.triangleChunks, m.colour, m.maxVerticesPerChunk, m.maxTrianglesPerChunk);
}
template <class Archive>
void serialize(Archive& ar, TextInfo& t) {
  ar(t.position, t.direction, t.normal, t.text, t.height, t.factor, t.colour, t.param2);
}
template <class Archive>
void serialize(Archive& ar, EntityInfo& e) {
  ar(e.name, e.flag, e.colour, e.triangles, e.meshes, e.texts, e.customData, e.children);
}
}  // namespace Qx3DViewAPI

namespace bench {

// Reads a buffer in place, as the data block reader does.
struct ViewBuffer : std::streambuf {
  ViewBuffer(const char* data, std::size_t size) {
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }
};

}  // namespace bench

#endif  // QXVANT_BENCH_CEREAL_RECORDS_H_
