// The listener registry, the listener bases, identifiers and records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

// Counts both callbacks in a single counter and returns the answer fixed at construction. A test
// reads `calls` to see whether a dispatch got here, and picks `answer` to decide whether the walk
// ends here or goes on.
class CountingListener : public CVantAsynchEventListener {
 public:
  explicit CountingListener(const QxVant::ID& id, bool answer = true)
      : CVantAsynchEventListener(id), answer_(answer) {}
  bool OnCustomData(const DataBinExtention&, DataBinExtention&) override {
    ++calls;
    return answer_;
  }
  bool OnNotify(const DataBinExtention&) override {
    ++calls;
    return answer_;
  }
  int calls = 0;

 private:
  bool answer_;
};

// A registry that exposes its dispatch walk.
class Registry : public CEventMngTemplate<CVantAsynchEventListener> {
 public:
  // Calls OnNotify on the candidates for `id`; the listeners reached, in order.
  bool Walk(const QxVant::ID& id, std::vector<CVantAsynchEventListener*>& reached) const {
    // The listener is noted before its callback runs, so one that refuses still shows up in
    // `reached`. The callback's answer goes back to Dispatch, which ends the walk at the first
    // true. With no candidate left, Walk returns false and adds nothing.
    return Dispatch(id, [&](CVantAsynchEventListener& listener) {
      reached.push_back(&listener);
      return listener.OnNotify(DataBinExtention());
    });
  }
};

// Two distinct ids serve as matching and non-matching keys; which messages they belong to plays no
// part in the registry tests.
const QxVant::ID kA = ID_PIPE_ADD_ENTITY;
const QxVant::ID kB = ID_PIPE_DEL_ENTITY;

TEST(Registry, AddNullIsRefusedAndChangesNothing) {
  Registry registry;
  EXPECT_FALSE(registry.AddListener(nullptr));
  EXPECT_TRUE(registry.Entries().empty());
}

// The three adds give the order one, other, one. Removing `one` must leave other, one: dropping
// the last entry instead would leave one, other, and dropping both would leave a single entry.
TEST(Registry, DuplicatesGetTwoEntriesAndRemoveTakesTheFirstOnly) {
  Registry registry;
  CountingListener one(kA);
  CountingListener other(kA);
  ASSERT_TRUE(registry.AddListener(&one));
  ASSERT_TRUE(registry.AddListener(&other));
  ASSERT_TRUE(registry.AddListener(&one));
  ASSERT_EQ(registry.Entries().size(), 3u);

  EXPECT_TRUE(registry.RemoveListener(&one));
  ASSERT_EQ(registry.Entries().size(), 2u);
  EXPECT_EQ(registry.Entries()[0].listener, &other);
  EXPECT_EQ(registry.Entries()[1].listener, &one);
}

// RemoveListener returns true even if nothing matched, so its result does not tell a caller
// whether the listener had been registered.
TEST(Registry, RemovingAnUnregisteredListenerIsTrueAndChangesNothing) {
  Registry registry;
  CountingListener one(kA);
  CountingListener stranger(kA);
  registry.AddListener(&one);
  EXPECT_TRUE(registry.RemoveListener(&stranger));
  EXPECT_TRUE(registry.RemoveListener(nullptr));
  ASSERT_EQ(registry.Entries().size(), 1u);
  EXPECT_EQ(registry.Entries()[0].listener, &one);
}

// The pause flag belongs to the entry and not to the listener, so a listener entered twice can be
// paused and live at once.
TEST(Registry, PausingADuplicatePausesTheFirstEntryOnly) {
  Registry registry;
  // The refusing answer matters here. Two live entries would both be reached and give two calls,
  // so a count of 1 proves that the paused entry was skipped. An accepting listener would end the
  // walk after one call in either case.
  CountingListener one(kA, /*answer=*/false);
  registry.AddListener(&one);
  registry.AddListener(&one);
  EXPECT_TRUE(registry.PauseListener(true, &one));
  EXPECT_TRUE(registry.Entries()[0].paused);
  EXPECT_FALSE(registry.Entries()[1].paused);

  // Dispatch still reaches the listener through its second entry.
  std::vector<CVantAsynchEventListener*> reached;
  registry.Walk(kA, reached);
  EXPECT_EQ(reached.size(), 1u);
  EXPECT_EQ(one.calls, 1);
}

