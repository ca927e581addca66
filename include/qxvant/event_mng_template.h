// CEventMngTemplate<T>: an ordered registry of listeners, the base of both
// message managers.
//
// Entries keep insertion order; the same listener may appear in several
// entries. The registry never owns its listeners. It has no lock: adding,
// removing, pausing and clearing must not overlap a dispatch over it.
//
//   CEventMngTemplate<CVantAsynchEventListener> registry;
//   registry.AddListener(&listener);
//   registry.PauseListener(true, &listener);  // first entry only
#ifndef QXVANT_EVENT_MNG_TEMPLATE_H_
#define QXVANT_EVENT_MNG_TEMPLATE_H_

#include <cstddef>
#include <vector>

#include "qxvant/export.h"
#include "qxvant/string_abi.h"

namespace QxVantAppAsynchCMDManager {

template <typename T>
class CEventMngTemplate {
 public:
  struct Entry {
    T* listener;
    bool paused;
  };

  // Every member is defined below the class, not in it: the exported
  // instantiations then carry each one (members defined in the class body
  // are inline, and stay hidden or unexported from the module).
  CEventMngTemplate();
  CEventMngTemplate(const CEventMngTemplate& other);
  CEventMngTemplate& operator=(const CEventMngTemplate& other);
  virtual ~CEventMngTemplate();

  // Appends an unpaused entry. False (and no change) for null.
  bool AddListener(T* listener);
  // Removes the first entry holding `listener`, if any. Always true.
  bool RemoveListener(T* listener);
  // Removes every entry. True.
  bool ClearListener();
  // Null listener: every entry; else the first entry holding it. Always true.
  bool PauseListener(bool pause, T* listener);

  const std::vector<Entry>& Entries() const;

 protected:
  // Walks the entries in order, skipping paused ones, calling `call` on each
  // listener whose event ID equals `id`; stops at the first that answers true.
  template <typename Id, typename Call>
  bool Dispatch(const Id& id, Call&& call) const {
    // Index loop: a handler must not change the registry, but an index keeps
    // a misbehaving one from invalidating our iterator.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry entry = entries_[i];
      if (entry.paused || !(entry.listener->GetEventId() == id)) continue;
      if (call(*entry.listener)) return true;
    }
    return false;
  }

 private:
  std::vector<Entry> entries_;
};

template <typename T>
CEventMngTemplate<T>::CEventMngTemplate() = default;
template <typename T>
CEventMngTemplate<T>::CEventMngTemplate(const CEventMngTemplate& other) = default;
template <typename T>
CEventMngTemplate<T>& CEventMngTemplate<T>::operator=(const CEventMngTemplate& other) = default;
template <typename T>
CEventMngTemplate<T>::~CEventMngTemplate() = default;

template <typename T>
bool CEventMngTemplate<T>::AddListener(T* listener) {
  if (listener == nullptr) return false;
  entries_.push_back(Entry{listener, false});
  return true;
}

template <typename T>
bool CEventMngTemplate<T>::RemoveListener(T* listener) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->listener == listener) {
      entries_.erase(it);
      break;
    }
  }
  return true;
}

template <typename T>
bool CEventMngTemplate<T>::ClearListener() {
  entries_.clear();
  return true;
}

template <typename T>
bool CEventMngTemplate<T>::PauseListener(bool pause, T* listener) {
  for (Entry& entry : entries_) {
    if (listener == nullptr) {
      entry.paused = pause;
    } else if (entry.listener == listener) {
      entry.paused = pause;
      break;
    }
  }
  return true;
}

template <typename T>
const std::vector<typename CEventMngTemplate<T>::Entry>& CEventMngTemplate<T>::Entries() const {
  return entries_;
}

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_EVENT_MNG_TEMPLATE_H_
