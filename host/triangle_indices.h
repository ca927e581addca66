// Whether a mesh triangle names only vertices its mesh has: the readers of a
// host's meshes skip the triangles that do not.
#ifndef QXVANT_HOST_TRIANGLE_INDICES_H_
#define QXVANT_HOST_TRIANGLE_INDICES_H_

#include <cstddef>
#include <cstdint>

#include "qxvant/entity_records.h"

namespace vanthost {

inline bool IndicesInRange(const Qx3DViewAPI::TriangleIndices& triangle, std::size_t vertex_count) {
  for (int32_t index : triangle.index) {
    if (index < 0 || static_cast<std::size_t>(index) >= vertex_count) return false;
  }
  return true;
}

}  // namespace vanthost

#endif  // QXVANT_HOST_TRIANGLE_INDICES_H_
