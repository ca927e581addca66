// The module: every module-wide object of the plug-in, reachable through one
// seam.
//
// Created when the library loads and destroyed when it unloads. Singletons
// (message managers, listeners, store, label manager, pipe command) are made
// on their first Get<T>() and destroyed newest first. Tests start from a fresh
// module with Reset().
//
//   auto& store = qxvant::Module::Get<CPipeDataStore>();
//   const QxVant::APP::HostBlock& host = qxvant::Module::Host();
#ifndef QXVANT_MODULE_MODULE_H_
#define QXVANT_MODULE_MODULE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qxvant/host_interfaces.h"

namespace qxvant {

// The client size of the host's main window; 1024 x 768 until refreshed.
struct ViewMetrics {
  int32_t width = 1024;
  int32_t height = 768;
};

class Module {
 public:
  // The single instance of T, created on first use. T's constructor may be
  // private if T befriends qxvant::Module.
  //
  // Once made, an instance is found with one load and no lock: the send
  // pool is reached on every send, from any thread.
  template <typename T>
  static T& Get() {
    std::atomic<void*>& cached = Cached<T>();
    if (void* object = cached.load(std::memory_order_acquire)) return *static_cast<T*>(object);
    Module& module = Instance();
    std::lock_guard<std::mutex> guard(module.mutex_);
    void*& slot = module.Slot(Key<T>());
    if (slot == nullptr) {
      T* object = new T();
      slot = object;
      module.destroyers_.push_back([object]() { delete object; });
    }
    if (cached.load(std::memory_order_relaxed) == nullptr) {
      module.cached_.push_back(&cached);
      cached.store(slot, std::memory_order_release);
    }
    return *static_cast<T*>(slot);
  }

  // True when T's instance exists.
  template <typename T>
  static bool Exists() {
    Module& module = Instance();
    std::lock_guard<std::mutex> guard(module.mutex_);
    return module.Slot(Key<T>()) != nullptr;
  }

  // The module's copy of the host block; all null until entry code 3.
  static QxVant::APP::HostBlock& Host();
  static ViewMetrics& Metrics();
  // Refreshes Metrics() from the host's main window (0 x 0 without one).
  static void RefreshViewMetrics();

  // Registers `create`, which makes an object that must exist from the
  // moment the library loads, and runs it at once; Reset runs every
  // registered one again. For a static registrar in the object's own file,
  // so that the module names no type of the folders above it:
  //   [[maybe_unused]] const bool kAtLoad = qxvant::Module::CreateAtLoad<SendPool>();
  static bool AddLoadTimeObject(void (*create)());
  template <typename T>
  static bool CreateAtLoad() {
    return AddLoadTimeObject([] { Get<T>(); });
  }

  // Destroys every module-wide object, newest first, and restores the state
  // of a freshly loaded module (its load-time objects made again).
  static void Reset();

  ~Module();

 private:
  Module() = default;
  static Module& Instance();

  template <typename T>
  static const void* Key() {
    static const char key = 0;
    return &key;
  }
  // T's instance once made, null again after Reset. Trivially destructible:
  // it outlives nothing it points to.
  template <typename T>
  static std::atomic<void*>& Cached() {
    static std::atomic<void*> cached{nullptr};
    return cached;
  }
  void*& Slot(const void* key);
  void DestroyAll();

  std::mutex mutex_;
  std::vector<std::pair<const void*, void*>> slots_;
  std::vector<std::function<void()>> destroyers_;
  std::vector<std::atomic<void*>*> cached_;  // the Cached<T>() that are set
  std::vector<void (*)()> load_time_;  // in registration order
  QxVant::APP::HostBlock host_;
  ViewMetrics metrics_;
};

}  // namespace qxvant

#endif  // QXVANT_MODULE_MODULE_H_
