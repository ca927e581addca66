// The label pass after a view change, on scenes of N pipe labels spread
// evenly through a cube with the eye at its centre and 1% of the labels
// within the show distance. The labels within reach were made by an earlier
// pass; the measured pass finds the same ones again, so it changes no
// label's state. The host only counts the calls it is given.
//
//   UpdatePipeLabels/baseline/N: a plain distance loop over a flat array of
//     the N label points, collecting the indices within reach.
//   UpdatePipeLabels/plugin/N: UpdatePipeLabels with the eye.
//   SettledViewChange/baseline/N: the same flat loop.
//   SettledViewChange/plugin/N: what the settled view change does: the pass
//     above, then ReorientLabels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "module/module.h"
#include "geometry/ge.h"
#include "label/pipe_label_mng.h"
#include "label/pipe_labels.h"
#include "label/reorient_labels.h"
#include "qxvant/host_interfaces.h"

namespace {

using QxVant::ID;
using QxVantAppAsynchCMDManager::CPipeLabelMng;
using QxVantAppAsynchCMDManager::PipeLabelInfo;

constexpr double kSide = 1000;
// The radius of a sphere holding 1% of the cube's volume.
const double kReach = kSide * std::cbrt(0.01 * 3.0 / (4.0 * std::acos(-1.0)));
const ge::Point3d kEye{kSide / 2, kSide / 2, kSide / 2};

// A host that answers every call and only counts them.
class CountingHost : public QxVant::APP::IHostScene,
                     public QxVant::APP::IHostView,
                     public QxVant::APP::IHostEntities {
 public:
  // Scene
  Qx3DViewAPI::AcGeVector3d GetOriginOffset() override { return Count(), Qx3DViewAPI::AcGeVector3d{}; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return Count(), nullptr; }
  bool FindEntityInfo(const std::string&, Qx3DViewAPI::EntityInfo&) override { return Count(), false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return Count(), true; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord&) override { return Count(), true; }
  bool IntersectEntity(const Qx3DViewAPI::AcGePoint3d&, const Qx3DViewAPI::AcGeVector3d&,
                       const Qx3DViewAPI::EntityInfo&, Qx3DViewAPI::AcGePoint3d&, Qx3DViewAPI::HitCandidate&) override {
    return Count(), false;
  }
  bool RemoveModel(const std::string&, int32_t, int32_t) override { return Count(), true; }
  // View
  bool GetCamera(Qx3DViewAPI::HostCamera& camera) override {
    Count();
    camera.eye = ge::ToHost(kEye);
    camera.lookAt = ge::ToHost(kEye + ge::Vector3d(1, 0.5, -0.3));
    camera.up = {0, 0, 1};
    return true;
  }
  bool SetCamera(const Qx3DViewAPI::HostCamera&) override { return Count(), true; }
  // Entities
  bool RenderTextImage(const std::string&, const Qx3DViewAPI::LogFont&, uint32_t, uint32_t,
                       Qx3DViewAPI::TextImage& image) override {
    Count();
    image.width = 256;
    image.height = 64;
    return true;
  }
  bool CreateTexture(Qx3DViewAPI::TextureInfo& texture) override {
    Count();
    texture.id.data1 = ++next_id_;
    return true;
  }
  bool CreateMaterial(const ID&, int32_t, const Qx3DViewAPI::MaterialInfo&) override { return Count(), true; }
  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo&, const ID&) override { return Count(), true; }
  bool CreateMeshEntity(const Qx3DViewAPI::EntityInfo&, const ID&) override { return Count(), true; }
  bool CreateNamedEntity(const std::string&, const ID&) override { return Count(), true; }
  bool CreateCompanion(ID& id, int32_t) override {
    Count();
    id.data1 = ++next_id_;
    return true;
  }
  bool HasCompanion(const ID&) override { return Count(), true; }
  bool SetEntityTransform(const ID&, const Qx3DViewAPI::AcGeMatrix3d&, int32_t) override { return Count(), true; }
  bool DeleteEntity(const ID&) override { return Count(), true; }
  bool DeleteCompanion(const ID&) override { return Count(), true; }
  bool DeleteTexture(const ID&) override { return Count(), true; }
  bool DeleteMaterial(const ID&) override { return Count(), true; }
  bool SetEntityHidden(const ID&, bool) override { return Count(), true; }

