// The 3D-side manager as another plug-in of the host uses it: built against
// the public headers and linked with the shared library only. It enters its
// own listeners into the module's registry, queues records for the CAD side
// and answers exchanges through ReceiveMsgDispatch.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qxvant/data_bin_extention.h"
#include "qxvant/error_texts.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "records.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using exports_test::Named;
using exports_test::Record;
using M::CVantAsynchEventListener;
using M::CVantAsynchMsgMng;
using QxVant::ID;

// request kind [addressed record `to` [payload "P"]]
Record Request(const ID& kind, const ID& to) {
  // The receiver's address travels one level down, in the child's id, while the request's own id
  // carries only the kind. The payload is a child of that addressed record.
  Record addressed;
  addressed.id = to;
  addressed.children.push_back(Named("P"));
  Record request;
  request.id = kind;
  request.children.push_back(addressed);
  return request;
}

// Answers as told and notes each call in the output's caption.
class Listener : public CVantAsynchEventListener {
 public:
  // Constructing a listener does not enter it into the registry. A test that wants it dispatched
  // to must call AddListener itself.
  Listener(const ID& id, bool answers) : CVantAsynchEventListener(id), answers_(answers) {}
  bool OnCustomData(const Record& input, Record& output) override {
    ++calls;
    // Appending rather than assigning lets one output record log several listeners in a row: two
    // calls with the payload "P" leave "[P][P]".
    output.caption += "[" + input.caption + "]";
    return answers_;
  }
  bool OnNotify(const Record& /*input*/) override {
    ++calls;
    return answers_;
  }
  int calls = 0;

 private:
  bool answers_;
};

// Tests share the one manager that GetInstance returns, so queued records and registered listeners
// would carry over from one test to the next. The pool is therefore emptied on both sides of each
// test. The listeners are locals of the test bodies, which is why their entries are cleared
// afterwards.
class ThreeDSideManager : public ::testing::Test {
 protected:
  void SetUp() override { Drain(); }
  void TearDown() override {
    manager_.ClearListener();
    Drain();
  }
  // Everything queued, oldest first, through a query.
  Record Drain() {
    // The null address does not narrow the query: records of different senders come back together.
    // The dispatch result is dropped because callers read the outcome from the reply id.
    Record answer;
    manager_.ReceiveMsgDispatch(Request(M::ID_REQ_QUERY, ID()), answer);
    return answer;
  }
  CVantAsynchMsgMng& manager_ = CVantAsynchMsgMng::GetInstance();
};

TEST_F(ThreeDSideManager, ThePoolTakesOneHundredAndOneRecords) {
  const ID sender = QxVant::NewId();
  std::string error = "untouched";
  // Captions "0" to "100" fill the pool exactly, so the record captioned "101" is the 102nd and
  // the first to be refused.
  for (int i = 0; i < 101; ++i) {
    ASSERT_TRUE(manager_.SendCustomData(sender, Named(std::to_string(i)), error)) << i;
  }
  // The error text is written only on failure, so 101 successful sends leave the initial value in
  // place.
  EXPECT_EQ(error, "untouched");
  EXPECT_FALSE(manager_.SendCustomData(sender, Named("101"), error));
  EXPECT_EQ(error, M::kSendPoolFullText);

  const Record answer = Drain();
  EXPECT_EQ(answer.id, M::ID_REPLY_DATA);
  ASSERT_EQ(answer.children.size(), 101u);
  // Each child of the answer is an envelope around one queued record, so the caption that was sent
  // sits one level further down.
  EXPECT_EQ(answer.children.front().children.at(0).caption, "0");
  EXPECT_EQ(answer.children.back().children.at(0).caption, "100");
  // Emptied, the pool takes records again.
  EXPECT_TRUE(manager_.SendCustomData(sender, Named("again"), error));
}

