// The 3D-side message manager: the send pool and the answering of requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "messaging/send_pool.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

// Answers as told and records what it was given.
class ScriptedListener : public CVantAsynchEventListener {
 public:
  // The id goes to the base class, and `answer` becomes the return value of both callbacks. `log`
  // is optional and not owned: several listeners can share one, which then shows the order in
  // which they were called.
  ScriptedListener(const QxVant::ID& id, bool answer, std::vector<ScriptedListener*>* log = nullptr)
      : CVantAsynchEventListener(id), answer_(answer), log_(log) {}
  // The output is written even when the scripted answer is false, so a refusing listener leaves
  // "out:..." behind. The refusal test uses this to show that the caption is replaced afterwards.
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    Note(input);
    output.caption = "out:" + input.caption;
    return answer_;
  }
  // Counted twice, in `calls` through Note and in `notifications`, so a test can tell a
  // notification from a custom data call.
  bool OnNotify(const DataBinExtention& input) override {
    Note(input);
    ++notifications;
    return answer_;
  }
  int calls = 0;
  int notifications = 0;
  std::string last_input;

 private:
  // Keeps only the caption of the latest input. The listener's own address goes into the shared
  // log, so entries can be compared with the listeners of a test.
  void Note(const DataBinExtention& input) {
    ++calls;
    last_input = input.caption;
    if (log_ != nullptr) log_->push_back(this);
  }
  bool answer_;
  std::vector<ScriptedListener*>* log_;
};

// Only the caption varies. Type, number and block are fixed, non-default values, so a test can see
// that the whole payload came through and not just its text.
DataBinExtention Payload(const std::string& caption) {
  DataBinExtention payload;
  payload.caption = caption;
  payload.type = "T";
  payload.number = 5;
  payload.blocks = {{0xAB}};
  return payload;
}

// [kind [address [payload]]]
DataBinExtention Request(const QxVant::ID& kind, const QxVant::ID& address, const std::string& caption) {
  // Built from the inside out, because push_back copies: the payload must be in the addressed
  // record before that record goes into the request.
  DataBinExtention addressed;
  addressed.id = address;
  addressed.children.push_back(Payload(caption));
  DataBinExtention request;
  request.id = kind;
  request.children.push_back(addressed);
  return request;
}

// A query needs only its kind. It has no addressed record, while a custom data request without
// children is answered as invalid.
DataBinExtention Query() {
  DataBinExtention query;
  query.id = ID_REQ_QUERY;
  return query;
}

class VantMsgMngTest : public ::testing::Test {
 protected:
  // The tests compare exact pool sizes and registry contents, so nothing may be left over from the
  // test before.
  void SetUp() override { qxvant::Module::Reset(); }
  // Runs before the fixture object is destroyed, so listeners that are fixture members still exist
  // during this reset, while those local to a test body are already gone.
  void TearDown() override { qxvant::Module::Reset(); }

  // Fetched anew on each call and not kept as a reference, since a Reset destroys the module's
  // objects.
  CVantAsynchMsgMng& manager() { return CVantAsynchMsgMng::GetInstance(); }

  // Queues `n` records under `id`; true when every one was accepted.
  bool Fill(const QxVant::ID& id, int n) {
    // Captions count from "0" to n-1, which lets a test check the order. On a refusal the loop
    // stops, and the records accepted before it stay queued.
    std::string error;
    for (int i = 0; i < n; ++i) {
      if (!manager().SendCustomData(id, Payload(std::to_string(i)), error)) return false;
    }
    return true;
  }

  // Drains the pool with a query; the queued records, oldest first.
  std::vector<DataBinExtention> Drain() {
    // Starts from an empty answer, because a query appends to what is there. A true result alone
    // does not prove that records were taken: an empty pool and a busy lock give true as well.
    DataBinExtention answer;
    EXPECT_TRUE(manager().ReceiveMsgDispatch(Query(), answer));
    return answer.children;
  }
};

