// The label tests' fixture: the reference host's scene, view, entities and
// model data in a host block that both the label code and the module see, a
// fresh label manager with the default settings, and small builders for the
// data blocks and pipe models the CAD side sends. Single-threaded.
#ifndef QXVANT_TESTS_LABELS_LABEL_FIXTURE_H_
#define QXVANT_TESTS_LABELS_LABEL_FIXTURE_H_

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_file.h"
#include "module/module.h"
#include "geometry/ge.h"
#include "host/host_entities.h"
#include "host/host_model_data.h"
#include "host/host_scene.h"
#include "host/host_view.h"
#include "label/pipe_label_mng.h"
#include "qxvant/host_interfaces.h"

namespace label_test {

using QxVant::ID;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;
using QxVantAppAsynchCMDManager::CPipeLabelMng;
using QxVant::APP::HostBlock;

// The reference host's entities, with a chosen creation that fails and a log
// of the transform and visibility calls in the order they came.
class TestEntities : public vanthost::HostEntities {
 public:
  struct TransformCall {
    ID id;
    Qx3DViewAPI::AcGeMatrix3d matrix;
  };

  bool CreatePrimitiveEntity(const Qx3DViewAPI::PrimitiveInfo& primitive, const ID& id) override {
    if (primitive_calls++ == fail_primitive_at) return false;
    return vanthost::HostEntities::CreatePrimitiveEntity(primitive, id);
  }
  bool CreateMeshEntity(const EntityInfo& entity, const ID& id) override {
    if (mesh_calls++ == fail_mesh_at) return false;
    return vanthost::HostEntities::CreateMeshEntity(entity, id);
  }
  bool SetEntityTransform(const ID& id, const Qx3DViewAPI::AcGeMatrix3d& matrix, int32_t n) override {
    transform_calls.push_back({id, matrix});
    return vanthost::HostEntities::SetEntityTransform(id, matrix, n);
  }
  bool SetEntityHidden(const ID& id, bool hidden) override {
    hidden_calls.emplace_back(id, hidden);
    return vanthost::HostEntities::SetEntityHidden(id, hidden);
  }

  int fail_primitive_at = -1;  // 0-based index of the failing call; -1: none
  int fail_mesh_at = -1;
  int primitive_calls = 0;
  int mesh_calls = 0;
  std::vector<TransformCall> transform_calls;
  std::vector<std::pair<ID, bool>> hidden_calls;
};

class TestView : public vanthost::HostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera& camera) override { return !fail && vanthost::HostView::GetCamera(camera); }
  bool fail = false;
};

// Builders of the blocks the CAD side attaches to a pipe.
inline void WritePoints(datablock::CDataBlockFile& out, const std::vector<ge::Point3d>& points) {
  out.WriteInt32(static_cast<int32_t>(points.size()));
  for (const ge::Point3d& p : points) {
    out.WriteDouble(p.x);
    out.WriteDouble(p.y);
    out.WriteDouble(p.z);
  }
}

inline std::vector<uint8_t> LabelBlock(const std::string& text, const std::vector<ge::Point3d>& axis,
                                       const std::vector<ge::Point3d>& base,
                                       const std::vector<ge::Point3d>& directions) {
  datablock::CDataBlockFile out;
  out.WriteString(text);
  WritePoints(out, axis);
  WritePoints(out, base);
  WritePoints(out, directions);
  return out.TakeBytes();
}

inline std::vector<uint8_t> PathBlock(double base_offset, const std::vector<ge::Point3d>& points) {
  datablock::CDataBlockFile out;
  out.WriteDouble(base_offset);
  WritePoints(out, points);
  return out.TakeBytes();
}

inline std::vector<uint8_t> StringBlock(const std::string& text) {
  datablock::CDataBlockFile out;
  out.WriteString(text);
  return out.TakeBytes();
}

inline DataBinExtention Child(const std::string& caption, std::vector<std::vector<uint8_t>> blocks) {
  DataBinExtention child;
  child.caption = caption;
  child.blocks = std::move(blocks);
  return child;
}

