// The application listener as a host meets it: bound through the entry
// function to small recording interfaces of the test's own, handed host
// messages through the registration it made, and judged by the calls it
// makes back and by what it writes into the host's records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "messaging/asynch_app_listener.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/codec/insect_info.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxVant::APP::HostBlock;
using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;
using QxVant::APP::System::IMessage::IListenerEvent;
using Qx3DViewAPI::AcGePoint3d;
using Qx3DViewAPI::AcGeVector3d;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

class Messages : public QxVant::APP::IHostMessageSystem {
 public:
  bool PostMessage(const HostMessage& message, int32_t& result) override {
    posted.push_back(message);
    if (message.data != nullptr && message.eventCode == kMessageAddEntity) {
      posted_entities.push_back(*static_cast<const EntityInfo*>(message.data));
    }
    result = 0;
    if (on_post) on_post(message);
    return true;
  }
  bool AddRegistration(const ListenerRegistration& registration) override {
    registrations.push_back(registration);
    return true;
  }
  bool RemoveRegistration(const QxVant::ID&) override { return true; }

  IListenerEvent* Listener(const QxVant::ID& id) const {
    for (const ListenerRegistration& r : registrations) {
      if (r.id == id) return r.listener;
    }
    return nullptr;
  }

  std::vector<ListenerRegistration> registrations;
  std::vector<HostMessage> posted;
  std::vector<EntityInfo> posted_entities;
  std::function<void(const HostMessage&)> on_post;
};

// A scene whose ray test answers from a table by entity name.
class Scene : public QxVant::APP::IHostScene {
 public:
  struct Ray {
    AcGePoint3d origin;
    AcGeVector3d direction;
    std::string entity;
  };
  AcGeVector3d GetOriginOffset() override { return AcGeVector3d{0, 0, 0}; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return root; }
  bool FindEntityInfo(const std::string&, EntityInfo&) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) override {
    registered.push_back(type);
    return true;
  }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& type) override {
    unregistered.push_back(type);
    return true;
  }
  bool IntersectEntity(const AcGePoint3d& origin, const AcGeVector3d& direction, const EntityInfo& entity,
                       AcGePoint3d& hitPoint, Qx3DViewAPI::HitCandidate& candidate) override {
    rays.push_back(Ray{origin, direction, entity.name});
    auto written = writes.find(entity.name);
    if (written != writes.end()) {
      const Write& w = written->second;
      if (w.through_candidate) {
        candidate.hitPoint[0] = w.point.x;
        candidate.hitPoint[1] = w.point.y;
        candidate.hitPoint[2] = w.point.z;
      } else {
        hitPoint = w.point;
      }
      return w.answer;
    }
    auto it = hits.find(entity.name);
    if (it == hits.end()) return false;
    hitPoint = it->second;
    return true;
  }
  bool RemoveModel(const std::string&, int32_t, int32_t) override { return true; }

  std::vector<Qx3DViewAPI::ModelTypeRecord> registered;
  std::vector<Qx3DViewAPI::ModelTypeRecord> unregistered;
  std::map<std::string, AcGePoint3d> hits;
  // A host that writes a hit point, through the point or through the
  // candidate, and answers as told, whether or not it found a hit.
  struct Write {
    AcGePoint3d point;
    bool through_candidate;
    bool answer;
  };
  std::map<std::string, Write> writes;
  std::vector<Ray> rays;
  QxVant::APP::IHostModelNode* root = nullptr;
};

// A model node that hands out its entities, and answers as told.
class Node : public QxVant::APP::IHostModelNode {
 public:
  bool GetNodeEntities(std::vector<EntityInfo>& out) override {
    out = entities;
    return answers;
  }
  void GetEntities(std::vector<EntityInfo>& out) override { out = entities; }
  void GetChildNodes(std::vector<QxVant::APP::IHostModelNode*>& out) override { out = children; }
  std::string GetName() override { return "node"; }

  std::vector<EntityInfo> entities;
  bool answers = true;
  std::vector<QxVant::APP::IHostModelNode*> children;
};

class Document : public QxVant::APP::IHostDocument {
 public:
  bool ReadCustomData(DataBinExtention& record) override {
    reads.push_back(record);
    return false;
  }
  bool WriteCustomData(const DataBinExtention& record) override {
    writes.push_back(record);
    return true;
  }
  std::vector<DataBinExtention> reads;
  std::vector<DataBinExtention> writes;
};

class AppListenerHostCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    block_.entries[0] = static_cast<QxVant::APP::IHostDocument*>(&document_);
    block_.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene_);
    block_.entries[6] = static_cast<QxVant::APP::IHostMessageSystem*>(&messages_);
    block_.entries[8] = &entry8_;
    EntryCommand bind{3, &block_};
    ASSERT_TRUE(QxVantAPPEntryPoint(&bind));
    app_ = messages_.Listener(QxVant::IdFromText(ID_APP_LISTENER));
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override { qxvant::Module::Reset(); }

  bool AppEvent(uint32_t code, void* data = nullptr) {
    HostMessage message;
    message.eventCode = code;
    message.data = data;
    return app_->OnEvent(message, nullptr);
  }

  static EntityInfo Pipe(const std::string& name) {
    EntityInfo pipe;
    pipe.name = name;
    return pipe;
  }

  HostBlock block_;
  Document document_;
  Scene scene_;
  Messages messages_;
  int entry8_ = 0;
  IListenerEvent* app_ = nullptr;
};

// Unregistering carries the type id alone, in the order of registering.
TEST_F(AppListenerHostCallsTest, UnregisteredModelTypesCarryOnlyTheirTypeId) {
  ASSERT_TRUE(AppEvent(kEventRegisterTypes));
  ASSERT_TRUE(AppEvent(kEventUnregisterTypes));
  ASSERT_EQ(scene_.unregistered.size(), 2u);
  const char* ids[] = {ID_GRAVITY_PIPE_TYPE, ID_ORDINARY_PIPE_TYPE};
  for (int i = 0; i < 2; ++i) {
    const Qx3DViewAPI::ModelTypeRecord& type = scene_.unregistered[i];
    EXPECT_TRUE(type.typeId == QxVant::IdFromText(ids[i])) << i;
    EXPECT_TRUE(type.ownerId.IsNull());
    EXPECT_TRUE(type.texts[0].empty() && type.texts[1].empty() && type.texts[2].empty());
    EXPECT_EQ(type.number, 0);
    EXPECT_FALSE(type.flag);
  }
}

// Re-posting: one add-entity message per stored pipe in key order, each
// carrying that pipe, sent while the flag says so; a host that changes the
// store while the messages go out does not change what they carry.
TEST_F(AppListenerHostCallsTest, RepostingSendsTheStoredPipesAsTheyWereWhenItBegan) {
  CPipeDataStore& store = *GetPipeDataStore();
  store.CustomPipes["b"] = Pipe("Custom.A_B_b");
  store.CustomPipes["a"] = Pipe("Custom.A_B_a");
  store.CustomPipes["c"] = Pipe("Custom.A_B_c");
  std::vector<bool> reposting;
  messages_.on_post = [&](const HostMessage&) {
    reposting.push_back(qxvant::Module::Get<CAsynchAppListener>().RepostingPipes);
    store.Clear();  // a listener of the message empties the store
  };
  ASSERT_TRUE(AppEvent(kEventUnregisterTypes));
  ASSERT_EQ(messages_.posted.size(), 3u);
  ASSERT_EQ(messages_.posted_entities.size(), 3u);
  const char* names[] = {"Custom.A_B_a", "Custom.A_B_b", "Custom.A_B_c"};
  for (int i = 0; i < 3; ++i) {
    const HostMessage& m = messages_.posted[i];
    EXPECT_EQ(messages_.posted_entities[i].name, names[i]);
    EXPECT_TRUE(m.targetId == ID_PIPE_ADD_ENTITY);
    EXPECT_EQ(m.senderName, "QxVantAppAsynchCMDManager");
    EXPECT_EQ(m.number, 0);
    EXPECT_EQ(m.eventCode, 0xB0000001u);
    EXPECT_EQ(m.codes, std::vector<uint32_t>{0x60000001u});
    EXPECT_FALSE(m.messageId.IsNull());
    EXPECT_TRUE(reposting[i]);
  }
  EXPECT_FALSE(messages_.posted[0].messageId == messages_.posted[1].messageId);
  EXPECT_FALSE(qxvant::Module::Get<CAsynchAppListener>().RepostingPipes);
}

// Loading asks the document for the record under the application listener's
// id, empty otherwise; saving hands over the store's record under that id.
TEST_F(AppListenerHostCallsTest, DocumentRecordsGoUnderTheApplicationListenersId) {
  ASSERT_TRUE(AppEvent(kEventLoadDocument));
  ASSERT_EQ(document_.reads.size(), 1u);
  const DataBinExtention& asked = document_.reads[0];
  EXPECT_TRUE(asked.id == QxVant::IdFromText(ID_APP_LISTENER));
  EXPECT_TRUE(asked.caption.empty() && asked.type.empty() && asked.blocks.empty() && asked.children.empty());
  EXPECT_EQ(asked.number, 0);

  ASSERT_TRUE(AppEvent(kEventSaveDocument));
  ASSERT_EQ(document_.writes.size(), 1u);
  EXPECT_TRUE(document_.writes[0].id == QxVant::IdFromText(ID_APP_LISTENER));
}

