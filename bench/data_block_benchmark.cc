// Encoding and decoding whole scenes as data blocks, measured beside the
// floor (a memcpy of the same bytes) and a serialization peer (cereal's
// binary archive of the same records, written the idiomatic way).
//
// Scenes: 0 = one large meshed entity (two full vertex chunks and more, a
// third of a million triangles, children with meshes); 1 = thousands of small
// pipe entities (names, texts and custom records: string-heavy).
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/cereal_records.h"
#include "qxvant/codec/data_block_ext.h"

namespace {

using datablock::CDataBlockExt;
using Qx3DViewAPI::EntityInfo;
using Qx3DViewAPI::MeshInfo;

// Triangle i joins vertices i, i + 1 and i + 2, each wrapped by the vertex count, so a mesh with
// more triangles than vertices still indexes inside itself: with 1,000 vertices, triangle 999 is
// 999, 0, 1. `vertices` must be above zero whenever triangles are asked for, or the remainder
// divides by zero.
MeshInfo Mesh(int vertices, int triangles) {
  MeshInfo mesh;
  for (int i = 0; i < vertices; ++i) {
    Qx3DViewAPI::VertexInfo v;
    v.position[0] = i * 0.5;
    v.position[1] = -i;
    v.position[2] = i % 17;
    v.u = i * 1e-3;
    mesh.AddVertex(v);
  }
  for (int i = 0; i < triangles; ++i) {
    Qx3DViewAPI::TriangleIndices t;
    t.index[0] = i % vertices;
    t.index[1] = (i + 1) % vertices;
    t.index[2] = (i + 2) % vertices;
    mesh.AddTriangle(t);
  }
  mesh.colour = {200, 100, 50, 255};
  return mesh;
}

// `i` goes into the id, the number and the block bytes, so the records of different children
// differ. The 64 block bytes hold only its low byte: 300 fills them with 44.
Qx3DViewAPI::DataBinExtention Custom(int i) {
  Qx3DViewAPI::DataBinExtention r;
  r.id = QxVant::ID(static_cast<uint32_t>(i), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  r.caption = "\xD7\xD4\xB6\xA8\xD2\xE5\xB9\xDC\xCF\xDF\xC4\xA3\xD0\xCD\xD0\xC5\xCF\xA2";  // 自定义管线模型信息
  r.type = "CustomPipeInfo";
  r.number = i;
  r.blocks = {std::vector<uint8_t>(64, static_cast<uint8_t>(i))};
  return r;
}

// The children add 1,000 vertices and 2,000 triangles each to the root mesh, so the scene carries
// 400,000 vertices and 550,000 mesh triangles, besides the 2,000 default records in
// `root.triangles`.
EntityInfo LargeMeshScene() {
  EntityInfo root;
  root.name = "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF";  // 场景.管线
  root.meshes = {Mesh(300000, 350000)};
  root.triangles.resize(2000);
  root.customData = Custom(0);
  for (int i = 0; i < 100; ++i) {
    EntityInfo child;
    child.name = "WS_\xB9\xDC_" + std::to_string(i);
    child.meshes = {Mesh(1000, 2000)};
    child.customData = Custom(i);
    root.children.push_back(std::move(child));
  }
  return root;
}

// At 24 vertices a pipe the whole scene has only 120,000 vertices, against 5,000 names, 10,000
// texts and 5,000 custom records, so per-record work counts for much more here than in the large
// mesh.
EntityInfo SmallPipesScene() {
  EntityInfo root;
  root.name = "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF";
  for (int i = 0; i < 5000; ++i) {
    EntityInfo pipe;
    pipe.name = "\xD6\xD8\xC1\xA6\xB9\xDC_WS_" + std::to_string(i);  // 重力管_WS_i
    pipe.meshes = {Mesh(24, 12)};
    Qx3DViewAPI::TextInfo text;
    text.text = "DN300 i=0.003 \xD6\xD8\xC1\xA6\xB9\xDC";
    pipe.texts = {text, text};
    pipe.customData = Custom(i);
    root.children.push_back(std::move(pipe));
  }
  return root;
}

// The first call builds both scenes, whichever is asked for, and they live until the program ends,
// so the references stay valid. Any value but 0 gives the small pipes.
const EntityInfo& Scene(int64_t which) {
  static const EntityInfo large = LargeMeshScene();
  static const EntityInfo small = SmallPipesScene();
  return which == 0 ? large : small;
}

// Both blocks are encoded on the first call. `which` indexes the array directly, so here it must
// be 0 or 1.
const std::vector<uint8_t>& SceneBlock(int64_t which) {
  static const std::vector<uint8_t> blocks[2] = {
      [] { CDataBlockExt out; out.WriteEntity(Scene(0)); return out.TakeBytes(); }(),
      [] { CDataBlockExt out; out.WriteEntity(Scene(1)); return out.TakeBytes(); }()};
  return blocks[which];
}

const std::string& CerealImage(int64_t which) {
  static const std::string images[2] = {
      [] {
        // The inner braces end the archive before the stream is read, since cereal promises
        // complete output only once the archive is destroyed.
        std::ostringstream os;
        { cereal::BinaryOutputArchive ar(os); EntityInfo e = Scene(0); ar(e); }
        return os.str();
      }(),
      [] {
        std::ostringstream os;
        { cereal::BinaryOutputArchive ar(os); EntityInfo e = Scene(1); ar(e); }
        return os.str();
      }()};
  return images[which];
}

// Runs after the timed loop, when the iteration count is final. The byte rate uses the data
// block's size in every row, cereal's too, so the rates compare the same scene and not each
// format's own output size.
void Label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "large mesh" : "small pipes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(SceneBlock(state.range(0)).size()));
}

// The writer starts empty in each iteration, so growing its buffer and freeing the finished bytes
// are part of the time.
void BM_BlockWrite(benchmark::State& state) {
  const EntityInfo& scene = Scene(state.range(0));
  for (auto _ : state) {
    CDataBlockExt out;
    out.WriteEntity(scene);
    std::vector<uint8_t> bytes = out.TakeBytes();
    benchmark::DoNotOptimize(bytes.data());
  }
  Label(state);
}

// The entity is local to the iteration, so the time covers allocating the decoded tree and freeing
// it again.
void BM_BlockRead(benchmark::State& state) {
  const std::vector<uint8_t>& block = SceneBlock(state.range(0));
  for (auto _ : state) {
    CDataBlockExt in;
    in.AttachBlock(block);
    EntityInfo entity;
    if (!in.ReadEntity(entity)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(entity.children.data());
  }
  Label(state);
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& block = SceneBlock(state.range(0));
  // Allocated and zero-filled before timing starts, so the loop pays for the copy alone;
  // BM_MemcpyFresh adds the allocation.
  std::vector<uint8_t> target(block.size());
  for (auto _ : state) {
    std::memcpy(target.data(), block.data(), block.size());
    benchmark::ClobberMemory();
  }
  Label(state);
}

// The floor of producing a new block: a fresh allocation filled by memcpy.
void BM_MemcpyFresh(benchmark::State& state) {
  const std::vector<uint8_t>& block = SceneBlock(state.range(0));
  for (auto _ : state) {
    std::vector<uint8_t> copy(block);
    benchmark::DoNotOptimize(copy.data());
  }
  Label(state);
}

void BM_CerealWrite(benchmark::State& state) {
  EntityInfo scene = Scene(state.range(0));
  for (auto _ : state) {
    std::ostringstream os;
    {
      cereal::BinaryOutputArchive ar(os);
      ar(scene);
    }
    // `str()` copies the stream's contents, and that copy is counted as part of producing the
    // bytes.
    std::string bytes = os.str();
    benchmark::DoNotOptimize(bytes.data());
  }
  Label(state);
  // The archive's own size, shown apart because the byte rate is based on the data block.
  state.counters["cereal_bytes"] = static_cast<double>(CerealImage(state.range(0)).size());
}

void BM_CerealRead(benchmark::State& state) {
  const std::string& image = CerealImage(state.range(0));
  for (auto _ : state) {
    // The view is rebuilt for each iteration so that reading starts at the first byte again; the
    // image itself is not copied.
    bench::ViewBuffer buffer(image.data(), image.size());
    std::istream is(&buffer);
    EntityInfo entity;
    {
      cereal::BinaryInputArchive ar(is);
      ar(entity);
    }
    benchmark::DoNotOptimize(entity.children.data());
  }
  Label(state);
}

// Each scene runs its measurements side by side.
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CerealWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CerealRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
