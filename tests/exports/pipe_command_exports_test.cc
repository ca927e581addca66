// The pipe command as another plug-in reaches it: the exported factory, and
// behind it the pipe store that the module fills from the host. The host here
// is this program's own (public headers only, linked with the shared library):
// the module gets its block through the entry function, and the store is fed
// the way a host feeds it, through the document load event delivered to the
// listener the module registered, and through custom data for the pipe
// listeners handed to the exported 3D-side manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qxvant/data_bin_extention.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "qxvant/vant_cmd.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using QxVant::ID;
using QxVant::APP::HostBlock;
using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;
using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

constexpr uint32_t kEventLoadDocument = 0x60000025;
constexpr uint32_t kEventSaveDocument = 0x60000026;
constexpr uint32_t kEventClearStore = 0x60000017;
// GBK for 甲, a double-byte character that sorts after every ASCII one.
const std::string kJia = "\xBC\xD7";

// ---- The stream bytes a CAD side writes, spelled out.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// A stream string: flag 0, length + 1, the characters reversed (a GBK
// character as a unit), a zero byte.
void PutString(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(0);
  PutInt(out, static_cast<int32_t>(text.size() + 1));
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width = static_cast<uint8_t>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    characters.push_back(text.substr(i, width));
    i += width;
  }
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
  out.push_back(0);
}

struct Collision {
  std::string first;
  std::string second;
  bool intersects;
  double firstPoint[3];
  double secondPoint[3];
  std::string text;
};

std::vector<uint8_t> InsectBlock(const Collision& c) {
  std::vector<uint8_t> out;
  PutString(out, c.first);
  PutString(out, c.second);
  out.push_back(c.intersects ? 1 : 0);
  if (c.intersects) {
    for (double v : c.firstPoint) PutDouble(out, v);
    for (double v : c.secondPoint) PutDouble(out, v);
    PutString(out, c.text);
  }
  return out;
}

// ---- The host. Its entity encoding is its own affair: here a pipe's block is
// its name, then its children's names after '|'.
class Document : public QxVant::APP::IHostDocument {
 public:
  bool ReadCustomData(DataBinExtention& record) override {
    reads.push_back(record.id);
    auto found = stored.find(QxVant::IdToText(record.id));
    if (found == stored.end()) return false;
    record = found->second;
    return true;
  }
  bool WriteCustomData(const DataBinExtention& record) override {
    stored[QxVant::IdToText(record.id)] = record;
    return true;
  }
  std::map<std::string, DataBinExtention> stored;
  std::vector<ID> reads;
};

class Messages : public QxVant::APP::IHostMessageSystem {
 public:
  struct Posted {
    HostMessage message;
    std::string data;  // the entity's name or the key, read before returning
  };
  bool PostMessage(const HostMessage& message, int32_t& result) override {
    Posted entry{message, {}};
    entry.message.data = nullptr;
    if (message.eventCode == 0xB0000001u) entry.data = static_cast<const EntityInfo*>(message.data)->name;
    if (message.eventCode == 0xB0000002u) entry.data = *static_cast<const std::string*>(message.data);
    posted.push_back(entry);
    result = 0;
    return true;
  }
  bool AddRegistration(const ListenerRegistration& registration) override {
    registrations.push_back(registration);
    return true;
  }
  bool RemoveRegistration(const ID& id) override {
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
      if (it->id == id) {
        registrations.erase(it);
        return true;
      }
    }
    return false;
  }
  // Delivers an application event to the registration under `id`.
  bool Deliver(const ID& id, uint32_t code) {
    for (const ListenerRegistration& registration : registrations) {
      if (registration.id == id) {
        HostMessage message;
        message.eventCode = code;
        return registration.listener->OnEvent(message, nullptr);
      }
    }
    ADD_FAILURE() << "no registration " << QxVant::IdToText(id);
    return false;
  }
  std::vector<ListenerRegistration> registrations;
  std::vector<Posted> posted;
};

class ModelData : public QxVant::APP::IHostModelData {
 public:
  bool GetModelName(const std::string& text, std::string& name, int32_t /*n*/) override {
    name = text;
    return true;
  }
  bool EncodeEntity(const EntityInfo& entity, std::vector<uint8_t>& bytes, int32_t n,
                    const std::string& text) override {
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, "");
    std::string joined = entity.name;
    for (const EntityInfo& child : entity.children) joined += "|" + child.name;
    bytes.assign(joined.begin(), joined.end());
    return true;
  }
  bool DecodeEntity(const std::vector<uint8_t>& bytes, EntityInfo& entity) override {
    const std::string joined(bytes.begin(), bytes.end());
    if (joined.empty()) return false;
    std::size_t start = 0;
    std::size_t bar = joined.find('|');
    entity.name = joined.substr(0, bar);
    entity.flag = 42;  // tells a decoded record from a default one
    while (bar != std::string::npos) {
      start = bar + 1;
      bar = joined.find('|', start);
      EntityInfo child;
      child.name = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      child.flag = 7;
      entity.children.push_back(child);
    }
    return true;
  }
};

