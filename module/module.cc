#include "module/module.h"

#include "platform/window.h"

namespace qxvant {

Module& Module::Instance() {
  // A static object of the library: built at load, destroyed at unload.
  static Module module;
  return module;
}

Module::~Module() { DestroyAll(); }

void*& Module::Slot(const void* key) {
  for (auto& slot : slots_) {
    if (slot.first == key) return slot.second;
  }
  slots_.emplace_back(key, nullptr);
  return slots_.back().second;
}

void Module::DestroyAll() {
  // Newest first: later objects may refer to earlier ones. Each destroyer
  // runs without the lock, since a destructor may ask for another object.
  std::vector<std::function<void()>> destroyers;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    destroyers.swap(destroyers_);
  }
  for (auto it = destroyers.rbegin(); it != destroyers.rend(); ++it) (*it)();
  std::lock_guard<std::mutex> guard(mutex_);
  // Forgotten with the slots, not before: a destructor that asks for another
  // object finds it as before.
  for (std::atomic<void*>* cached : cached_) cached->store(nullptr, std::memory_order_release);
  cached_.clear();
  slots_.clear();
}

QxVant::APP::HostBlock& Module::Host() { return Instance().host_; }

ViewMetrics& Module::Metrics() { return Instance().metrics_; }

void Module::RefreshViewMetrics() {
  int32_t width = 0;
  int32_t height = 0;
  if (!platform::MainWindowClientSize(width, height)) {
    width = 0;
    height = 0;
  }
  Instance().metrics_.width = width;
  Instance().metrics_.height = height;
}

void Module::Reset() {
  Module& module = Instance();
  module.DestroyAll();
  module.host_ = QxVant::APP::HostBlock();
  module.metrics_ = ViewMetrics();
  // A freshly loaded module has its load-time objects already.
  std::vector<void (*)()> load_time;
  {
    std::lock_guard<std::mutex> guard(module.mutex_);
    load_time = module.load_time_;
  }
  for (void (*create)() : load_time) create();
}

bool Module::AddLoadTimeObject(void (*create)()) {
  Module& module = Instance();
  {
    std::lock_guard<std::mutex> guard(module.mutex_);
    module.load_time_.push_back(create);
  }
  create();
  return true;
}

}  // namespace qxvant
