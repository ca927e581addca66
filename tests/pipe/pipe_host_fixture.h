// The fixture of the pipe tests: a fresh module bound to a fresh reference
// host (every interface present, its clock and window as the platform's),
// and a few host stand-ins that record what the reference host does not
// show. One thread, like the host.
#ifndef QXVANT_TESTS_PIPE_PIPE_HOST_FIXTURE_H_
#define QXVANT_TESTS_PIPE_PIPE_HOST_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "module/module.h"
#include "host/reference_host.h"
#include "qxvant/entry.h"

namespace pipe_test {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

class PipeHostTest : public ::testing::Test {
 protected:
  enum Entry { kScene = 1, kView = 2, kEntities = 5, kMessages = 6, kModelData = 7 };

  void SetUp() override {
    qxvant::Module::Reset();
    ASSERT_TRUE(host_.AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks}));
    qxvant::Module::Host() = host_.MakeHostBlock(vanthost::InterfaceSelection());
  }
  void TearDown() override {
    host_.DetachPlugin();
    qxvant::Module::Reset();
  }

  // The module does without that interface from now on.
  static void Drop(Entry entry) { qxvant::Module::Host().entries[entry] = nullptr; }
  // The module uses `object` for that interface from now on (an entry
  // holds a pointer of its interface's type).
  static void Use(QxVant::APP::IHostScene* object) { qxvant::Module::Host().entries[kScene] = object; }
  static void Use(QxVant::APP::IHostView* object) { qxvant::Module::Host().entries[kView] = object; }
  static void Use(QxVant::APP::IHostEntities* object) {
    qxvant::Module::Host().entries[kEntities] = object;
  }

  // The host's own entity encoding of `entity`.
  std::vector<uint8_t> EntityBlock(const EntityInfo& entity) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(host_.ModelData().EncodeEntity(entity, bytes, 0, ""));
    return bytes;
  }

  // A fresh module in a fresh host (`fresh`, which must outlive its use),
  // whose document holds `saved`, reads it back into `loaded` the way a
  // document load does. False when the document has nothing under its id.
  static bool LoadIntoFreshModule(vanthost::ReferenceHost& fresh, const DataBinExtention& saved,
                                  DataBinExtention& loaded) {
    fresh.Document().WriteCustomData(saved);
    qxvant::Module::Reset();
    qxvant::Module::Host() = fresh.MakeHostBlock(vanthost::InterfaceSelection());
    loaded.id = saved.id;
    return fresh.Document().ReadCustomData(loaded);
  }

  vanthost::ReferenceHost host_;
};

// A scene that records the RemoveModel calls and can lose its root.
class RecordingScene : public vanthost::HostScene {
 public:
  struct Removal {
    std::string name;
    int32_t a;
    int32_t b;
  };
  QxVant::APP::IHostModelNode* GetRootNode() override {
    return has_root ? vanthost::HostScene::GetRootNode() : nullptr;
  }
  bool RemoveModel(const std::string& name, int32_t a, int32_t b) override {
    removals.push_back({name, a, b});
    return vanthost::HostScene::RemoveModel(name, a, b);
  }
  bool has_root = true;
  std::vector<Removal> removals;
};

// Entities that record the flag each companion was made with.
class RecordingEntities : public vanthost::HostEntities {
 public:
  bool CreateCompanion(QxVant::ID& id, int32_t n) override {
    companion_flags.push_back(n);
    return vanthost::HostEntities::CreateCompanion(id, n);
  }
  std::vector<int32_t> companion_flags;
};

// A view that will not tell its camera.
class SilentView : public vanthost::HostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera&) override { return false; }
};

}  // namespace pipe_test

#endif  // QXVANT_TESTS_PIPE_PIPE_HOST_FIXTURE_H_