// Null is refused by AddListener but has a meaning for PauseListener: it addresses the whole
// registry. On an empty registry the call still returns true.
TEST(Registry, PauseWithNullListenerAppliesToEveryEntry) {
  Registry empty;
  EXPECT_TRUE(empty.PauseListener(true, nullptr));

  Registry registry;
  CountingListener one(kA);
  CountingListener two(kB);
  registry.AddListener(&one);
  registry.AddListener(&two);
  EXPECT_TRUE(registry.PauseListener(true, nullptr));
  for (const auto& entry : registry.Entries()) EXPECT_TRUE(entry.paused);
  // The vector is shared by both walks and never cleared; that works because the first walk must
  // leave it empty.
  std::vector<CVantAsynchEventListener*> reached;
  EXPECT_FALSE(registry.Walk(kA, reached));
  EXPECT_TRUE(reached.empty());

  EXPECT_TRUE(registry.PauseListener(false, nullptr));
  for (const auto& entry : registry.Entries()) EXPECT_FALSE(entry.paused);
  EXPECT_TRUE(registry.Walk(kA, reached));
  // One call in total: the walk made while paused did not count, the one after the resume did.
  EXPECT_EQ(one.calls, 1);
}

// Pausing keeps the entry in place, so the listener is reached again after the resume without
// being added a second time.
TEST(Registry, PausedListenerIsSkippedAndCalledAgainAfterResume) {
  Registry registry;
  CountingListener one(kA);
  registry.AddListener(&one);
  registry.PauseListener(true, &one);
  std::vector<CVantAsynchEventListener*> reached;
  EXPECT_FALSE(registry.Walk(kA, reached));
  EXPECT_EQ(one.calls, 0);
  registry.PauseListener(false, &one);
  EXPECT_TRUE(registry.Walk(kA, reached));
  EXPECT_EQ(one.calls, 1);
}

// Traced for kA: `refuses` answers false and the walk goes on, `elsewhere` is passed over because
// its id is kB, `accepts` answers true and ends the walk, so `after` is not called although its id
// matches.
TEST(Registry, DispatchTriesSameIdListenersInOrderUntilOneAnswersTrue) {
  Registry registry;
  CountingListener refuses(kA, false);
  CountingListener elsewhere(kB, true);
  CountingListener accepts(kA, true);
  CountingListener after(kA, true);
  for (CVantAsynchEventListener* l :
       std::vector<CVantAsynchEventListener*>{&refuses, &elsewhere, &accepts, &after}) {
    registry.AddListener(l);
  }
  std::vector<CVantAsynchEventListener*> reached;
  EXPECT_TRUE(registry.Walk(kA, reached));
  EXPECT_EQ(reached, (std::vector<CVantAsynchEventListener*>{&refuses, &accepts}));
  EXPECT_EQ(elsewhere.calls, 0);
  EXPECT_EQ(after.calls, 0);
}

// Dispatch compares with the id the listener has at that moment. A registry that stored the id in
// AddListener would still find this one under kA.
TEST(Registry, ChangedEventIdTakesEffectAtTheNextDispatch) {
  Registry registry;
  CountingListener one(kA);
  registry.AddListener(&one);
  one.SetEventId(kB);
  std::vector<CVantAsynchEventListener*> reached;
  EXPECT_FALSE(registry.Walk(kA, reached));
  EXPECT_TRUE(registry.Walk(kB, reached));
}

// A copy holds the same listener pointers with its own list and pause flags, so later changes to
// one registry's list do not show in the other.
TEST(Registry, CopiesShareListenersAndKeepFlagsAndOrder) {
  Registry registry;
  CountingListener one(kA);
  CountingListener two(kB);
  registry.AddListener(&one);
  registry.AddListener(&two);
  registry.PauseListener(true, &two);

  Registry copy(registry);
  Registry assigned;
  // Assignment to an existing registry is checked apart from copy construction, since the two are
  // separate operations of the class.
  assigned = registry;
  for (const Registry* r : {&copy, &assigned}) {
    ASSERT_EQ(r->Entries().size(), 2u);
    EXPECT_EQ(r->Entries()[0].listener, &one);
    EXPECT_FALSE(r->Entries()[0].paused);
    EXPECT_EQ(r->Entries()[1].listener, &two);
    EXPECT_TRUE(r->Entries()[1].paused);
  }
  // Clearing a copy leaves the original and the listeners alone.
  EXPECT_TRUE(copy.ClearListener());
  EXPECT_TRUE(copy.Entries().empty());
  EXPECT_EQ(registry.Entries().size(), 2u);
  // Reading the id after the clear shows that the listener outlives its entry: the registry does
  // not own what it points to, and the listeners here are stack objects.
  EXPECT_EQ(one.GetEventId(), kA);
}

