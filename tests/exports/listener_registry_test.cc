// The listener registry, the listener bases and the identifiers as another
// plug-in or the CAD program meets them: only the public headers and the
// shared library. Both exported instantiations of the registry are driven
// through the same cases, and dispatch is watched through both managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using M::CCADAsynchEventListener;
using M::CCADAsynchEventMng;
using M::CEventMngTemplate;
using M::CVantAsynchEventListener;
using M::CVantAsynchMsgMng;
using QxVant::ID;
using Record = Qx3DViewAPI::DataBinExtention;

// A listener of either side that answers as told, counts its calls and
// notes its destruction (a registry must never delete it).
template <typename Base>
class ProbeOf : public Base {
 public:
  using Listener = Base;

  // The flag behind destroyed must outlive the probe, since the destructor writes through the
  // pointer. Left at null, destruction simply goes unrecorded.
  explicit ProbeOf(const ID& id, bool answer = true, bool* destroyed = nullptr)
      : Base(id), answer_(answer), destroyed_(destroyed) {}
  ~ProbeOf() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  // The tag is appended, not assigned, and before the answer is given, so a refusing listener
  // leaves its mark as well. When several probes are handed the same output in turn, its type
  // spells the order in which they were asked: "a" refusing and "b" accepting give "ab".
  bool OnCustomData(const Record& input, Record& output) override {
    ++custom_calls;
    output.type += tag;
    last_input = input.caption;
    return answer_;
  }

  int custom_calls = 0;
  // Empty unless a test sets it, in which case the output's type stays as it was.
  std::string tag;
  std::string last_input;

 protected:
  // Protected rather than private because VantProbe::OnNotify gives the same answer.
  bool answer_;

 private:
  bool* destroyed_;
};

using CadProbe = ProbeOf<CCADAsynchEventListener>;

// Adds the notification callback to the probe of the 3D side. Both callbacks share answer_ and
// last_input but count separately, so a test can tell which one a dispatch went through.
class VantProbe : public ProbeOf<CVantAsynchEventListener> {
 public:
  using ProbeOf::ProbeOf;
  // A notification has no output record, so tag plays no part here; only the counter and
  // last_input show that the call came.
  bool OnNotify(const Record& input) override {
    ++notify_calls;
    last_input = input.caption;
    return answer_;
  }

  int notify_calls = 0;
};

// ---- The registry: the same cases for both exported instantiations.

template <typename Probe>
class ExportedRegistry : public ::testing::Test {
 protected:
  using Listener = typename Probe::Listener;
  using Registry = CEventMngTemplate<Listener>;

  // The entries as (listener, paused) pairs, for whole-list comparisons.
  static std::vector<std::pair<Listener*, bool>> Seen(const Registry& registry) {
    // The snapshot keeps order, duplicates and flags, so one comparison with == also catches an
    // entry that moved or a flag that changed on the wrong entry.
    std::vector<std::pair<Listener*, bool>> seen;
    for (const auto& entry : registry.Entries()) seen.emplace_back(entry.listener, entry.paused);
    return seen;
  }

  // The registry cases tell the listeners apart by pointer; the identifiers only satisfy the
  // constructor. As fixture members the probes outlive each registry that a test body creates.
  Probe a_{QxVant::NewId()};
  Probe b_{QxVant::NewId()};
  Probe c_{QxVant::NewId()};
};

using Probes = ::testing::Types<VantProbe, CadProbe>;
// Each TYPED_TEST below runs once per probe type. The fixture is a dependent base there, which is
// why its members need this-> and its types need TestFixture::.
TYPED_TEST_SUITE(ExportedRegistry, Probes);

TYPED_TEST(ExportedRegistry, AddKeepsOrderAndDuplicatesAndRefusesNull) {
  typename TestFixture::Registry registry;
  EXPECT_TRUE(registry.Entries().empty());
  EXPECT_FALSE(registry.AddListener(nullptr));
  EXPECT_TRUE(registry.Entries().empty());

  EXPECT_TRUE(registry.AddListener(&this->a_));
  EXPECT_TRUE(registry.AddListener(&this->b_));
  EXPECT_TRUE(registry.AddListener(&this->a_));
  EXPECT_FALSE(registry.AddListener(nullptr));
  using Seen = decltype(TestFixture::Seen(registry));
  // The extra parentheses around the expected list are needed: the preprocessor does not group by
  // braces and would take the commas as further macro arguments.
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, false}, {&this->b_, false}, {&this->a_, false}}));
}

