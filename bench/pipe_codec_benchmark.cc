// The codec on realistic scenes (bench/bench_scenes.h), each row beside its
// floor and cereal's binary archive of the same records:
//
//   ReadEntity       decode the add-pipes block    / memcpy of its bytes
//                    (and free the tree; ReadEntityDecodeOnly frees it
//                    outside the measured time; ReadEntityKept decodes
//                    into the tree of the previous read, as the memcpy
//                    writes over its target)
//   WriteEntity      encode it and take the bytes  / memcpy into a fresh buffer
//   ReadStringList   decode a list of GBK texts    / memcpy of its bytes
//   WriteStringList  encode it and take the bytes  / memcpy into a fresh buffer
//
// Arguments: pipes (entity rows), texts (list rows).
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "bench/cereal_records.h"
#include "qxvant/codec/data_block_ext.h"
#include "tool/pipe_scene.h"

namespace {

using datablock::CDataBlockExt;
using Qx3DViewAPI::EntityInfo;

template <typename T>
std::string CerealBytes(const T& value) {
  std::ostringstream os;
  {
    cereal::BinaryOutputArchive ar(os);
    T copy = value;
    ar(copy);
  }
  return os.str();
}

template <typename T>
void CerealRead(const std::string& image, T& value) {
  bench::ViewBuffer buffer(image.data(), image.size());
  std::istream is(&buffer);
  cereal::BinaryInputArchive ar(is);
  ar(value);
}

template <typename T>
void CerealWrite(const T& value) {
  std::ostringstream os;
  {
    cereal::BinaryOutputArchive ar(os);
    ar(value);
  }
  std::string bytes = os.str();
  benchmark::DoNotOptimize(bytes.data());
}

void Bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Memcpy(benchmark::State& state, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> target(block.size());
  for (auto _ : state) {
    std::memcpy(target.data(), block.data(), block.size());
    benchmark::ClobberMemory();
  }
  Bytes(state, block.size());
}

void MemcpyFresh(benchmark::State& state, const std::vector<uint8_t>& block) {
  for (auto _ : state) {
    std::vector<uint8_t> copy(block);
    benchmark::DoNotOptimize(copy.data());
  }
  Bytes(state, block.size());
}

// ---- entities

const std::string& EntityCereal(int64_t pipes) {
  static std::map<int64_t, std::string> images;
  auto found = images.find(pipes);
  if (found == images.end()) found = images.emplace(pipes, CerealBytes(bench::Scene(pipes).entity)).first;
  return found->second;
}

void ReadEntityBaseline(benchmark::State& state) { Memcpy(state, bench::SceneBlock(state.range(0))); }

void ReadEntityPlugin(benchmark::State& state) {
  const std::vector<uint8_t>& block = bench::SceneBlock(state.range(0));
  for (auto _ : state) bench::DecodeSceneBlock(state, block);
  Bytes(state, block.size());
}

// The decode alone: the tree is freed outside the measured time (the
// ReadEntity row frees it inside, as a decoder's caller that drops it does).
void ReadEntityDecodeOnlyPlugin(benchmark::State& state) {
  const std::vector<uint8_t>& block = bench::SceneBlock(state.range(0));
  for (auto _ : state) {
    auto entity = std::make_unique<EntityInfo>();
    bench::DecodeSceneBlock(state, block, *entity);
    state.PauseTiming();
    entity.reset();
    state.ResumeTiming();
  }
  Bytes(state, block.size());
}

// Into the tree the previous read made: every list and text already has its
// room, so what is left is the decoder's own work.
void ReadEntityKeptPlugin(benchmark::State& state) {
  const std::vector<uint8_t>& block = bench::SceneBlock(state.range(0));
  EntityInfo entity;
  for (auto _ : state) bench::DecodeSceneBlock(state, block, entity);
  Bytes(state, block.size());
}

void ReadEntityKeptCereal(benchmark::State& state) {
  const std::string& image = EntityCereal(state.range(0));
  EntityInfo entity;
  for (auto _ : state) {
    CerealRead(image, entity);
    benchmark::DoNotOptimize(entity.children.data());
  }
  Bytes(state, bench::SceneBlock(state.range(0)).size());
}

void ReadEntityCereal(benchmark::State& state) {
  const std::string& image = EntityCereal(state.range(0));
  for (auto _ : state) {
    EntityInfo entity;
    CerealRead(image, entity);
    benchmark::DoNotOptimize(entity.children.data());
  }
  Bytes(state, bench::SceneBlock(state.range(0)).size());
}

void WriteEntityBaseline(benchmark::State& state) { MemcpyFresh(state, bench::SceneBlock(state.range(0))); }

void WriteEntityPlugin(benchmark::State& state) {
  const EntityInfo& scene = bench::Scene(state.range(0)).entity;
  for (auto _ : state) {
    CDataBlockExt out;
    out.WriteEntity(scene);
    std::vector<uint8_t> bytes = out.TakeBytes();
    benchmark::DoNotOptimize(bytes.data());
  }
  Bytes(state, bench::SceneBlock(state.range(0)).size());
}

void WriteEntityCereal(benchmark::State& state) {
  const EntityInfo& scene = bench::Scene(state.range(0)).entity;
  for (auto _ : state) CerealWrite(scene);
  Bytes(state, bench::SceneBlock(state.range(0)).size());
}

BENCHMARK(ReadEntityBaseline)->Name("ReadEntity/baseline")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityPlugin)->Name("ReadEntity/plugin")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityCereal)->Name("ReadEntity/cereal")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityBaseline)->Name("ReadEntityDecodeOnly/baseline")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityDecodeOnlyPlugin)->Name("ReadEntityDecodeOnly/plugin")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityBaseline)->Name("ReadEntityKept/baseline")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityKeptPlugin)->Name("ReadEntityKept/plugin")->Apply(bench::SceneSizes);
BENCHMARK(ReadEntityKeptCereal)->Name("ReadEntityKept/cereal")->Apply(bench::SceneSizes);
BENCHMARK(WriteEntityBaseline)->Name("WriteEntity/baseline")->Apply(bench::SceneSizes);
BENCHMARK(WriteEntityPlugin)->Name("WriteEntity/plugin")->Apply(bench::SceneSizes);
BENCHMARK(WriteEntityCereal)->Name("WriteEntity/cereal")->Apply(bench::SceneSizes);

