/*
 * Turns the live host's state into the JSON that the page draws, and finds the model a ray hits.
 * ServeViewJson walks the entities, ServeModelsJson the scene's node tree, and ServeTextureJson
 * gives one image by its ID. Points leave with the scene's origin offset added; ModelUnderRay goes
 * the other way and takes the offset off the ray, so that it can test the models as stored.
 * Nothing is kept between calls and nothing is locked here, so the caller must keep the host from
 * changing during a call.
 */
#include "tool/serve_scene.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "host/json_records.h"
#include "host/ray_hit.h"
#include "host/triangle_indices.h"

namespace vanthost {
namespace {

// Model trees are shallow; a deeper one is no real model (the picture of the
// view stops at the same depth).
constexpr int kMaxModelDepth = 64;

struct Offset {
  double x = 0, y = 0, z = 0;
};

// Read once per answer and passed down, so that all points of one answer are shifted alike.
Offset OffsetOf(ReferenceHost& host) {
  const QxVant::APP::AcGeVector3d o = host.Scene().GetOriginOffset();
  return {o.x, o.y, o.z};
}

// Appends three plain numbers, not a nested point: (1, 2, 3) with offset (100, 0, 0) adds 101, 2,
// 3. MeshGeometry relies on this when it divides the list's size by 3 to count vertices.
void PushPoint(OrderedJson& list, const double p[3], const Offset& offset) {
  list.push_back(p[0] + offset.x);
  list.push_back(p[1] + offset.y);
  list.push_back(p[2] + offset.z);
}

OrderedJson Rgba(int r, int g, int b, int a) { return OrderedJson::array({r, g, b, a}); }

// Maps 0..1 to 0..255, rounded and clamped: 0.5 gives 128, and 1.0 gives 255.5, which is clamped
// to 255. NaN and both infinities give 0; they are sorted out first because converting them to int
// is undefined.
int Channel(float value) {
  if (!std::isfinite(value)) return 0;
  const float scaled = value * 255.0f + 0.5f;
  return scaled < 0 ? 0 : scaled > 255 ? 255 : static_cast<int>(scaled);
}

// Every vertex of the mesh's chunks, taken as one list, and the triangles
// whose three indices all name one of them.
void MeshGeometry(const Qx3DViewAPI::MeshInfo& mesh, const Offset& offset, OrderedJson& positions,
                  OrderedJson& uvs, OrderedJson& indices) {
  // Vertices already in the list from earlier meshes. If the first mesh left 4 vertices (12
  // numbers), index 0 of the second is written as 4, so the meshes of one entity can share a list.
  const std::size_t base = positions.size() / 3;
  std::size_t count = 0;
  for (const auto& chunk : mesh.vertexChunks) {
    for (const auto& vertex : chunk) {
      PushPoint(positions, vertex.position, offset);
      uvs.push_back(vertex.u);
      uvs.push_back(vertex.v);
      ++count;
    }
  }
  for (const auto& chunk : mesh.triangleChunks) {
    for (const auto& triangle : chunk) {
      // `count` covers all chunks of this mesh: with chunks of 3 and 2 vertices, index 4 is valid
      // and 5 drops the triangle. The check must come before the cast below, which would turn a
      // negative index into a huge one.
      if (!IndicesInRange(triangle, count)) continue;
      for (int32_t index : triangle.index) indices.push_back(base + static_cast<std::size_t>(index));
    }
  }
}

// Flattens a model and its children into one list without indices, nine numbers per triangle. The
// model itself is depth 0, so levels 0 to 64 are drawn and anything deeper is left out.
void ModelTriangles(const Qx3DViewAPI::EntityInfo& model, const Offset& offset, int depth, OrderedJson& positions) {
  if (depth > kMaxModelDepth) return;
  for (const auto& triangle : model.triangles) {
    for (const auto& vertex : triangle.vertices) PushPoint(positions, vertex.position, offset);
  }
  for (const auto& mesh : model.meshes) {
    // Fresh lists for each mesh make its indices start at 0 and point into `points`. A quad of 4
    // vertices and 2 triangles has 6 indices and so adds 18 numbers to `positions`; the uvs are
    // dropped.
    OrderedJson points = OrderedJson::array();
    OrderedJson uvs = OrderedJson::array();
    OrderedJson indices = OrderedJson::array();
    MeshGeometry(mesh, offset, points, uvs, indices);
    for (const auto& index : indices) {
      const std::size_t i = index.get<std::size_t>();
      for (std::size_t k = 0; k < 3; ++k) positions.push_back(points[3 * i + k]);
    }
  }
  for (const auto& child : model.children) ModelTriangles(child, offset, depth + 1, positions);
}

// Gives one item per top-level model of each node, with the model's children merged into its
// positions. A model without triangles still gets an item, with an empty list.
void CollectModels(const ModelNode& node, const Offset& offset, OrderedJson& models) {
  for (const auto& model : node.Models()) {
    OrderedJson item = OrderedJson::object();
    item["name"] = json::TextToJson(JoinModelName(node.Name(), model.name));
    OrderedJson positions = OrderedJson::array();
    ModelTriangles(model, offset, 0, positions);
    item["positions"] = std::move(positions);
    models.push_back(std::move(item));
  }
  for (const auto& child : node.Children()) CollectModels(*child, offset, models);
}

// Null when any link is missing: no material on the entity, a material the host does not know, a
// null texture ID or an unknown texture. EntityJson then sends the entity as a plain mesh.
const TextureRecord* TextureOf(const HostEntities& entities, const EntityRecord& entity) {
  if (!entity.material) return nullptr;
  const MaterialRecord* material = entities.FindMaterial(*entity.material);
  if (material == nullptr || material->info.textureId.IsNull()) return nullptr;
  return entities.FindTexture(material->info.textureId);
}

// Light grey stands in when the entity has no material or the host does not know it. The alpha is
// 255 in both cases.
OrderedJson MaterialColour(const HostEntities& entities, const EntityRecord& entity) {
  if (entity.material) {
    if (const MaterialRecord* material = entities.FindMaterial(*entity.material)) {
      const float* c = material->info.colour2;
      return Rgba(Channel(c[0]), Channel(c[1]), Channel(c[2]), 255);
    }
  }
  return Rgba(200, 200, 200, 255);
}

OrderedJson EntityJson(const HostEntities& entities, const EntityRecord& entity, const Offset& offset) {
  OrderedJson item = OrderedJson::object();
  item["id"] = json::IdToJson(entity.id);
  // Set early only to hold its place: OrderedJson keeps members in the order they were first set,
  // and the later assignments replace the value without moving it.
  item["kind"] = "";
  item["transform"] = entity.transform ? json::MatrixToJson(*entity.transform) : OrderedJson(nullptr);
  OrderedJson positions = OrderedJson::array();
  if (entity.kind == EntityKind::kPrimitive) {
    const auto& primitive = entity.primitive;
    // Fewer than three vertices cannot enclose an area, so a primitive with two is sent as a line
    // even when lineFlag is 0. Primitives return below without "indices" or "uvs".
    item["kind"] = primitive.lineFlag != 0 || primitive.vertices.size() < 3 ? "line" : "fill";
    item["colour"] = Rgba(primitive.colour[0], primitive.colour[1], primitive.colour[2], 255);
    for (const auto& vertex : primitive.vertices) PushPoint(positions, vertex.position, offset);
    item["positions"] = std::move(positions);
    return item;
  }
  OrderedJson uvs = OrderedJson::array();
  OrderedJson indices = OrderedJson::array();
  for (const auto& mesh : entity.mesh.meshes) MeshGeometry(mesh, offset, positions, uvs, indices);
  item["positions"] = std::move(positions);
  item["indices"] = std::move(indices);
  if (const TextureRecord* texture = TextureOf(entities, entity)) {
    item["kind"] = "text";
    item["uvs"] = std::move(uvs);
    item["texture"] = json::IdToJson(texture->id);
    item["text"] = json::TextToJson(texture->text);
    // White, because the text's own colour comes with the image from ServeTextureJson.
    item["colour"] = Rgba(255, 255, 255, 255);
  } else {
    item["kind"] = "mesh";
    item["colour"] = MaterialColour(entities, entity);
  }
  return item;
}

}  // namespace

OrderedJson ServeViewJson(ReferenceHost& host) {
  OrderedJson view = OrderedJson::object();
  view["clock"] = host.ClockMs();
  const Qx3DViewAPI::HostCamera& camera = host.View().Camera();
  OrderedJson cam = OrderedJson::object();
  cam["eye"] = json::PointToJson(camera.eye);
  cam["lookAt"] = json::PointToJson(camera.lookAt);
  cam["up"] = json::VectorToJson(camera.up);
  cam["fov"] = json::DoubleToJson(camera.fov);
  view["camera"] = std::move(cam);
  const auto& window = host.Window();
  view["window"] = window ? OrderedJson::array({(*window)[0], (*window)[1]}) : OrderedJson(nullptr);
  const Offset offset = OffsetOf(host);
  OrderedJson list = OrderedJson::array();
  const HostEntities& entities = host.Entities();
  for (const EntityRecord& entity : entities.Entities()) {
    // Entities left out here are simply absent from the list; the page gets no marker for them.
    if (entity.hidden || entity.kind == EntityKind::kNamed) continue;
    list.push_back(EntityJson(entities, entity, offset));
  }
  view["entities"] = std::move(list);
  return view;
}

OrderedJson ServeModelsJson(ReferenceHost& host) {
  OrderedJson models = OrderedJson::array();
  CollectModels(host.Scene().Root(), OffsetOf(host), models);
  return models;
}

std::optional<OrderedJson> ServeTextureJson(ReferenceHost& host, const TextColourRecorder& colours,
                                            const QxVant::ID& id) {
  const TextureRecord* texture = host.Entities().FindTexture(id);
  if (texture == nullptr) return std::nullopt;
  const Qx3DViewAPI::TextImage& image = texture->info.image;
  OrderedJson out = OrderedJson::object();
  out["id"] = json::IdToJson(id);
  // An image whose pixels do not fill its size is drawn as an empty plate.
  const bool whole = static_cast<uint64_t>(image.width) * image.height == image.pixels.size();
  // Size and coverage go empty together, so the page never gets a size without matching bytes. A 4
  // by 2 image needs exactly 8 pixels; one more or fewer counts as not whole.
  out["width"] = whole ? image.width : 0;
  out["height"] = whole ? image.height : 0;
  // Red sits in the lowest byte and alpha in the highest: 0xFF0000FF becomes [255, 0, 0, 255]. A
  // texture without a recorded colour is opaque white.
  const uint32_t colour = colours.TextColour(id).value_or(0xFFFFFFFFu);
  out["colour"] = Rgba(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 24) & 0xFF));
  out["coverage"] = whole ? Base64(image.pixels) : std::string();
  return out;
}

