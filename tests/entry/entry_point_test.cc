// The plug-in entry: its command codes, the host block, the registrations of
// the application listeners, the pipe listeners in the 3D-side registry, the
// platform hooks and the exported box selection.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "module/module.h"
#include "messaging/asynch_app_listener.h"
#include "messaging/asynch_cmd_listener.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/message_ids.h"
#include "qxvant/ogre_app_tools.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxVant::APP::HostBlock;
using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;

// Records every registration call in order.
class RecordingMessages : public QxVant::APP::IHostMessageSystem {
 public:
  // Additions and removals share one list, so a test can check their order against each other. A
  // removal carries a default-built registration, and only its id means anything.
  struct Call {
    bool add;
    ListenerRegistration registration;  // for add
    QxVant::ID id;                      // the id added or removed
  };
  bool PostMessage(const HostMessage&, int32_t&) override { return true; }
  // Keeps a copy of the registration as it was at the time of the call, so later changes to the
  // caller's object do not show in the record.
  bool AddRegistration(const ListenerRegistration& registration) override {
    calls.push_back(Call{true, registration, registration.id});
    return true;
  }
  bool RemoveRegistration(const QxVant::ID& id) override {
    calls.push_back(Call{false, ListenerRegistration(), id});
    return true;
  }
  // Grows until a test clears it. Tests that first bind a host clear it afterwards, so that what
  // remains belongs to the command under test alone.
  std::vector<Call> calls;
};

// Wraps the code and argument in a command that lives only for this call. What the argument must
// point to depends on the code: a HostBlock for 3, an int32_t for 4; the tests pass none for 1 and
// 2.
bool Entry(int32_t code, void* argument = nullptr) {
  EntryCommand command;
  command.code = code;
  command.argument = argument;
  return QxVantAPPEntryPoint(&command);
}

// 800 by 600 differs from the 1024 by 768 that the metrics hold after a reset, so a refresh
// through this source is visible.
bool FakeWindow(int32_t* width, int32_t* height) {
  *width = 800;
  *height = 600;
  return true;
}
// Leaves both outputs unwritten, so the zeros expected after a refresh through it must come from
// the refresh itself.
bool NoWindow(int32_t*, int32_t*) { return false; }
uint32_t FixedTick() { return 0xDEADBEEFu; }

// The host block, metrics, listeners and registry are reached through process-wide accessors, so
// each test starts from a module reset and ends with one. Without that, a block bound or listeners
// entered by one test would show up in the next.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override {
    // Tests leave their window or tick source installed, and SetUp does not take hooks out, so it
    // has to happen here.
    QxVantAPPSetPlatformHooks(nullptr);
    qxvant::Module::Reset();
  }

  // A block whose entries are distinct markers; entry 6 is `messages`.
  HostBlock MarkedBlock(QxVant::APP::IHostMessageSystem* messages) {
    HostBlock block;
    for (int i = 0; i < 11; ++i) block.entries[i] = &markers_[i];
    // Overwrites the marker the loop put at 6. With nullptr the block has ten filled entries and
    // no message system.
    block.entries[6] = messages;
    return block;
  }

  static bool HostIsEmpty() {
    for (void* entry : qxvant::Module::Host().entries) {
      if (entry != nullptr) return false;
    }
    return true;
  }

  // Only the addresses count: they are distinct and non-null, so a dropped or swapped entry shows
  // in a comparison. They stay valid as long as the fixture, which outlives every use of a block
  // within a test.
  int markers_[11] = {};
};

