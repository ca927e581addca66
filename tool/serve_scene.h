// The host's scene as the live page draws it, and the host's pick under a
// ray. Coordinates are absolute (scene + the host's origin offset), as the
// camera and every entity transform are; matrices are 16 numbers,
// row-major; texts UTF-8.
//
//   view:    {"clock", "camera": {"eye", "lookAt", "up", "fov"}, "window": [w, h] | null,
//             "entities": [{"id", "kind": "line" | "fill" | "mesh" | "text", "transform": [16] | null,
//                           "colour": [r, g, b, a], "positions": [x, y, z, ...],
//                           "indices": [i, ...] (mesh, text), "uvs": [u, v, ...] (text),
//                           "texture" (text), "text" (text)}]}
//   models:  [{"name", "positions": [x, y, z, ...]}]          (triangles, three points each)
//   texture: {"id", "width", "height", "colour": [r, g, b, a], "coverage": base64 of width x height bytes}
//
// Hidden entities and named entities (no geometry of their own) are left
// out. Pure functions of the host's state; the caller serializes access.
#ifndef QXVANT_TOOL_SERVE_SCENE_H_
#define QXVANT_TOOL_SERVE_SCENE_H_

#include <array>
#include <optional>
#include <string>

#include "host/reference_host.h"
#include "tool/json_values.h"
#include "tool/text_colours.h"

namespace vanthost {

OrderedJson ServeViewJson(ReferenceHost& host);
OrderedJson ServeModelsJson(ReferenceHost& host);
// Null when no texture has that id.
std::optional<OrderedJson> ServeTextureJson(ReferenceHost& host, const TextColourRecorder& colours,
                                            const QxVant::ID& id);

// The full name of the nearest model that the ray (absolute coordinates)
// meets, as the host's mouse selection answers it; nothing for a miss.
std::optional<std::string> ModelUnderRay(ReferenceHost& host, const std::array<double, 3>& origin,
                                         const std::array<double, 3>& direction);

std::string Base64(const std::vector<uint8_t>& bytes);

}  // namespace vanthost

#endif  // QXVANT_TOOL_SERVE_SCENE_H_
