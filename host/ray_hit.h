// Ray against triangle soup: the Moeller-Trumbore test over an entity's
// triangles, meshes and child entities. Pure functions, thread-safe.
#ifndef QXVANT_HOST_RAY_HIT_H_
#define QXVANT_HOST_RAY_HIT_H_

#include "qxvant/entity_records.h"

namespace vanthost {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Ray parameter t (>= 0, in units of `direction`) at which the ray meets the
// triangle a, b, c; false for a miss, a degenerate triangle or a ray parallel
// to it.
bool IntersectTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b,
                       const Vec3& c, double& t);

// The smallest t over the entity's triangles, its meshes (triangle indices
// count over the mesh's vertex chunks taken as one list; indices out of range
// are skipped) and, recursively, its children. False when nothing is hit or
// the direction is zero.
bool IntersectEntityTriangles(const Vec3& origin, const Vec3& direction,
                              const Qx3DViewAPI::EntityInfo& entity, double& t);

}  // namespace vanthost

#endif  // QXVANT_HOST_RAY_HIT_H_
