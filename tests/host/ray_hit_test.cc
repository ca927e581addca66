/*
 * Checks ray hits at two levels: IntersectTriangle on bare vectors, and HostScene::IntersectEntity
 * on entities with loose triangles, indexed meshes and children, where the nearest hit wins. The
 * entity tests shoot along the X axis at squares of constant x, so a hit has the square's x and
 * the origin's y and z. The fixture keeps the hit point between calls, which lets a test see
 * whether a miss wrote to it.
 */
#include "host/ray_hit.h"

#include <gtest/gtest.h>

#include "host/host_scene.h"

namespace vanthost {
namespace {

using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;
using Qx3DViewAPI::TriangleInfo;
using Qx3DViewAPI::VertexInfo;

VertexInfo V(double x, double y, double z) {
  VertexInfo v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  return v;
}

// A unit square in the plane x = `x`, facing the X axis, as two triangles.
TriangleInfo SquareTriangle(double x, bool first) {
  // The halves share the diagonal where y equals z: the first covers y above z, the second z above
  // y. A ray's y and z therefore tell which one it meets.
  TriangleInfo t;
  if (first) {
    t.vertices[0] = V(x, -1, -1);
    t.vertices[1] = V(x, 1, -1);
    t.vertices[2] = V(x, 1, 1);
  } else {
    t.vertices[0] = V(x, -1, -1);
    t.vertices[1] = V(x, 1, 1);
    t.vertices[2] = V(x, -1, 1);
  }
  return t;
}

// The same square as an indexed mesh, its vertices split over two chunks.
MeshInfo SquareMesh(double x) {
  MeshInfo mesh;
  // With two vertices to a chunk, vertex 2 is the first of the second chunk, while triangle
  // indices keep counting through the whole mesh.
  mesh.maxVerticesPerChunk = 2;
  mesh.AddVertex(V(x, -1, -1));
  mesh.AddVertex(V(x, 1, -1));
  mesh.AddVertex(V(x, 1, 1));
  mesh.AddVertex(V(x, -1, 1));
  mesh.AddTriangle({{0, 1, 2}});
  mesh.AddTriangle({{0, 2, 3}});
  return mesh;
}

TEST(IntersectTriangleTest, Cases) {
  struct Case {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    bool hit;
    double t;
  };
  const Vec3 a{5, -1, -1}, b{5, 1, -1}, c{5, 0, 1};
  // The hit is at origin + t * direction: the plane x = 5 is reached at t = 5 with direction (1,
  // 0, 0) and at 2.5 with (2, 0, 0). A vertex counts as inside, and t = 0 counts as a hit.
  const Case cases[] = {
      {"straight on", {0, 0, 0}, {1, 0, 0}, true, 5},
      {"scaled direction counts t in its units", {0, 0, 0}, {2, 0, 0}, true, 2.5},
      {"from behind the plane", {10, 0, 0}, {-1, 0, 0}, true, 5},
      {"pointing away", {0, 0, 0}, {-1, 0, 0}, false, 0},
      {"beside the triangle", {0, 3, 0}, {1, 0, 0}, false, 0},
      {"parallel to the plane", {0, 0, 0}, {0, 1, 0}, false, 0},
      {"on a vertex", {0, -1, -1}, {1, 0, 0}, true, 5},
      {"origin in the plane", {5, 0, 0}, {1, 0, 0}, true, 0},
  };
  for (const Case& k : cases) {
    double t = -1;
    EXPECT_EQ(IntersectTriangle(k.origin, k.direction, a, b, c, t), k.hit) << k.name;
    if (k.hit) {
      EXPECT_DOUBLE_EQ(t, k.t) << k.name;
    }
  }
}

TEST(IntersectTriangleTest, DegenerateTriangleIsMissed) {
  double t = 0;
  // The three corners lie on one line and the ray runs straight through the first, so only the
  // missing area makes this a miss.
  EXPECT_FALSE(IntersectTriangle({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 1, 1}, {5, 2, 2}, t));
  EXPECT_FALSE(IntersectTriangle({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}, t));
}

class EntityHitTest : public ::testing::Test {
 protected:
  HostScene scene_;
  QxVant::APP::AcGePoint3d hit_;
  Qx3DViewAPI::HitCandidate candidate_;