  QxVant::APP::HostBlock Block() {
    QxVant::APP::HostBlock block;
    block.entries[1] = static_cast<QxVant::APP::IHostScene*>(this);
    block.entries[2] = static_cast<QxVant::APP::IHostView*>(this);
    block.entries[5] = static_cast<QxVant::APP::IHostEntities*>(this);
    return block;
  }

  uint64_t calls = 0;

 private:
  void Count() { ++calls; }
  uint32_t next_id_ = 0;
};

std::vector<ge::Point3d> ScenePoints(std::size_t n) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> coordinate(0, kSide);
  std::vector<ge::Point3d> points(n);
  for (ge::Point3d& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
  return points;
}

// The label manager holding N labels at the scene's points, the pipes
// running along X, Y or Z in turn; the labels within reach made.
CPipeLabelMng& SceneManager(CountingHost& host, std::size_t n) {
  qxvant::Module::Reset();
  qxvant::Module::Host() = host.Block();
  CPipeLabelMng& manager = CPipeLabelMng::GetInstance();
  manager.ShowPipeLabel = true;
  manager.ShowDistance = kReach;
  const ge::Vector3d directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<ge::Point3d> points = ScenePoints(n);
  manager.PipeLabels.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    PipeLabelInfo record;
    record.Name = std::to_string(i);
    record.PipeKind = i % 4 == 0 ? 1001 : 1000;
    record.Text = "DN100 i=0.5%";
    record.AxisPoints = {points[i]};
    record.LabelPoints = {points[i]};
    record.Directions = {directions[i % 3]};
    record.EntityName = "Custom.A_B_" + std::to_string(i);
    manager.PipeLabels.push_back(std::move(record));
  }
  QxVantAppAsynchCMDManager::UpdatePipeLabels(manager, host.Block(), kEye);
  return manager;
}

// The flat loop: every point's distance to the eye against the reach.
void FlatLoop(benchmark::State& state) {
  const std::vector<ge::Point3d> points = ScenePoints(static_cast<std::size_t>(state.range(0)));
  std::vector<uint32_t> near;
  for (auto _ : state) {
    near.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ge::Point3d& p = points[i];
      const double dx = p.x - kEye.x, dy = p.y - kEye.y, dz = p.z - kEye.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kReach) near.push_back(static_cast<uint32_t>(i));
    }
    benchmark::DoNotOptimize(near.data());
  }
  state.counters["within"] = static_cast<double>(near.size());
}

void PluginUpdatePipeLabels(benchmark::State& state) {
  CountingHost host;
  CPipeLabelMng& manager = SceneManager(host, static_cast<std::size_t>(state.range(0)));
  const QxVant::APP::HostBlock block = host.Block();
  for (auto _ : state) {
    QxVantAppAsynchCMDManager::UpdatePipeLabels(manager, block, kEye);
    benchmark::DoNotOptimize(manager.NearPipeLabels.data());
  }
  state.counters["within"] = static_cast<double>(manager.NearPipeLabels.size());
  qxvant::Module::Reset();
}

void PluginSettledViewChange(benchmark::State& state) {
  CountingHost host;
  CPipeLabelMng& manager = SceneManager(host, static_cast<std::size_t>(state.range(0)));
  const QxVant::APP::HostBlock block = host.Block();
  const uint64_t before = host.calls;
  for (auto _ : state) {
    QxVantAppAsynchCMDManager::UpdatePipeLabels(manager, block, kEye);
    QxVantAppAsynchCMDManager::ReorientLabels(manager, block);
  }
  state.counters["within"] = static_cast<double>(manager.NearPipeLabels.size());
  state.counters["host calls"] =
      static_cast<double>(host.calls - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  qxvant::Module::Reset();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(FlatLoop)->Name("UpdatePipeLabels/baseline")->Apply(Sizes);
BENCHMARK(PluginUpdatePipeLabels)->Name("UpdatePipeLabels/plugin")->Apply(Sizes);
BENCHMARK(FlatLoop)->Name("SettledViewChange/baseline")->Apply(Sizes);
BENCHMARK(PluginSettledViewChange)->Name("SettledViewChange/plugin")->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