// ---- text lists

const std::vector<std::string>& Texts(int64_t count) {
  static std::map<int64_t, std::vector<std::string>> lists;
  auto found = lists.find(count);
  if (found == lists.end()) {
    found = lists.emplace(count, vanthost::GeneratePipeTexts(static_cast<int32_t>(count), bench::kSceneSeed)).first;
  }
  return found->second;
}

const std::vector<uint8_t>& TextsBlock(int64_t count) {
  static std::map<int64_t, std::vector<uint8_t>> blocks;
  auto found = blocks.find(count);
  if (found == blocks.end()) {
    CDataBlockExt out;
    out.WriteStringList(Texts(count));
    found = blocks.emplace(count, out.TakeBytes()).first;
  }
  return found->second;
}

const std::string& TextsCereal(int64_t count) {
  static std::map<int64_t, std::string> images;
  auto found = images.find(count);
  if (found == images.end()) found = images.emplace(count, CerealBytes(Texts(count))).first;
  return found->second;
}

// Warmed up like the scene rows, so the case that runs first does not pay for
// growing the heap.
void ListSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
}

void ReadStringListBaseline(benchmark::State& state) { Memcpy(state, TextsBlock(state.range(0))); }

void ReadStringListPlugin(benchmark::State& state) {
  const std::vector<uint8_t>& block = TextsBlock(state.range(0));
  for (auto _ : state) {
    CDataBlockExt in;
    in.AttachBlock(block);
    std::vector<std::string> texts;
    if (!in.ReadStringList(texts)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(texts.data());
  }
  Bytes(state, block.size());
}

void ReadStringListCereal(benchmark::State& state) {
  const std::string& image = TextsCereal(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> texts;
    CerealRead(image, texts);
    benchmark::DoNotOptimize(texts.data());
  }
  Bytes(state, TextsBlock(state.range(0)).size());
}

void WriteStringListBaseline(benchmark::State& state) { MemcpyFresh(state, TextsBlock(state.range(0))); }

void WriteStringListPlugin(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(state.range(0));
  for (auto _ : state) {
    CDataBlockExt out;
    out.WriteStringList(texts);
    std::vector<uint8_t> bytes = out.TakeBytes();
    benchmark::DoNotOptimize(bytes.data());
  }
  Bytes(state, TextsBlock(state.range(0)).size());
}

void WriteStringListCereal(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(state.range(0));
  for (auto _ : state) CerealWrite(texts);
  Bytes(state, TextsBlock(state.range(0)).size());
}

BENCHMARK(ReadStringListBaseline)->Name("ReadStringList/baseline")->Apply(ListSizes);
BENCHMARK(ReadStringListPlugin)->Name("ReadStringList/plugin")->Apply(ListSizes);
BENCHMARK(ReadStringListCereal)->Name("ReadStringList/cereal")->Apply(ListSizes);
BENCHMARK(WriteStringListBaseline)->Name("WriteStringList/baseline")->Apply(ListSizes);
BENCHMARK(WriteStringListPlugin)->Name("WriteStringList/plugin")->Apply(ListSizes);
BENCHMARK(WriteStringListCereal)->Name("WriteStringList/cereal")->Apply(ListSizes);

}  // namespace

BENCHMARK_MAIN();