TEST_F(EntryTest, UnknownCodesAreRefusedAndChangeNothing) {
  RecordingMessages messages;
  HostBlock block = MarkedBlock(&messages);
  // 0 and 5 lie just outside the codes 1 to 4 that the other tests use. The block passed along
  // would be good for code 3, so the refusal must come from the code and not from a missing
  // argument.
  for (int32_t code : {0, 5, -1, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(Entry(code, &block)) << code;
  }
  EXPECT_FALSE(QxVantAPPEntryPoint(nullptr));
  EXPECT_TRUE(HostIsEmpty());
  EXPECT_TRUE(messages.calls.empty());
  EXPECT_TRUE(CVantAsynchMsgMng::GetInstance().Entries().empty());
}

TEST_F(EntryTest, UnknownCodesLeaveTheViewMetricsAndTheBoundHostAlone) {
  // A window source that would change the metrics if any of these codes
  // refreshed them.
  const QxVantPlatformHooks hooks{nullptr, &FakeWindow};
  QxVantAPPSetPlatformHooks(&hooks);
  RecordingMessages messages;
  HostBlock block = MarkedBlock(&messages);
  for (int32_t code : {0, 5, -1}) {
    EXPECT_FALSE(Entry(code, &block)) << code;
    EXPECT_EQ(qxvant::Module::Metrics().width, 1024) << code;
    EXPECT_EQ(qxvant::Module::Metrics().height, 768) << code;
  }

  // Bound and filled: the same codes keep the block, the registry and the
  // metrics of the last refresh.
  ASSERT_TRUE(Entry(3, &block));
  // Code 3 has just brought the metrics to 800 by 600 through FakeWindow; this fills the registry,
  // so that both have contents to lose.
  ASSERT_TRUE(Entry(1));
  messages.calls.clear();
  // From here a refresh would store 0 by 0, so metrics still at 800 by 600 prove that none took
  // place.
  const QxVantPlatformHooks none{nullptr, &NoWindow};
  QxVantAPPSetPlatformHooks(&none);
  // A copy, since a reference would follow the live list and the comparison below would then
  // compare it with itself.
  const std::vector<CVantAsynchMsgMng::Entry> registry = CVantAsynchMsgMng::GetInstance().Entries();
  // Shares its markers with the bound block and differs only in entry 6, which is null here. If a
  // refused code copied it, the comparison below would fail at i = 6.
  HostBlock other = MarkedBlock(nullptr);
  for (int32_t code : {0, 5, -1}) {
    EXPECT_FALSE(Entry(code, &other)) << code;
    EXPECT_EQ(qxvant::Module::Metrics().width, 800) << code;
    EXPECT_EQ(qxvant::Module::Metrics().height, 600) << code;
  }
  for (int i = 0; i < 11; ++i) EXPECT_EQ(qxvant::Module::Host().entries[i], block.entries[i]) << i;
  EXPECT_TRUE(messages.calls.empty());
  const auto& after = CVantAsynchMsgMng::GetInstance().Entries();
  ASSERT_EQ(after.size(), registry.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].listener, registry[i].listener) << i;
    EXPECT_FALSE(after[i].paused) << i;
  }
}

TEST_F(EntryTest, CodeFourAnswersOneHundredSixteen) {
  int32_t value = 0;
  // The answer is written through the argument; starting from 0 shows that 116 came from the call.
  // With no place to write, the command fails.
  EXPECT_TRUE(Entry(4, &value));
  EXPECT_EQ(value, 116);
  EXPECT_FALSE(Entry(4, nullptr));
}

TEST_F(EntryTest, CodeThreeWithoutBlockRefreshesTheViewMetricsFirst) {
  EXPECT_EQ(qxvant::Module::Metrics().width, 1024);
  EXPECT_EQ(qxvant::Module::Metrics().height, 768);
  const QxVantPlatformHooks hooks{nullptr, &FakeWindow};
  QxVantAPPSetPlatformHooks(&hooks);
  // The call fails for want of a block, yet the metrics move from 1024 by 768 to 800 by 600: the
  // refresh must stay ahead of the check for a block.
  EXPECT_FALSE(Entry(3, nullptr));
  EXPECT_EQ(qxvant::Module::Metrics().width, 800);
  EXPECT_EQ(qxvant::Module::Metrics().height, 600);
  EXPECT_TRUE(HostIsEmpty());

  // No main window: the refresh stores zero.
  const QxVantPlatformHooks none{nullptr, &NoWindow};
  QxVantAPPSetPlatformHooks(&none);
  EXPECT_FALSE(Entry(3, nullptr));
  EXPECT_EQ(qxvant::Module::Metrics().width, 0);
  EXPECT_EQ(qxvant::Module::Metrics().height, 0);
}

TEST_F(EntryTest, CodeThreeWithoutBlockKeepsTheBoundHostAndRegistersNothing) {
  RecordingMessages messages;
  HostBlock block = MarkedBlock(&messages);
  ASSERT_TRUE(Entry(3, &block));
  // Drops the four additions made by the binding above, which would otherwise break the check for
  // no calls.
  messages.calls.clear();
  EXPECT_FALSE(Entry(3, nullptr));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(qxvant::Module::Host().entries[i], block.entries[i]) << i;
  EXPECT_TRUE(messages.calls.empty());
}

