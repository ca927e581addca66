// The real shared library, loaded and unloaded again and again in one
// process: each load starts fresh, and each unload leaves no registration
// with the host, no thread, no open lock file, no held lock and no growing
// memory behind, also with a CAD polling thread inside the library.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/message_ids.h"

namespace {

using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;

// Keeps the registrations the plug-in holds with the host, as a host does.
class Messages : public QxVant::APP::IHostMessageSystem {
 public:
  bool PostMessage(const HostMessage&, int32_t&) override { return true; }
  bool AddRegistration(const ListenerRegistration& registration) override {
    registrations.push_back(registration);
    return true;
  }
  bool RemoveRegistration(const QxVant::ID& id) override {
    for (auto it = registrations.begin(); it != registrations.end();) {
      it = it->id == id ? registrations.erase(it) : it + 1;
    }
    return true;
  }
  std::vector<ListenerRegistration> registrations;
};

int CountEntries(const char* dir) {
  int count = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(d);
  }
  return count;
}

// The threads and open files of this process (the directory scan's own
// descriptor is counted alike each time).
struct ProcessState {
  int threads = CountEntries("/proc/self/task");
  int files = CountEntries("/proc/self/fd");
};

// Resident memory of this process, in kB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The exported members of the CAD-side manager, reached through the loaded
// copy as the CAD program reaches them (non-virtual members take the object
// as their first argument).
using GetInstanceFn = void* (*)();
using LoopFn = bool (*)(void*);
using ThreadProcFn = uint32_t (*)(void*);
constexpr const char* kCadGetInstance = "_ZN25QxVantAppAsynchCMDManager18CCADAsynchEventMng11GetInstanceEv";
constexpr const char* kCadStart = "_ZN25QxVantAppAsynchCMDManager18CCADAsynchEventMng23StartGetVantMessageLoopEv";
constexpr const char* kCadThreadProc =
    "_ZN25QxVantAppAsynchCMDManager18CCADAsynchEventMng20QueryCallbackMessageEPv";

bool LoopLockIsFree() {
  platform::NamedMutex probe("CCADAsynchMsgMng-MessageLoop");
  return probe.TryLock(1);
}

