#include "tool/svg_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/codepage.h"

namespace vanthost {
namespace {

using Qx3DViewAPI::AcGeMatrix3d;

constexpr double kPi = 3.14159265358979323846;
// Nearest depth drawn, in scene units: whatever is closer to the eye (or
// behind it) is cut away.
constexpr double kNear = 1e-3;
// The side planes of the clipping frustum lie this many times wider than
// the picture, so that projected coordinates stay small for any renderer.
constexpr double kSideMargin = 4.0;
// The default picture when the host has no main window.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
bool Finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

struct P2 {
  double x = 0, y = 0;
};

// Matrices act on column vectors; entry (i, j) at 4i + j.
V3 Apply(const AcGeMatrix3d& m, V3 p) {
  const double* a = m.m;
  const double w = a[12] * p.x + a[13] * p.y + a[14] * p.z + a[15];
  V3 q{a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3], a[4] * p.x + a[5] * p.y + a[6] * p.z + a[7],
       a[8] * p.x + a[9] * p.y + a[10] * p.z + a[11]};
  // Affine matrices have w = 1; a projective one is divided out where it can be.
  if (std::fabs(w) > 1e-12 && w != 1.0) q = (1.0 / w) * q;
  return q;
}

// The camera as a projection into the picture.
class Projector {
 public:
  Projector(const Qx3DViewAPI::HostCamera& camera, int width, int height) : width_(width), height_(height) {
    eye_ = {camera.eye.x, camera.eye.y, camera.eye.z};
    V3 look{camera.lookAt.x - camera.eye.x, camera.lookAt.y - camera.eye.y, camera.lookAt.z - camera.eye.z};
    // A camera whose look-at is its eye looks along +X, as a new camera does.
    if (!(Length(look) > 1e-12) || !Finite(look)) look = {1, 0, 0};
    forward_ = (1.0 / Length(look)) * look;
    V3 up{camera.up.x, camera.up.y, camera.up.z};
    V3 right = Cross(forward_, up);
    // An up vector along the view (or zero) is replaced by +Z, or +Y when
    // the view is vertical.
    if (!(Length(right) > 1e-9) || !Finite(right)) right = Cross(forward_, V3{0, 0, 1});
    if (!(Length(right) > 1e-9)) right = Cross(forward_, V3{0, 1, 0});
    right_ = (1.0 / Length(right)) * right;
    up_ = Cross(right_, forward_);
    // The opening spans the shorter side of the window. An opening that is
    // not between 0 and pi has no finite projection: pi/2 stands in for it.
    fov_ = camera.fov;
    const double opening = (std::isfinite(fov_) && fov_ > 1e-6 && fov_ < kPi - 1e-6) ? fov_ : kPi / 2;
    focal_ = (std::min(width, height) / 2.0) / std::tan(opening / 2);
    tan_x_ = kSideMargin * (width / 2.0) / focal_;
    tan_y_ = kSideMargin * (height / 2.0) / focal_;
  }

  V3 ToCamera(V3 absolute) const {
    const V3 v = absolute - eye_;
    return {Dot(v, right_), Dot(v, up_), Dot(v, forward_)};
  }

  P2 ToScreen(V3 c) const {
    return {width_ / 2.0 + focal_ * c.x / c.z, height_ / 2.0 - focal_ * c.y / c.z};
  }

  // Signed distances of a camera-space point to the clipping planes; inside
  // when all are >= 0.
  std::array<double, 5> Planes(V3 c) const {
    return {c.z - kNear, tan_x_ * c.z - c.x, tan_x_ * c.z + c.x, tan_y_ * c.z - c.y, tan_y_ * c.z + c.y};
  }

  // Sutherland-Hodgman against every plane; empty when nothing is left.
  std::vector<V3> ClipPolygon(std::vector<V3> polygon) const {
    for (std::size_t plane = 0; plane < 5 && !polygon.empty(); ++plane) {
      std::vector<V3> out;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const V3 a = polygon[i];
        const V3 b = polygon[(i + 1) % polygon.size()];
        const double da = Planes(a)[plane];
        const double db = Planes(b)[plane];
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) out.push_back(a + (da / (da - db)) * (b - a));
      }
      polygon.swap(out);
    }
    return polygon;
  }

  // The part of a segment inside every plane, or nothing.
  std::optional<std::pair<V3, V3>> ClipSegment(V3 a, V3 b) const {
    double t0 = 0, t1 = 1;
    const auto pa = Planes(a);
    const auto pb = Planes(b);
    for (std::size_t plane = 0; plane < 5; ++plane) {
      const double da = pa[plane];
      const double db = pb[plane];
      if (da < 0 && db < 0) return std::nullopt;
      if (da < 0) t0 = std::max(t0, da / (da - db));
      if (db < 0) t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1) return std::nullopt;
    return std::make_pair(a + t0 * (b - a), a + t1 * (b - a));
  }

  bool Inside(V3 c) const {
    for (double d : Planes(c)) {
      if (d < 0) return false;
    }
    return true;
  }

  V3 Forward() const { return forward_; }
  double Fov() const { return fov_; }

 private:
  int width_;
  int height_;
  V3 eye_, forward_, right_, up_;
  double fov_ = 0;
  double focal_ = 1;
  double tan_x_ = 1, tan_y_ = 1;
};

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

