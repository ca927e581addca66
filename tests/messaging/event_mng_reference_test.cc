// Both exported registries against a model of the registry written out from
// its operations: seeded random sequences of add, remove, pause, clear, copy
// and event ID changes, each followed by a dispatch through the manager.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "module/module.h"
#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

// Both handlers do the same: they append the listener's index to the shared log and return the
// current answer, so the log gives the order of calls for either kind of request. The log belongs
// to the test and must outlive every dispatch.
class Answering3D : public CVantAsynchEventListener {
 public:
  Answering3D(int i, const QxVant::ID& id, std::vector<int>* calls) : CVantAsynchEventListener(id), index(i), log(calls) {}
  bool OnCustomData(const DataBinExtention&, DataBinExtention&) override {
    log->push_back(index);
    return answer;
  }
  bool OnNotify(const DataBinExtention&) override {
    log->push_back(index);
    return answer;
  }
  int index;
  bool answer = false;
  std::vector<int>* log;
};

class AnsweringCad : public CCADAsynchEventListener {
 public:
  explicit AnsweringCad(const QxVant::ID& id) : CCADAsynchEventListener(id) {}
  bool OnCustomData(const DataBinExtention&, DataBinExtention&) override { return true; }
};

// The listener is an index into the test's listener vector. The same index may occur in several
// entries, each with its own pause flag, because the registry accepts a listener more than once.
struct Entry {
  int listener;
  bool paused;
};

// With just two ids, listeners often share one and a random address often has several candidates.
const QxVant::ID kIds[] = {QxVant::IdFromText("{00000001-0000-0000-0000-000000000000}"),
                           QxVant::IdFromText("{00000002-0000-0000-0000-000000000000}")};

template <typename Registry, typename Listener>
void ExpectEntries(const Registry& registry, const std::vector<Entry>& model,
                   const std::vector<std::unique_ptr<Listener>>& listeners, const std::string& where) {
  const auto& entries = registry.Entries();
  // A size mismatch has to end the comparison before the loop indexes past the shorter list. It
  // leaves only this helper, so the caller checks for failures itself.
  ASSERT_EQ(entries.size(), model.size()) << where;
  for (std::size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(entries[i].listener, listeners[model[i].listener].get()) << where << " entry " << i;
    EXPECT_EQ(entries[i].paused, model[i].paused) << where << " entry " << i;
  }
}

