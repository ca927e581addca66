/*
 * Runs ReferenceHost against plug-in functions linked into the test program, so the tests can also
 * look at the clock, window and mouse selection from the plug-in's side. The first tests cover the
 * choice of interfaces and the host block built from it. The others attach, call entry codes and
 * deliver events: code 3 registers the listeners that events need, and code 2 removes them. Module
 * state is shared by the whole process here, so the fixture resets it before each test.
 */
#include "host/reference_host.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/system_texts.h"
#include "module/module.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "qxvant/entry.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "qxvant/ogre_app_tools.h"

namespace vanthost {
namespace {

namespace ids = QxVantAppAsynchCMDManager;

// Every host attached with these functions talks to the same module, unlike hosts that each load
// their own copy.
const PluginFunctions kInProcess = {&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks};

TEST(InterfaceSelectionTest, FromNames) {
  InterfaceSelection selection;
  std::string unknown;
  // Only the named interfaces are switched on, although a default selection has all seven.
  ASSERT_TRUE(InterfaceSelection::FromNames({"scene", "entry8"}, selection, unknown));
  EXPECT_TRUE(selection.scene);
  EXPECT_TRUE(selection.entry8);
  EXPECT_FALSE(selection.document);
  EXPECT_FALSE(selection.messages);
  EXPECT_EQ(selection.Names(), (std::vector<std::string>{"scene", "entry8"}));
  // One unknown name fails the whole call, and that name is handed back for the message.
  EXPECT_FALSE(InterfaceSelection::FromNames({"scene", "camera"}, selection, unknown));
  EXPECT_EQ(unknown, "camera");
  EXPECT_EQ(InterfaceSelection().Names().size(), 7u);
}

TEST(HostBlockTest, EntriesFollowTheSelection) {
  ReferenceHost host;
  const QxVant::APP::HostBlock all = host.MakeHostBlock(InterfaceSelection());
  EXPECT_EQ(all.Document(), &host.Document());
  EXPECT_EQ(all.Scene(), &host.Scene());
  EXPECT_EQ(all.View(), &host.View());
  EXPECT_EQ(all.Entities(), &host.Entities());
  EXPECT_EQ(all.Messages(), &host.Messages());
  EXPECT_EQ(all.ModelData(), &host.ModelData());
  EXPECT_TRUE(all.HasEntry8());
  // These slots stay null even with every interface selected.
  for (int unused : {3, 4, 9, 10}) EXPECT_EQ(all.entries[unused], nullptr) << unused;

  InterfaceSelection some;
  some.view = false;
  some.entry8 = false;
  const QxVant::APP::HostBlock block = host.MakeHostBlock(some);
  EXPECT_EQ(block.View(), nullptr);
  EXPECT_FALSE(block.HasEntry8());
  EXPECT_EQ(block.Scene(), &host.Scene());
}

class InProcessHostTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  // The mouse selection lives in the tools library, not in the host, and would otherwise carry
  // over into the next test.
  void TearDown() override {
    host_.DetachPlugin();
    QxVant::APP::SetMouseSelectedModel(nullptr);
  }
  ReferenceHost host_;
};

TEST_F(InProcessHostTest, HooksCarryTheSimulatedClockAndWindow) {
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  host_.SetClock(10000);
  EXPECT_EQ(platform::TickCountMs(), 10000u);
  host_.AdvanceClock(501);
  EXPECT_EQ(platform::TickCountMs(), 10501u);
  host_.SetClock(0xFFFFFFFFu);
  // The count has 32 bits: 0xFFFFFFFF + 2 leaves 1.
  host_.AdvanceClock(2);
  EXPECT_EQ(platform::TickCountMs(), 1u);  // wraps like the system's count

  int32_t width = 0, height = 0;
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  host_.SetWindow(std::array<int32_t, 2>{800, 600});
  ASSERT_TRUE(platform::MainWindowClientSize(width, height));
  EXPECT_EQ(width, 800);
  // Without a window the size query itself fails, so callers must check its result before using
  // width and height.
  host_.SetWindow(std::nullopt);
  EXPECT_FALSE(platform::MainWindowClientSize(width, height));

  host_.SetClock(7);
  host_.DetachPlugin();
  EXPECT_FALSE(host_.Attached());
  // Code 4 succeeds on an attached host, so the failure here comes from the detach.
  EXPECT_FALSE(host_.CallEntry(4));
}

TEST_F(InProcessHostTest, AttachRefusesASecondPluginAndMissingEntries) {
  // Functions without an entry are refused, and the host stays free for the attach that follows.
  EXPECT_FALSE(host_.AttachPlugin(PluginFunctions()));
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  EXPECT_FALSE(host_.AttachPlugin(kInProcess));
}

TEST_F(InProcessHostTest, HookSlotsAreFewAndComeBackWhenAHostGoes) {
  std::vector<std::unique_ptr<ReferenceHost>> hosts;
  // The 64 only bounds the loop. With n free slots it stops at host n + 1, the first one refused.
  for (int attached = 0; attached < 64; ++attached) {
    hosts.push_back(std::make_unique<ReferenceHost>());
    if (!hosts.back()->AttachPlugin(kInProcess)) break;
  }
  ASSERT_LT(hosts.size(), 64u);  // the last one found every slot taken
  EXPECT_FALSE(hosts.back()->Attached());
  // The refused host holds no slot. Destroying the first one then frees exactly the slot that the
  // late host needs.
  hosts.pop_back();
  hosts.erase(hosts.begin());  // destroyed while attached: its slot is free again
  auto late = std::make_unique<ReferenceHost>();
  ASSERT_TRUE(late->AttachPlugin(kInProcess));
  late->SetClock(4321);
  // Several hosts are attached to the one module at this point, and the clock it reads is that of
  // the host attached last.
  EXPECT_EQ(platform::TickCountMs(), 4321u);
  late->DetachPlugin();
  for (auto& host : hosts) host->DetachPlugin();
}

TEST_F(InProcessHostTest, EntryCodesRegisterAndRemoveTheListeners) {
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  int32_t value = 0;
  EXPECT_TRUE(host_.CallEntry(4, &value));
  EXPECT_EQ(value, 116);
  // With the third argument true, code 3 fails and leaves nothing registered.
  EXPECT_FALSE(host_.CallEntry(3, nullptr, true));
  EXPECT_TRUE(host_.Messages().Registrations().empty());
  ASSERT_TRUE(host_.CallEntry(3));
  const auto& registrations = host_.Messages().Registrations();
  ASSERT_EQ(registrations.size(), 4u);
  EXPECT_EQ(registrations[0].id, ids::ID_REQ_CUSTOM_DATA);
  EXPECT_EQ(registrations[1].id, ids::ID_REQ_QUERY);
  EXPECT_EQ(registrations[2].id, ids::ID_REQ_NOTIFY);
  // The first three ids are used as they are; the application listener's is made from its text,
  // and lookups have to convert it the same way.
  EXPECT_EQ(registrations[3].id, QxVant::IdFromText(ids::ID_APP_LISTENER));
  EXPECT_TRUE(host_.CallEntry(2));
  EXPECT_TRUE(host_.Messages().Registrations().empty());
}

TEST_F(InProcessHostTest, WithoutTheMessageSystemNothingRegisters) {
  InterfaceSelection selection;
  selection.messages = false;
  host_.SetInterfaces(selection);
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  EXPECT_TRUE(host_.CallEntry(3));
  EXPECT_TRUE(host_.Messages().Registrations().empty());
  // Changed while attached: the next entry call already works with the new selection, without
  // attaching again. The call before it succeeded too, though it registered nothing.
  host_.SetInterfaces(InterfaceSelection());
  EXPECT_TRUE(host_.CallEntry(3));
  EXPECT_EQ(host_.Messages().Registrations().size(), 4u);
}

TEST_F(InProcessHostTest, TheRegisterTypesEventReachesThePlugin) {
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  ASSERT_TRUE(host_.CallEntry(3));
  const Delivery delivery = host_.Messages().DeliverEvent(ids::kEventRegisterTypes, nullptr);
  EXPECT_TRUE(delivery.result);
  // Four registrations exist, but this event reaches only two of them.
  EXPECT_EQ(delivery.reached, 2);  // the command listener and the application listener
  ASSERT_EQ(host_.Scene().ModelTypes().size(), 2u);
  EXPECT_EQ(host_.Scene().ModelTypes()[0].texts[1], texts::kGravityPipe);
  EXPECT_EQ(host_.Scene().ModelTypes()[1].texts[1], texts::kOrdinaryPipe);
  EXPECT_EQ(host_.Scene().ModelTypes()[0].ownerId, QxVant::IdFromText(ids::ID_APP_LISTENER));
}

TEST_F(InProcessHostTest, DetachDropsTheRegistrations) {
  ASSERT_TRUE(host_.AttachPlugin(kInProcess));
  ASSERT_TRUE(host_.CallEntry(3));
  // Code 2 is not called here, so it is the host that drops the registrations. An event delivered
  // afterwards finds no listener and gives false.
  host_.DetachPlugin();
  EXPECT_TRUE(host_.Messages().Registrations().empty());
  EXPECT_FALSE(host_.Messages().DeliverEvent(ids::kEventPeriodic, nullptr).result);
}

TEST_F(InProcessHostTest, MouseSelectionGoesThroughTheToolsLibrary) {
  std::string name;
  // No plug-in is attached in this test; the selection does not depend on one.
  host_.SetMouseSelection(std::string("Custom.A_B_7"));
  ASSERT_TRUE(QxVant::APP::GetMouseSelectedModel(name, nullptr, {}));
  EXPECT_EQ(name, "Custom.A_B_7");
  host_.SetMouseSelection(std::nullopt);
  EXPECT_FALSE(QxVant::APP::GetMouseSelectedModel(name, nullptr, {}));
}

// Scenarios played one after another in one process (validate on Windows)
// must not see each other's last pick.
TEST(MouseSelectionTest, AFreshHostStartsWithNothingPicked) {
  std::string name;
  {
    ReferenceHost earlier;
    earlier.SetMouseSelection(std::string("Custom.A_B_7"));
    // Shows that the pick is really visible before the earlier host goes. Without this, the last
    // check could pass because nothing was ever set. No fixture clears the selection here.
    ASSERT_TRUE(QxVant::APP::GetMouseSelectedModel(name, nullptr, {}));
  }
  ReferenceHost later;
  EXPECT_FALSE(QxVant::APP::GetMouseSelectedModel(name, nullptr, {}));
}

}  // namespace
}  // namespace vanthost
