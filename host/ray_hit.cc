/*
 * Finds where a ray first meets an entity's geometry. A recursive walk reduces loose triangles and
 * indexed meshes to three corner points each and puts them through one triangle test. The flag and
 * nearest distance travel by reference through the whole recursion, so children compete with their
 * parents' hits.
 */
#include "host/ray_hit.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "host/triangle_indices.h"

namespace vanthost {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 FromVertex(const Qx3DViewAPI::VertexInfo& v) { return {v.position[0], v.position[1], v.position[2]}; }

// Keeps the smallest t seen.
void Consider(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
              bool& found, double& best) {
  double t = 0;
  if (!IntersectTriangle(origin, direction, a, b, c, t)) return;
  // `best` means nothing until `found` is set, so the first hit is taken whatever its value.
  if (!found || t < best) {
    best = t;
    found = true;
  }
}

void Walk(const Vec3& origin, const Vec3& direction, const Qx3DViewAPI::EntityInfo& entity, int depth,
          bool& found, double& best) {
  // Deeper trees than this are no real model; stop rather than exhaust the stack.
  if (depth > 256) return;
  for (const Qx3DViewAPI::TriangleInfo& tri : entity.triangles) {
    Consider(origin, direction, FromVertex(tri.vertices[0]), FromVertex(tri.vertices[1]),
             FromVertex(tri.vertices[2]), found, best);
  }
  for (const Qx3DViewAPI::MeshInfo& mesh : entity.meshes) {
    // One flat list of pointers, because indices run across chunks: with chunks of 3 and 2
    // vertices, index 4 is the second vertex of the second chunk.
    std::vector<const Qx3DViewAPI::VertexInfo*> vertices;
    for (const auto& chunk : mesh.vertexChunks) {
      for (const auto& v : chunk) vertices.push_back(&v);
    }
    for (const auto& chunk : mesh.triangleChunks) {
      for (const Qx3DViewAPI::TriangleIndices& tri : chunk) {
        if (!IndicesInRange(tri, vertices.size())) continue;
        Consider(origin, direction, FromVertex(*vertices[static_cast<std::size_t>(tri.index[0])]),
                 FromVertex(*vertices[static_cast<std::size_t>(tri.index[1])]),
                 FromVertex(*vertices[static_cast<std::size_t>(tri.index[2])]), found, best);
      }
    }
  }
  // Children are tested with the same ray, so their coordinates are read in the parent's frame.
  for (const Qx3DViewAPI::EntityInfo& child : entity.children) {
    Walk(origin, direction, child, depth + 1, found, best);
  }
}

}  // namespace

bool IntersectTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b,
                       const Vec3& c, double& t) {
  const Vec3 edge1 = Sub(b, a);
  const Vec3 edge2 = Sub(c, a);
  const Vec3 p = Cross(direction, edge2);
  // The sign of `det` tells which side faces the ray; only its size is checked below, so both
  // sides can be hit.
  const double det = Dot(edge1, p);
  // Relative to the sizes involved, so that small and large models behave alike.
  const double scale = std::sqrt(Dot(edge1, edge1) * Dot(edge2, edge2) * Dot(direction, direction));
  // Written as a negated comparison so that NaN is rejected too. With edges of length 1000 at
  // right angles and a unit direction, scale is 1e6 and the limit 1e-6.
  if (!(scale > 0) || !std::isfinite(scale) || std::fabs(det) <= 1e-12 * scale) return false;
  const double inv = 1.0 / det;
  const Vec3 s = Sub(origin, a);
  const double u = Dot(s, p) * inv;
  if (u < 0.0 || u > 1.0) return false;
  const Vec3 q = Cross(s, edge1);
  const double v = Dot(direction, q) * inv;
  if (v < 0.0 || u + v > 1.0) return false;
  // From (0.25, 0.25, 5) along (0, 0, -2) to the triangle (0,0,0), (1,0,0), (0,1,0): det is 2, u
  // and v are 0.25, and hit is 5 / 2 = 2.5.
  const double hit = Dot(edge2, q) * inv;
  if (!(hit >= 0.0) || !std::isfinite(hit)) return false;
  t = hit;
  return true;
}

bool IntersectEntityTriangles(const Vec3& origin, const Vec3& direction, const Qx3DViewAPI::EntityInfo& entity,
                              double& t) {
  if (Dot(direction, direction) == 0.0) return false;
  bool found = false;
  double best = 0;
  Walk(origin, direction, entity, 0, found, best);
  // On a miss the caller's `t` keeps its old value.
  if (found) t = best;
  return found;
}

}  // namespace vanthost