TEST(ListenerBase, EventIdConstructionCopyAndAssignment) {
  // The braces are needed: with parentheses this line would declare a function named `none`
  // instead of an object.
  CountingListener none{QxVant::ID()};
  EXPECT_TRUE(none.GetEventId().IsNull());
  CountingListener a(kA);
  CountingListener copy(a);
  EXPECT_EQ(copy.GetEventId(), kA);
  CountingListener b(kB);
  // Assignment takes over the event id by value, so the SetEventId on `b` that follows leaves `a`
  // at kA.
  b = a;
  EXPECT_EQ(b.GetEventId(), kA);
  b.SetEventId(kB);
  EXPECT_EQ(b.GetEventId(), kB);
  EXPECT_EQ(a.GetEventId(), kA);
}

class CadListener : public CCADAsynchEventListener {
 public:
  using CCADAsynchEventListener::CCADAsynchEventListener;
  bool OnCustomData(const DataBinExtention&, DataBinExtention&) override { return true; }
};

TEST(ListenerBase, CadListenerCarriesItsEventId) {
  // Inheriting constructors does not bring in the default one. This line relies on the implicit
  // default constructor, which needs a base that can be built without an id and then carries the
  // null id.
  CadListener none;
  EXPECT_TRUE(none.GetEventId().IsNull());
  CadListener a(kA);
  CadListener copy(a);
  EXPECT_EQ(copy.GetEventId(), kA);
  none = a;
  EXPECT_EQ(none.GetEventId(), kA);
  a.SetEventId(kB);
  EXPECT_EQ(a.GetEventId(), kB);

  // The same registry template is instantiated with the CAD listener base, to show that it is not
  // tied to one listener type and that null is refused here too.
  CEventMngTemplate<CCADAsynchEventListener> registry;
  EXPECT_FALSE(registry.AddListener(nullptr));
  EXPECT_TRUE(registry.AddListener(&a));
  EXPECT_EQ(registry.Entries().size(), 1u);
}

TEST(Identifiers, TextFormParsing) {
  const QxVant::ID app = QxVant::IdFromText(ID_APP_LISTENER);
  EXPECT_FALSE(app.IsNull());
  // Parsing ignores letter case while printing gives upper case, so text that went through an ID
  // may differ from its source in case. Compare IDs, not their texts.
  EXPECT_EQ(app, QxVant::IdFromText("{e410a36a-7d48-4663-b681-5fc6ad1f2332}"));
  EXPECT_EQ(QxVant::IdToText(app), "{E410A36A-7D48-4663-B681-5FC6AD1F2332}");
  EXPECT_EQ(app.data1, 0xE410A36Au);
  // data4 keeps the text's byte order, so its last element is the final digit pair, 32.
  EXPECT_EQ(app.data4[7], 0x32);

  // The gravity pipe type is written with a lower-case group.
  EXPECT_EQ(QxVant::IdToText(QxVant::IdFromText(ID_GRAVITY_PIPE_TYPE)),
            "{244DB740-DA6B-47BE-B359-CEFF69A4EAB1}");

  // Malformed text yields the null ID and no other sign of failure. The cases are empty text, text
  // without the form, a last group one digit short, a missing closing brace and a digit that is
  // not hexadecimal.
  for (const char* bad : {"", "garbage", "{E410A36A-7D48-4663-B681-5FC6AD1F233}",
                          "{E410A36A-7D48-4663-B681-5FC6AD1F2332", "{G410A36A-7D48-4663-B681-5FC6AD1F2332}"}) {
    EXPECT_TRUE(QxVant::IdFromText(bad).IsNull()) << bad;
  }
}