std::string Coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// A number as a person reads it in the legend: up to 9 significant digits,
// never in exponent form (2999992, 0.0000001), trailing zeros dropped.
std::string LegendNumber(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
  if (value == 0) return "0";
  constexpr int kDigits = 9;
  // Digits after the point for 9 significant ones; none for large values
  // (printed whole), at most 20 for tiny ones (which then read as 0).
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(kDigits - 1 - magnitude, 0, 20);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

// Label text on its plate: its size in plate heights, and the part of the
// plate's width it fills.
constexpr double kTextSize = 0.79;
constexpr double kTextFill = 0.98;
const char* const kMonospacedFaces = "DejaVu Sans Mono, WenQuanYi Zen Hei Mono, monospace";

// The advance of a UTF-8 text in em of a monospaced face: half an em for a
// character of the ASCII range, a full em for the wide ones (CJK).
double MonospacedAdvance(const std::string& utf8) {
  double advance = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80) {
      advance += 0.6;
    } else if (c >= 0xC0) {
      advance += 1.0;  // the lead byte of a wider character
    }
  }
  return advance;
}

std::string Rgb(int r, int g, int b) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", std::clamp(r, 0, 255), std::clamp(g, 0, 255),
                std::clamp(b, 0, 255));
  return buffer;
}

std::string Rgb(uint32_t colour) {
  return Rgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
             static_cast<int>((colour >> 16) & 0xFF));
}