TEST_F(ThreeDSideManager, QueuedRecordsAreSearchedRemovedAndFetchedByTheirSender) {
  const ID a = QxVant::NewId();
  const ID b = QxVant::NewId();
  Listener listenerA(a, true);
  std::string error;
  // Removing reports success even when there is nothing to remove. Likewise "sent" means only that
  // no record of that sender is waiting, so an id that never queued anything counts as sent too.
  EXPECT_TRUE(manager_.RemoveCustomDataInPool(a));  // empty pool
  EXPECT_TRUE(manager_.IsCustomDataSent(a));
  ASSERT_TRUE(listenerA.SendCustomData(Named("A1"), error));
  ASSERT_TRUE(manager_.SendCustomData(b, Named("B1"), error));
  ASSERT_TRUE(listenerA.SendCustomData(Named("A2"), error));
  EXPECT_FALSE(manager_.IsCustomDataSent(a));
  EXPECT_FALSE(manager_.IsCustomDataSent(b));
  EXPECT_TRUE(manager_.IsCustomDataSent(QxVant::NewId()));

  // One call takes out both A1 and A2 and leaves B1 alone. A3 is queued after that, so the drain
  // yields B1 first and A3 second.
  EXPECT_TRUE(manager_.RemoveCustomDataInPool(a));
  EXPECT_TRUE(manager_.IsCustomDataSent(a));
  ASSERT_TRUE(listenerA.SendCustomData(Named("A3"), error));

  const Record answer = Drain();
  EXPECT_EQ(answer.id, M::ID_REPLY_DATA);
  ASSERT_EQ(answer.children.size(), 2u);
  EXPECT_EQ(answer.children[0].id, b);
  EXPECT_EQ(answer.children[1].id, a);
  for (const Record& queued : answer.children) {
    // The envelope carries nothing but the sender's id and the payload; its other fields keep
    // their defaults.
    EXPECT_TRUE(queued.caption.empty() && queued.type.empty() && queued.blocks.empty());
    EXPECT_EQ(queued.number, 0);
    ASSERT_EQ(queued.children.size(), 1u);
  }
  EXPECT_EQ(answer.children[0].children[0].caption, "B1");
  EXPECT_EQ(answer.children[1].children[0].caption, "A3");
  EXPECT_TRUE(manager_.IsCustomDataSent(a));
  EXPECT_TRUE(manager_.IsCustomDataSent(b));
  // The previous query emptied the pool, and a query that finds nothing is answered with the done
  // id instead of the data id.
  EXPECT_EQ(Drain().id, M::ID_REPLY_DONE);
}

TEST_F(ThreeDSideManager, CustomDataGoesToTheFirstUnpausedListenerOfItsAddressThatHandlesIt) {
  const ID address = QxVant::NewId();
  Listener paused(address, true);
  Listener refuses(address, false);
  Listener handles(address, true);
  Listener later(address, true);
  // The order of registration matters here, because dispatch tries listeners of the same address
  // in that order.
  for (Listener* listener : {&paused, &refuses, &handles, &later}) ASSERT_TRUE(manager_.AddListener(listener));
  ASSERT_TRUE(manager_.PauseListener(true, &paused));

  Record answer;
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(Request(M::ID_REQ_CUSTOM_DATA, address), answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_HANDLED);
  EXPECT_EQ(paused.calls, 0);
  EXPECT_EQ(refuses.calls, 1);
  EXPECT_EQ(handles.calls, 1);
  EXPECT_EQ(later.calls, 0);
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].id, address);
  ASSERT_EQ(answer.children[0].children.size(), 1u);
  // The output is not reset between listeners: one "[P]" comes from the refusing listener and the
  // other from the one that handled the data.
  EXPECT_EQ(answer.children[0].children[0].caption, "[P][P]");

  // With the handling ones paused too, nobody handles it.
  ASSERT_TRUE(manager_.PauseListener(true, &handles));
  ASSERT_TRUE(manager_.PauseListener(true, &later));
  Record unhandled;
  // The return value stays true because the request kind was a known one. Whether a listener took
  // the data shows only in the reply id.
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(Request(M::ID_REQ_CUSTOM_DATA, address), unhandled));
  EXPECT_EQ(unhandled.id, M::ID_REPLY_UNHANDLED);
  // The unhandled text replaces whatever the refusing listener wrote.
  EXPECT_EQ(refuses.calls, 2);
  EXPECT_EQ(unhandled.children.at(0).children.at(0).caption, std::string(M::kUnhandledCaptionPrefix) + "P>");
}

