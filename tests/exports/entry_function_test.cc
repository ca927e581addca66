// The entry function as a host drives it, through the shared library only:
// a host block of its own whose message system records every registration
// call, and the module's 3D-side registry watched through the exported
// manager. A process of its own, so that the block it binds reaches no other
// test.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/host_records.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using QxVant::ID;
using QxVant::APP::HostBlock;
using QxVant::APP::IHostMessageSystem;
using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;

// A message system that keeps a copy of each registration handed to it and
// the id of each removal, in call order.
class RecordingMessages : public IHostMessageSystem {
 public:
  bool PostMessage(const HostMessage& /*message*/, int32_t& /*result*/) override {
    ++posts;
    return true;
  }
  bool AddRegistration(const ListenerRegistration& registration) override {
    added.push_back(registration);
    return true;
  }
  bool RemoveRegistration(const ID& id) override {
    removed.push_back(id);
    return true;
  }

  std::vector<ListenerRegistration> added;
  std::vector<ID> removed;
  int posts = 0;
};

// Records the same calls but refuses each of them.
class RefusingMessages : public RecordingMessages {
 public:
  bool AddRegistration(const ListenerRegistration& registration) override {
    RecordingMessages::AddRegistration(registration);
    return false;
  }
  bool RemoveRegistration(const ID& id) override {
    RecordingMessages::RemoveRegistration(id);
    return false;
  }
};

bool Entry(int32_t code, void* argument) {
  EntryCommand command;
  command.code = code;
  command.argument = argument;
  return QxVantAPPEntryPoint(&command);
}

// The window size source, counting how often the module asks it.
int g_window_queries = 0;
bool CountedWindow(int32_t* width, int32_t* height) {
  ++g_window_queries;
  *width = 800;
  *height = 600;
  return true;
}

const ID kAppListener = QxVant::IdFromText(M::ID_APP_LISTENER);

// The module's 3D-side registry outlives every test here, so each test looks
// at what its own calls appended.
std::vector<ID> RegistryIdsFrom(std::size_t first) {
  std::vector<ID> ids;
  const auto& entries = M::CVantAsynchMsgMng::GetInstance().Entries();
  for (std::size_t i = first; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i].paused) << i;
    ids.push_back(entries[i].listener->GetEventId());
  }
  return ids;
}

class ExportedEntry : public ::testing::Test {
 protected:
  void TearDown() override {
    // Leave the module bound to nothing that dies with the test.
    HostBlock empty;
    Entry(3, &empty);
  }

  RecordingMessages messages_;
};

TEST_F(ExportedEntry, CodeThreeRegistersTheCommandListenerThriceAndTheApplicationListenerOnce) {
  HostBlock block;
  block.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &block));
  ASSERT_EQ(messages_.added.size(), 4u);
  const ID ids[] = {M::ID_REQ_CUSTOM_DATA, M::ID_REQ_QUERY, M::ID_REQ_NOTIFY, kAppListener};
  for (std::size_t i = 0; i < 4; ++i) {
    const ListenerRegistration& registration = messages_.added[i];
    EXPECT_EQ(registration.id, ids[i]) << i;
    EXPECT_EQ(registration.name, "") << i;
    EXPECT_EQ(registration.codes, std::vector<uint32_t>{0x60000001u}) << i;
    EXPECT_EQ(registration.mask, 0xAFFFFFFFu) << i;
    EXPECT_NE(registration.listener, nullptr) << i;
  }
  // One command listener behind the three request kinds, another listener
  // for the application events.
  EXPECT_EQ(messages_.added[1].listener, messages_.added[0].listener);
  EXPECT_EQ(messages_.added[2].listener, messages_.added[0].listener);
  EXPECT_NE(messages_.added[3].listener, messages_.added[0].listener);
  EXPECT_TRUE(messages_.removed.empty());
  EXPECT_EQ(messages_.posts, 0);

  // Code 2 removes them in the same order.
  EXPECT_TRUE(Entry(2, nullptr));
  EXPECT_EQ(messages_.removed, (std::vector<ID>{M::ID_REQ_CUSTOM_DATA, M::ID_REQ_QUERY, M::ID_REQ_NOTIFY, kAppListener}));
  EXPECT_EQ(messages_.added.size(), 4u);

  // Bound again, the same listeners are registered once more.
  ASSERT_TRUE(Entry(3, &block));
  ASSERT_EQ(messages_.added.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(messages_.added[4 + i].id, ids[i]) << i;
    EXPECT_EQ(messages_.added[4 + i].listener, messages_.added[i].listener) << i;
  }
}

TEST_F(ExportedEntry, ABlockWithoutAMessageSystemIsKeptAndRegistersNothing) {
  HostBlock bound;
  bound.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &bound));
  messages_.added.clear();

  HostBlock without;
  EXPECT_TRUE(Entry(3, &without));
  // The block without a message system replaced the earlier one: code 2
  // finds nothing to call.
  EXPECT_TRUE(Entry(2, nullptr));
  EXPECT_TRUE(messages_.added.empty());
  EXPECT_TRUE(messages_.removed.empty());

  // A later complete block registers both listeners.
  ASSERT_TRUE(Entry(3, &bound));
  EXPECT_EQ(messages_.added.size(), 4u);
}