// The hit test against the steps written out, on random candidates: pending
// custom pipes with a stored record are tried in order with the request's
// ray; a hit marks the candidate with its distance from the ray origin; the
// hit-found byte is set when any candidate was hit and otherwise left alone.
TEST_F(AppListenerHostCallsTest, HitTestFollowsItsStepsOnRandomCandidates) {
  CPipeDataStore& store = *GetPipeDataStore();
  const std::string stored[] = {"1", "2", "3"};
  for (const std::string& key : stored) store.CustomPipes[key] = Pipe("Custom.A_B_" + key);
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> coordinate(-50, 50);
  const char* names[] = {"Custom.A_B_1", "Custom.A_B_2", "Custom.A_B_3", "Custom.A_B_4", "Other.A_B_1", "Custom.X"};
  for (int round = 0; round < 2000; ++round) {
    scene_.hits.clear();
    scene_.rays.clear();
    Qx3DViewAPI::HitTestRequest request;
    for (double& v : request.origin) v = coordinate(rng);
    for (double& v : request.direction) v = coordinate(rng);
    request.hitFound = static_cast<uint8_t>(rng() % 2);
    for (const std::string& key : stored) {
      if (rng() % 3 != 0) {
        // Equal distances now and then, to see the earlier candidate kept.
        const double d = static_cast<double>(rng() % 4);
        scene_.hits["Custom.A_B_" + key] =
            AcGePoint3d{request.origin[0] + d, request.origin[1], request.origin[2] + (rng() % 2 ? 0 : d)};
      }
    }
    const int count = static_cast<int>(rng() % 6);
    for (int i = 0; i < count; ++i) {
      Qx3DViewAPI::HitCandidate candidate;
      candidate.name = names[rng() % 6];
      candidate.pending = static_cast<uint8_t>(rng() % 3);
      candidate.hit = static_cast<uint8_t>(rng() % 2);
      candidate.distance = -1;
      request.candidates.push_back(candidate);
    }

    Qx3DViewAPI::HitTestRequest want = request;
    std::vector<std::string> want_rays;
    int nearest = -1;
    for (std::size_t i = 0; i < want.candidates.size(); ++i) {
      Qx3DViewAPI::HitCandidate& c = want.candidates[i];
      const bool custom = c.name.rfind("Custom.", 0) == 0;
      if (c.pending == 0 || !custom) continue;
      c.pending = 0;
      const std::string key = c.name.substr(c.name.rfind('_') + 1);
      if (store.CustomPipes.count(key) == 0) continue;
      want_rays.push_back(c.name);
      auto hit = scene_.hits.find(c.name);
      if (hit == scene_.hits.end()) {
        c.hit = 0;
        continue;
      }
      c.hit = 1;
      c.hitPoint[0] = hit->second.x;
      c.hitPoint[1] = hit->second.y;
      c.hitPoint[2] = hit->second.z;
      const double dx = hit->second.x - want.origin[0];
      const double dy = hit->second.y - want.origin[1];
      const double dz = hit->second.z - want.origin[2];
      c.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (nearest < 0 || c.distance < want.candidates[nearest].distance) nearest = static_cast<int>(i);
    }
    if (nearest >= 0) want.hitFound = 1;

    ASSERT_TRUE(AppEvent(kEventHitTest, &request));
    const std::string where = "round " + std::to_string(round);
    EXPECT_EQ(request.hitFound, want.hitFound) << where;
    ASSERT_EQ(scene_.rays.size(), want_rays.size()) << where;
    for (std::size_t i = 0; i < want_rays.size(); ++i) {
      EXPECT_EQ(scene_.rays[i].entity, want_rays[i]) << where;
      EXPECT_EQ(scene_.rays[i].origin.x, request.origin[0]);
      EXPECT_EQ(scene_.rays[i].origin.z, request.origin[2]);
      EXPECT_EQ(scene_.rays[i].direction.y, request.direction[1]);
    }
    for (std::size_t i = 0; i < want.candidates.size(); ++i) {
      const Qx3DViewAPI::HitCandidate& w = want.candidates[i];
      const Qx3DViewAPI::HitCandidate& g = request.candidates[i];
      EXPECT_EQ(g.pending, w.pending) << where << " candidate " << i;
      EXPECT_EQ(g.hit, w.hit) << where << " candidate " << i;
      EXPECT_DOUBLE_EQ(g.distance, w.distance) << where << " candidate " << i;
      EXPECT_EQ(g.hitPoint[0], w.hitPoint[0]) << where << " candidate " << i;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// Hit points far out, but finite, give finite distances: the host gets no
// infinity from the module's own arithmetic.
TEST_F(AppListenerHostCallsTest, FarHitPointsGiveFiniteDistances) {
  GetPipeDataStore()->CustomPipes["1"] = Pipe("Custom.A_B_1");
  const double big = 1e300;
  const struct {
    AcGePoint3d hit;
    double origin;
    double distance;
  } cases[] = {
      {AcGePoint3d{big, 0, 0}, 0, big},
      {AcGePoint3d{big, big, 0}, 0, big * std::sqrt(2.0)},
      {AcGePoint3d{3e-300, 4e-300, 0}, 0, 5e-300},
      {AcGePoint3d{std::numeric_limits<double>::max(), 0, 0}, -std::numeric_limits<double>::max(),
       std::numeric_limits<double>::max()},
  };
  for (const auto& c : cases) {
    scene_.hits["Custom.A_B_1"] = c.hit;
    Qx3DViewAPI::HitTestRequest request;
    request.origin[0] = c.origin;
    request.direction[0] = 1;
    Qx3DViewAPI::HitCandidate candidate;
    candidate.name = "Custom.A_B_1";
    candidate.pending = 1;
    request.candidates.push_back(candidate);
    ASSERT_TRUE(AppEvent(kEventHitTest, &request));
    ASSERT_EQ(request.candidates[0].hit, 1);
    EXPECT_TRUE(std::isfinite(request.candidates[0].distance)) << c.hit.x;
    EXPECT_NEAR(request.candidates[0].distance / c.distance, 1.0, 1e-12) << c.hit.x;
    EXPECT_EQ(request.hitFound, 1);
  }
}

// The candidate's hit point is the host's to fill, whatever it answers and
// through whichever of the two it is handed; only the hit byte and the
// distance depend on the answer.
TEST_F(AppListenerHostCallsTest, HitPointsStayAsTheHostWroteThem) {
  GetPipeDataStore()->CustomPipes["1"] = Pipe("Custom.A_B_1");
  const struct {
    bool through_candidate;
    bool answer;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    scene_.writes["Custom.A_B_1"] = Scene::Write{AcGePoint3d{3, 4, 12}, c.through_candidate, c.answer};
    Qx3DViewAPI::HitTestRequest request;
    Qx3DViewAPI::HitCandidate candidate;
    candidate.name = "Custom.A_B_1";
    candidate.pending = 1;
    candidate.hit = 1;
    candidate.distance = -1;
    candidate.hitPoint[0] = 7;
    candidate.hitPoint[1] = 8;
    candidate.hitPoint[2] = 9;
    request.candidates.push_back(candidate);
    ASSERT_TRUE(AppEvent(kEventHitTest, &request));
    const std::string where =
        std::string(c.through_candidate ? "through the candidate" : "through the point") +
        (c.answer ? ", hit" : ", missed");
    const Qx3DViewAPI::HitCandidate& got = request.candidates[0];
    EXPECT_EQ(got.hitPoint[0], 3) << where;
    EXPECT_EQ(got.hitPoint[1], 4) << where;
    EXPECT_EQ(got.hitPoint[2], 12) << where;
    EXPECT_EQ(got.pending, 0) << where;
    EXPECT_EQ(got.hit, c.answer ? 1 : 0) << where;
    EXPECT_EQ(got.distance, c.answer ? 13 : -1) << where;
    EXPECT_EQ(request.hitFound, c.answer ? 1 : 0) << where;
  }
}

// A node that answers false for its entity records has none of them
// scanned, though it filled the list; its child nodes are still asked for
// and scanned, and a null child is passed over.
TEST_F(AppListenerHostCallsTest, SceneScanSkipsTheEntitiesOfANodeThatAnswersFalse) {
  const auto pipe_with_collision = [](const std::string& first, const std::string& second) {
    EntityInfo pipe = Pipe("Custom.A_B_" + first);
    pipe.customData.caption = texts::kPipeExtensionData;
    InsectInfo info;
    info.firstPipe = first;
    info.secondPipe = second;
    DataBinExtention list;
    list.type = "PipeInsection";
    list.blocks.emplace_back();
    EXPECT_TRUE(EncodeInsectInfo(info, list.blocks.back()));
    pipe.customData.children.push_back(list);
    return pipe;
  };
  Node root;
  Node refusing;
  Node child;
  root.entities.push_back(pipe_with_collision("1", "2"));
  root.children = {&refusing, nullptr, &child};
  refusing.answers = false;
  refusing.entities.push_back(pipe_with_collision("3", "4"));
  refusing.children = {&child};
  child.entities.push_back(pipe_with_collision("5", "6"));
  scene_.root = &root;

  ASSERT_TRUE(AppEvent(kEventSceneScan));
  std::vector<std::string> keys;
  for (const auto& entry : GetPipeDataStore()->PipeCollisions) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"1_2", "5_6"}));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