// Works on the list a, b, a throughout, so that a call reaching the wrong one of the two entries
// for a_ shows in the comparison.
TYPED_TEST(ExportedRegistry, RemoveAndPauseTouchTheFirstEntryOfTheirListenerOnly) {
  typename TestFixture::Registry registry;
  registry.AddListener(&this->a_);
  registry.AddListener(&this->b_);
  registry.AddListener(&this->a_);
  using Seen = decltype(TestFixture::Seen(registry));

  EXPECT_TRUE(registry.PauseListener(true, &this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, true}, {&this->b_, false}, {&this->a_, false}}));
  // Pausing again finds the same (first) entry, not the next one.
  EXPECT_TRUE(registry.PauseListener(true, &this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, true}, {&this->b_, false}, {&this->a_, false}}));

  // A listener that is not registered: true, nothing changes.
  EXPECT_TRUE(registry.RemoveListener(&this->c_));
  EXPECT_TRUE(registry.PauseListener(true, &this->c_));
  // To RemoveListener null is just a pointer that no entry holds. PauseListener differs: there
  // null stands for all entries.
  EXPECT_TRUE(registry.RemoveListener(nullptr));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, true}, {&this->b_, false}, {&this->a_, false}}));

  // The first entry goes together with its pause flag. The a_ that remains is the later entry,
  // which was never paused, hence false in the next comparison.
  EXPECT_TRUE(registry.RemoveListener(&this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->b_, false}, {&this->a_, false}}));
  EXPECT_TRUE(registry.RemoveListener(&this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->b_, false}}));
  // No entry for a_ is left after two removals, and the result is still true: the return value
  // does not tell whether anything was removed.
  EXPECT_TRUE(registry.RemoveListener(&this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->b_, false}}));
}

// Null as the listener addresses the whole list, whatever state the single entries are in. On an
// empty registry the call succeeds and adds nothing.
TYPED_TEST(ExportedRegistry, PauseWithoutAListenerSetsEveryEntry) {
  typename TestFixture::Registry registry;
  EXPECT_TRUE(registry.PauseListener(true, nullptr));
  EXPECT_TRUE(registry.Entries().empty());

  registry.AddListener(&this->a_);
  registry.AddListener(&this->b_);
  registry.AddListener(&this->a_);
  registry.PauseListener(false, &this->b_);  // already running: stays so
  using Seen = decltype(TestFixture::Seen(registry));
  EXPECT_TRUE(registry.PauseListener(true, nullptr));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, true}, {&this->b_, true}, {&this->a_, true}}));
  // Resuming by pointer also stops at the first match: the second entry for a_ stays paused. The
  // list is now mixed, which makes the resume of all entries below a real change for two of them
  // and none for the first.
  EXPECT_TRUE(registry.PauseListener(false, &this->a_));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, false}, {&this->b_, true}, {&this->a_, true}}));
  EXPECT_TRUE(registry.PauseListener(false, nullptr));
  EXPECT_EQ(TestFixture::Seen(registry), (Seen{{&this->a_, false}, {&this->b_, false}, {&this->a_, false}}));
}

TYPED_TEST(ExportedRegistry, CopiesShareTheListenersAndKeepTheFlags) {
  typename TestFixture::Registry registry;
  registry.AddListener(&this->a_);
  registry.AddListener(&this->b_);
  registry.PauseListener(true, &this->b_);
  using Seen = decltype(TestFixture::Seen(registry));
  const Seen before{{&this->a_, false}, {&this->b_, true}};

  // A copy has its own entry list with the same listener pointers. Adding c_ and pausing a_ in the
  // copy would both show in the source if the lists were shared.
  typename TestFixture::Registry copy(registry);
  EXPECT_EQ(TestFixture::Seen(copy), before);
  copy.AddListener(&this->c_);
  copy.PauseListener(true, &this->a_);
  EXPECT_EQ(TestFixture::Seen(registry), before);

  typename TestFixture::Registry assigned;
  // The target starts with an entry of its own to show that assignment replaces the list: c_ must
  // be gone afterwards, not followed by a_ and b_.
  assigned.AddListener(&this->c_);
  assigned = registry;
  EXPECT_EQ(TestFixture::Seen(assigned), before);
  assigned.ClearListener();
  EXPECT_EQ(TestFixture::Seen(registry), before);
}