std::string XmlText(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string Utf8(const std::string& multibyte) {
  std::string utf8;
  if (platform::MultiByteToUtf8(multibyte, utf8)) return utf8;
  return "?";
}

// One piece of the picture, in painter's order by its depth.
struct Piece {
  double depth = 0;
  std::string svg;
};

V3 FromVertex(const Qx3DViewAPI::VertexInfo& v) { return {v.position[0], v.position[1], v.position[2]}; }

class Painter {
 public:
  Painter(const Projector& projector, V3 offset) : projector_(projector), offset_(offset) {}

  // Scene coordinates -> camera space, through the entity's transform,
  // which (like every rotation centre of the plug-in) works on absolute
  // coordinates.
  V3 Camera(V3 scene, const std::optional<AcGeMatrix3d>& transform) const {
    V3 absolute = scene + offset_;
    if (transform) absolute = Apply(*transform, absolute);
    return projector_.ToCamera(absolute);
  }

  // A filled polygon; false when nothing of it is in front of the eye.
  bool Polygon(const std::vector<V3>& camera_points, const std::string& fill, const std::string& stroke,
               double stroke_width) {
    for (const V3& p : camera_points) {
      if (!Finite(p)) return false;
    }
    const std::vector<V3> clipped = projector_.ClipPolygon(camera_points);
    if (clipped.size() < 3) return false;
    std::string svg = "<polygon points=\"";
    double depth = 0;
    for (std::size_t i = 0; i < clipped.size(); ++i) {
      const P2 s = projector_.ToScreen(clipped[i]);
      svg += (i ? " " : "") + Number(s.x) + "," + Number(s.y);
      depth += clipped[i].z;
    }
    svg += "\" fill=\"" + fill + "\"";
    if (!stroke.empty()) svg += " stroke=\"" + stroke + "\" stroke-width=\"" + Number(stroke_width) + "\" stroke-linejoin=\"round\"";
    svg += "/>";
    pieces_.push_back({depth / static_cast<double>(clipped.size()), svg});
    return true;
  }

  bool Line(V3 a, V3 b, const std::string& stroke, double width) {
    if (!Finite(a) || !Finite(b)) return false;
    const auto clipped = projector_.ClipSegment(a, b);
    if (!clipped) return false;
    const P2 s = projector_.ToScreen(clipped->first);
    const P2 t = projector_.ToScreen(clipped->second);
    pieces_.push_back({(clipped->first.z + clipped->second.z) / 2,
                       "<line x1=\"" + Number(s.x) + "\" y1=\"" + Number(s.y) + "\" x2=\"" + Number(t.x) +
                           "\" y2=\"" + Number(t.y) + "\" stroke=\"" + stroke + "\" stroke-width=\"" +
                           Number(width) + "\" stroke-linecap=\"round\"/>"});
    return true;
  }

  // A text image on its quad: top-left, top-right and bottom-left corners
  // of the image in camera space; `aspect` = image width / height.
  bool Text(const std::string& utf8, V3 top_left, V3 top_right, V3 bottom_left, V3 bottom_right, double aspect,
            uint32_t colour, PlacedText& placed) {
    for (const V3& p : {top_left, top_right, bottom_left, bottom_right}) {
      if (!Finite(p) || !projector_.Inside(p)) return false;
    }
    const P2 tl = projector_.ToScreen(top_left);
    const P2 tr = projector_.ToScreen(top_right);
    const P2 bl = projector_.ToScreen(bottom_left);
    const P2 br = projector_.ToScreen(bottom_right);
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    // The image box [0, aspect] x [0, 1] (y down) mapped onto the quad by
    // its three corners; the text fills it as the host's image does.
    const double a = (tr.x - tl.x) / aspect, b = (tr.y - tl.y) / aspect;
    const double c = bl.x - tl.x, d = bl.y - tl.y;
    const std::string fill = Rgb(colour);
    std::string svg = "<g transform=\"matrix(" + Coordinate(a) + " " + Coordinate(b) + " " + Coordinate(c) + " " +
                      Coordinate(d) + " " + Coordinate(tl.x) + " " + Coordinate(tl.y) + ")\">";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Coordinate(aspect) +
           "\" height=\"1\" fill=\"" + fill + "\" fill-opacity=\"0.12\"/>";
    // Not every renderer honours textLength (rsvg-convert ignores it), so
    // the text is scaled along its baseline to the plate's width from its
    // advance in a monospaced face, which every renderer lays out alike.
    const double advance = kTextSize * MonospacedAdvance(utf8);
    const double stretch = advance > 0 ? kTextFill * aspect / advance : 1.0;
    // Started half its advance left of the middle rather than anchored
    // there: renderers anchor a run of mixed faces differently.
    svg += "<text x=\"" + Coordinate(-advance / 2) + "\" transform=\"translate(" + Coordinate(aspect / 2) +
           " 0.8) scale(" + Coordinate(stretch) + " 1)\" font-size=\"" + Coordinate(kTextSize) +
           "\" font-family=\"" + kMonospacedFaces + "\" fill=\"" + fill + "\">" + XmlText(utf8) + "</text></g>";
    pieces_.push_back({(top_left.z + top_right.z + bottom_left.z + bottom_right.z) / 4, svg});
    const double min_x = std::min({tl.x, tr.x, bl.x, br.x}), max_x = std::max({tl.x, tr.x, bl.x, br.x});
    const double min_y = std::min({tl.y, tr.y, bl.y, br.y}), max_y = std::max({tl.y, tr.y, bl.y, br.y});
    placed.text = utf8;
    placed.centre = {(min_x + max_x) / 2, (min_y + max_y) / 2};
    placed.size = {max_x - min_x, max_y - min_y};
    placed.colour = colour;
    return true;
  }

  // Far to near.
  std::string Paint() {
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const Piece& x, const Piece& y) { return x.depth > y.depth; });
    std::string svg;
    for (const Piece& piece : pieces_) svg += piece.svg + "\n";
    return svg;
  }

  const Projector& projector() const { return projector_; }

 private:
  const Projector& projector_;
  V3 offset_;
  std::vector<Piece> pieces_;
};

// Grey, lit from the eye so that the model's faces read as a solid.
std::string ModelGrey(const std::vector<V3>& camera_points) {
  if (camera_points.size() < 3) return Rgb(150, 155, 162);
  const V3 normal = Cross(camera_points[1] - camera_points[0], camera_points[2] - camera_points[0]);
  const double length = Length(normal);
  const double facing = length > 0 ? std::fabs(normal.z) / length : 1.0;
  const int level = static_cast<int>(95 + 95 * facing);
  return Rgb(level, level + 3, level + 8);
}