TEST_F(VantMsgMngTest, OneInstancePerModuleAndTheCapacityIsOneHundred) {
  EXPECT_EQ(&CVantAsynchMsgMng::GetInstance(), &CVantAsynchMsgMng::GetInstance());
  EXPECT_EQ(CVantAsynchMsgMng::GetSendPoolMaxSize(), 100);
}

// A send is refused only when the pool already holds more than the maximum of 100. With 100 queued
// one more goes in, and with 101 the next is turned away.
TEST_F(VantMsgMngTest, PoolAcceptsTheHundredAndFirstRecordAndRefusesTheNext) {
  ASSERT_TRUE(Fill(ID_PIPE_ADD_ENTITY, 100));
  std::string error = "untouched";
  EXPECT_TRUE(manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("101"), error));
  // A successful send leaves the caller's error text alone, so the text means something only after
  // a false result.
  EXPECT_EQ(error, "untouched");

  EXPECT_FALSE(manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("102"), error));
  EXPECT_EQ(error, texts::kPoolFull);

  const std::vector<DataBinExtention> queued = Drain();
  ASSERT_EQ(queued.size(), 101u);
  EXPECT_EQ(queued.front().children.at(0).caption, "0");
  // Fill used the captions "0" to "99", so "101" is the 101st record, and its place at the end
  // shows that the refused "102" was not queued.
  EXPECT_EQ(queued.back().children.at(0).caption, "101");
  // Room again once fetched.
  EXPECT_TRUE(manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("again"), error));
}

TEST_F(VantMsgMngTest, QueryDrainsInSendingOrderAndMarksRecordsSent) {
  ScriptedListener a(ID_PIPE_ADD_ENTITY, true);
  ScriptedListener b(ID_PIPE_DEL_ENTITY, true);
  std::string error;
  // Sending through a listener queues the record under that listener's id. Neither listener is
  // added to the registry here, so sending does not depend on registration.
  ASSERT_TRUE(a.SendCustomData(Payload("a1"), error));
  ASSERT_TRUE(b.SendCustomData(Payload("b1"), error));
  ASSERT_TRUE(a.SendCustomData(Payload("a2"), error));
  // False means that a record with this id is still queued. An id without queued records gives
  // true, even if nothing was ever sent under it.
  EXPECT_FALSE(manager().IsCustomDataSent(a.GetEventId()));
  EXPECT_FALSE(manager().IsCustomDataSent(b.GetEventId()));
  EXPECT_TRUE(manager().IsCustomDataSent(ID_PIPE_SET_CAMERA));  // never sent

  DataBinExtention answer;
  ASSERT_TRUE(manager().ReceiveMsgDispatch(Query(), answer));
  EXPECT_EQ(answer.id, ID_REPLY_DATA);
  ASSERT_EQ(answer.children.size(), 3u);
  const QxVant::ID ids[] = {a.GetEventId(), b.GetEventId(), a.GetEventId()};
  const char* captions[] = {"a1", "b1", "a2"};
  for (int i = 0; i < 3; ++i) {
    const DataBinExtention& record = answer.children[i];
    EXPECT_EQ(record.id, ids[i]);
    // The outer record is only an envelope: it carries the sender's id and leaves its other fields
    // at their defaults. The payload is its single child.
    EXPECT_TRUE(record.caption.empty() && record.type.empty() && record.blocks.empty());
    EXPECT_EQ(record.number, 0);
    ASSERT_EQ(record.children.size(), 1u);
    EXPECT_EQ(record.children[0].caption, captions[i]);
    EXPECT_EQ(record.children[0].number, 5);
    EXPECT_EQ(record.children[0].blocks, (std::vector<std::vector<uint8_t>>{{0xAB}}));
  }
  EXPECT_TRUE(manager().IsCustomDataSent(a.GetEventId()));
  EXPECT_TRUE(manager().IsCustomDataSent(b.GetEventId()));
  EXPECT_TRUE(Drain().empty());
}

