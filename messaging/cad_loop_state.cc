#include "messaging/cad_loop_state.h"

#include <chrono>

namespace QxVantAppAsynchCMDManager {

PollThreads::~PollThreads() {
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  wake_.notify_all();
  wake_.wait(lock, [this]() { return running_ == 0; });
}

bool PollThreads::Enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return false;
  ++running_;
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
