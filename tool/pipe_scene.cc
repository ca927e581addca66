#include "tool/pipe_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_file.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/codec/pipe_blocks.h"

namespace vanthost {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;

constexpr double kRadius = 0.15;
constexpr int kSides = 8;
constexpr double kCell = 10.0;  // metres between the pipes' start points
const Qx3DViewAPI::Colour kPipeColour = {160, 165, 172, 255};

// clang-format off
// What the pipes carry, GBK: 给水 回水 污水 雨水 燃气 消防 热水 中水.
const char* const kServices[] = {
    "\xB8\xF8\xCB\xAE", "\xBB\xD8\xCB\xAE", "\xCE\xDB\xCB\xAE", "\xD3\xEA\xCB\xAE",
    "\xC8\xBC\xC6\xF8", "\xCF\xFB\xB7\xC0", "\xC8\xC8\xCB\xAE", "\xD6\xD0\xCB\xAE"};
constexpr char kPipeWord[] = "\xB9\xDC";                // 管
constexpr char kClearance[] = "\xBE\xBB\xBE\xE0 ";      // 净距
constexpr char kPressureWord[] = "\xD1\xB9\xC1\xA6 ";   // 压力
// clang-format on
const int kDiameters[] = {80, 100, 150, 200, 250, 300, 400};

// SplitMix64: a small generator whose output is fixed by its definition, so
// a seed gives the same scene with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high), rounded to millimetres so texts of it stay short.
  double Between(double low, double high) {
    const double unit = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    return std::round((low + unit * (high - low)) * 1000.0) / 1000.0;
  }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  uint64_t state_;
};

using Vec = std::array<double, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scale(double s, const Vec& a) { return {s * a[0], s * a[1], s * a[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Pipes here always have two distinct end points, so no length is zero.
Vec Unit(const Vec& a) { return Scale(1.0 / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), a); }

// An eight-sided tube between the two points: a vertex ring at each end,
// the sides between them and a cap on each ring.
MeshInfo TubeMesh(const Vec& from, const Vec& to) {
  const Vec along = Unit(Sub(to, from));
  Vec side = Cross(along, {0, 0, 1});
  side = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]) < 1e-6 ? Vec{1, 0, 0} : Unit(side);
  const Vec up = Cross(side, along);
  // The ring's directions in the side-up plane, every eighth of a turn, as
  // exact values: a C runtime's sine of a multiple of pi is only near zero,
  // and not the same near zero on every system, and the same seed must give
  // the same bytes wherever the tool runs.
  static_assert(kSides == 8, "the ring is eight directions");
  const double h = std::sqrt(0.5);
  const double directions[kSides][2] = {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h}};
  MeshInfo mesh;
  mesh.colour = kPipeColour;
  for (const Vec& centre : {from, to}) {
    for (int k = 0; k < kSides; ++k) {
      const Vec offset = Add(Scale(kRadius * directions[k][0], side), Scale(kRadius * directions[k][1], up));
      Qx3DViewAPI::VertexInfo vertex;
      const Vec position = Add(centre, offset);
      const Vec normal = Unit(offset);
      for (int i = 0; i < 3; ++i) {
        vertex.position[i] = position[i];
        vertex.normal[i] = normal[i];
      }
      mesh.AddVertex(vertex);
    }
  }
  const auto triangle = [&mesh](int a, int b, int c) {
    Qx3DViewAPI::TriangleIndices t;
    t.index[0] = a;
    t.index[1] = b;
    t.index[2] = c;
    mesh.AddTriangle(t);
  };
  for (int k = 0; k < kSides; ++k) {
    const int next = (k + 1) % kSides;
    triangle(k, kSides + k, kSides + next);
    triangle(k, kSides + next, next);
  }
  for (int ring : {0, kSides}) {
    for (int k = 1; k < kSides - 1; ++k) triangle(ring, ring + k, ring + k + 1);
  }
  return mesh;
}

std::vector<uint8_t> StringBlock(const std::string& text) {
  datablock::CDataBlockFile out;
  out.WriteString(text);
  return out.TakeBytes();
}

DataBinExtention Child(const std::string& caption, const std::string& type, std::vector<uint8_t> block) {
  DataBinExtention child;
  child.caption = caption;
  child.type = type;
  child.blocks.push_back(std::move(block));
  return child;
}

// The block of one of the codec's encoders, which fail only when memory runs
// out.
template <typename Encoder, typename Value>
std::vector<uint8_t> Encoded(Encoder encode, const Value& value) {
  std::vector<uint8_t> block;
  if (!encode(value, block)) throw std::bad_alloc();
  return block;
}

std::string Handle(int32_t key) { return "H" + std::to_string(key); }

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A pipe's name ("<service>管_DN<diameter>_<key>": the pipe key is its third
// '_'-field) and its label text, with the slope of a gravity pipe (kind 1)
// and the pressure of a pressure pipe (kind 2).
struct PipeWords {
  std::string name;
  std::string label;
};

