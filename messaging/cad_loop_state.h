// The CAD side's module-wide polling state: the two machine-wide named locks,
// the loop flag, and the watch over running polling threads.
//
// CadLoopState is created (its locks opened, not held) when the module loads.
// The flag is atomic: the polling thread reads it while any thread starts or
// stops the loop. PollThreads lets the module's unload end every polling
// cycle, so that no thread is left running the module's code.
#ifndef QXVANT_MESSAGING_CAD_LOOP_STATE_H_
#define QXVANT_MESSAGING_CAD_LOOP_STATE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sync.h"
#include "platform/thread_exit.h"

namespace QxVantAppAsynchCMDManager {

struct CadLoopState {
  static constexpr const char* kLoopMutexName = "CCADAsynchMsgMng-MessageLoop";
  static constexpr const char* kSendMutexName = "CCADAsynchMsgMng-sendMsgMutex";

  CadLoopState() : loop_mutex(kLoopMutexName), send_mutex(kSendMutexName) {}

  platform::NamedMutex loop_mutex;
  // Opened for other processes that look for it; nothing waits on it here.
  platform::NamedMutex send_mutex;
  // True while this process holds loop_mutex.
  std::atomic<bool> looping{false};
  // Serialises Start and Stop so the flag and the lock change together.
  std::mutex start_stop;
};

class PollThreads {
 public:
  PollThreads() = default;
  // Ends every polling cycle, waits until no thread is inside one and then
  // until each of those threads has ended (bounded): a thread that said it
  // left still returns through the module's code, which the unload is about
  // to unmap.
  ~PollThreads();
  PollThreads(const PollThreads&) = delete;
  PollThreads& operator=(const PollThreads&) = delete;

  // Registers a polling thread; false once the module unloads.
  bool Enter();
  void Leave();
  // Sleeps `ms` milliseconds; false (at once) when the module unloads.
  bool Sleep(uint32_t ms);
  // How many threads are inside a polling cycle.
  int Running();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
  int running_ = 0;
  // Every thread that entered, to wait for its end at unload.
  std::vector<platform::ThreadExitMark> entered_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_CAD_LOOP_STATE_H_