TEST_F(ExportedEntry, ALaterBlockReplacesTheFirstAndTheHostsRefusalsAreIgnored) {
  HostBlock first;
  first.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &first));
  ASSERT_EQ(messages_.added.size(), 4u);

  // A message system that refuses every registration and removal still
  // gets all four of each, in order, and the entry answers true each time.
  RefusingMessages refusing;
  HostBlock second;
  second.entries[6] = static_cast<IHostMessageSystem*>(&refusing);
  const std::vector<ID> ids = {M::ID_REQ_CUSTOM_DATA, M::ID_REQ_QUERY, M::ID_REQ_NOTIFY, kAppListener};
  EXPECT_TRUE(Entry(3, &second));
  ASSERT_EQ(refusing.added.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(refusing.added[i].id, ids[i]) << i;
    EXPECT_EQ(refusing.added[i].listener, messages_.added[i].listener) << i;
  }
  EXPECT_TRUE(Entry(2, nullptr));
  EXPECT_EQ(refusing.removed, ids);
  // The first block is no longer the module's: code 2 did not reach it.
  EXPECT_EQ(messages_.added.size(), 4u);
  EXPECT_TRUE(messages_.removed.empty());
}

TEST_F(ExportedEntry, CodeThreeWithoutABlockRefreshesTheWindowSizeAndKeepsTheBoundBlock) {
  QxVantPlatformHooks hooks{nullptr, &CountedWindow};
  QxVantAPPSetPlatformHooks(&hooks);
  HostBlock block;
  block.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &block));
  messages_.added.clear();

  const int queries = g_window_queries;
  EXPECT_FALSE(Entry(3, nullptr));
  EXPECT_GT(g_window_queries, queries);
  EXPECT_TRUE(messages_.added.empty());
  // Still bound to the block of the earlier code 3.
  EXPECT_TRUE(Entry(2, nullptr));
  EXPECT_EQ(messages_.removed.size(), 4u);

  QxVantPlatformHooks system{nullptr, nullptr};
  QxVantAPPSetPlatformHooks(&system);
}

TEST_F(ExportedEntry, CodeOneEntersTheFivePipeListenersInOrderEachTime) {
  const std::vector<ID> pipe_listeners = {M::ID_PIPE_ADD_ENTITY, M::ID_PIPE_DEL_ENTITY, M::ID_PIPE_SET_EXTENTS,
                                          M::ID_PIPE_SET_CAMERA, M::ID_PIPE_QUERY_INSECTION};
  const auto& entries = M::CVantAsynchMsgMng::GetInstance().Entries();
  const std::size_t before = entries.size();
  // Code 1 needs nothing of the host: nothing is bound here.
  ASSERT_TRUE(Entry(1, nullptr));
  EXPECT_EQ(RegistryIdsFrom(before), pipe_listeners);
  std::vector<M::CVantAsynchEventListener*> first;
  for (std::size_t i = before; i < entries.size(); ++i) first.push_back(entries[i].listener);

  // No duplicate check: the same five instances a second time.
  ASSERT_TRUE(Entry(1, nullptr));
  ASSERT_EQ(entries.size(), before + 10);
  EXPECT_EQ(RegistryIdsFrom(before + 5), pipe_listeners);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(entries[before + 5 + i].listener, first[i]) << i;
  EXPECT_TRUE(messages_.added.empty());
}

TEST_F(ExportedEntry, OnlyCodesOneToFourAreKnown) {
  HostBlock block;
  block.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &block));
  messages_.added.clear();
  const std::size_t registry = M::CVantAsynchMsgMng::GetInstance().Entries().size();

  for (int32_t code : {0, 5, 6, -1, -3, INT32_MAX, INT32_MIN}) {
    int32_t answer = -7;
    EXPECT_FALSE(Entry(code, &answer)) << code;
    EXPECT_EQ(answer, -7) << code;
    EXPECT_FALSE(Entry(code, nullptr)) << code;
  }
  EXPECT_TRUE(messages_.added.empty());
  EXPECT_TRUE(messages_.removed.empty());
  EXPECT_EQ(M::CVantAsynchMsgMng::GetInstance().Entries().size(), registry);

  int32_t answer = 0;
  EXPECT_TRUE(Entry(4, &answer));
  EXPECT_EQ(answer, 116);
  // Nowhere to put the answer: refused.
  EXPECT_FALSE(Entry(4, nullptr));
  EXPECT_TRUE(messages_.added.empty());
}

TEST_F(ExportedEntry, TheRegisteredListenersAreTheCommandAndApplicationListeners) {
  HostBlock block;
  block.entries[6] = static_cast<IHostMessageSystem*>(&messages_);
  ASSERT_TRUE(Entry(3, &block));
  ASSERT_EQ(messages_.added.size(), 4u);
  QxVant::APP::System::IMessage::IListenerEvent* command = messages_.added[0].listener;
  QxVant::APP::System::IMessage::IListenerEvent* app = messages_.added[3].listener;

  // The command listener hands a CAD exchange to the 3D-side manager: a
  // query on a pool nothing was sent to comes back ID_REPLY_DONE.
  Qx3DViewAPI::DataBinExtention exchange;
  exchange.children.resize(2);
  exchange.children[0].id = M::ID_REQ_QUERY;
  HostMessage message;
  message.eventCode = M::kEventCommand;
  message.data = &exchange;
  EXPECT_TRUE(command->OnEvent(message, nullptr));
  EXPECT_EQ(exchange.children[1].id, M::ID_REPLY_DONE);

  // Registering the model types needs a scene, which this block lacks: the
  // application listener says so, the command listener ignores the code.
  HostMessage register_types;
  register_types.eventCode = M::kEventRegisterTypes;
  EXPECT_FALSE(app->OnEvent(register_types, nullptr));
  EXPECT_TRUE(command->OnEvent(register_types, nullptr));
  EXPECT_TRUE(command->OnIdle(nullptr));
  EXPECT_TRUE(app->OnIdle(nullptr));
}

TEST(ExportedEntryCommand, ANullCommandIsRefused) { EXPECT_FALSE(QxVantAPPEntryPoint(nullptr)); }

}  // namespace
