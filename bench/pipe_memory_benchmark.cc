// Memory of the add-pipes exchange on realistic scenes (bench/bench_scenes.h),
// in bytes of the C++ heap per byte of the add-pipes block:
//
//   MemoryKept  what the store holds after the exchange
//   MemoryPeak  the most the exchange held at once beyond what was there
//               before it (the host's request not counted)
//
// The figure is the counter "ratio"; times mean nothing here. The plug-in's
// share of the exchange, on a host that only counts its posted messages.
// Argument: pipes.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_scenes.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

// Every byte the C++ heap hands out (as the allocator sized it), and the
// most it held at once.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void Note(int64_t delta) {
  const int64_t live = g_live.fetch_add(delta) + delta;
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Note(static_cast<int64_t>(malloc_usable_size(p)));
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  Note(-static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace {

struct Figures {
  double kept = 0;
  double peak = 0;
};

Figures Measure(int64_t pipes) {
  const std::vector<uint8_t>& block = bench::SceneBlock(pipes);
  bench::CountingHost host(block);
  QxVantAppAsynchCMDManager::GetPipeDataStore()->Clear();
  const int64_t before = g_live.load();
  g_peak.store(before);
  host.Deliver();
  Figures figures;
  const double size = static_cast<double>(block.size());
  figures.kept = static_cast<double>(g_live.load() - before) / size;
  figures.peak = static_cast<double>(g_peak.load() - before) / size;
  return figures;
}

void Kept(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Measure(state.range(0));
  state.counters["ratio"] = figures.kept;
}

void Peak(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) figures = Measure(state.range(0));
  state.counters["ratio"] = figures.peak;
}

BENCHMARK(Kept)->Name("MemoryKept/plugin")->Apply(bench::SceneArgs)->Iterations(1);
BENCHMARK(Peak)->Name("MemoryPeak/plugin")->Apply(bench::SceneArgs)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