class Scene : public QxVant::APP::IHostScene {
 public:
  Qx3DViewAPI::AcGeVector3d GetOriginOffset() override { return {0, 0, 0}; }
  QxVant::APP::IHostModelNode* GetRootNode() override { return nullptr; }
  bool FindEntityInfo(const std::string& /*key*/, EntityInfo& /*entity*/) override { return false; }
  bool RegisterModelType(const Qx3DViewAPI::ModelTypeRecord& /*type*/) override { return true; }
  bool UnregisterModelType(const Qx3DViewAPI::ModelTypeRecord& /*type*/) override { return true; }
  bool IntersectEntity(const Qx3DViewAPI::AcGePoint3d& /*origin*/, const Qx3DViewAPI::AcGeVector3d& /*direction*/,
                       const EntityInfo& /*entity*/, Qx3DViewAPI::AcGePoint3d& /*hitPoint*/,
                       Qx3DViewAPI::HitCandidate& /*candidate*/) override {
    return false;
  }
  bool RemoveModel(const std::string& /*name*/, int32_t /*a*/, int32_t /*b*/) override { return true; }
};

bool Entry(int32_t code, void* argument) {
  EntryCommand command;
  command.code = code;
  command.argument = argument;
  return QxVantAPPEntryPoint(&command);
}

// The module bound to this program's host for one test, and let go of it
// afterwards (a null block), so no test leaves the module pointing at a host
// that is gone.
class PipeCommandThroughTheModule : public ::testing::Test {
 protected:
  void Bind(bool with_messages) {
    block_.entries[0] = static_cast<QxVant::APP::IHostDocument*>(&document_);
    block_.entries[1] = static_cast<QxVant::APP::IHostScene*>(&scene_);
    block_.entries[6] = with_messages ? static_cast<QxVant::APP::IHostMessageSystem*>(&messages_) : nullptr;
    block_.entries[7] = static_cast<QxVant::APP::IHostModelData*>(&model_data_);
    ASSERT_TRUE(Entry(3, &block_));
    ASSERT_TRUE(Entry(1, nullptr));
  }
  void SetUp() override {
    Bind(true);
    ASSERT_TRUE(messages_.Deliver(AppListener(), kEventClearStore));
    ASSERT_TRUE(GetAsynchPipeBaseVantCmd(command_));
    ASSERT_NE(command_, nullptr);
  }
  void TearDown() override {
    Entry(2, nullptr);
    HostBlock nothing;
    Entry(3, &nothing);
  }
  static ID AppListener() { return QxVant::IdFromText(M::ID_APP_LISTENER); }

  // A saved document as the CAD side's pipes and collision records leave it.
  void StoreDocument(const std::vector<std::string>& pipes, const std::vector<Collision>& collisions) {
    DataBinExtention record;
    record.id = AppListener();
    record.type = "CustomPipeInfo";
    for (const std::string& pipe : pipes) record.blocks.emplace_back(pipe.begin(), pipe.end());
    DataBinExtention child;
    child.type = "InsectInfo";
    for (const Collision& c : collisions) child.blocks.push_back(InsectBlock(c));
    record.children.push_back(child);
    document_.stored[M::ID_APP_LISTENER] = record;
  }

  bool AddPipes(const std::string& block) {
    return Dispatch(M::ID_PIPE_ADD_ENTITY, std::vector<uint8_t>(block.begin(), block.end()));
  }

  // Custom data for the pipe listener at `address`, as the command listener
  // hands it to the 3D-side manager; true when it was handled.
  bool Dispatch(const ID& address, const std::vector<uint8_t>& block) {
    DataBinExtention payload;
    payload.blocks.push_back(block);
    DataBinExtention addressed;
    addressed.id = address;
    addressed.children.push_back(payload);
    DataBinExtention request;
    request.id = M::ID_REQ_CUSTOM_DATA;
    request.children.push_back(addressed);
    DataBinExtention answer;
    M::CVantAsynchMsgMng::GetInstance().ReceiveMsgDispatch(request, answer);
    return answer.id == M::ID_REPLY_HANDLED;
  }