  bool Hit(const EntityInfo& entity, QxVant::APP::AcGePoint3d origin, QxVant::APP::AcGeVector3d direction) {
    return scene_.IntersectEntity(origin, direction, entity, hit_, candidate_);
  }
};

TEST_F(EntityHitTest, TrianglesGiveTheHitPoint) {
  EntityInfo entity;
  entity.triangles = {SquareTriangle(7, true), SquareTriangle(7, false)};
  ASSERT_TRUE(Hit(entity, {0, 0.5, 0.25}, {1, 0, 0}));
  EXPECT_DOUBLE_EQ(hit_.x, 7);
  EXPECT_DOUBLE_EQ(hit_.y, 0.5);
  EXPECT_DOUBLE_EQ(hit_.z, 0.25);
  EXPECT_DOUBLE_EQ(candidate_.hitPoint[0], 7);
  EXPECT_DOUBLE_EQ(candidate_.hitPoint[1], 0.5);
  EXPECT_DOUBLE_EQ(candidate_.hitPoint[2], 0.25);
}

TEST_F(EntityHitTest, NearestOfTrianglesMeshesAndChildren) {
  EntityInfo entity;
  entity.triangles = {SquareTriangle(9, true), SquareTriangle(9, false)};
  entity.meshes.push_back(SquareMesh(6));
  EntityInfo child;
  child.meshes.push_back(SquareMesh(4));
  entity.children.push_back(child);
  // The squares stand at x = 9, 6 and 4, so stopping at the entity's own triangles would give 9.
  // With z above y the ray meets the second half of each.
  ASSERT_TRUE(Hit(entity, {0, -0.5, 0.5}, {1, 0, 0}));
  EXPECT_DOUBLE_EQ(hit_.x, 4);  // the child's square is nearest

  entity.children.clear();
  ASSERT_TRUE(Hit(entity, {0, -0.5, 0.5}, {1, 0, 0}));
  EXPECT_DOUBLE_EQ(hit_.x, 6);  // the mesh, whose second triangle spans two chunks
}

TEST_F(EntityHitTest, MissesLeaveTheHitPointAlone) {
  EntityInfo entity;
  entity.meshes.push_back(SquareMesh(6));
  // Values that no hit on the square at x = 6 could produce, checked after all four misses.
  hit_ = {1, 2, 3};
  EXPECT_FALSE(Hit(entity, {0, 5, 5}, {1, 0, 0}));
  EXPECT_FALSE(Hit(entity, {0, 0, 0}, {0, 0, 0}));  // zero direction: no ray
  EXPECT_FALSE(Hit(entity, {0, 0, 0}, {-1, 0, 0}));
  EXPECT_FALSE(Hit(EntityInfo(), {0, 0, 0}, {1, 0, 0}));
  EXPECT_DOUBLE_EQ(hit_.x, 1);
  EXPECT_DOUBLE_EQ(hit_.y, 2);
  EXPECT_DOUBLE_EQ(hit_.z, 3);
}

TEST_F(EntityHitTest, IndicesOutOfRangeAreSkipped) {
  EntityInfo entity;
  MeshInfo mesh = SquareMesh(6);
  // The mesh has vertices 0 to 3, so 99 is past the end and -1 before the start. The ray has y
  // above z and would hit the first triangle if its indices were still 0, 1, 2.
  mesh.triangleChunks[0][0] = {{0, 1, 99}};
  mesh.triangleChunks[0][1] = {{-1, 2, 3}};
  entity.meshes.push_back(mesh);
  EXPECT_FALSE(Hit(entity, {0, 0.5, -0.5}, {1, 0, 0}));
}

}  // namespace
}  // namespace vanthost