TEST_F(ThreeDSideManager, ANotificationIsDoneOnlyWhenAListenerConsumesIt) {
  const ID address = QxVant::NewId();
  Listener refuses(address, false);
  ASSERT_TRUE(manager_.AddListener(&refuses));
  Record answer;
  // This preset id is a marker: a refused notification leaves the answer's id as it was, so a
  // caller reusing a record can find an old id there.
  answer.id = M::ID_REPLY_HANDLED;
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(Request(M::ID_REQ_NOTIFY, address), answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_HANDLED);
  EXPECT_EQ(refuses.calls, 1);

  Listener consumes(address, true);
  ASSERT_TRUE(manager_.AddListener(&consumes));
  EXPECT_TRUE(manager_.ReceiveMsgDispatch(Request(M::ID_REQ_NOTIFY, address), answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_DONE);
  // The refusing listener was registered first and is asked again before the consuming one, hence
  // its second call.
  EXPECT_EQ(refuses.calls, 2);
  EXPECT_EQ(consumes.calls, 1);
}

TEST_F(ThreeDSideManager, ARequestOfAnotherKindIsInvalidAfterTheAnswerIsShaped) {
  const ID address = QxVant::NewId();
  Listener handles(address, true);
  ASSERT_TRUE(manager_.AddListener(&handles));
  // Reply ids, the null id and a listener's address are all refused as kinds. The address belongs
  // to a registered, willing listener, so its zero calls show that no dispatch took place.
  for (const ID& kind : {M::ID_REPLY_HANDLED, M::ID_REPLY_DONE, ID(), address}) {
    Record answer = Named("answer");
    // Two children go in to show the shaping: the list is cut to one, whose caption survives while
    // its id is overwritten with the address, and an output child is added below it.
    answer.children = {Named("first"), Named("second")};
    EXPECT_FALSE(manager_.ReceiveMsgDispatch(Request(kind, address), answer));
    EXPECT_EQ(answer.id, M::ID_REPLY_INVALID);
    // The answer record and its output record were made before the kind was
    // looked at, and stay.
    ASSERT_EQ(answer.children.size(), 1u);
    EXPECT_EQ(answer.children[0].caption, "first");
    EXPECT_EQ(answer.children[0].id, address);
    EXPECT_EQ(answer.children[0].children.size(), 1u);
  }
  EXPECT_EQ(handles.calls, 0);
}

TEST_F(ThreeDSideManager, ACopyHasARegistryOfItsOwnAndTheModulesPool) {
  const ID address = QxVant::NewId();
  Listener first(address, true);
  ASSERT_TRUE(manager_.AddListener(&first));
  std::string error;
  {
    CVantAsynchMsgMng copy(manager_);
    ASSERT_EQ(copy.Entries().size(), manager_.Entries().size());
    // The entries are copied but still point at the same listener objects.
    EXPECT_EQ(copy.Entries().back().listener, &first);
    Listener second(QxVant::NewId(), true);
    ASSERT_TRUE(copy.AddListener(&second));
    EXPECT_EQ(manager_.Entries().size() + 1, copy.Entries().size());

    // The copy dispatches over its own entries...
    Record answer;
    EXPECT_TRUE(copy.ReceiveMsgDispatch(Request(M::ID_REQ_CUSTOM_DATA, second.GetEventId()), answer));
    EXPECT_EQ(answer.id, M::ID_REPLY_HANDLED);
    EXPECT_EQ(second.calls, 1);
    Record unhandled;
    EXPECT_TRUE(manager_.ReceiveMsgDispatch(Request(M::ID_REQ_CUSTOM_DATA, second.GetEventId()), unhandled));
    EXPECT_EQ(unhandled.id, M::ID_REPLY_UNHANDLED);
    EXPECT_EQ(second.calls, 1);

    // ...but queues into the module's one pool.
    ASSERT_TRUE(copy.SendCustomData(address, Named("through the copy"), error));
    // Queued through the copy, the record is seen as waiting through the original.
    EXPECT_FALSE(manager_.IsCustomDataSent(address));

    // Assignment takes the other's entries and nothing else.
    copy = manager_;
    // The copy held one entry more, for `second`, so equal sizes show that assignment replaces the
    // list and does not merge into it.
    EXPECT_EQ(copy.Entries().size(), manager_.Entries().size());
    EXPECT_FALSE(copy.IsCustomDataSent(address));
  }
  // The copy's end neither deleted the listener nor touched the pool.
  EXPECT_EQ(first.GetEventId(), address);
  const Record drained = Drain();
  ASSERT_EQ(drained.children.size(), 1u);
  EXPECT_EQ(drained.children[0].children.at(0).caption, "through the copy");
}

}  // namespace
