// The CAD loop: the machine-wide loop lock, the loop flag and the polling
// thread. These tests take the real lock, so they run one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "module/module.h"
#include "messaging/cad_loop_state.h"
#include "platform/sync.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/cad_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxModel3DView::DataBinExtention;

constexpr const char* kLoopMutex = "CCADAsynchMsgMng-MessageLoop";

// True when another holder could take the loop lock right now.
bool LoopLockIsFree() {
  platform::NamedMutex probe(kLoopMutex);
  return probe.TryLock(1);
}

class CadLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }

  // Waits (bounded) until `n` threads are inside a polling cycle, so that an
  // unload cannot overtake a thread that is still on its way in.
  static bool WaitForPollers(int n) {
    CCADAsynchEventMng::GetInstance();
    PollThreads& threads = qxvant::Module::Get<PollThreads>();
    for (int i = 0; i < 400 && threads.Running() != n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return threads.Running() == n;
  }
};

TEST_F(CadLoopTest, StartTwiceTakesTheLockOnceAndStopTwiceReleasesItOnce) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  ASSERT_TRUE(LoopLockIsFree());
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_FALSE(LoopLockIsFree());
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_TRUE(LoopLockIsFree());
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_TRUE(LoopLockIsFree());
  // And it can be started again.
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_FALSE(LoopLockIsFree());
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
}

TEST_F(CadLoopTest, StepIsShortOnlyWhileThisProcessPolls) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
  cad.StartGetVantMessageLoop();
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 500u);
  cad.StopGetVantMessageLoop();
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
}