TEST(EventMngReferenceTest, RandomOperationSequencesKeepOrderPausesAndDispatch) {
  // The fixed seed makes a failing round and step come up again on the next run.
  std::mt19937 rng(7);
  qxvant::Module::Reset();
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  for (int round = 0; round < 400; ++round) {
    // The manager outlives the rounds but the listeners do not, so the previous round's pointers
    // must go before anything is dispatched.
    ASSERT_TRUE(manager.ClearListener());
    std::vector<int> log;
    std::vector<std::unique_ptr<Answering3D>> listeners;
    for (int i = 0; i < 4; ++i) listeners.push_back(std::make_unique<Answering3D>(i, kIds[rng() % 2], &log));
    std::vector<Entry> model;
    // Both copies start empty, so a restore drawn before any save simply empties the registry and
    // the model.
    CEventMngTemplate<CVantAsynchEventListener> saved;
    std::vector<Entry> saved_model;
    for (int step = 0; step < 30; ++step) {
      const int l = static_cast<int>(rng() % 4);
      Answering3D* listener = listeners[l].get();
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      // Adding takes two of the nine draws and removing one, so the lists tend to grow and to hold
      // duplicates.
      switch (rng() % 9) {
        case 0:
        case 1:
          ASSERT_TRUE(manager.AddListener(listener));
          model.push_back({l, false});
          break;
        case 2:
          ASSERT_FALSE(manager.AddListener(nullptr));
          break;
        case 3:
          // Removal reports success even when the listener has no entry. Only its first entry
          // goes: removing 2 from 2, 0, 2 leaves 0, 2.
          ASSERT_TRUE(manager.RemoveListener(listener));
          for (auto it = model.begin(); it != model.end(); ++it) {
            if (it->listener == l) {
              model.erase(it);
              break;
            }
          }
          break;
        case 4: {
          const bool pause = rng() % 2 == 0;
          // Only the first entry of the listener changes, even if it already has the wanted state;
          // a second entry of a paused listener still receives dispatches.
          ASSERT_TRUE(manager.PauseListener(pause, listener));
          for (Entry& entry : model) {
            if (entry.listener == l) {
              entry.paused = pause;
              break;
            }
          }
          break;
        }
        case 5: {
          const bool pause = rng() % 2 == 0;
          // A null listener addresses all entries, and each flag is set to the given value, not
          // toggled.
          ASSERT_TRUE(manager.PauseListener(pause, nullptr));
          for (Entry& entry : model) entry.paused = pause;
          break;
        }
        case 6:
          if (rng() % 4 == 0) {
            ASSERT_TRUE(manager.ClearListener());
            model.clear();
          } else {
            // The model needs no update here: the id lives in the listener, and the dispatch must
            // go by its value at that moment.
            listener->SetEventId(kIds[rng() % 2]);
          }
          break;
        case 7:
          // A copy holds the same entries and goes its own way afterwards;
          // assigning it back restores them.
          if (rng() % 2 == 0) {
            // Only the registry part of the manager is copied. Event ids and answers stay with the
            // shared listeners, so a later restore brings back entries and pauses but not those.
            saved = manager;
            saved_model = model;
          } else {
            // The cast selects the registry's own assignment, leaving the rest of the manager
            // alone.
            static_cast<CEventMngTemplate<CVantAsynchEventListener>&>(manager) = saved;
            model = saved_model;
          }
          break;
        default:
          listener->answer = !listener->answer;
          break;
      }
      ExpectEntries(manager, model, listeners, where);

      const QxVant::ID address = kIds[rng() % 2];
      std::vector<int> want;
      bool handled = false;
      // The walk goes in order of registration and stops at the first listener that answers true.
      // With 0, 1 and 2 all matching and only 1 answering true, the log must read 0, 1.
      for (const Entry& entry : model) {
        if (entry.paused || !(listeners[entry.listener]->GetEventId() == address)) continue;
        want.push_back(entry.listener);
        if (listeners[entry.listener]->answer) {
          handled = true;
          break;
        }
      }
      DataBinExtention request;
      // The outer id is the kind of request, the first child's id is the address, and that child's
      // own first child is the record for the handler.
      request.id = (rng() % 2) ? ID_REQ_CUSTOM_DATA : ID_REQ_NOTIFY;
      request.children.resize(1);
      request.children[0].id = address;
      request.children[0].children.resize(1);
      DataBinExtention answer;
      log.clear();
      // The dispatch returns true even when no listener took the request; the outcome is in the
      // answer's id.
      ASSERT_TRUE(manager.ReceiveMsgDispatch(request, answer));
      EXPECT_EQ(log, want) << where;
      if (request.id == ID_REQ_CUSTOM_DATA) {
        EXPECT_TRUE(answer.id == (handled ? ID_REPLY_HANDLED : ID_REPLY_UNHANDLED)) << where;
      } else {
        // An unhandled notification leaves the id blank, whereas unhandled custom data gets a
        // reply id of its own.
        EXPECT_TRUE(answer.id == (handled ? ID_REPLY_DONE : QxVant::ID())) << where;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  qxvant::Module::Reset();
}

// A handler must not change the registry that dispatches to it; one that
// does anyway (adds enough entries to move the storage, removes itself,
// clears everything) must not bring the dispatch down, and its changes stand.
TEST(EventMngReferenceTest, HandlerThatChangesTheRegistryDoesNotBreakTheDispatch) {
  qxvant::Module::Reset();
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  std::vector<int> log;
  // Its id differs from the address used below, so the added entries lengthen the registry without
  // ever being called.
  Answering3D filler(9, kIds[1], &log);
  class Meddling : public CVantAsynchEventListener {
   public:
    Meddling(const QxVant::ID& id, CVantAsynchMsgMng& m, Answering3D& f, int what)
        : CVantAsynchEventListener(id), manager_(m), filler_(f), what_(what) {}
    bool OnCustomData(const DataBinExtention&, DataBinExtention&) override { return Meddle(); }
    bool OnNotify(const DataBinExtention&) override { return Meddle(); }

   private:
    bool Meddle() {
      if (what_ == 0) {
        for (int i = 0; i < 1000; ++i) manager_.AddListener(&filler_);
      } else if (what_ == 1) {
        manager_.RemoveListener(this);
      } else {
        manager_.ClearListener();
      }
      // False keeps the dispatch going after the registry has changed under it, which is the
      // situation under test.
      return false;
    }
    CVantAsynchMsgMng& manager_;
    Answering3D& filler_;
    int what_;
  };
  for (int what = 0; what < 3; ++what) {
    ASSERT_TRUE(manager.ClearListener());
    Meddling meddling(kIds[0], manager, filler, what);
    Answering3D after(1, kIds[0], &log);
    after.answer = true;
    manager.AddListener(&meddling);
    manager.AddListener(&after);
    // The registry is not refilled between the two kinds, so the second dispatch meets whatever
    // the first one left.
    for (const QxVant::ID& kind : {ID_REQ_CUSTOM_DATA, ID_REQ_NOTIFY}) {
      DataBinExtention request;
      request.id = kind;
      request.children.resize(1);
      request.children[0].id = kIds[0];
      request.children[0].children.resize(1);
      DataBinExtention answer;
      EXPECT_TRUE(manager.ReceiveMsgDispatch(request, answer)) << what;
    }
    const auto& entries = manager.Entries();
    if (what == 0) {
      // Two initial entries plus 1000 added in each of the two dispatches.
      EXPECT_EQ(entries.size(), 2002u);
    } else if (what == 1) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].listener, &after);
    } else {
      // The first dispatch emptied the registry, so the second ran on an empty one and still
      // returned true.
      EXPECT_TRUE(entries.empty());
    }
    // Both listeners are locals of this pass, so their pointers have to leave the registry before
    // they are destroyed.
    manager.ClearListener();
  }
  qxvant::Module::Reset();
}

