// The scenes every pipe benchmark measures on: those of `vanthost generate`
// (tool/pipe_scene.h) at 1 000, 10 000 and 100 000 pipes, each built and
// encoded once per program, and the add-pipes exchange that carries one as
// the CAD side sends it.
#ifndef QXVANT_BENCH_BENCH_SCENES_H_
#define QXVANT_BENCH_BENCH_SCENES_H_

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <map>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "qxvant/message_ids.h"
#include "tool/pipe_scene.h"

namespace bench {

constexpr uint64_t kSceneSeed = 1;

// glibc moves its heap thresholds after the first large block is freed, so
// whether a decoded tree's memory goes back to the system (and faults in
// again next time) would depend on which case happened to run first. Every
// case runs with the thresholds fixed where that adjustment would take
// them: large blocks mapped on their own, the heap not trimmed (not even
// after the largest tree, some 300 MB at 100 000 pipes), and each case
// warms up before it is measured (SceneSizes), so the case that runs first
// does not pay for growing the heap.
inline const bool kSteadyHeap = [] {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
  return true;
}();

inline const vanthost::PipeScene& Scene(int64_t pipes) {
  static std::map<int64_t, vanthost::PipeScene> scenes;
  auto found = scenes.find(pipes);
  if (found == scenes.end()) {
    found = scenes.emplace(pipes, vanthost::GeneratePipeScene(static_cast<int32_t>(pipes), kSceneSeed)).first;
  }
  return found->second;
}

// The add-pipes block: the scene entity in the model data encoding.
inline const std::vector<uint8_t>& SceneBlock(int64_t pipes) {
  static std::map<int64_t, std::vector<uint8_t>> blocks;
  auto found = blocks.find(pipes);
  if (found == blocks.end()) {
    datablock::CDataBlockExt out;
    out.WriteEntity(Scene(pipes).entity);
    found = blocks.emplace(pipes, out.TakeBytes()).first;
  }
  return found->second;
}

// The exchange [request, answer] of a custom-data request to the add-entity
// listener carrying `block`, as the CAD side builds it.
inline Qx3DViewAPI::DataBinExtention AddPipesExchange(const std::vector<uint8_t>& block) {
  Qx3DViewAPI::DataBinExtention payload;
  payload.blocks.push_back(block);
  Qx3DViewAPI::DataBinExtention addressed;
  addressed.id = QxVantAppAsynchCMDManager::ID_PIPE_ADD_ENTITY;
  addressed.children.push_back(std::move(payload));
  Qx3DViewAPI::DataBinExtention request;
  request.id = QxVantAppAsynchCMDManager::ID_REQ_CUSTOM_DATA;
  request.caption = request.type = "AppCustomDataCommunication";
  request.number = 100;
  request.children.push_back(std::move(addressed));
  Qx3DViewAPI::DataBinExtention answer_record;
  answer_record.id = QxVantAppAsynchCMDManager::ID_PIPE_ADD_ENTITY;
  answer_record.children.emplace_back();
  Qx3DViewAPI::DataBinExtention answer;
  answer.id = QxVantAppAsynchCMDManager::ID_REPLY_HANDLED;
  answer.children.push_back(std::move(answer_record));
  Qx3DViewAPI::DataBinExtention exchange;
  exchange.children.push_back(std::move(request));
  exchange.children.push_back(std::move(answer));
  return exchange;
}

// Decoding the block into `entity`.
inline void DecodeSceneBlock(benchmark::State& state, const std::vector<uint8_t>& block,
                             Qx3DViewAPI::EntityInfo& entity) {
  datablock::CDataBlockExt in;
  in.AttachBlock(block);
  if (!in.ReadEntity(entity)) state.SkipWithError("decode failed");
  benchmark::DoNotOptimize(entity.children.data());
}

// Decoding the block and freeing what it gave.
inline void DecodeSceneBlock(benchmark::State& state, const std::vector<uint8_t>& block) {
  Qx3DViewAPI::EntityInfo entity;
  DecodeSceneBlock(state, block, entity);
}

// The three scene sizes, as they are.
inline void SceneArgs(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// The timed rows: the sizes, each case warmed up first.
inline void SceneSizes(benchmark::internal::Benchmark* b) {
  SceneArgs(b);
  b->MinWarmUpTime(0.2);
}

}  // namespace bench

#endif  // QXVANT_BENCH_BENCH_SCENES_H_