TEST_F(CadLoopTest, StartFailsWhileAnotherHolderHasTheLock) {
  platform::NamedMutex other(kLoopMutex);
  ASSERT_TRUE(other.TryLock(1));
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_FALSE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
  other.Unlock();
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

TEST_F(CadLoopTest, UnloadStopsTheLoopAndReleasesTheLock) {
  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  EXPECT_FALSE(LoopLockIsFree());
  qxvant::Module::Reset();
  EXPECT_TRUE(LoopLockIsFree());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
}

// Waits (bounded) until the recorder saw at least `n` exchanges.
bool WaitForExchanges(RecordingCad& cad, std::size_t n) {
  for (int i = 0; i < 200; ++i) {
    if (cad.Exchanges().size() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class Collector : public CCADAsynchEventListener {
 public:
  explicit Collector(const QxVant::ID& id) : CCADAsynchEventListener(id) {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention&) override {
    seen = input.caption;
    return true;
  }
  std::string seen;
};

// A polling thread over `cad`, ended by the module's unload when it goes.
class Poller {
 public:
  explicit Poller(RecordingCad& cad) {
    // The instance and the thread watch exist before the thread, as when the
    // module's own procedure starts.
    CCADAsynchEventMng::GetInstance();
    qxvant::Module::Get<PollThreads>();
    thread_ = std::thread([&cad]() { RecordingCad::PollLoop(cad); });
  }
  ~Poller() { Unload(); }
  void Unload() {
    if (!thread_.joinable()) return;
    qxvant::Module::Reset();
    thread_.join();
  }

 private:
  std::thread thread_;
};

TEST_F(CadLoopTest, PollingThreadQueriesWhileStartedAndEndsAtUnload) {
  RecordingCad cad;
  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  Poller poller(cad);
  ASSERT_TRUE(WaitForExchanges(cad, 1));
  // The unload ends the cycle; the thread leaves the module's code.
  poller.Unload();

  const auto exchanges = cad.Exchanges();
  const DataBinExtention& query = exchanges[0].request;
  ExpectRequestEnvelope(query, ID_REQ_QUERY);
  EXPECT_TRUE(query.children.empty());
  const DataBinExtention& answer = exchanges[0].answer;
  EXPECT_EQ(answer.id, ID_REPLY_DONE);
  EXPECT_TRUE(answer.caption.empty() && answer.type.empty() && answer.children.empty());
  EXPECT_EQ(answer.number, 0);
  EXPECT_TRUE(LoopLockIsFree());
}

TEST_F(CadLoopTest, PolledRecordsReachTheCadListeners) {
  RecordingCad cad;
  Collector collector(ID_PIPE_ADD_ENTITY);
  cad.AddListener(&collector);
  DataBinExtention reply;
  reply.id = ID_REPLY_DATA;
  DataBinExtention queued;
  queued.id = ID_PIPE_ADD_ENTITY;
  queued.children.emplace_back();
  queued.children[0].caption = "queued on the 3D side";
  reply.children.push_back(queued);
  cad.SetReply(reply);

  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  Poller poller(cad);
  ASSERT_TRUE(WaitForExchanges(cad, 1));
  poller.Unload();
  EXPECT_EQ(collector.seen, "queued on the 3D side");
}

TEST_F(CadLoopTest, IdlePollingThreadAlsoEndsAtUnload) {
  RecordingCad cad;
  Poller poller(cad);
  ASSERT_TRUE(WaitForPollers(1));
  poller.Unload();
  EXPECT_TRUE(cad.Exchanges().empty());
}

TEST_F(CadLoopTest, ThreadProcedureWithArgumentPollsUntilUnload) {
  int argument = 0;
  uint32_t result = 1;
  CCADAsynchEventMng::GetInstance();
  qxvant::Module::Get<PollThreads>();
  std::thread poller([&]() { result = RecordingCad::QueryCallbackMessage(&argument); });
  const bool entered = WaitForPollers(1);
  qxvant::Module::Reset();
  poller.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(result, 0u);
}

// A second process of the loop holder program beside this test program:
// real processes on Linux and on Windows alike.
class TwoProcessLoopTest : public CadLoopTest {
 protected:
  static constexpr const char* kHolder = "cad_loop_holder";
  // The holder's exit codes.
  static constexpr int kStarted = 0;
  static constexpr int kBusy = 1;

  // Another process asks for the loop once and lets it go again: its exit
  // code, or -1 when it did not end in time.
  static int TryInOtherProcess() {
    test_support::ChildProcess other(kHolder);
    if (!other.Start({"try"})) return -1;
    return other.Wait(30000);
  }

  // Another process starts the loop and keeps it until released or killed.
  void StartHolder() {
    ASSERT_TRUE(holder_.Start({"hold", ready_, release_}));
    ASSERT_TRUE(test_support::WaitForFile(ready_, 20000)) << "the holder did not start the loop";
  }
  void ReleaseHolder() { test_support::WriteFileBytes(release_, "go"); }

  test_support::TempDir dir_;
  const std::string ready_ = dir_.File("ready");
  const std::string release_ = dir_.File("release");
  test_support::ChildProcess holder_{kHolder};
};

TEST_F(TwoProcessLoopTest, OtherProcessCannotStartTheLoopUntilThisOneStopsIt) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  ASSERT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(TryInOtherProcess(), kBusy);
  EXPECT_TRUE(cad.StartGetVantMessageLoop()) << "still ours";

  cad.StopGetVantMessageLoop();
  EXPECT_EQ(TryInOtherProcess(), kStarted);
  // The other process gave it up again when it stopped.
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

TEST_F(TwoProcessLoopTest, StartAndStopOnDifferentThreads) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  // Started on a thread that ends at once: the loop stays this process's.
  bool started = false;
  std::thread([&] { started = cad.StartGetVantMessageLoop(); }).join();
  ASSERT_TRUE(started);
  EXPECT_EQ(TryInOtherProcess(), kBusy);
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 500u);
  // Stopped on another thread: the lock is free for the other process.
  cad.StopGetVantMessageLoop();
  EXPECT_EQ(TryInOtherProcess(), kStarted);
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

TEST_F(TwoProcessLoopTest, ThisProcessGetsTheLoopOnceTheOtherStopsIt) {
  StartHolder();
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_FALSE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
  EXPECT_FALSE(LoopLockIsFree());

  ReleaseHolder();
  EXPECT_EQ(holder_.Wait(30000), 0);
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 500u);
  cad.StopGetVantMessageLoop();
}

TEST_F(TwoProcessLoopTest, ThisProcessGetsTheLoopWhenTheOtherIsKilled) {
  StartHolder();
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_FALSE(cad.StartGetVantMessageLoop());
  // A holder that dies gives the lock up with its process.
  holder_.Kill();
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

TEST_F(TwoProcessLoopTest, ThirdProcessGetsTheLoopWhenTheHolderIsKilled) {
  StartHolder();
  EXPECT_EQ(TryInOtherProcess(), kBusy);
  holder_.Kill();
  EXPECT_EQ(TryInOtherProcess(), kStarted);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