TYPED_TEST(ExportedRegistry, NeitherClearingNorDestroyingDeletesAListener) {
  bool destroyed = false;
  {
    // The nesting of the scopes matters: the registry ends first, then the listener, and the flag
    // is outermost so that it can still be read after both.
    TypeParam listener(QxVant::NewId(), true, &destroyed);
    {
      typename TestFixture::Registry registry;
      registry.AddListener(&listener);
      registry.AddListener(&listener);
      EXPECT_TRUE(registry.ClearListener());
      EXPECT_TRUE(registry.Entries().empty());
      EXPECT_TRUE(registry.ClearListener());
      // After an add and remove pair, one more add leaves an entry in place, so the registry is
      // destroyed while it still holds the listener.
      registry.AddListener(&listener);
      registry.RemoveListener(&listener);
      registry.AddListener(&listener);
    }
    EXPECT_FALSE(destroyed);
    // None of the registry's own operations may call back into a listener; only a dispatch does.
    EXPECT_EQ(listener.custom_calls, 0);
  }
  EXPECT_TRUE(destroyed);
}

// ---- The listener bases.

TEST(ExportedListenerBases, EventIdsAreSetCopiedAndReplaced) {
  const ID first = QxVant::NewId();
  const ID second = QxVant::NewId();
  VantProbe vant(first);
  CadProbe cad(first);
  EXPECT_EQ(vant.GetEventId(), first);
  EXPECT_EQ(cad.GetEventId(), first);
  vant.SetEventId(second);
  cad.SetEventId(second);
  EXPECT_EQ(vant.GetEventId(), second);
  EXPECT_EQ(cad.GetEventId(), second);

  // The copies are made through the probe's implicit copy constructor, which hands the base part
  // to the exported base class.
  VantProbe vant_copy(vant);
  EXPECT_EQ(vant_copy.GetEventId(), second);
  VantProbe vant_assigned(first);
  // The cast selects the base class's assignment, so just the base part, with its event
  // identifier, is replaced. The probe's own counters and answer stay as they are.
  static_cast<CVantAsynchEventListener&>(vant_assigned) = vant;
  EXPECT_EQ(vant_assigned.GetEventId(), second);
  CadProbe cad_assigned(first);
  static_cast<CCADAsynchEventListener&>(cad_assigned) = cad;
  EXPECT_EQ(cad_assigned.GetEventId(), second);
}

// ---- Dispatch through the 3D-side manager.

Record CustomDataFor(const ID& address, const std::string& caption, const ID& kind = M::ID_REQ_CUSTOM_DATA) {
  // Builds the three levels a request has: the outer record carries the kind, its child the
  // address, and the grandchild the payload that a listener receives as input. A notification uses
  // the same shape with another kind.
  Record payload;
  payload.caption = caption;
  Record addressed;
  addressed.id = address;
  addressed.children.push_back(payload);
  Record request;
  request.id = kind;
  request.children.push_back(addressed);
  return request;
}

// The listeners a test enters into the module's registry leave it again,
// whatever the test's outcome.
class ExportedDispatch : public ::testing::Test {
 protected:
  // A listener entered twice is also noted twice, so that TearDown makes one removal for each
  // entry. The ASSERT ends this helper alone, not the calling test, and a listener that was
  // refused is not noted.
  void Enter(CVantAsynchEventListener* listener) {
    ASSERT_TRUE(manager_.AddListener(listener));
    entered_.push_back(listener);
  }
  // Each call removes one entry. Where a test has already removed an entry itself, the surplus
  // call finds nothing and changes nothing.
  void TearDown() override {
    for (CVantAsynchEventListener* listener : entered_) manager_.RemoveListener(listener);
  }
  // The answer's kind and the output record's caption after one exchange.
  std::pair<ID, std::string> Exchange(const Record& request, bool expected_result = true) {
    Record answer;
    EXPECT_EQ(manager_.ReceiveMsgDispatch(request, answer), expected_result);
    std::string caption;
    // An answer of any other shape yields an empty caption instead of an access past the end of a
    // list.
    if (answer.children.size() == 1 && answer.children[0].children.size() == 1) {
      caption = answer.children[0].children[0].caption;
    }
    return {answer.id, caption};
  }

