// The CAD loop: the machine-wide loop lock, the loop flag and the polling
// thread. These tests take the real lock, so they run one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "entry/module.h"
#include "messaging/cad_loop_state.h"
#include "platform/sync.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/cad_test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace QxVantAppAsynchCMDManager {
namespace {

using QxModel3DView::DataBinExtention;

// The name has to be the one the loop itself locks; with another name the probes and the competing
// holder below would take an unrelated mutex and prove nothing about the loop.
constexpr const char* kLoopMutex = "CCADAsynchMsgMng-MessageLoop";

// True when another holder could take the loop lock right now.
bool LoopLockIsFree() {
  // The probe also runs on the thread that started the loop, so the check relies on the lock
  // refusing a second object even there. A lock it does win has to be given back when the probe
  // goes out of scope, or the start that follows would fail.
  platform::NamedMutex probe(kLoopMutex);
  return probe.TryLock(1);
}

class CadLoopTest : public ::testing::Test {
 protected:
  // Resetting on both sides means that a test which stops at a failed assertion with the loop
  // started does not leave the lock taken for the next one.
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }

  // Waits (bounded) until `n` threads are inside a polling cycle, so that an
  // unload cannot overtake a thread that is still on its way in.
  static bool WaitForPollers(int n) {
    CCADAsynchEventMng::GetInstance();
    PollThreads& threads = qxvant::Module::Get<PollThreads>();
    // 400 waits of 5 ms bound this to roughly two seconds; the count is then read once more, so a
    // timeout shows up as false.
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
  // The second start succeeds without adding a hold: the single stop below has to free the lock,
  // which a counted lock would not allow.
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_FALSE(LoopLockIsFree());
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_TRUE(LoopLockIsFree());
  // Stopping a loop that is already stopped still reports success.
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
  // The long step shows that the refused start did not set the loop flag either.
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
  other.Unlock();
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

TEST_F(CadLoopTest, UnloadStopsTheLoopAndReleasesTheLock) {
  // The instance is not kept in a variable, so no reference to it is used after the reset.
  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  EXPECT_FALSE(LoopLockIsFree());
  qxvant::Module::Reset();
  EXPECT_TRUE(LoopLockIsFree());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);
}

// Waits (bounded) until the recorder saw at least `n` exchanges.
bool WaitForExchanges(RecordingCad& cad, std::size_t n) {
  // 200 waits of 50 ms give about ten seconds, room for several query steps of either length, 500
  // or 2000.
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
    // Written on the polling thread without a lock, so a test may read it only after that thread
    // has been joined.
    seen = input.caption;
    return true;
  }
  std::string seen;
};

// A polling thread over `cad`, ended by the module's unload when it goes.
class Poller {
 public:
  // The thread works on the caller's object by reference, so the recorder must be declared before
  // the poller and thereby destroyed after it.
  explicit Poller(RecordingCad& cad) {
    // The instance and the thread watch exist before the thread, as when the
    // module's own procedure starts.
    CCADAsynchEventMng::GetInstance();
    qxvant::Module::Get<PollThreads>();
    thread_ = std::thread([&cad]() { RecordingCad::PollLoop(cad); });
  }
  ~Poller() { Unload(); }
  // Reset comes before join because it is what ends the polling cycle; joining first would wait
  // for a thread nobody has told to stop. The joinable check lets a test call this early and the
  // destructor call it again.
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
  // The loop is started on the module's instance while the thread polls through the recorder: the
  // loop state is shared between managers, not kept in each one.
  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  Poller poller(cad);
  ASSERT_TRUE(WaitForExchanges(cad, 1));
  // The unload ends the cycle; the thread leaves the module's code.
  poller.Unload();