  // The pipe listener's messages, one per text of `data`, each under a
  // message id of its own.
  void ExpectPosted(const ID& target, uint32_t event_code, const std::vector<std::string>& data) {
    ASSERT_EQ(messages_.posted.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      const HostMessage& message = messages_.posted[i].message;
      EXPECT_FALSE(message.messageId.IsNull());
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(message.messageId, messages_.posted[j].message.messageId);
      EXPECT_EQ(message.targetId, target);
      EXPECT_EQ(message.senderName, "QxVantAppAsynchCMDManager");
      EXPECT_EQ(message.number, 0);
      EXPECT_EQ(message.eventCode, event_code);
      EXPECT_EQ(message.codes, std::vector<uint32_t>{0x60000001u});
      EXPECT_EQ(messages_.posted[i].data, data[i]);
    }
  }

  HostBlock block_;
  Document document_;
  Messages messages_;
  ModelData model_data_;
  Scene scene_;
  M::IVantCmd* command_ = nullptr;
};

TEST_F(PipeCommandThroughTheModule, QueryInsectionAnswersInTheOrderThePipesAreNamed) {
  StoreDocument({}, {{"a", "b", true, {1, 0, 0}, {2, 0, 0}, "ab"},
                     {"a", "a", true, {3, 0, 0}, {4, 0, 0}, "aa"},
                     {"c", "d", false, {0, 0, 0}, {0, 0, 0}, ""},
                     {"b", kJia, true, {5, 0, 0}, {6, 0, 0}, "b" + kJia}});
  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventLoadDocument));
  ASSERT_EQ(document_.reads.size(), 1u);
  EXPECT_EQ(document_.reads[0], AppListener());

  struct Case {
    std::string first;
    std::string second;
    bool found;
    double firstX;
    double secondX;
    std::string text;
  };
  const Case cases[] = {
      {"a", "b", true, 1, 2, "ab"},
      {"b", "a", true, 2, 1, "ab"},  // swapped: the points follow the names
      {"a", "a", true, 3, 4, "aa"},  // one name twice: no swap
      {kJia, "b", true, 6, 5, "b" + kJia},
      {"b", kJia, true, 5, 6, "b" + kJia},
      {"c", "d", false, 0, 0, ""},  // a record without a result
      {"d", "c", false, 0, 0, ""},
      {"a", "z", false, 0, 0, ""},  // no record
      {"", "", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    double first[3] = {-7, -7, -7};
    double second[3] = {-8, -8, -8};
    std::string text = "unchanged";
    EXPECT_EQ(command_->QueryInsection(c.first, c.second, first, second, text, 0), c.found);
    if (c.found) {
      EXPECT_EQ(first[0], c.firstX);
      EXPECT_EQ(second[0], c.secondX);
      EXPECT_EQ(first[1], 0.0);
      EXPECT_EQ(second[2], 0.0);
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_EQ(first[0], -7);
      EXPECT_EQ(first[2], -7);
      EXPECT_EQ(second[0], -8);
      EXPECT_EQ(text, "unchanged");
    }
  }
}

TEST_F(PipeCommandThroughTheModule, ClearLoadAndAddChangeWhatTheQueryFinds) {
  StoreDocument({"Custom.A_B_7"}, {{"a", "b", true, {1, 2, 3}, {4, 5, 6}, "ab"}});
  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventLoadDocument));
  double first[3] = {0, 0, 0};
  double second[3] = {0, 0, 0};
  std::string text;
  EXPECT_TRUE(command_->QueryInsection("b", "a", first, second, text, 0));
  EXPECT_EQ(first[2], 6);

  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventClearStore));
  EXPECT_FALSE(command_->QueryInsection("a", "b", first, second, text, 0));
  EntityInfo entity;
  EXPECT_FALSE(command_->GetCustomPipe("Custom.A_B_7", entity, 0));

  // Loaded again: the collision record is back.
  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventLoadDocument));
  EXPECT_TRUE(command_->QueryInsection("a", "b", first, second, text, 0));
  EXPECT_TRUE(command_->GetCustomPipe("Custom.A_B_7", entity, 0));

  // Adding pipes forgets the collision records of the earlier ones, not the pipes.
  ASSERT_TRUE(AddPipes("top|C_D_8"));
  EXPECT_FALSE(command_->QueryInsection("a", "b", first, second, text, 0));
  EXPECT_TRUE(command_->GetCustomPipe("Custom.A_B_7", entity, 0));
  EXPECT_TRUE(command_->GetCustomPipe("Custom.C_D_8", entity, 0));
}