  // The manager is the module's single instance, so its registry and pool carry over from one test
  // to the next. The address, by contrast, is new for each test, which keeps one test's requests
  // away from another's listeners.
  CVantAsynchMsgMng& manager_ = CVantAsynchMsgMng::GetInstance();
  std::vector<CVantAsynchEventListener*> entered_;
  const ID address_ = QxVant::NewId();
};

TEST_F(ExportedDispatch, PausingTheFirstEntryStillReachesTheListenerThroughTheSecond) {
  VantProbe listener(address_);
  Enter(&listener);
  Enter(&listener);
  manager_.PauseListener(true, &listener);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "p")).first, M::ID_REPLY_HANDLED);
  // One call, not two: the paused entry is passed over and the second one accepts.
  EXPECT_EQ(listener.custom_calls, 1);
  EXPECT_EQ(listener.last_input, "p");

  // Removing the first (paused) entry leaves the second, which still answers.
  manager_.RemoveListener(&listener);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "q")).first, M::ID_REPLY_HANDLED);
  EXPECT_EQ(listener.custom_calls, 2);
}

TEST_F(ExportedDispatch, ARefusingListenerEnteredTwiceIsAskedOncePerUnpausedEntry) {
  // A listener that refuses is asked through every entry it has that is not
  // paused, so the number of calls shows which entries a pause reached.
  VantProbe listener(address_, /*answer=*/false);
  Enter(&listener);
  Enter(&listener);
  struct Row {
    const char* step;
    // Lambdas without captures convert to plain function pointers, so the manager and the listener
    // have to be passed in as arguments.
    void (*apply)(CVantAsynchMsgMng&, VantProbe&);
    int calls;
  };
  const Row rows[] = {
      {"both running", [](CVantAsynchMsgMng&, VantProbe&) {}, 2},
      {"first paused", [](CVantAsynchMsgMng& m, VantProbe& l) { EXPECT_TRUE(m.PauseListener(true, &l)); }, 1},
      {"all paused", [](CVantAsynchMsgMng& m, VantProbe&) { EXPECT_TRUE(m.PauseListener(true, nullptr)); }, 0},
      {"first resumed", [](CVantAsynchMsgMng& m, VantProbe& l) { EXPECT_TRUE(m.PauseListener(false, &l)); }, 1},
      {"all resumed", [](CVantAsynchMsgMng& m, VantProbe&) { EXPECT_TRUE(m.PauseListener(false, nullptr)); }, 2},
  };
  // The rows build on each other and must run in this order: "first resumed" gives 1 only because
  // the row before it paused both entries.
  for (const Row& row : rows) {
    row.apply(manager_, listener);
    // The counter runs on across the rows, so each row looks at the difference.
    const int before = listener.custom_calls;
    EXPECT_EQ(Exchange(CustomDataFor(address_, row.step)).first, M::ID_REPLY_UNHANDLED) << row.step;
    EXPECT_EQ(listener.custom_calls - before, row.calls) << row.step;
  }
}

TEST_F(ExportedDispatch, APausedListenerIsSkippedUntilResumed) {
  VantProbe listener(address_);
  Enter(&listener);
  manager_.PauseListener(true, &listener);
  // "管线" and "Vant无处理<管线>" in GBK, the host's code page.
  EXPECT_EQ(Exchange(CustomDataFor(address_, "\xB9\xDC\xCF\xDF")),
            std::make_pair(M::ID_REPLY_UNHANDLED, std::string("Vant\xCE\xDE\xB4\xA6\xC0\xED<\xB9\xDC\xCF\xDF>")));
  // The two kinds differ when nobody answers: custom data gets an explicit unhandled reply, while
  // a notification leaves the answer's identifier null.
  EXPECT_EQ(Exchange(CustomDataFor(address_, "n", M::ID_REQ_NOTIFY)).first, ID());
  EXPECT_EQ(listener.custom_calls + listener.notify_calls, 0);

  manager_.PauseListener(false, &listener);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "x")).first, M::ID_REPLY_HANDLED);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "n", M::ID_REQ_NOTIFY)).first, M::ID_REPLY_DONE);
  EXPECT_EQ(listener.custom_calls, 1);
  EXPECT_EQ(listener.notify_calls, 1);
}

