/*
 * Sends add and delete requests to the pipe listeners and checks three results: the module's pipe
 * store, the messages the host received and the models in the scene. The fixture helpers build a
 * request as encoded blocks, a listener's OnCustomData works on it, and the test then reads the
 * store through GetPipeDataStore and the posts through the host. SetUp must have bound the module
 * to the host first, because Drop and Use change single interfaces of that binding. The delete
 * tests also put a recording scene in place of the host's own, so that removals can be read in
 * call order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_ext.h"
#include "module/module.h"
#include "pipe/pipe_data_store.h"
#include "pipe/pipe_listeners.h"
#include "qxvant/message_ids.h"
#include "pipe_host_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using Qx3DViewAPI::EntityInfo;

// The shade goes into the first colour byte, which lets a test tell apart pipes that share a key.
EntityInfo Named(const std::string& name, uint8_t shade = 0) {
  EntityInfo entity;
  entity.name = name;
  entity.colour = {shade, 0, 0, 255};
  return entity;
}

class PipeEntityListenersTest : public pipe_test::PipeHostTest {
 protected:
  // The pipes travel as children of one encoded entity. The top entity is only their carrier: its
  // own name never appears among the stored or posted pipes.
  DataBinExtention AddRequest(const std::vector<EntityInfo>& pipes) {
    EntityInfo top = Named("top");
    top.children = pipes;
    DataBinExtention payload;
    payload.blocks.push_back(EntityBlock(top));
    return payload;
  }

  // A delete request carries its keys as one encoded string list in the first block, not as one
  // block per key.
  static DataBinExtention DeleteRequest(const std::vector<std::string>& keys) {
    datablock::CDataBlockExt stream;
    EXPECT_TRUE(stream.WriteStringList(keys));
    DataBinExtention payload;
    payload.blocks.push_back(stream.TakeBytes());
    return payload;
  }

  // Checks the fields that add and delete messages have in common. Only the target and the event
  // code differ between the two kinds, so the caller passes those.
  static void ExpectPipeMessage(const vanthost::PostedRecord& posted, const QxVant::ID& target,
                                uint32_t code) {
    EXPECT_FALSE(posted.messageId.IsNull());
    EXPECT_EQ(posted.targetId, target);
    EXPECT_EQ(posted.senderName, "QxVantAppAsynchCMDManager");
    EXPECT_EQ(posted.number, 0);
    EXPECT_EQ(posted.eventCode, code);
    EXPECT_EQ(posted.codes, std::vector<uint32_t>{0x60000001u});
    EXPECT_TRUE(posted.dataText.has_value());
  }

  // The list belongs to the host and keeps growing during a test, so a test with several exchanges
  // has to skip the posts of the earlier ones.
  const std::vector<vanthost::PostedRecord>& Posted() const { return host_.Messages().Posted(); }
  CPipeDataStore& store() { return *GetPipeDataStore(); }

  CPipeAddEntityListener add_;
  CPipeDelEntityListener del_;
  DataBinExtention out_;
};

TEST_F(PipeEntityListenersTest, ListenersAnswerTheirOwnEvents) {
  EXPECT_EQ(add_.GetEventId(), ID_PIPE_ADD_ENTITY);
  EXPECT_EQ(del_.GetEventId(), ID_PIPE_DEL_ENTITY);
  EXPECT_EQ(CPipeSetExtentsListener().GetEventId(), ID_PIPE_SET_EXTENTS);
  EXPECT_EQ(CPipeSetCameraListener().GetEventId(), ID_PIPE_SET_CAMERA);
  EXPECT_EQ(CPipeQueryInsection().GetEventId(), ID_PIPE_QUERY_INSECTION);
  // A notification with an empty payload is answered with true by both listeners.
  EXPECT_TRUE(add_.OnNotify(DataBinExtention()));
  EXPECT_TRUE(del_.OnNotify(DataBinExtention()));
}

TEST_F(PipeEntityListenersTest, AddStoresRenamedPipesAndPostsOneMessageEach) {
  // A leftover collision record makes it visible that a successful add empties the collisions.
  store().PipeCollisions["old_pair"] = InsectInfo();
  // The names get the prefix "Custom." before they are stored. "A_B" then yields no key and is
  // dropped without failing the request, so three pipes give two entries. In the third name the
  // byte 0x5F, an underscore on its own, is the trail of a two-byte character, and the key must
  // still come out as "8".
  const DataBinExtention payload = AddRequest({Named("A_B_7"), Named("A_B"), Named("A_\xB4\x5F_8")});
  const DataBinExtention untouched = out_;
  ASSERT_TRUE(add_.OnCustomData(payload, out_));

  EXPECT_TRUE(store().PipeCollisions.empty());
  ASSERT_EQ(store().CustomPipes.size(), 2u);
  EXPECT_EQ(store().CustomPipes.at("7").name, "Custom.A_B_7");
  EXPECT_EQ(store().CustomPipes.at("8").name, "Custom.A_\xB4\x5F_8");
  // Adding a pipe assigns no host entity ID; AssignPipeObjectId does that separately.
  EXPECT_TRUE(store().PipeObjectIds.empty());

  ASSERT_EQ(Posted().size(), 2u);
  ExpectPipeMessage(Posted()[0], ID_PIPE_ADD_ENTITY, 0xB0000001u);
  ExpectPipeMessage(Posted()[1], ID_PIPE_ADD_ENTITY, 0xB0000001u);
  EXPECT_EQ(Posted()[0].entity->name, "Custom.A_B_7");
  EXPECT_EQ(Posted()[1].entity->name, "Custom.A_\xB4\x5F_8");
  EXPECT_NE(Posted()[0].messageId, Posted()[1].messageId);
  // The host put each posted pipe into the scene.
  EXPECT_EQ(host_.Scene().ModelNames(),
            (std::vector<std::string>{"\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_B_7",
                                      "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_\xB4\x5F_8"}));
  // The listener leaves the output record as it was, since its answer is only the return value.
  EXPECT_EQ(out_.blocks.size(), untouched.blocks.size());
  EXPECT_TRUE(out_.caption.empty());
}

// Both names end in key 7. Each pipe is posted in request order, while the store has one entry per
// key and the later pipe overwrites the earlier.
TEST_F(PipeEntityListenersTest, AddOfTwoPipesWithOneKeyPostsBothAndKeepsTheLater) {
  ASSERT_TRUE(add_.OnCustomData(AddRequest({Named("A_B_7", 1), Named("C_D_7", 2)}), out_));
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[0].entity->colour[0], 1);
  EXPECT_EQ(Posted()[1].entity->colour[0], 2);
  ASSERT_EQ(store().CustomPipes.size(), 1u);
  EXPECT_EQ(store().CustomPipes.at("7").name, "Custom.C_D_7");
}

TEST_F(PipeEntityListenersTest, AddAgainReplacesStoredPipesAndPostsEveryPipeInOrder) {
  ASSERT_TRUE(add_.OnCustomData(AddRequest({Named("A_B_7", 1), Named("A_B_9", 2)}), out_));
  // Key 7 again twice, 9 again once, 8 new, and a pipe without a key.
  ASSERT_TRUE(add_.OnCustomData(
      AddRequest({Named("C_D_7", 3), Named("E_F_8", 4), Named("NoKey", 5), Named("G_H_7", 6), Named("I_J_9", 7)}),
      out_));

  // Two posts come from the first exchange and four from the second, whose five pipes include one
  // without a key.
  ASSERT_EQ(Posted().size(), 6u);
  std::vector<std::pair<std::string, int>> carried;
  // Starts at 2 to pass over the posts of the first exchange.
  for (std::size_t i = 2; i < Posted().size(); ++i) {
    carried.emplace_back(Posted()[i].entity->name, Posted()[i].entity->colour[0]);
  }
  EXPECT_EQ(carried, (std::vector<std::pair<std::string, int>>{
                         {"Custom.C_D_7", 3}, {"Custom.E_F_8", 4}, {"Custom.G_H_7", 6}, {"Custom.I_J_9", 7}}));
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& entry : store().CustomPipes) stored.emplace_back(entry.first, entry.second.name);
  // The store is walked in key order, not in request order. Key 7 was written by C_D_7 and then by
  // G_H_7, so the last one remains, with shade 6.
  EXPECT_EQ(stored, (std::vector<std::pair<std::string, std::string>>{
                        {"7", "Custom.G_H_7"}, {"8", "Custom.E_F_8"}, {"9", "Custom.I_J_9"}}));
  EXPECT_EQ(store().CustomPipes.at("7").colour[0], 6);
}

// A host listener that, when the first add message reaches it, changes the
// store: the messages after it must still carry their own pipes.
class StoreChangingListener : public QxVant::APP::System::IMessage::IListenerEvent {
 public:
  explicit StoreChangingListener(std::function<void()> change) : change_(std::move(change)) {}
  bool OnEvent(QxVant::APP::System::HostMessage& message, void* /*argument*/) override {
    if (message.eventCode == kMessageAddEntity && !changed_) {
      // Set before the change runs, because the change may itself send an add request. Its message
      // comes back into this method, and with the flag still false the calls would nest without
      // end.
      changed_ = true;
      change_();
    }
    return true;
  }
  bool OnIdle(void* /*argument*/) override { return true; }

 private:
  std::function<void()> change_;
  bool changed_ = false;
};