PipeWords MakeWords(Random& random, int32_t key, int kind, double slope) {
  const int diameter = kDiameters[random.Below(sizeof kDiameters / sizeof kDiameters[0])];
  const char* service = kServices[random.Below(sizeof kServices / sizeof kServices[0])];
  PipeWords words;
  words.name = std::string(service) + kPipeWord + "_DN" + std::to_string(diameter) + "_" + std::to_string(key);
  words.label = "DN" + std::to_string(diameter) + " " + service;
  if (kind == 1) words.label += " i=" + Fixed(slope, 3);
  if (kind == 2) words.label += std::string(" ") + kPressureWord + Fixed(random.Between(0.2, 1.6), 1) + "MPa";
  return words;
}

struct PipeLine {
  int32_t key = 0;
  Vec from{};
  Vec to{};
};

}  // namespace

PipeScene GeneratePipeScene(int32_t pipes, uint64_t seed) {
  Random random(seed);
  PipeScene scene;
  scene.entity.name = "scene";
  int32_t columns = 1;
  while (static_cast<int64_t>(columns) * columns < pipes) ++columns;
  std::vector<PipeLine> lines;
  lines.reserve(pipes > 0 ? static_cast<std::size_t>(pipes) : 0);
  scene.entity.children.reserve(lines.capacity());
  for (int32_t i = 0; i < pipes; ++i) {
    PipeLine line;
    line.key = i + 1;
    const double x = (i % columns) * kCell + random.Between(0, 2);
    const double y = (i / columns) * kCell + random.Between(0, 2);
    const double z = random.Between(1.2, 4.0);
    const double length = random.Between(6, 9);
    const int kind = static_cast<int>(random.Below(3));  // ordinary, gravity, pressure
    // Gravity pipes fall along their run.
    const double fall = kind == 1 ? random.Between(0.005, 0.04) * length : 0;
    line.from = {x, y, z};
    line.to = i % 2 == 0 ? Vec{x + length, y, z - fall} : Vec{x, y + length, z - fall};
    for (int a = 0; a < 3; ++a) {
      const double lo = std::min(line.from[a], line.to[a]) - 1;
      const double hi = std::max(line.from[a], line.to[a]) + 1;
      if (i == 0 || lo < scene.low[a]) scene.low[a] = lo;
      if (i == 0 || hi > scene.high[a]) scene.high[a] = hi;
    }

    const PipeWords words = MakeWords(random, line.key, kind, fall / length);

    EntityInfo pipe;
    pipe.name = words.name;
    pipe.colour = kPipeColour;
    pipe.meshes.push_back(TubeMesh(line.from, line.to));
    DataBinExtention& data = pipe.customData;
    data.caption = texts::kPipeExtensionData;
    data.type = "PipeData";
    data.children.push_back(Child(texts::kPipeHandle, "", StringBlock(Handle(line.key))));
    datablock::PipeLabelBlock label_block;
    label_block.text = words.label;
    const Vec middle = Scale(0.5, Add(line.from, line.to));
    label_block.axisPoints = {middle};
    label_block.labelPoints = {Add(middle, {0, 0, 0.35})};
    label_block.directions = {Unit(Sub(line.to, line.from))};
    const char* kinds[] = {texts::kOrdinaryPipe, texts::kGravityPipe, texts::kPressurePipe};
    data.children.push_back(Child(kinds[kind], "", Encoded(datablock::EncodePipeLabel, label_block)));
    datablock::PathBlock path;
    path.baseOffset = kRadius;
    path.points = {line.from, line.to};
    data.children.push_back(Child(texts::kPipePath, "", Encoded(datablock::EncodePath, path)));
    scene.entity.children.push_back(std::move(pipe));
    lines.push_back(line);
  }
  // Every fourth pipe crosses its neighbour: the record sits with the pipe
  // whose handle sorts first, as the collision query looks it up.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 4) {
    const PipeLine& a = lines[i];
    const PipeLine& b = lines[i + 1];
    QxVantAppAsynchCMDManager::InsectInfo insect;
    const bool a_first = Handle(a.key) < Handle(b.key);
    const PipeLine& first = a_first ? a : b;
    const PipeLine& second = a_first ? b : a;
    insect.firstPipe = Handle(first.key);
    insect.secondPipe = Handle(second.key);
    insect.intersects = true;
    for (int axis = 0; axis < 3; ++axis) {
      insect.firstPoint[axis] = first.from[axis];
      insect.secondPoint[axis] = axis < 2 ? first.from[axis] : second.from[axis];
    }
    insect.text = kClearance + Fixed(std::fabs(second.from[2] - first.from[2]), 2) + "m";
    EntityInfo& holder = scene.entity.children[a_first ? i : i + 1];
    holder.customData.children.push_back(
        Child(texts::kCollisionCaption, texts::kPipeInsectionType,
              Encoded(QxVantAppAsynchCMDManager::EncodeInsectInfo, insect)));
  }
  return scene;
}

std::vector<std::string> GeneratePipeTexts(int32_t count, uint64_t seed) {
  Random random(seed);
  std::vector<std::string> texts;
  texts.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int32_t i = 0; static_cast<int32_t>(texts.size()) < count; ++i) {
    const int kind = static_cast<int>(random.Below(3));
    PipeWords words = MakeWords(random, i + 1, kind, random.Between(0.005, 0.04));
    texts.push_back(std::move(words.name));
    if (static_cast<int32_t>(texts.size()) < count) texts.push_back(std::move(words.label));
  }
  return texts;
}

}  // namespace vanthost