TEST_F(ExportedDispatch, CandidatesAreTriedInOrderUntilOneAnswersTrue) {
  // Each row: the answers of three listeners sharing one address (a fourth
  // listener elsewhere in between is never asked), the answer kind expected
  // for custom data, and how far the walk gets.
  struct Row {
    bool answers[3];
    ID kind;
    // The tags of the listeners asked, in order. It serves as the expected output type and,
    // through its length, as the expected number of notification calls: "ab" means 2.
    std::string called;
  };
  const Row rows[] = {
      {{false, true, true}, M::ID_REPLY_HANDLED, "ab"},
      {{true, true, true}, M::ID_REPLY_HANDLED, "a"},
      {{false, false, true}, M::ID_REPLY_HANDLED, "abc"},
      {{false, false, false}, M::ID_REPLY_UNHANDLED, "abc"},
  };
  for (const Row& row : rows) {
    // The probes are new in each row, so their counters start at 0 and their answers can differ.
    // They live only for one pass of the loop and therefore have to leave the registry before it
    // ends.
    VantProbe a(address_, row.answers[0]);
    VantProbe other(QxVant::NewId());
    VantProbe b(address_, row.answers[1]);
    VantProbe c(address_, row.answers[2]);
    a.tag = "a";
    b.tag = "b";
    c.tag = "c";
    // The order of this list is the order of the walk. The listener with the foreign address sits
    // between a and b, so the walk has to step over it to reach b.
    for (VantProbe* listener : {&a, &other, &b, &c}) Enter(listener);

    Record answer;
    EXPECT_TRUE(manager_.ReceiveMsgDispatch(CustomDataFor(address_, "d"), answer));
    EXPECT_EQ(answer.id, row.kind) << row.called;
    ASSERT_EQ(answer.children.size(), 1u);
    ASSERT_EQ(answer.children[0].children.size(), 1u);
    // Every candidate asked wrote its tag into the one output record.
    EXPECT_EQ(answer.children[0].children[0].type, row.called);
    EXPECT_EQ(other.custom_calls, 0);

    // A notification walks the same way, through OnNotify.
    const ID notified = Exchange(CustomDataFor(address_, "n", M::ID_REQ_NOTIFY)).first;
    // Maps the custom data result to its notification counterpart: handled becomes done, unhandled
    // becomes the null identifier.
    EXPECT_EQ(notified, row.kind == M::ID_REPLY_HANDLED ? M::ID_REPLY_DONE : ID()) << row.called;
    EXPECT_EQ(a.notify_calls + b.notify_calls + c.notify_calls, static_cast<int>(row.called.size()));

    TearDown();
    // TearDown removes the entries but keeps the notes, so the list is emptied by hand; otherwise
    // the next removal would go through the pointers of this row again.
    entered_.clear();
  }
}

TEST_F(ExportedDispatch, ANewEventIdTakesEffectAtTheNextDispatch) {
  const ID moved = QxVant::NewId();
  VantProbe listener(address_);
  Enter(&listener);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "1")).first, M::ID_REPLY_HANDLED);
  // The listener is not entered again after the change. The dispatch compares with its current
  // identifier, so "2" to the old address finds nobody and "3" to the new one arrives.
  listener.SetEventId(moved);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "2")).first, M::ID_REPLY_UNHANDLED);
  EXPECT_EQ(Exchange(CustomDataFor(moved, "3")).first, M::ID_REPLY_HANDLED);
  EXPECT_EQ(listener.custom_calls, 2);
  EXPECT_EQ(listener.last_input, "3");
}