// The scheduler's state letter of thread `tid` of this process ('S' while
// it sleeps), or 0 when it is gone.
char ThreadState(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

// A thread running the loaded copy's polling procedure, as the CAD program
// starts it; joined after the unload, which must end it.
class PollingThread {
 public:
  explicit PollingThread(ThreadProcFn procedure) {
    thread_ = std::thread([this, procedure]() {
      tid_.store(static_cast<long>(syscall(SYS_gettid)));
      int argument = 0;
      result_.store(procedure(&argument));
    });
  }
  // True once the thread sleeps inside its polling cycle.
  bool WaitUntilPolling() {
    for (int i = 0; i < 20000; ++i) {
      const long tid = tid_.load();
      if (tid != 0 && ThreadState(tid) == 'S') return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }
  uint32_t Join() {
    thread_.join();
    return result_.load();
  }

 private:
  std::thread thread_;
  std::atomic<long> tid_{0};
  std::atomic<uint32_t> result_{1};
};

struct RoundOptions {
  bool polling_thread = false;
  bool query_and_loop = true;
  // The loop lock is machine-wide: over many rounds another program's test
  // may hold it for a while, so only the short run checks it.
  bool check_loop_lock = true;
};

void LoadUseAndUnload(int round, const RoundOptions& options = RoundOptions()) {
  SCOPED_TRACE("load " + std::to_string(round));
  const ProcessState before;
  if (options.check_loop_lock) {
    ASSERT_TRUE(LoopLockIsFree());
  }

  void* library = dlopen(QXVANT_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<bool (*)(EntryCommand*)>(dlsym(library, "QxVantAPPEntryPoint"));
  auto get_cad = reinterpret_cast<GetInstanceFn>(dlsym(library, kCadGetInstance));
  auto start_loop = reinterpret_cast<LoopFn>(dlsym(library, kCadStart));
  auto poll = reinterpret_cast<ThreadProcFn>(dlsym(library, kCadThreadProc));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(get_cad, nullptr);
  ASSERT_NE(start_loop, nullptr);
  ASSERT_NE(poll, nullptr);

  int32_t value = 0;
  EntryCommand ask{4, &value};
  EXPECT_TRUE(entry(&ask));
  EXPECT_EQ(value, 116);

  Messages messages;
  QxVant::APP::HostBlock block;
  block.entries[6] = static_cast<QxVant::APP::IHostMessageSystem*>(&messages);
  EntryCommand bind{3, &block};
  EXPECT_TRUE(entry(&bind));
  EntryCommand fill{1, nullptr};
  EXPECT_TRUE(entry(&fill));
  // A fresh module each time: exactly the four registrations of this load.
  ASSERT_EQ(messages.registrations.size(), 4u);

  if (options.query_and_loop) {
    // The command listener answers a query through the loaded copy.
    Qx3DViewAPI::DataBinExtention exchange;
    exchange.children.resize(2);
    exchange.children[0].id = QxVantAppAsynchCMDManager::ID_REQ_QUERY;
    HostMessage command;
    command.eventCode = QxVantAppAsynchCMDManager::kEventCommand;
    command.data = &exchange;
    EXPECT_TRUE(messages.registrations[0].listener->OnEvent(command, nullptr));
    EXPECT_EQ(exchange.children[1].id, QxVantAppAsynchCMDManager::ID_REPLY_DONE);

    // The CAD side's loop, taken and left held at unload.
    const bool started = start_loop(get_cad());
    if (options.check_loop_lock) {
      EXPECT_TRUE(started);
      EXPECT_FALSE(LoopLockIsFree());
    }
  }

  std::unique_ptr<PollingThread> poller;
  if (options.polling_thread) {
    poller = std::make_unique<PollingThread>(poll);
    ASSERT_TRUE(poller->WaitUntilPolling());
  }

  EntryCommand unbind{2, nullptr};
  EXPECT_TRUE(entry(&unbind));
  EXPECT_TRUE(messages.registrations.empty());

  // The unload ends the polling cycle and lets go only once the thread is
  // out of the library's code: returning through unmapped code would crash.
  EXPECT_EQ(dlclose(library), 0);
  if (poller) {
    EXPECT_EQ(poller->Join(), 0u);
  }
  EXPECT_EQ(dlopen(QXVANT_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";

  const ProcessState after;
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.files, before.files);
  if (options.check_loop_lock) {
    EXPECT_TRUE(LoopLockIsFree());
  }
}

TEST(ModuleUnload, LoadingTwiceInOneProcessStartsFreshAndLeavesNothingBehind) {
  LoadUseAndUnload(1);
  LoadUseAndUnload(2);
}

TEST(ModuleUnload, HundredRoundsLeaveNoThreadFileRegistrationOrGrowingMemory) {
  long resident_at_10 = 0;
  for (int round = 1; round <= 100; ++round) {
    LoadUseAndUnload(round, RoundOptions{true, true, false});
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
    if (round == 10) resident_at_10 = ResidentKb();
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed memory aside on purpose: no measure there.
  (void)resident_at_10;
#else
  EXPECT_LE(ResidentKb(), resident_at_10 + 1024);
#endif
}

// Each round unloads while a polling thread sleeps in the library. On one
// core the thread that the unload woke is often put aside right after it
// said it left, before it returned out of the library's code.
TEST(ModuleUnload, UnloadWithAPollingThreadOnOneCoreNeverCrashes) {
  cpu_set_t one_core;
  CPU_ZERO(&one_core);
  cpu_set_t current;
  ASSERT_EQ(sched_getaffinity(0, sizeof current, &current), 0);
  int core = 0;
  while (core < CPU_SETSIZE && !CPU_ISSET(core, &current)) ++core;
  CPU_SET(core, &one_core);
  ASSERT_EQ(sched_setaffinity(0, sizeof one_core, &one_core), 0);
  for (int round = 1; round <= 1000; ++round) {
    LoadUseAndUnload(round, RoundOptions{true, false, false});
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) break;
  }
  sched_setaffinity(0, sizeof current, &current);
}

}  // namespace