TEST_F(VantMsgMngTest, QueryOnAnEmptyPoolIsDoneAndAppendsNothing) {
  DataBinExtention answer;
  // The child placed here beforehand shows that a query does not clear the answer it is given.
  // Only the answer id tells an empty pool from a fetched one.
  answer.children.emplace_back();
  answer.children[0].caption = "kept";
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Query(), answer));
  EXPECT_EQ(answer.id, ID_REPLY_DONE);
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].caption, "kept");
}

TEST_F(VantMsgMngTest, QueryAppendsAfterWhatTheAnswerAlreadyHolds) {
  ASSERT_TRUE(Fill(ID_PIPE_ADD_ENTITY, 1));
  DataBinExtention answer;
  answer.children.emplace_back();
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Query(), answer));
  EXPECT_EQ(answer.id, ID_REPLY_DATA);
  // Index 0 is the child that was there before and index 1 the fetched record, so a caller who
  // reuses an answer must skip the older children.
  ASSERT_EQ(answer.children.size(), 2u);
  EXPECT_EQ(answer.children[1].id, ID_PIPE_ADD_ENTITY);
}

TEST_F(VantMsgMngTest, RemoveTakesEveryRecordOfOneSenderAndKeepsTheOthersInOrder) {
  // Having nothing to remove counts as success.
  EXPECT_TRUE(manager().RemoveCustomDataInPool(ID_PIPE_ADD_ENTITY));  // empty pool
  std::string error;
  manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("a1"), error);
  manager().SendCustomData(ID_PIPE_DEL_ENTITY, Payload("b1"), error);
  manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("a2"), error);
  manager().SendCustomData(ID_PIPE_DEL_ENTITY, Payload("b2"), error);
  EXPECT_TRUE(manager().RemoveCustomDataInPool(ID_PIPE_ADD_ENTITY));
  // True although no query fetched a1 or a2: the call reports that no record of this id is left in
  // the pool, not that one was delivered.
  EXPECT_TRUE(manager().IsCustomDataSent(ID_PIPE_ADD_ENTITY));
  const std::vector<DataBinExtention> queued = Drain();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].children[0].caption, "b1");
  EXPECT_EQ(queued[1].children[0].caption, "b2");
}