TEST_F(ExportedDispatch, AnAddressThatDiffersInItsLastByteReachesNobody) {
  VantProbe listener(address_);
  Enter(&listener);
  ID neighbour = address_;
  // Flipping the lowest bit always yields a different byte, whatever value the generator produced.
  neighbour.data4[7] ^= 1;
  EXPECT_NE(neighbour, address_);
  EXPECT_EQ(Exchange(CustomDataFor(neighbour, "")).first, M::ID_REPLY_UNHANDLED);
  EXPECT_EQ(listener.custom_calls, 0);
}

TEST_F(ExportedDispatch, AListenerSendsUnderItsOwnEventIdUntilThePoolIsFull) {
  VantProbe sender(address_);
  Record data;
  data.caption = "c";
  std::string error = "untouched";
  // The pool takes 101 records (refused only once it holds more than 100).
  int accepted = 0;
  while (accepted < 200 && sender.SendCustomData(data, error)) ++accepted;
  // Sends 1 to 101 find 0 to 100 records waiting and are taken; send 102 finds 101 and is refused,
  // which ends the loop. The count holds only if the pool was empty at the start. The limit of 200
  // keeps the loop finite should no send be refused.
  EXPECT_EQ(accepted, 101);
  // "超出最大消息数量限制!" in GBK.
  EXPECT_EQ(error, "\xB3\xAC\xB3\xF6\xD7\xEE\xB4\xF3\xCF\xFB\xCF\xA2\xCA\xFD\xC1\xBF\xCF\xDE\xD6\xC6!");
  // Queued is not yet sent: this turns true once a query has fetched the records, as checked
  // further down.
  EXPECT_FALSE(manager_.IsCustomDataSent(address_));

  Record query;
  // A query names no address and carries no children; it fetches what is waiting for all addresses
  // at once.
  query.id = M::ID_REQ_QUERY;
  Record answer;
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(query, answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_DATA);
  ASSERT_EQ(answer.children.size(), 101u);
  for (const Record& queued : answer.children) {
    EXPECT_EQ(queued.id, address_);
    ASSERT_EQ(queued.children.size(), 1u);
    EXPECT_EQ(queued.children[0].caption, "c");
  }
  EXPECT_TRUE(manager_.IsCustomDataSent(address_));

  // Room again; a send that is queued leaves the error text alone.
  error = "kept";
  // That this send is taken shows that the query emptied the pool.
  EXPECT_TRUE(sender.SendCustomData(data, error));
  EXPECT_EQ(error, "kept");
  // Takes the last record out again. The pool is shared by the whole module, and a leftover would
  // upset the exact counts in other tests.
  EXPECT_TRUE(manager_.RemoveCustomDataInPool(address_));
}

TEST_F(ExportedDispatch, ACopyOfTheManagerHasItsRegistryButSharesTheModulesPool) {
  VantProbe listener(address_);
  Enter(&listener);
  CVantAsynchMsgMng copy(manager_);
  EXPECT_EQ(copy.Entries().size(), manager_.Entries().size());
  // The copy's registry is its own: what leaves it stays in the module's.
  copy.RemoveListener(&listener);
  EXPECT_EQ(Exchange(CustomDataFor(address_, "")).first, M::ID_REPLY_HANDLED);
  Record answer;
  EXPECT_TRUE(copy.ReceiveMsgDispatch(CustomDataFor(address_, ""), answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_UNHANDLED);

  // A record queued through the copy is fetched by the module's query.
  Record data;
  data.caption = "via copy";
  std::string error;
  // The manager's own form of the call takes the address explicitly, where a listener's uses its
  // event identifier.
  EXPECT_TRUE(copy.SendCustomData(address_, data, error));
  Record query;
  query.id = M::ID_REQ_QUERY;
  Record fetched;
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(query, fetched));
  EXPECT_EQ(fetched.id, M::ID_REPLY_DATA);
  // Exactly one record, which also shows that nothing was left waiting by an earlier test.
  ASSERT_EQ(fetched.children.size(), 1u);
  EXPECT_EQ(fetched.children[0].id, address_);
  EXPECT_EQ(fetched.children[0].children.at(0).caption, "via copy");
  // The fetch went through the module's manager, yet the copy knows of it: the sent state is
  // shared just like the pool.
  EXPECT_TRUE(copy.IsCustomDataSent(address_));
}

// ---- Dispatch through the CAD-side manager.