TEST_F(EntryTest, CodeThreeCopiesTheBlockAndRegistersOnlyWithAMessageSystem) {
  HostBlock without = MarkedBlock(nullptr);
  EXPECT_TRUE(Entry(3, &without));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(qxvant::Module::Host().entries[i], without.entries[i]) << i;

  RecordingMessages messages;
  // Binds a second time with no code 2 in between: the new block simply replaces the old one, and
  // entry 6 goes from null to the recorder.
  HostBlock with = MarkedBlock(&messages);
  EXPECT_TRUE(Entry(3, &with));
  EXPECT_EQ(qxvant::Module::Host().Messages(), &messages);

  CAsynchCMDListener& command = qxvant::Module::Get<CAsynchCMDListener>();
  CAsynchAppListener& app = qxvant::Module::Get<CAsynchAppListener>();
  const QxVant::ID expected_ids[] = {ID_REQ_CUSTOM_DATA, ID_REQ_QUERY, ID_REQ_NOTIFY,
                                     QxVant::IdFromText(ID_APP_LISTENER)};
  // Three request ids share the command listener, while the application listener has one id of its
  // own. Comparing addresses relies on Get returning the same object here as the module
  // registered.
  const QxVant::APP::System::IMessage::IListenerEvent* expected_listeners[] = {&command, &command, &command,
                                                                              &app};
  // Stops the test on a wrong count, since the loop below indexes four calls.
  ASSERT_EQ(messages.calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const RecordingMessages::Call& call = messages.calls[i];
    EXPECT_TRUE(call.add);
    EXPECT_EQ(call.registration.id, expected_ids[i]) << i;
    EXPECT_EQ(call.registration.listener, expected_listeners[i]) << i;
    EXPECT_TRUE(call.registration.name.empty());
    EXPECT_EQ(call.registration.codes, std::vector<uint32_t>{0x60000001u});
    EXPECT_EQ(call.registration.mask, 0xAFFFFFFFu);
  }
}

TEST_F(EntryTest, CodeTwoRemovesTheRegistrationsInTheSameOrder) {
  RecordingMessages messages;
  HostBlock block = MarkedBlock(&messages);
  ASSERT_TRUE(Entry(3, &block));
  messages.calls.clear();
  EXPECT_TRUE(Entry(2));
  const QxVant::ID expected_ids[] = {ID_REQ_CUSTOM_DATA, ID_REQ_QUERY, ID_REQ_NOTIFY,
                                     QxVant::IdFromText(ID_APP_LISTENER)};
  ASSERT_EQ(messages.calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(messages.calls[i].add);
    EXPECT_EQ(messages.calls[i].id, expected_ids[i]) << i;
  }
  // The block stays.
  EXPECT_EQ(qxvant::Module::Host().Messages(), &messages);
}

TEST_F(EntryTest, CodeTwoLeavesThePipeListenersInTheRegistry) {
  RecordingMessages messages;
  HostBlock block = MarkedBlock(&messages);
  ASSERT_TRUE(Entry(3, &block));
  ASSERT_TRUE(Entry(1));
  // Copied before code 2 runs, because Entries gives access to the live list.
  const std::vector<CVantAsynchMsgMng::Entry> before = CVantAsynchMsgMng::GetInstance().Entries();
  ASSERT_EQ(before.size(), 5u);
  EXPECT_TRUE(Entry(2));
  const auto& after = CVantAsynchMsgMng::GetInstance().Entries();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].listener, before[i].listener) << i;
    EXPECT_FALSE(after[i].paused) << i;
  }
}

TEST_F(EntryTest, CodeTwoWithoutAMessageSystemStillSucceeds) {
  // Nothing is bound yet at this point, while the second call below meets a bound block whose
  // entry 6 is null. Both ways of lacking a message system must succeed.
  EXPECT_TRUE(Entry(2));
  HostBlock block = MarkedBlock(nullptr);
  ASSERT_TRUE(Entry(3, &block));
  EXPECT_TRUE(Entry(2));
}