// The CAD side's instantiation keeps the same rules: null refused, order,
// first entry only for remove and pause, copies share the listeners.
TEST(EventMngReferenceTest, CadRegistryFollowsTheSameRules) {
  AnsweringCad a(kIds[0]);
  AnsweringCad b(kIds[1]);
  CEventMngTemplate<CCADAsynchEventListener> registry;
  EXPECT_TRUE(registry.PauseListener(true, nullptr));
  EXPECT_FALSE(registry.AddListener(nullptr));
  EXPECT_TRUE(registry.Entries().empty());
  EXPECT_TRUE(registry.AddListener(&a));
  EXPECT_TRUE(registry.AddListener(&b));
  EXPECT_TRUE(registry.AddListener(&a));
  // The entries are now a, b, a, and only the first is paused.
  EXPECT_TRUE(registry.PauseListener(true, &a));
  // Taken before the removal, so the copy keeps three entries with the first paused, whatever
  // happens to the original.
  CEventMngTemplate<CCADAsynchEventListener> copy(registry);
  EXPECT_TRUE(registry.RemoveListener(&a));
  ASSERT_EQ(registry.Entries().size(), 2u);
  EXPECT_EQ(registry.Entries()[0].listener, &b);
  EXPECT_EQ(registry.Entries()[1].listener, &a);
  // The paused first entry was the one removed; the remaining entry of the same listener was never
  // paused.
  EXPECT_FALSE(registry.Entries()[1].paused);
  ASSERT_EQ(copy.Entries().size(), 3u);
  EXPECT_EQ(copy.Entries()[0].listener, &a);
  EXPECT_TRUE(copy.Entries()[0].paused);
  EXPECT_TRUE(registry.ClearListener());
  EXPECT_TRUE(registry.Entries().empty());
  EXPECT_EQ(copy.Entries().size(), 3u);
  EXPECT_TRUE(a.GetEventId() == kIds[0]);  // the registry owns nothing
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
