#include "messaging/cad_loop_state.h"

#include <chrono>
#include <utility>

namespace QxVantAppAsynchCMDManager {

namespace {

// How long the unload waits for a polling thread, done with its cycle, to
// end. A thread procedure's thread ends as it returns; one that runs on
// elsewhere (not what the procedure is for) holds the unload this long.
constexpr uint32_t kThreadEndWaitMs = 2000;

}  // namespace

PollThreads::~PollThreads() {
  std::vector<platform::ThreadExitMark> entered;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this]() { return running_ == 0; });
    entered = std::move(entered_);
  }
  for (const platform::ThreadExitMark& thread : entered) thread.WaitForExit(kThreadEndWaitMs);
}

bool PollThreads::Enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return false;
  ++running_;
  entered_.push_back(platform::ThreadExitMark::OfCurrentThread());
  return true;
}

void PollThreads::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  --running_;
  wake_.notify_all();
}

bool PollThreads::Sleep(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this]() { return closing_; });
  return !closing_;
}

int PollThreads::Running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

}  // namespace QxVantAppAsynchCMDManager