TEST_F(EntryTest, CodeOneEntersTheFivePipeListenersInOrderEachTime) {
  EXPECT_TRUE(Entry(1));
  // A reference to the live list, so the size check after the second code 1 sees ten entries
  // without fetching it again.
  const auto& entries = CVantAsynchMsgMng::GetInstance().Entries();
  const QxVant::ID expected[] = {ID_PIPE_ADD_ENTITY, ID_PIPE_DEL_ENTITY, ID_PIPE_SET_EXTENTS, ID_PIPE_SET_CAMERA,
                                 ID_PIPE_QUERY_INSECTION};
  ASSERT_EQ(entries.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].listener->GetEventId(), expected[i]) << i;
    EXPECT_FALSE(entries[i].paused);
  }
  EXPECT_TRUE(Entry(1));
  ASSERT_EQ(entries.size(), 10u);
  // Entry 5 repeats entry 0, 6 repeats 1, and so on: a repeated command adds the same listener
  // objects again, with no check for duplicates.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[i + 5].listener, entries[i].listener) << i;
}

TEST_F(EntryTest, ListenerRegistrationsAreFilledAtConstruction) {
  // No command has run in this test, so the contents checked here cannot come from binding a host.
  const ListenerRegistration& command = qxvant::Module::Get<CAsynchCMDListener>().Registration();
  EXPECT_FALSE(command.id.IsNull());
  EXPECT_NE(command.id, QxVant::IdFromText(ID_APP_LISTENER));
  EXPECT_EQ(command.listener, &qxvant::Module::Get<CAsynchCMDListener>());
  const ListenerRegistration& app = qxvant::Module::Get<CAsynchAppListener>().Registration();
  // The id is spelled out so that a change to the ID_APP_LISTENER constant fails here; a
  // comparison with the constant would not notice it.
  EXPECT_EQ(app.id, QxVant::IdFromText("{e410a36a-7d48-4663-b681-5fc6ad1f2332}"));
  EXPECT_EQ(app.listener, &qxvant::Module::Get<CAsynchAppListener>());
  for (const ListenerRegistration* r : {&command, &app}) {
    EXPECT_TRUE(r->name.empty());
    EXPECT_EQ(r->codes, std::vector<uint32_t>{0x60000001u});
    EXPECT_EQ(r->mask, 0xAFFFFFFFu);
  }
  EXPECT_FALSE(qxvant::Module::Get<CAsynchAppListener>().RepostingPipes);
  // Slot 2 of the listener interface answers true.
  EXPECT_TRUE(qxvant::Module::Get<CAsynchCMDListener>().OnIdle(nullptr));
  EXPECT_TRUE(qxvant::Module::Get<CAsynchAppListener>().OnIdle(nullptr));
}

TEST_F(EntryTest, PlatformHooksReplaceAndRestoreTheSources) {
  const QxVantPlatformHooks hooks{&FixedTick, &FakeWindow};
  QxVantAPPSetPlatformHooks(&hooks);
  EXPECT_EQ(platform::TickCountMs(), 0xDEADBEEFu);
  qxvant::Module::RefreshViewMetrics();
  EXPECT_EQ(qxvant::Module::Metrics().width, 800);

  // A null member restores that source only.
  const QxVantPlatformHooks tick_only{&FixedTick, nullptr};
  QxVantAPPSetPlatformHooks(&tick_only);
  EXPECT_EQ(platform::TickCountMs(), 0xDEADBEEFu);

  QxVantAPPSetPlatformHooks(nullptr);
  EXPECT_NE(platform::TickCountMs(), 0xDEADBEEFu);
}

// Needs no fixture, as it touches only local objects.
TEST(BoxSelect, AssignmentCopiesBothPointsAndTheFirstIsReported) {
  OgreAppTools::CBoxSelect a;
  a.first = {1, 2, 3};
  a.second = {4, 5, 6};
  OgreAppTools::CBoxSelect b;
  b = a;
  EXPECT_EQ(b.GetFirstPoint().x, 1);
  EXPECT_EQ(b.GetFirstPoint().z, 3);
  EXPECT_EQ(b.second.y, 5);
  // Self-assignment must leave the points as they were.
  b = b;
  EXPECT_EQ(b.second.z, 6);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