// A pipe model as the CAD side makes it: handle, label data of `kind`, path.
inline EntityInfo PipeModel(const std::string& own_name, const std::string& kind,
                            std::vector<uint8_t> label_block, std::vector<uint8_t> path_block,
                            const std::string& handle = "H1") {
  EntityInfo model;
  model.name = own_name;
  model.customData.caption = texts::kPipeExtensionData;
  model.customData.children.push_back(Child(texts::kPipeHandle, {StringBlock(handle)}));
  model.customData.children.push_back(Child(kind, {std::move(label_block)}));
  model.customData.children.push_back(Child(texts::kPipePath, {std::move(path_block)}));
  return model;
}

inline ge::Point3d PointOf(const Qx3DViewAPI::VertexInfo& v) { return {v.position[0], v.position[1], v.position[2]}; }

inline bool Finite(const ge::Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

inline void ExpectNear(const ge::Point3d& actual, const ge::Point3d& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const ge::Vector3d& actual, const ge::Vector3d& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    block_.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene_);
    block_.entries[2] = static_cast<QxVant::APP::IHostView*>(&view_);
    block_.entries[5] = static_cast<QxVant::APP::IHostEntities*>(&entities_);
    block_.entries[7] = static_cast<QxVant::APP::IHostModelData*>(&model_data_);
    // The geometry tools read the module's copy of the block.
    qxvant::Module::Host() = block_;
    mng_ = &CPipeLabelMng::GetInstance();
    // The settings file's defaults, with labels on and a reach of 200.
    mng_->TotalLength = 2;
    mng_->SpaceLength = 2;
    mng_->LengthScale = 0.2;
    mng_->WidthScale = 0.2;
    mng_->ArrowPipeDistance = 0.5;
    mng_->ArrowTextDistance = 0.3;
    mng_->PathArrowPipeDistance = 0.3;
    mng_->PathArrowTextDistance = 0.5;
    mng_->TextHeight = 0.6;
    mng_->ShowDistance = 200;
    mng_->ShowPipeLabel = true;
  }

  void TearDown() override { qxvant::Module::Reset(); }

  // Replaces the block the label code and the module see.
  void UseBlock(const HostBlock& block) {
    block_ = block;
    qxvant::Module::Host() = block_;
  }

  void LookFrom(const ge::Point3d& eye, const ge::Point3d& look_at, const ge::Vector3d& up = {0, 0, 1}) {
    Qx3DViewAPI::HostCamera camera;
    camera.eye = ge::ToHost(eye);
    camera.lookAt = ge::ToHost(look_at);
    camera.up = ge::ToHost(up);
    view_.PlaceCamera(camera);
  }

  const vanthost::EntityRecord& Entity(const ID& id) const {
    const vanthost::EntityRecord* record = entities_.FindEntity(id);
    EXPECT_NE(record, nullptr);
    static const vanthost::EntityRecord kNone;
    return record != nullptr ? *record : kNone;
  }

  // The vertices of a primitive entity.
  std::vector<ge::Point3d> Vertices(const ID& id) const {
    std::vector<ge::Point3d> points;
    for (const auto& v : Entity(id).primitive.vertices) points.push_back(PointOf(v));
    return points;
  }

  // The four corners of a text entity's quad.
  std::vector<Qx3DViewAPI::VertexInfo> Quad(const ID& id) const {
    const vanthost::EntityRecord& record = Entity(id);
    if (record.mesh.meshes.empty() || record.mesh.meshes[0].vertexChunks.empty()) return {};
    return record.mesh.meshes[0].vertexChunks[0];
  }

  std::string TextOf(const ID& id) const { return entities_.EntityText(Entity(id)); }

  // Every vertex the host holds (arrow pieces and text quads) and every
  // transform it keeps for an entity are finite.
  void ExpectFiniteGeometry() const {
    for (const auto& entity : entities_.Entities()) {
      for (const auto& v : entity.primitive.vertices) EXPECT_TRUE(Finite(PointOf(v)));
      for (const auto& mesh : entity.mesh.meshes) {
        for (const auto& chunk : mesh.vertexChunks) {
          for (const auto& v : chunk) EXPECT_TRUE(Finite(PointOf(v)));
        }
      }
      if (entity.transform) {
        for (double m : entity.transform->m) EXPECT_TRUE(std::isfinite(m));
      }
    }
  }

  vanthost::HostScene scene_;
  TestView view_;
  TestEntities entities_;
  vanthost::HostModelData model_data_{&scene_};
  HostBlock block_;
  CPipeLabelMng* mng_ = nullptr;
};

}  // namespace label_test

#endif  // QXVANT_TESTS_LABELS_LABEL_FIXTURE_H_