// Calls `draw` with the camera points of every triangle of `mesh` whose three
// indices name vertices of the mesh (chunks taken together, in order).
template <typename Draw>
void ForEachMeshTriangle(Painter& painter, const Qx3DViewAPI::MeshInfo& mesh,
                         const std::optional<AcGeMatrix3d>& transform, Draw&& draw) {
  std::vector<const Qx3DViewAPI::VertexInfo*> vertices;
  for (const auto& chunk : mesh.vertexChunks) {
    for (const auto& vertex : chunk) vertices.push_back(&vertex);
  }
  for (const auto& chunk : mesh.triangleChunks) {
    for (const auto& indices : chunk) {
      std::vector<V3> points;
      for (int32_t index : indices.index) {
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) break;
        points.push_back(painter.Camera(FromVertex(*vertices[static_cast<std::size_t>(index)]), transform));
      }
      if (points.size() == 3) draw(points);
    }
  }
}

void PaintModel(Painter& painter, const Qx3DViewAPI::EntityInfo& model, int depth, int& triangles) {
  // Model trees are shallow; a deeper one is no real model.
  if (depth > 64) return;
  const std::optional<AcGeMatrix3d> none;
  for (const auto& triangle : model.triangles) {
    std::vector<V3> points;
    for (const auto& vertex : triangle.vertices) points.push_back(painter.Camera(FromVertex(vertex), none));
    if (painter.Polygon(points, ModelGrey(points), "#50555c", 0.4)) ++triangles;
  }
  for (const auto& mesh : model.meshes) {
    ForEachMeshTriangle(painter, mesh, none, [&](const std::vector<V3>& points) {
      if (painter.Polygon(points, ModelGrey(points), "#50555c", 0.4)) ++triangles;
    });
  }
  for (const auto& child : model.children) PaintModel(painter, child, depth + 1, triangles);
}

void PaintNode(Painter& painter, const ModelNode& node, int& models, int& triangles) {
  for (const auto& model : node.Models()) {
    ++models;
    PaintModel(painter, model, 0, triangles);
  }
  for (const auto& child : node.Children()) PaintNode(painter, *child, models, triangles);
}

std::string MaterialColour(const HostEntities& entities, const EntityRecord& entity) {
  if (entity.material) {
    if (const MaterialRecord* material = entities.FindMaterial(*entity.material)) {
      const float* c = material->info.colour2;
      return Rgb(static_cast<int>(c[0] * 255 + 0.5f), static_cast<int>(c[1] * 255 + 0.5f),
                 static_cast<int>(c[2] * 255 + 0.5f));
    }
  }
  return Rgb(200, 200, 200);
}

// The texture an entity's material carries, if any.
const TextureRecord* TextureOf(const HostEntities& entities, const EntityRecord& entity) {
  if (!entity.material) return nullptr;
  const MaterialRecord* material = entities.FindMaterial(*entity.material);
  if (material == nullptr || material->info.textureId.IsNull()) return nullptr;
  return entities.FindTexture(material->info.textureId);
}

// A text mesh: its corners found by their texture coordinates.
bool PaintTextMesh(Painter& painter, const HostEntities& entities, const EntityRecord& entity,
                   const TextureRecord& texture, const TextColourRecorder* colours, PlacedText& placed) {
  std::optional<V3> corner[2][2];  // [u][v]
  for (const auto& mesh : entity.mesh.meshes) {
    for (const auto& chunk : mesh.vertexChunks) {
      for (const auto& vertex : chunk) {
        const int u = vertex.u > 0.5 ? 1 : 0;
        const int v = vertex.v > 0.5 ? 1 : 0;
        if (!corner[u][v]) corner[u][v] = painter.Camera(FromVertex(vertex), entity.transform);
      }
    }
  }
  if (!corner[0][0] || !corner[1][0] || !corner[0][1] || !corner[1][1]) return false;
  const double width = texture.info.image.width;
  const double height = texture.info.image.height;
  const double aspect = height > 0 ? width / height : 1;
  uint32_t colour = 0xFFFFFFFF;
  if (colours != nullptr) {
    if (auto recorded = colours->TextColour(texture.id)) colour = *recorded;
  }
  return painter.Text(Utf8(entities.EntityText(entity)), *corner[0][0], *corner[1][0], *corner[0][1],
                      *corner[1][1], aspect, colour, placed);
}

void PaintMesh(Painter& painter, const HostEntities& entities, const EntityRecord& entity) {
  const std::string fill = MaterialColour(entities, entity);
  for (const auto& mesh : entity.mesh.meshes) {
    ForEachMeshTriangle(painter, mesh, entity.transform,
                        [&](const std::vector<V3>& points) { painter.Polygon(points, fill, fill, 0.5); });
  }
}

