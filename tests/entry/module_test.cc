// The real shared library, loaded and unloaded twice in one process: each
// load starts fresh, and each unload leaves no registration with the host,
// no thread, no open lock file and no held lock behind.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// The exported members of the CAD-side manager, reached through the loaded
// copy as the CAD program reaches them (non-virtual members take the object
// as their first argument).
using GetInstanceFn = void* (*)();
using LoopFn = bool (*)(void*);
constexpr const char* kCadGetInstance = "_ZN25QxVantAppAsynchCMDManager18CCADAsynchEventMng11GetInstanceEv";
constexpr const char* kCadStart = "_ZN25QxVantAppAsynchCMDManager18CCADAsynchEventMng23StartGetVantMessageLoopEv";

bool LoopLockIsFree() {
  platform::NamedMutex probe("CCADAsynchMsgMng-MessageLoop");
  return probe.TryLock(1);
}

void LoadUseAndUnload(int round) {
  SCOPED_TRACE("load " + std::to_string(round));
  const ProcessState before;
  ASSERT_TRUE(LoopLockIsFree());

  void* library = dlopen(QXVANT_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<bool (*)(EntryCommand*)>(dlsym(library, "QxVantAPPEntryPoint"));
  auto get_cad = reinterpret_cast<GetInstanceFn>(dlsym(library, kCadGetInstance));
  auto start_loop = reinterpret_cast<LoopFn>(dlsym(library, kCadStart));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(get_cad, nullptr);
  ASSERT_NE(start_loop, nullptr);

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
  EXPECT_TRUE(start_loop(get_cad()));
  EXPECT_FALSE(LoopLockIsFree());

  EntryCommand unbind{2, nullptr};
  EXPECT_TRUE(entry(&unbind));
  EXPECT_TRUE(messages.registrations.empty());

  EXPECT_EQ(dlclose(library), 0);
  EXPECT_EQ(dlopen(QXVANT_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";

  const ProcessState after;
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.files, before.files);
  EXPECT_TRUE(LoopLockIsFree());
}

TEST(ModuleUnload, LoadingTwiceInOneProcessStartsFreshAndLeavesNothingBehind) {
  LoadUseAndUnload(1);
  LoadUseAndUnload(2);
}

}  // namespace