// Four threads with 25 sends make 100 records, which stays below the point where the pool refuses,
// so the full count is expected without any retry.
TEST_F(VantMsgMngTest, SendsFromManyThreadsAreAllQueued) {
  std::vector<std::thread> senders;
  std::atomic<int> accepted{0};
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&]() {
      std::string error;
      for (int i = 0; i < 25; ++i) {
        if (CVantAsynchMsgMng::GetInstance().SendCustomData(ID_PIPE_SET_CAMERA, Payload("x"), error)) ++accepted;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(accepted.load(), 100);
  EXPECT_EQ(Drain().size(), 100u);
}

// Senders that keep the pool full must not keep a query going: it takes what
// was queued when it began and ends, and the later records wait for the next.
TEST_F(VantMsgMngTest, QueryEndsWithWhatWasQueuedWhenItBeganWhileSendersGoOn) {
  constexpr int kSenders = 8;
  constexpr int kRounds = 500;
  std::atomic<bool> stop{false};
  // Counts the accepted sends of the background threads and of the probe loop below. A thread adds
  // to it after its send has returned, so the total can be compared only once the threads are
  // joined.
  std::atomic<long> accepted{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&]() {
      std::string error;
      while (!stop.load()) {
        if (CVantAsynchMsgMng::GetInstance().SendCustomData(ID_PIPE_DEL_ENTITY, Payload("later"), error)) {
          ++accepted;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  std::vector<std::size_t> answers;
  std::size_t drained = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Sends until one is refused: the pool holds 101 now, and only this
    // thread takes records out.
    std::string error;
    while (manager().SendCustomData(ID_PIPE_ADD_ENTITY, Payload("probe"), error)) ++accepted;
    // The refusal must come from a full pool. One caused by a busy lock would say nothing about
    // the size, and the count of 101 expected below would not hold.
    ASSERT_EQ(error, texts::kPoolFull);
    // The pool stays at 101 between the refusal and this query: the senders cannot add to a full
    // pool, and no other thread removes records.
    const std::vector<DataBinExtention> answer = Drain();
    answers.push_back(answer.size());
    drained += answer.size();
  }
  // The order matters: stop and join first, then drain. A sender still running could queue a
  // record after the last query, and the totals would differ.
  stop = true;
  for (std::thread& sender : senders) sender.join();
  drained += Drain().size();

  // Each query took exactly the full pool it began with.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 101u), kRounds)
      << "largest answer " << *std::max_element(answers.begin(), answers.end());
  // Nothing lost: what was sent meanwhile waited for the next query.
  EXPECT_EQ(drained, static_cast<std::size_t>(accepted.load()));
}

TEST_F(VantMsgMngTest, BusyPoolLockRefusesInsteadOfLosingRecords) {
  ASSERT_TRUE(Fill(ID_PIPE_ADD_ENTITY, 1));
  // The same pool that the manager works on, taken directly so that the test can hold its lock.
  SendPool& pool = GetSendPool();
  // Two signals order the threads: `locked` says that the holder has passed its Lock call, and
  // `release` keeps it from unlocking until the results are in.
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&]() {
    pool.lock.Lock(SendPool::kLockTimeoutMs);
    locked.set_value();
    release.get_future().wait();
    pool.lock.Unlock();
  });
  locked.get_future().wait();

  // All four wait out the lock at the same time.
  auto send = std::async(std::launch::async, [&]() {
    std::string error;
    const bool queued = manager().SendCustomData(ID_PIPE_DEL_ENTITY, Payload("late"), error);
    return std::make_pair(queued, error);
  });
  auto sent = std::async(std::launch::async, [&]() { return manager().IsCustomDataSent(ID_PIPE_SET_CAMERA); });
  auto removed =
      std::async(std::launch::async, [&]() { return manager().RemoveCustomDataInPool(ID_PIPE_ADD_ENTITY); });
  auto query = std::async(std::launch::async, [&]() {
    DataBinExtention answer;
    const bool result = manager().ReceiveMsgDispatch(Query(), answer);
    return std::make_pair(result, answer);
  });
  const auto send_result = send.get();
  EXPECT_FALSE(send_result.first);
  EXPECT_EQ(send_result.second, texts::kTransportFailed);
  // No camera record is queued, yet the answer is false: without the lock the pool cannot be
  // looked at, so false can also mean "unknown".
  EXPECT_FALSE(sent.get());
  EXPECT_FALSE(removed.get());
  const auto query_result = query.get();
  // To the caller this looks like a query on an empty pool: true, done and no children. The queued
  // record is not lost and waits for a later query.
  EXPECT_TRUE(query_result.first);
  EXPECT_EQ(query_result.second.id, ID_REPLY_DONE);
  EXPECT_TRUE(query_result.second.children.empty());

  // Only after all four results have been read. Released earlier, a waiting call could still get
  // the lock and succeed.
  release.set_value();
  holder.join();
  // The record queued before is still there, and the refused one is not.
  const std::vector<DataBinExtention> queued = Drain();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].id, ID_PIPE_ADD_ENTITY);
}

TEST_F(VantMsgMngTest, CopiesTakeOnlyTheRegistry) {
  ScriptedListener a(ID_PIPE_ADD_ENTITY, true);
  manager().AddListener(&a);
  // The copy gets its own list of entries, but they point to the same listeners. Clearing the copy
  // therefore leaves the manager's single entry in place.
  CVantAsynchMsgMng copy(manager());
  ASSERT_EQ(copy.Entries().size(), 1u);
  EXPECT_EQ(copy.Entries()[0].listener, &a);
  copy.ClearListener();
  copy = manager();
  EXPECT_EQ(copy.Entries().size(), 1u);
  EXPECT_EQ(manager().Entries().size(), 1u);
}

// Requests with the handling they get from the registry below.
class DispatchTest : public VantMsgMngTest {
 protected:
  void SetUp() override {
    // Must come first, since it resets the module. Listeners added before the reset would not be
    // in the registry the tests use.
    VantMsgMngTest::SetUp();
    manager().AddListener(&refusing_camera_);
    manager().AddListener(&add_);
    manager().AddListener(&paused_extents_);
    manager().PauseListener(true, &paused_extents_);
  }