class CadMngProbe : public CCADAsynchEventMng {
 public:
  using CCADAsynchEventMng::ReceiveMsgDispatch;
};

TEST(ExportedCadDispatch, PausedEntriesAreSkippedAndTheFirstTrueAnswerWins) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  // The using-declaration in CadMngProbe makes the name reachable, but the pointer still has the
  // base class's type. It can therefore be applied to the real instance, which is not a
  // CadMngProbe.
  const auto dispatch = &CadMngProbe::ReceiveMsgDispatch;
  const ID address = QxVant::NewId();
  CadProbe refusing(address, false);
  CadProbe taking(address, true);
  CadProbe later(address, true);
  refusing.tag = "r";
  taking.tag = "t";
  later.tag = "l";
  for (CadProbe* listener : {&refusing, &taking, &later}) ASSERT_TRUE(cad.AddListener(listener));

  Record record;
  // One level less than on the 3D side: the record itself carries the address and its child is the
  // payload, with no outer record for the kind.
  record.id = address;
  record.children.resize(1);
  record.children[0].caption = "queued";
  Record reply;
  // The reply is given its one child beforehand; that child is where the accepted output is read
  // from below.
  reply.children.resize(1);
  EXPECT_TRUE((cad.*dispatch)(record, reply));
  // The refusing listener wrote "r" before the taking one added "t", and the walk ended there, so
  // the third was not asked.
  EXPECT_EQ(reply.children[0].type, "rt");
  EXPECT_EQ(taking.last_input, "queued");
  EXPECT_EQ(later.custom_calls, 0);

  // With the one that took it paused, the walk goes on to the next.
  cad.PauseListener(true, &taking);
  // A fresh reply, so that the tags of the first dispatch cannot mix with those of this one.
  Record second;
  second.children.resize(1);
  EXPECT_TRUE((cad.*dispatch)(record, second));
  EXPECT_EQ(second.children[0].type, "rl");
  EXPECT_EQ(taking.custom_calls, 1);

  // Only paused or refusing candidates: false, the answer as it was.
  cad.PauseListener(true, &later);
  Record third;
  third.children.resize(1);
  third.children[0].caption = "as it was";
  EXPECT_FALSE((cad.*dispatch)(record, third));
  EXPECT_EQ(third.children[0].caption, "as it was");
  // The refusing listener is not paused and is asked here too, but its "r" does not show: what a
  // listener wrote reaches the reply only if some candidate accepts.
  EXPECT_EQ(third.children[0].type, "");

  // These tests have no fixture to tidy up, and the instance outlives them, so the local listeners
  // must be taken out here. Their pause flags go with the entries.
  for (CadProbe* listener : {&refusing, &taking, &later}) cad.RemoveListener(listener);
}

TEST(ExportedCadDispatch, PausesReachTheirEntriesAndAResumedListenerIsCalledAgain) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  const auto dispatch = &CadMngProbe::ReceiveMsgDispatch;
  const ID address = QxVant::NewId();
  // Refusing, so that it is asked through each of its unpaused entries.
  CadProbe twice(address, false);
  ASSERT_TRUE(cad.AddListener(&twice));
  ASSERT_TRUE(cad.AddListener(&twice));
  Record record;
  record.id = address;
  record.children.resize(1);
  // Makes one dispatch and returns how many calls it added. It also expects a result of false, so
  // it fits only while no unpaused candidate accepts.
  const auto calls_of_one_dispatch = [&] {
    const int before = twice.custom_calls;
    Record reply;
    reply.children.resize(1);
    EXPECT_FALSE((cad.*dispatch)(record, reply));
    return twice.custom_calls - before;
  };
  EXPECT_EQ(calls_of_one_dispatch(), 2);
  EXPECT_TRUE(cad.PauseListener(true, &twice));
  EXPECT_EQ(calls_of_one_dispatch(), 1);
  EXPECT_TRUE(cad.PauseListener(true, nullptr));
  EXPECT_EQ(calls_of_one_dispatch(), 0);
  EXPECT_TRUE(cad.PauseListener(false, nullptr));
  EXPECT_EQ(calls_of_one_dispatch(), 2);

  // A paused listener that would take the record is passed over, and takes
  // it again once resumed.
  CadProbe taking(address, true);
  ASSERT_TRUE(cad.AddListener(&taking));
  cad.PauseListener(true, &taking);
  // Still 2 and still false: the paused newcomer adds no call and does not accept, while both
  // entries of the refusing listener are asked.
  EXPECT_EQ(calls_of_one_dispatch(), 2);
  EXPECT_EQ(taking.custom_calls, 0);
  cad.PauseListener(false, &taking);
  Record reply;
  reply.children.resize(1);
  // Dispatched directly because the helper above expects false, and the resumed listener now
  // accepts after the refusing one was asked twice.
  EXPECT_TRUE((cad.*dispatch)(record, reply));
  EXPECT_EQ(taking.custom_calls, 1);

  cad.RemoveListener(&taking);
  // One removal takes out one entry, so the listener entered twice needs two.
  cad.RemoveListener(&twice);
  cad.RemoveListener(&twice);
}