std::optional<std::string> ModelUnderRay(ReferenceHost& host, const std::array<double, 3>& origin,
                                         const std::array<double, 3>& direction) {
  const Offset offset = OffsetOf(host);
  // The models are in scene coordinates.
  const Vec3 o{origin[0] - offset.x, origin[1] - offset.y, origin[2] - offset.z};
  // A direction is not a position, so the offset does not apply to it. It is not normalised
  // either; the hits stay comparable because all are measured along the same `d`.
  const Vec3 d{direction[0], direction[1], direction[2]};
  std::optional<std::string> nearest;
  double nearest_t = std::numeric_limits<double>::infinity();
  std::vector<const ModelNode*> pending = {&host.Scene().Root()};
  // Depth first, a node's models before its children: on a tie the model
  // found first wins, as the host's look-ups do.
  while (!pending.empty()) {
    const ModelNode* node = pending.back();
    pending.pop_back();
    for (const auto& model : node->Models()) {
      double t = 0;
      // The strict comparison keeps the earlier model when two are equally near.
      if (IntersectEntityTriangles(o, d, model, t) && t < nearest_t) {
        nearest_t = t;
        nearest = JoinModelName(node->Name(), model.name);
      }
    }
    // Pushed in reverse because the last one pushed is taken first: children A, B go on as B, A,
    // so A and all below it are visited before B.
    for (auto child = node->Children().rbegin(); child != node->Children().rend(); ++child) {
      pending.push_back(child->get());
    }
  }
  return nearest;
}

// Standard Base64 with padding; empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four groups of six from the top: "Man" becomes "TWFu".
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
  }
  // One or two bytes are left over. The missing ones count as zero bits and "=" fills the group up
  // to four: the single byte 0xFF becomes "/w==", and two bytes end in one "=".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (two ? uint32_t{bytes[i + 1]} << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += two ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace vanthost