TEST(Identifiers, KindsAndListenerIdsHaveTheirTextForms) {
  struct Case {
    QxVant::ID id;
    const char* text;
  };
  // The texts are written out here instead of being derived from the constants, so a changed
  // constant fails the test.
  const Case cases[] = {
      {ID_REPLY_INVALID, "{B39EA090-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_QUERY, "{B39EA0A0-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_DONE, "{B39EA0A1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_DATA, "{B39EA0A2-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_CUSTOM_DATA, "{B39EA0B1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_HANDLED, "{B39EA0B2-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_UNHANDLED, "{B39EA0B3-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_NOTIFY, "{B39EA0C1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_PIPE_ADD_ENTITY, "{C2BCEC89-4C96-463D-A0D5-A736D8664851}"},
      {ID_PIPE_DEL_ENTITY, "{D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}"},
      {ID_PIPE_SET_EXTENTS, "{AE3D7DE3-9473-4994-9D77-42C5C6BB7888}"},
      {ID_PIPE_SET_CAMERA, "{387FA85F-9F55-4A11-A96E-DCE4B59E4923}"},
      {ID_PIPE_QUERY_INSECTION, "{746A82BD-673A-4EF7-AD75-46C867ADC6E7}"},
  };
  for (const Case& c : cases) {
    // Parsing and printing are checked separately, because a matching mistake in both would
    // survive a plain round trip.
    EXPECT_EQ(c.id, QxVant::IdFromText(c.text)) << c.text;
    EXPECT_EQ(QxVant::IdToText(c.id), c.text);
  }
}

TEST(Identifiers, EqualityIsByteWise) {
  QxVant::ID a = ID_PIPE_SET_CAMERA;
  QxVant::ID b = a;
  EXPECT_EQ(a, b);
  // Flips the lowest bit of the last byte, from 0x23 to 0x22, so a comparison that stopped early
  // would still call the two equal.
  b.data4[7] ^= 1;
  EXPECT_NE(a, b);
  EXPECT_TRUE(QxVant::ID().IsNull());
  EXPECT_NE(QxVant::NewId(), QxVant::NewId());
}

TEST(Identifiers, TheSixteenBytesAreLaidOutAsAGuid) {
  // A 32-bit and two 16-bit fields, each little-endian, then eight bytes in
  // the order of the text.
  const QxVant::ID id = QxVant::IdFromText("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The group 00112233 is stored as 33 22 11 00, 4455 as 55 44 and 6677 as 77 66; from 88 on the
  // bytes follow the text.
  const uint8_t expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  uint8_t image[16];
  std::memcpy(image, &id, sizeof image);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image[i], expected[i]) << i;

  QxVant::ID copy;
  // The opposite direction: raw bytes copied into an ID must print as the same text. This needs an
  // ID of exactly 16 bytes, as the copy reads sizeof copy bytes from a 16-byte array.
  std::memcpy(&copy, expected, sizeof copy);
  EXPECT_EQ(copy, id);
  EXPECT_EQ(QxVant::IdToText(copy), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
}

// The byte image: a little-endian 32-bit field, two little-endian 16-bit
// fields, then 8 bytes in order, as the text form reads them. Random bytes,
// written as text by hand and parsed, give back the same 16 bytes.
TEST(Identifiers, TextAndBytesAgreeOnRandomIdentifiers) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 rng(116);
  for (int round = 0; round < 3000; ++round) {
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    // The text takes 38 characters: 32 digits, four dashes and two braces, plus the terminator.
    // Odd rounds use upper case and even rounds lower case.
    char text[64];
    std::snprintf(text, sizeof text,
                  (round % 2) ? "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                              : "{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    const QxVant::ID id = QxVant::IdFromText(text);
    uint8_t image[16];
    std::memcpy(image, &id, sizeof image);
    ASSERT_EQ(std::memcmp(image, bytes, 16), 0) << text;
    QxVant::ID other = id;
    other.data4[7] ^= 1;  // the last byte alone makes them differ
    EXPECT_FALSE(other == id);
  }
}

TEST(Records, DataBinExtentionCopiesAreDeep) {
  DataBinExtention original;
  original.id = kA;
  original.caption = "c";
  original.number = 7;
  original.blocks = {{1, 2, 3}};
  DataBinExtention child;
  child.caption = "child";
  // The grandchild makes the test reach two levels down; a copy that was deep for one level only
  // would share it.
  child.children.emplace_back();
  original.children.push_back(child);

  DataBinExtention copy = original;
  copy.children[0].caption = "changed";
  copy.children[0].children[0].number = 9;
  copy.blocks[0][0] = 42;
  EXPECT_EQ(original.children[0].caption, "child");
  // The grandchild's number was never set, so 0 is its initial value, untouched by the 9 written
  // into the copy.
  EXPECT_EQ(original.children[0].children[0].number, 0);
  EXPECT_EQ(original.blocks[0][0], 1);

  DataBinExtention assigned;
  assigned = original;
  EXPECT_EQ(assigned.id, kA);
  EXPECT_EQ(assigned.number, 7);
  EXPECT_EQ(assigned.children[0].caption, "child");

  // Nothing is assigned here, so the number 0 has to come from the type itself; a plain integer
  // member without an initial value would be indeterminate.
  const DataBinExtention fresh;
  EXPECT_TRUE(fresh.id.IsNull());
  EXPECT_TRUE(fresh.caption.empty() && fresh.type.empty() && fresh.blocks.empty() && fresh.children.empty());
  EXPECT_EQ(fresh.number, 0);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