// ---- Identifiers.

TEST(ExportedIds, TextFormsParseInEitherCaseAndAnythingElseIsNull) {
  // The arguments follow the groups of the text form. The last two groups together are the eight
  // single bytes: B681 gives 0xB6, 0x81 and 5FC6AD1F2332 the remaining six.
  const ID app(0xE410A36A, 0x7D48, 0x4663, 0xB6, 0x81, 0x5F, 0xC6, 0xAD, 0x1F, 0x23, 0x32);
  struct Row {
    const char* text;
    ID expected;
  };
  // Most malformed rows break a valid text in a single place, such as a digit too few, a displaced
  // dash or a character after the brace. The result is null in each case, so a caller cannot tell
  // unreadable text from the all-zero identifier.
  const Row rows[] = {
      {"{E410A36A-7D48-4663-B681-5FC6AD1F2332}", app},
      {"{e410a36a-7d48-4663-b681-5fc6ad1f2332}", app},
      {"{e410A36a-7D48-4663-b681-5FC6ad1F2332}", app},
      {M::ID_APP_LISTENER, app},
      {"{00000000-0000-0000-0000-000000000000}", ID()},
      {"", ID()},
      {"not a guid", ID()},
      {"{E410A36A-7D48-4663-B681-5FC6AD1F233}", ID()},
      {"{E410A36A-7D48-4663-B681-5FC6AD1F23321}", ID()},
      {"{E410A36A-7D48-4663-B681-5FC6AD1F233G}", ID()},
      {"{E410A36A-7D48-4663-B6815-FC6AD1F2332}", ID()},
      {"{E410A36A-7D48-4663-B681-5FC6AD1F2332", ID()},
      {"{E410A36A+7D48-4663-B681-5FC6AD1F2332}", ID()},
      {"{E410A36A-7D48-4663-B681-5FC6AD1F2332}x", ID()},
  };
  for (const Row& row : rows) EXPECT_EQ(QxVant::IdFromText(row.text), row.expected) << row.text;

  // Lower case goes in and upper case comes out, so texts should be compared only after this round
  // trip.
  EXPECT_EQ(QxVant::IdToText(QxVant::IdFromText("{244db740-da6b-47be-b359-ceff69a4eab1}")),
            "{244DB740-DA6B-47BE-B359-CEFF69A4EAB1}");
  EXPECT_EQ(QxVant::IdToText(ID()), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(QxVant::IdToText(M::ID_REQ_NOTIFY), "{B39EA0C1-A6A3-4EDF-AF78-2BF13C22616C}");
}

TEST(ExportedIds, FreshIdsAreNotNullAndDiffer) {
  const ID first = QxVant::NewId();
  const ID second = QxVant::NewId();
  EXPECT_FALSE(first.IsNull());
  EXPECT_NE(first, second);
  // Random GUIDs as the system generator makes them: version 4, the
  // standard variant.
  for (const ID& id : {first, second}) {
    // The version is the top four bits of data3: 0x4663 >> 12 is 4.
    EXPECT_EQ(id.data3 >> 12, 4);
    // The variant is the top two bits of the first data4 byte, binary 10: 0xB6 is 10110110, and
    // shifted right by 6 it gives 2.
    EXPECT_EQ(id.data4[0] >> 6, 2);
  }
}

}  // namespace