  // The three members stand for the three cases of a registered listener: one that is asked and
  // refuses, one that is asked and accepts, and one that is paused.
  ScriptedListener refusing_camera_{ID_PIPE_SET_CAMERA, false};
  ScriptedListener add_{ID_PIPE_ADD_ENTITY, true};
  ScriptedListener paused_extents_{ID_PIPE_SET_EXTENTS, true};
};

TEST_F(DispatchTest, HandledCustomDataFillsTheOutputRecord) {
  DataBinExtention answer;
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_ADD_ENTITY, "pipes"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_HANDLED);
  ASSERT_EQ(answer.children.size(), 1u);
  // The answer mirrors the request: its first child carries the address, and the child below that
  // is the output record which the listener fills.
  EXPECT_EQ(answer.children[0].id, ID_PIPE_ADD_ENTITY);
  ASSERT_EQ(answer.children[0].children.size(), 1u);
  EXPECT_EQ(answer.children[0].children[0].caption, "out:pipes");
  EXPECT_EQ(add_.last_input, "pipes");
}

TEST_F(DispatchTest, RefusedCustomDataIsUnhandledWithTheCaptionNamed) {
  DataBinExtention answer;
  // True although the listener refuses. The result says that the request was well formed, and the
  // answer id says whether somebody handled it.
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_SET_CAMERA, "cam"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_UNHANDLED);
  EXPECT_EQ(refusing_camera_.calls, 1);
  // The listener had written "out:cam" into this record. After the refusal the caption is the
  // prefix, the request's own caption and a closing ">".
  EXPECT_EQ(answer.children.at(0).children.at(0).caption, std::string(texts::kUnhandledPrefix) + "cam>");
}

TEST_F(DispatchTest, PausedListenerIsNotCalledAndTheRequestIsUnhandled) {
  DataBinExtention answer;
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_SET_EXTENTS, "box"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_UNHANDLED);
  EXPECT_EQ(paused_extents_.calls, 0);

  // Resuming is enough, without adding the listener again. The same answer object is used a second
  // time, and its id changes from unhandled to handled.
  manager().PauseListener(false, &paused_extents_);
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_SET_EXTENTS, "box"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_HANDLED);
  EXPECT_EQ(paused_extents_.calls, 1);
}

TEST_F(DispatchTest, SameIdListenersAreTriedInRegistrationOrder) {
  std::vector<ScriptedListener*> log;
  ScriptedListener first(ID_PIPE_QUERY_INSECTION, false, &log);
  ScriptedListener second(ID_PIPE_QUERY_INSECTION, true, &log);
  ScriptedListener third(ID_PIPE_QUERY_INSECTION, true, &log);
  manager().AddListener(&first);
  manager().AddListener(&second);
  manager().AddListener(&third);
  DataBinExtention answer;
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_QUERY_INSECTION, "q"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_HANDLED);
  // The first listener refuses, so the second is asked. It accepts, which ends the search, and the
  // third is not called although it would accept too.
  EXPECT_EQ(log, (std::vector<ScriptedListener*>{&first, &second}));
}

TEST_F(DispatchTest, NotificationsAreConsumedOrLeaveTheAnswerKindAsItCame) {
  DataBinExtention answer;
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_NOTIFY, ID_PIPE_ADD_ENTITY, "n"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_DONE);
  EXPECT_EQ(add_.notifications, 1);
  EXPECT_EQ(add_.last_input, "n");

  DataBinExtention unconsumed;
  // Preset to a value that a notification does not produce itself, so an id left alone can be told
  // from one that was written.
  unconsumed.id = ID_REPLY_HANDLED;
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_NOTIFY, ID_PIPE_SET_CAMERA, "n"), unconsumed));
  EXPECT_EQ(unconsumed.id, ID_REPLY_HANDLED);
  EXPECT_EQ(refusing_camera_.notifications, 1);
  // The answer tree is built all the same.
  EXPECT_EQ(unconsumed.children.at(0).id, ID_PIPE_SET_CAMERA);
  // The output record exists even though OnNotify has no output parameter, because the tree is
  // built the same way as for custom data.
  EXPECT_EQ(unconsumed.children.at(0).children.size(), 1u);
}