TEST_F(PipeCommandThroughTheModule, GetCustomPipeFindsTheStoredRecordByTheNamesKey) {
  StoreDocument({"Custom.A_B_7", "Custom.X_Y_" + kJia}, {});
  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventLoadDocument));
  struct Case {
    std::string name;
    bool found;
    std::string storedName;
  };
  const Case cases[] = {
      {"Custom.A_B_7", true, "Custom.A_B_7"},
      {"Other.P_Q_7", true, "Custom.A_B_7"},  // only the key counts
      {"Scene.Pipes.Custom.A_B_7", true, "Custom.A_B_7"},
      {"Custom.A_B_7.BlockEntity.2", true, "Custom.A_B_7"},
      {"Custom.U_V_" + kJia, true, "Custom.X_Y_" + kJia},
      {"Custom.A_B", false, ""},  // no key
      {"Custom.A_B_9", false, ""},  // a key not stored
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityInfo entity;
    entity.name = "unchanged";
    EXPECT_EQ(command_->GetCustomPipe(c.name, entity, 0), c.found);
    EXPECT_EQ(entity.name, c.found ? c.storedName : "unchanged");
    EXPECT_EQ(entity.flag, c.found ? 42 : 0);
  }
}

TEST_F(PipeCommandThroughTheModule, EachDocumentBlockIsDecodedIntoARecordOfItsOwn) {
  StoreDocument({"Custom.A_B_7|part", "Custom.A_B_8"}, {});
  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventLoadDocument));
  EntityInfo seven;
  ASSERT_TRUE(command_->GetCustomPipe("Custom.A_B_7", seven, 0));
  ASSERT_EQ(seven.children.size(), 1u);
  EXPECT_EQ(seven.children[0].name, "part");
  EntityInfo eight;
  ASSERT_TRUE(command_->GetCustomPipe("Custom.A_B_8", eight, 0));
  EXPECT_EQ(eight.name, "Custom.A_B_8");
  EXPECT_TRUE(eight.children.empty());
}

TEST_F(PipeCommandThroughTheModule, DeletedKeysArePostedUnderFreshMessageIds) {
  std::vector<uint8_t> keys;
  PutInt(keys, 2);
  PutString(keys, "7");
  PutString(keys, kJia);
  ASSERT_TRUE(Dispatch(M::ID_PIPE_DEL_ENTITY, keys));
  ExpectPosted(M::ID_PIPE_DEL_ENTITY, 0xB0000002u, {"7", kJia});
}

TEST_F(PipeCommandThroughTheModule, IsCustomEntityLooksOnlyBeforeTheFirstPoint) {
  const std::pair<std::string, bool> cases[] = {
      {"Custom.A_B_7", true}, {"Custom.X.Y", true}, {"Custom.", true},    {"Custom", false},
      {"CustomA.B", false},   {"custom.A_B_7", false}, {".Custom.A", false}, {"", false},
      {"A.Custom.B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(command_->IsCustomEntity(c.first), c.second) << c.first;
}

TEST_F(PipeCommandThroughTheModule, AddedPipesArePostedUnderFreshMessageIdsAndSaved) {
  ASSERT_TRUE(AddPipes("top|A_B_8|A_B|X_Y_7"));
  ExpectPosted(M::ID_PIPE_ADD_ENTITY, 0xB0000001u, {"Custom.A_B_8", "Custom.X_Y_7"});

  EntityInfo entity;
  ASSERT_TRUE(command_->GetCustomPipe("Custom.X_Y_7", entity, 0));
  EXPECT_EQ(entity.name, "Custom.X_Y_7");
  EXPECT_EQ(entity.flag, 7);  // the child as the host decoded it

  ASSERT_TRUE(messages_.Deliver(AppListener(), kEventSaveDocument));
  ASSERT_EQ(document_.stored.count(M::ID_APP_LISTENER), 1u);
  const DataBinExtention& saved = document_.stored[M::ID_APP_LISTENER];
  EXPECT_EQ(saved.id, AppListener());
  ASSERT_EQ(saved.blocks.size(), 2u);  // key order: 7, then 8
  EXPECT_EQ(std::string(saved.blocks[0].begin(), saved.blocks[0].end()), "Custom.X_Y_7");
  EXPECT_EQ(std::string(saved.blocks[1].begin(), saved.blocks[1].end()), "Custom.A_B_8");
}

TEST_F(PipeCommandThroughTheModule, WithoutAMessageSystemAddedPipesAreStoredButNotPosted) {
  Entry(2, nullptr);
  Bind(false);
  ASSERT_TRUE(AddPipes("top|A_B_7"));
  EXPECT_TRUE(messages_.posted.empty());
  EntityInfo entity;
  ASSERT_TRUE(command_->GetCustomPipe("Custom.A_B_7", entity, 0));
  EXPECT_EQ(entity.name, "Custom.A_B_7");
}

}  // namespace
