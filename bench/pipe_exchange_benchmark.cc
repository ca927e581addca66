// The add-pipes exchange and the document round trip on realistic scenes
// (bench/bench_scenes.h), each beside decoding (and encoding) alone:
//
//   AddPipesExchange  the plug-in's share: ReceiveMsgDispatch of the exchange
//                     on a host that only counts its posted messages, the
//                     store emptied before each / decoding the block alone
//                     (what either decoded is freed outside the measured time)
//   HostAddPipes      the exchange delivered by the reference host, which
//                     adds every posted pipe to its scene / decoding alone
//   DocumentSaveLoad  ExportCustomPipeInfo of the stored pipes and
//                     ImportCustomPipeInfo of that record into an emptied
//                     store / encoding every pipe and decoding it again
//
// Argument: pipes.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_scenes.h"
#include "qxvant/codec/data_block_ext.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

using QxVantAppAsynchCMDManager::CVantAsynchMsgMng;
using QxVantAppAsynchCMDManager::GetPipeDataStore;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

using bench::AttachedHost;
using bench::Detach;

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bench::SceneBlock(state.range(0)).size()));
}

// The exchange keeps the decoded pipes (the store is emptied outside the
// measured time), so the decoded entity is freed outside it here too.
void DecodeAlone(benchmark::State& state) {
  const std::vector<uint8_t>& block = bench::SceneBlock(state.range(0));
  for (auto _ : state) {
    EntityInfo entity;
    bench::DecodeSceneBlock(state, block, entity);
    state.PauseTiming();
    entity = EntityInfo();
    state.ResumeTiming();
  }
  Bytes(state);
}

void AddPipesPlugin(benchmark::State& state) {
  bench::CountingHost host(bench::SceneBlock(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    GetPipeDataStore()->Clear();
    state.ResumeTiming();
    if (!host.Deliver()) state.SkipWithError("not handled");
  }
  if (host.Posted() != static_cast<int64_t>(state.iterations()) * state.range(0)) {
    state.SkipWithError("a pipe was not posted");
  }
  Bytes(state);
}

// A fresh host with `exchange` delivered to it.
std::unique_ptr<vanthost::ReferenceHost> HostWithPipes(const DataBinExtention& exchange) {
  std::unique_ptr<vanthost::ReferenceHost> host = AttachedHost();
  DataBinExtention delivered = exchange;
  host->Messages().DeliverCommand(delivered);
  return host;
}

void HostAddPipesPlugin(benchmark::State& state) {
  const DataBinExtention exchange = bench::AddPipesExchange(bench::SceneBlock(state.range(0)));
  // The first few deliveries of a process, whole hosts made and dropped,
  // take two to three times as long as the rest at 100 000 pipes (the heap
  // settles only after a few); the timed warm-up runs too few of them.
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<vanthost::ReferenceHost> host = HostWithPipes(exchange);
    Detach(host);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<vanthost::ReferenceHost> host = AttachedHost();
    DataBinExtention delivered = exchange;
    state.ResumeTiming();
    if (!host->Messages().DeliverCommand(delivered).result) state.SkipWithError("not handled");
    state.PauseTiming();
    if (host->Scene().PipeNode().Models().size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("a pipe is missing from the scene");
    }
    Detach(host);
    state.ResumeTiming();
  }
  Bytes(state);
}

// Every stored pipe encoded on its own and decoded again.
void SaveLoadBaseline(benchmark::State& state) {
  const EntityInfo& scene = bench::Scene(state.range(0)).entity;
  std::vector<EntityInfo> loaded;
  for (auto _ : state) {
    state.PauseTiming();
    loaded.clear();
    loaded.reserve(scene.children.size());
    state.ResumeTiming();
    std::vector<std::vector<uint8_t>> blocks;
    blocks.reserve(scene.children.size());
    for (const EntityInfo& pipe : scene.children) {
      datablock::CDataBlockExt out;
      out.WriteEntity(pipe);
      blocks.push_back(out.TakeBytes());
    }
    for (const std::vector<uint8_t>& block : blocks) {
      datablock::CDataBlockExt in;
      in.AttachBlock(block);
      loaded.emplace_back();
      if (!in.ReadEntity(loaded.back())) state.SkipWithError("decode failed");
    }
  }
  Bytes(state);
}

void SaveLoadPlugin(benchmark::State& state) {
  bench::CountingHost host(bench::SceneBlock(state.range(0)));
  host.Deliver();
  auto& store = *GetPipeDataStore();
  for (auto _ : state) {
    DataBinExtention record;
    store.ExportCustomPipeInfo(record);
    state.PauseTiming();
    store.Clear();
    state.ResumeTiming();
    store.ImportCustomPipeInfo(record);
    state.PauseTiming();
    record = DataBinExtention();
    state.ResumeTiming();
  }
  if (store.CustomPipes.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("pipes lost");
  Bytes(state);
}

BENCHMARK(DecodeAlone)->Name("AddPipesExchange/baseline")->Apply(bench::SceneSizes);
BENCHMARK(AddPipesPlugin)->Name("AddPipesExchange/plugin")->Apply(bench::SceneSizes);
BENCHMARK(DecodeAlone)->Name("HostAddPipes/baseline")->Apply(bench::SceneSizes);
BENCHMARK(HostAddPipesPlugin)->Name("HostAddPipes/plugin")->Apply(bench::SceneSizes);
BENCHMARK(SaveLoadBaseline)->Name("DocumentSaveLoad/baseline")->Apply(bench::SceneSizes);
BENCHMARK(SaveLoadPlugin)->Name("DocumentSaveLoad/plugin")->Apply(bench::SceneSizes);

}  // namespace

BENCHMARK_MAIN();