TEST_F(DispatchTest, RequestWithoutChildrenIsInvalidAndLeavesTheAnswerChildren) {
  DataBinExtention request;
  request.id = ID_REQ_CUSTOM_DATA;
  DataBinExtention answer;
  // Both children survive, which shows that a request without an addressed record is rejected
  // before the answer is cut down to one child.
  answer.children.resize(2);
  answer.children[1].caption = "second";
  EXPECT_FALSE(manager().ReceiveMsgDispatch(request, answer));
  EXPECT_EQ(answer.id, ID_REPLY_INVALID);
  ASSERT_EQ(answer.children.size(), 2u);
  EXPECT_EQ(answer.children[1].caption, "second");
}

TEST_F(DispatchTest, AddressedRecordWithoutPayloadIsInvalidAfterTheAnswerRecordIsBuilt) {
  DataBinExtention request = Request(ID_REQ_CUSTOM_DATA, ID_PIPE_ADD_ENTITY, "x");
  request.children[0].children.clear();
  DataBinExtention answer;
  // Here the address is present, so the answer is prepared before the missing payload is noticed:
  // three children shrink to one, which takes the address as its id and keeps its caption.
  answer.children.resize(3);
  answer.children[0].caption = "first stays";
  EXPECT_FALSE(manager().ReceiveMsgDispatch(request, answer));
  EXPECT_EQ(answer.id, ID_REPLY_INVALID);
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].id, ID_PIPE_ADD_ENTITY);
  EXPECT_EQ(answer.children[0].caption, "first stays");
  EXPECT_EQ(add_.calls, 0);
}

TEST_F(DispatchTest, ExistingOutputRecordIsKeptAndFurtherOnesDropped) {
  DataBinExtention answer;
  answer.children.resize(1);
  // Two output records go in and one stays. That one is reused rather than cleared, so fields
  // which the listener does not set, like `type`, keep their old values, while the caption is
  // overwritten.
  answer.children[0].children.resize(2);
  answer.children[0].children[0].type = "kept";
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, ID_PIPE_ADD_ENTITY, "p"), answer));
  ASSERT_EQ(answer.children[0].children.size(), 1u);
  EXPECT_EQ(answer.children[0].children[0].type, "kept");
  EXPECT_EQ(answer.children[0].children[0].caption, "out:p");
}

TEST_F(DispatchTest, OtherKindsAreInvalid) {
  // Two reply ids and a default-constructed id, none of them a request kind. The address and
  // payload are valid, so the kind alone makes the request invalid.
  for (const QxVant::ID& kind : {ID_REPLY_HANDLED, ID_REPLY_DATA, QxVant::ID()}) {
    DataBinExtention answer;
    EXPECT_FALSE(manager().ReceiveMsgDispatch(Request(kind, ID_PIPE_ADD_ENTITY, "p"), answer));
    EXPECT_EQ(answer.id, ID_REPLY_INVALID);
    // Built before the kind was looked at.
    EXPECT_EQ(answer.children.at(0).id, ID_PIPE_ADD_ENTITY);
  }
  EXPECT_EQ(add_.calls, 0);
}

TEST_F(DispatchTest, UnaddressedIdIsUnhandled) {
  DataBinExtention answer;
  // No listener is registered under a default-constructed id. The outcome is the same as for a
  // refusal: true, unhandled and the caption named.
  EXPECT_TRUE(manager().ReceiveMsgDispatch(Request(ID_REQ_CUSTOM_DATA, QxVant::ID(), "nobody"), answer));
  EXPECT_EQ(answer.id, ID_REPLY_UNHANDLED);
  EXPECT_EQ(answer.children[0].children[0].caption, std::string(texts::kUnhandledPrefix) + "nobody>");
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