// Each case changes the store while the first of three messages is being delivered. The second and
// third must still show the names and shades of the request, so they cannot depend on what the
// store holds by then.
TEST_F(PipeEntityListenersTest, MessagesCarryTheirPipesWhateverTheirListenersDoToTheStore) {
  const DataBinExtention nested = AddRequest({Named("X_Y_8", 9)});
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the store is emptied", [this] { store().Clear(); }},
      {"a pipe is removed", [this] { store().RemovePipe("8"); }},
      {"another exchange replaces a pipe", [this, &nested] { add_.OnCustomData(nested, out_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pipe 8 has its host entity, so that removing it takes it from the store.
    ASSERT_TRUE(store().AssignPipeObjectId("Custom.A_B_8"));
    // A fresh listener for each case starts with its flag unset, so the change happens once per
    // case.
    StoreChangingListener listener(c.change);
    QxVant::APP::System::ListenerRegistration registration;
    registration.id = QxVant::NewId();
    registration.listener = &listener;
    host_.Messages().AddRegistration(registration);
    // Posts of earlier cases stay in the host's list, so this case is read from here on.
    const std::size_t before = Posted().size();

    ASSERT_TRUE(add_.OnCustomData(AddRequest({Named("A_B_7", 1), Named("A_B_8", 2), Named("A_B_6", 3)}), out_));

    std::vector<std::pair<std::string, int>> carried;
    for (std::size_t i = before; i < Posted().size(); ++i) {
      // Posts without an entity are passed over, which leaves only the add messages to compare.
      if (Posted()[i].entity) carried.emplace_back(Posted()[i].entity->name, Posted()[i].entity->colour[0]);
    }
    // The nested exchange's own message comes while the first is delivered.
    std::vector<std::pair<std::string, int>> expected = {{"Custom.A_B_7", 1}, {"Custom.A_B_8", 2}, {"Custom.A_B_6", 3}};
    // In the nested case X_Y_8 is posted during delivery of the first message and so stands
    // second. It also takes key 8 in the store, yet the later message for A_B_8 must keep its
    // shade 2.
    if (carried.size() == 4) expected.insert(expected.begin() + 1, {"Custom.X_Y_8", 9});
    EXPECT_EQ(carried, expected);
    // The registration holds a plain pointer to the listener of this loop pass, so it has to go
    // before the listener is destroyed.
    host_.Messages().RemoveRegistration(registration.id);
  }
}

// A top entity without children is a valid request: it succeeds, posts nothing and still clears
// the collisions.
TEST_F(PipeEntityListenersTest, AddWithoutChildrenStillEmptiesTheCollisions) {
  store().PipeCollisions["a_b"] = InsectInfo();
  EXPECT_TRUE(add_.OnCustomData(AddRequest({}), out_));
  EXPECT_TRUE(store().PipeCollisions.empty());
  EXPECT_TRUE(store().CustomPipes.empty());
  EXPECT_TRUE(Posted().empty());
}

// Posting is optional for an add. Without the message interface the pipe is stored and the answer
// stays true.
TEST_F(PipeEntityListenersTest, AddWithoutMessageSystemStillStores) {
  Drop(kMessages);
  EXPECT_TRUE(add_.OnCustomData(AddRequest({Named("A_B_7")}), out_));
  EXPECT_EQ(store().CustomPipes.size(), 1u);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(PipeEntityListenersTest, AddFailsWithoutABlockASceneOrADecodableEntity) {
  store().PipeCollisions["a_b"] = InsectInfo();
  EXPECT_FALSE(add_.OnCustomData(DataBinExtention(), out_));

  DataBinExtention damaged = AddRequest({Named("A_B_7"), Named("A_B_8")});
  // Cutting the last three bytes damages the end of the block, after the first pipe. A_B_7 must
  // not be stored either, so a request counts as a whole or not at all.
  damaged.blocks[0].resize(damaged.blocks[0].size() - 3);
  EXPECT_FALSE(add_.OnCustomData(damaged, out_));
  DataBinExtention tiny;
  tiny.blocks.push_back({0, 1});
  EXPECT_FALSE(add_.OnCustomData(tiny, out_));

  const DataBinExtention good = AddRequest({Named("A_B_7")});
  Drop(kScene);
  EXPECT_FALSE(add_.OnCustomData(good, out_));
  // A new host block brings the scene back, so the next refusal comes from the dropped model data
  // alone.
  qxvant::Module::Host() = host_.MakeHostBlock(vanthost::InterfaceSelection());
  Drop(kModelData);
  EXPECT_FALSE(add_.OnCustomData(good, out_));

  // Nothing of a refused request reached the store or the host.
  EXPECT_EQ(store().PipeCollisions.size(), 1u);
  EXPECT_TRUE(store().CustomPipes.empty());
  EXPECT_TRUE(Posted().empty());
}

// Adds a scene with known pipe models to the base fixture: keys 7, 8 and 9, one model without a
// key, and one outside the pipe node.
class PipeDeleteTest : public PipeEntityListenersTest {
 protected:
  void SetUp() override {
    // The base must run first, because it assigns the whole host block and would overwrite the
    // scene set by Use below.
    PipeEntityListenersTest::SetUp();
    for (const char* name : {"Custom.A_B_7", "Custom.A_B_8", "Custom.A_\xB4\x5F_9", "NoKey"}) {
      scene_.AddModel(Named(name));
    }
    // A model of another node with a listed key stays.
    scene_.Root().AddChild("Other")->AddModel(Named("X_Y_7"));
    Use(&scene_);
  }

  // The module keeps a plain pointer to this scene from SetUp on, so it is a member and not a
  // local of SetUp.
  pipe_test::RecordingScene scene_;
};

TEST_F(PipeDeleteTest, RemovesListedModelsAndPostsOneMessagePerKey) {
  ASSERT_TRUE(del_.OnCustomData(DeleteRequest({"9", "7", "missing"}), out_));

  // Removals follow the order of the models in the scene, so 7 goes before 9 although the request
  // lists 9 first.
  ASSERT_EQ(scene_.removals.size(), 2u);
  EXPECT_EQ(scene_.removals[0].name, "Custom.A_B_7");
  EXPECT_EQ(scene_.removals[1].name, "Custom.A_\xB4\x5F_9");
  for (const auto& removal : scene_.removals) {
    EXPECT_EQ(removal.a, 1);
    EXPECT_EQ(removal.b, 1);
  }
  EXPECT_EQ(scene_.ModelNames(), (std::vector<std::string>{"\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_B_8",
                                                           "\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.NoKey",
                                                           "Other.X_Y_7"}));

  // Messages follow the request instead, one per listed key, and a key that matched no model is
  // posted too.
  ASSERT_EQ(Posted().size(), 3u);
  const char* keys[] = {"9", "7", "missing"};
  for (std::size_t i = 0; i < 3; ++i) {
    ExpectPipeMessage(Posted()[i], ID_PIPE_DEL_ENTITY, 0xB0000002u);
    EXPECT_EQ(Posted()[i].dataText, keys[i]);
  }
  EXPECT_TRUE(out_.blocks.empty());
}

// Unlike an add, a delete without a block succeeds and does nothing.
TEST_F(PipeDeleteTest, WithoutABlockThereIsNothingToDelete) {
  EXPECT_TRUE(del_.OnCustomData(DataBinExtention(), out_));
  EXPECT_TRUE(scene_.removals.empty());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(PipeDeleteTest, DamagedBlocksFailAndRemoveNothing) {
  std::vector<std::vector<uint8_t>> blocks;
  // An empty block is an error, whereas having no block at all is not.
  blocks.push_back({});
  blocks.push_back({1, 0, 0});
  // Only the last byte is missing, so key "7" is still whole. That nothing is removed for it shows
  // that the full list must be read before the scene is touched.
  std::vector<uint8_t> truncated = DeleteRequest({"7", "8"}).blocks[0];
  truncated.pop_back();
  blocks.push_back(truncated);
  blocks.push_back({0xFF, 0xFF, 0xFF, 0x7F, 0, 2, 0, 0, 0, '7', 0});  // count far beyond the bytes
  blocks.push_back({0xFF, 0xFF, 0xFF, 0xFF});                         // negative count
  for (const auto& block : blocks) {
    DataBinExtention payload;
    payload.blocks.push_back(block);
    EXPECT_FALSE(del_.OnCustomData(payload, out_)) << block.size();
  }
  EXPECT_TRUE(scene_.removals.empty());
  EXPECT_TRUE(Posted().empty());
}

// A list with a count of zero is well formed and succeeds, in contrast to the empty block above.
TEST_F(PipeDeleteTest, AnEmptyListRemovesNothing) {
  EXPECT_TRUE(del_.OnCustomData(DeleteRequest({}), out_));
  EXPECT_TRUE(scene_.removals.empty());
  EXPECT_TRUE(Posted().empty());
}

// Removal needs the scene and its root node, posting needs neither. Each of the two requests
// therefore still gives its message.
TEST_F(PipeDeleteTest, WithoutSceneOrRootTheMessagesStillGo) {
  scene_.has_root = false;
  EXPECT_TRUE(del_.OnCustomData(DeleteRequest({"7"}), out_));
  scene_.has_root = true;
  Drop(kScene);
  EXPECT_TRUE(del_.OnCustomData(DeleteRequest({"8"}), out_));
  EXPECT_TRUE(scene_.removals.empty());
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1].dataText, "8");
}

// The reverse also holds: removal does not depend on the message interface.
TEST_F(PipeDeleteTest, WithoutMessageSystemTheModelsStillGo) {
  Drop(kMessages);
  EXPECT_TRUE(del_.OnCustomData(DeleteRequest({"8"}), out_));
  EXPECT_EQ(scene_.removals.size(), 1u);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(PipeDeleteTest, OnlyThePipeNodeIsSearched) {
  // Only the node named "场景.管线" holds pipes: the same models under
  // another name stay.
  pipe_test::RecordingScene renamed;
  // The two halves of the node name are given to separate nodes, so a search for only one half
  // would find a model here.
  renamed.Root().AddChild("\xB3\xA1\xBE\xB0")->AddModel(Named("Custom.A_B_7"));
  renamed.Root().AddChild("\xB9\xDC\xCF\xDF")->AddModel(Named("Custom.A_B_7"));
  Use(&renamed);
  EXPECT_TRUE(del_.OnCustomData(DeleteRequest({"7"}), out_));
  EXPECT_TRUE(renamed.removals.empty());
  // The fixture's own scene has a model of key 7 too, but it is no longer the module's scene and
  // must stay untouched.
  EXPECT_TRUE(scene_.removals.empty());
  EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(PipeDeleteTest, EveryModelOfAListedKeyGoesOnceAndEveryListedKeyIsPosted) {
  // A second model of key 7 in the pipe node; key 7 listed twice.
  scene_.AddModel(Named("Custom.C_D_7"));
  ASSERT_TRUE(del_.OnCustomData(DeleteRequest({"7", "8", "7"}), out_));

  std::vector<std::string> removed;
  for (const auto& removal : scene_.removals) removed.push_back(removal.name);
  // The duplicate key does not remove a model twice, and the order is that of the scene: C_D_7 was
  // added last. The posts below keep the duplicate and the order of the request.
  EXPECT_EQ(removed, (std::vector<std::string>{"Custom.A_B_7", "Custom.A_B_8", "Custom.C_D_7"}));
  ASSERT_EQ(Posted().size(), 3u);
  EXPECT_EQ(Posted()[0].dataText, "7");
  EXPECT_EQ(Posted()[1].dataText, "8");
  EXPECT_EQ(Posted()[2].dataText, "7");
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