void PaintPrimitive(Painter& painter, const EntityRecord& entity) {
  const auto& primitive = entity.primitive;
  const std::string colour = Rgb(primitive.colour[0], primitive.colour[1], primitive.colour[2]);
  std::vector<V3> points;
  for (const auto& vertex : primitive.vertices) points.push_back(painter.Camera(FromVertex(vertex), entity.transform));
  if (primitive.lineFlag != 0 || points.size() < 3) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) painter.Line(points[i], points[i + 1], colour, 2.0);
  } else {
    painter.Polygon(points, colour, colour, 0.5);
  }
}

std::string Triple(const Qx3DViewAPI::AcGePoint3d& p) {
  return "(" + LegendNumber(p.x) + ", " + LegendNumber(p.y) + ", " + LegendNumber(p.z) + ")";
}
std::string Triple(const Qx3DViewAPI::AcGeVector3d& p) {
  return "(" + LegendNumber(p.x) + ", " + LegendNumber(p.y) + ", " + LegendNumber(p.z) + ")";
}

}  // namespace

SvgPicture RenderViewSvg(ReferenceHost& host, const TextColourRecorder* colours, const std::string& caption) {
  SvgPicture picture;
  const auto& window = host.Window();
  picture.width = window && (*window)[0] > 0 ? (*window)[0] : kDefaultWidth;
  picture.height = window && (*window)[1] > 0 ? (*window)[1] : kDefaultHeight;
  const Qx3DViewAPI::HostCamera camera = host.View().Camera();
  const Projector projector(camera, picture.width, picture.height);
  const Qx3DViewAPI::AcGeVector3d offset = host.Scene().GetOriginOffset();
  Painter painter(projector, V3{offset.x, offset.y, offset.z});

  int models = 0, model_triangles = 0;
  PaintNode(painter, host.Scene().Root(), models, model_triangles);

  int shown = 0, hidden = 0, texts = 0;
  const HostEntities& entities = host.Entities();
  for (const EntityRecord& entity : entities.Entities()) {
    if (entity.hidden) {
      ++hidden;
      continue;
    }
    if (entity.kind == EntityKind::kNamed) continue;  // no geometry of its own
    ++shown;
    if (entity.kind == EntityKind::kPrimitive) {
      PaintPrimitive(painter, entity);
      continue;
    }
    const TextureRecord* texture = TextureOf(entities, entity);
    PlacedText placed;
    if (texture != nullptr && PaintTextMesh(painter, entities, entity, *texture, colours, placed)) {
      ++texts;
      picture.texts.push_back(placed);
    } else if (texture == nullptr) {
      PaintMesh(painter, entities, entity);
    }
  }

  const double fov_degrees = camera.fov * 180.0 / kPi;
  std::vector<std::string> legend = {
      caption.empty() ? "final view" : "snapshot: " + caption,
      "eye " + Triple(camera.eye) + "  look-at " + Triple(camera.lookAt),
      "up " + Triple(camera.up) + "  fov " + LegendNumber(fov_degrees) + " deg",
      (window ? "window " : "no main window, picture ") + std::to_string(picture.width) + " x " +
          std::to_string(picture.height),
      "models " + std::to_string(models) + " (" + std::to_string(model_triangles) + " triangles)  entities " +
          std::to_string(shown) + " shown, " + std::to_string(hidden) + " hidden  texts " + std::to_string(texts),
  };

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(picture.width) + "\" height=\"" +
         std::to_string(picture.height) + "\" viewBox=\"0 0 " + std::to_string(picture.width) + " " +
         std::to_string(picture.height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#1c2028\"/>\n";
  svg += painter.Paint();
  const double line_height = 15;
  svg += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"12\" fill=\"#e6e6e6\">\n";
  svg += "<rect x=\"8\" y=\"8\" width=\"" + Number(std::min(picture.width - 16.0, 560.0)) + "\" height=\"" +
         Number(line_height * static_cast<double>(legend.size()) + 10) +
         "\" fill=\"#000000\" fill-opacity=\"0.55\" rx=\"4\"/>\n";
  for (std::size_t i = 0; i < legend.size(); ++i) {
    svg += "<text x=\"16\" y=\"" + Number(24 + line_height * static_cast<double>(i)) + "\">" + XmlText(legend[i]) +
           "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  picture.svg = std::move(svg);
  return picture;
}

}  // namespace vanthost