  const auto exchanges = cad.Exchanges();
  const DataBinExtention& query = exchanges[0].request;
  EXPECT_EQ(query.id, ID_REQ_QUERY);
  EXPECT_EQ(query.caption, "AppCustomDataCommunication");
  EXPECT_EQ(query.type, "AppCustomDataCommunication");
  EXPECT_EQ(query.number, 100);
  EXPECT_TRUE(query.children.empty());
  // The recorder copies the answer before filling in any reply, so this is the blank record the
  // polling code handed to the transport.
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
  // The queued record's own id selects the listener, and its first child is what the handler
  // receives as input; the caption therefore sits one level further down.
  queued.id = ID_PIPE_ADD_ENTITY;
  queued.children.emplace_back();
  queued.children[0].caption = "queued on the 3D side";
  reply.children.push_back(queued);
  cad.SetReply(reply);

  ASSERT_TRUE(CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop());
  Poller poller(cad);
  ASSERT_TRUE(WaitForExchanges(cad, 1));
  // An exchange is recorded before its reply is dispatched, so only the join makes sure that the
  // listener has run.
  poller.Unload();
  EXPECT_EQ(collector.seen, "queued on the 3D side");
}

TEST_F(CadLoopTest, IdlePollingThreadAlsoEndsAtUnload) {
  RecordingCad cad;
  Poller poller(cad);
  // Without a started loop no exchange ever comes, so the test waits for the thread itself to
  // enter the cycle.
  ASSERT_TRUE(WaitForPollers(1));
  poller.Unload();
  EXPECT_TRUE(cad.Exchanges().empty());
}

TEST_F(CadLoopTest, ThreadProcedureWithArgumentPollsUntilUnload) {
  int argument = 0;
  // Starts at 1 so that the final 0 can only come from the procedure.
  uint32_t result = 1;
  CCADAsynchEventMng::GetInstance();
  qxvant::Module::Get<PollThreads>();
  std::thread poller([&]() { result = RecordingCad::QueryCallbackMessage(&argument); });
  // Kept in a variable and checked after the join: an assertion that returned here would destroy a
  // joinable std::thread, which terminates the program.
  const bool entered = WaitForPollers(1);
  qxvant::Module::Reset();
  poller.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(result, 0u);
}

#ifndef _WIN32

// The loop holder program, driven through its standard input and output.
class Holder {
 public:
  Holder() {
    int to_child[2];
    int from_child[2];
    // On this early return both streams stay null, and Ask then answers "no holder".
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execl(CAD_LOOP_HOLDER, CAD_LOOP_HOLDER, static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit leaves without running the test program's exit
      // handlers or flushing its copied buffers.
      _exit(127);
    }
    // The parent drops the child's ends; if it kept the write end of the answer pipe, fgets would
    // never see end of file after the child's death.
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }
  ~Holder() {
    // The pipes are closed before the wait, so that a child still reading its input meets the end
    // of it.
    if (in_ != nullptr) fclose(in_);
    if (out_ != nullptr) fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  std::string Ask(const char* command) {
    if (in_ == nullptr || out_ == nullptr) return "no holder";
    fprintf(in_, "%s\n", command);
    // Without the flush the command would stay in the stdio buffer while fgets blocks waiting for
    // an answer to it.
    fflush(in_);
    char line[64] = {0};
    if (fgets(line, sizeof line, out_) == nullptr) return "no answer";
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
  }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Waiting here makes sure the process is gone before the test goes on, and clearing the pid
    // keeps the destructor from waiting for it a second time.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

TEST_F(CadLoopTest, TwoProcessesContendForTheLoop) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  Holder other;
  ASSERT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(other.Ask("start"), "busy");

  cad.StopGetVantMessageLoop();
  EXPECT_EQ(other.Ask("start"), "started");
  EXPECT_FALSE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingCad::GetQueryStepOfMiliSecond(), 2000u);

  EXPECT_EQ(other.Ask("stop"), "stopped");
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();

  // A holder that is killed gives the lock up with its process.
  EXPECT_EQ(other.Ask("start"), "started");
  EXPECT_FALSE(cad.StartGetVantMessageLoop());
  other.Kill();
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  cad.StopGetVantMessageLoop();
}

#endif  // _WIN32

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
