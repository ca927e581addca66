// Both managers' dispatch against models of it written out step by step:
// seeded random request trees, registries and send pools, compared on the
// filled answer, the result, the listeners called and what stays queued.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "module/module.h"
#include "qxvant/error_texts.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "tests/messaging/cad_test_support.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

// Notes each call in a shared log and marks the output it was handed, so that
// a model can tell which element a listener got; answers with a fixed result.
struct CallNote {
  int index;
  bool answer;
  // Not owned. It may be null for a listener whose callbacks are never run, as in the pool limit
  // test.
  std::vector<std::string>* log;

  // Logs before marking, so the log line shows the output as the earlier listeners left it. With
  // type "t", listener 0 logs "t" and the next candidate logs "t<0>".
  bool Data(const DataBinExtention& input, DataBinExtention& output) const {
    log->push_back(Text(index, input, output));
    output.type += "<" + std::to_string(index) + ">";
    return answer;
  }
  // Shared by the listeners and both models, so the two logs can be compared as plain strings.
  // Listener 2 given payload "r00" and output type "ta00<0>" yields "data2:r00|ta00<0>".
  static std::string Text(int index, const DataBinExtention& input, const DataBinExtention& output) {
    return "data" + std::to_string(index) + ":" + input.caption + "|" + output.type;
  }
};

// The 3D side's listener. Its two callbacks log under different prefixes, "data" and "note", so a
// call to the wrong one shows up as a log difference.
class LoggingListener : public CVantAsynchEventListener {
 public:
  LoggingListener(int index, const QxVant::ID& id, bool answer, std::vector<std::string>* log)
      : CVantAsynchEventListener(id), note_{index, answer, log} {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    return note_.Data(input, output);
  }
  bool OnNotify(const DataBinExtention& input) override {
    note_.log->push_back("note" + std::to_string(note_.index) + ":" + input.caption);
    return note_.answer;
  }
  int index() const { return note_.index; }
  bool answer() const { return note_.answer; }

 private:
  CallNote note_;
};

class LoggingCadListener : public CCADAsynchEventListener {
 public:
  LoggingCadListener(int index, const QxVant::ID& id, bool answer, std::vector<std::string>* log)
      : CCADAsynchEventListener(id), note_{index, answer, log} {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    return note_.Data(input, output);
  }
  int index() const { return note_.index; }
  bool answer() const { return note_.answer; }

 private:
  CallNote note_;
};

// Mirrors one registry entry. The flag sits beside the pointer because a listener entered twice
// can have one paused and one live entry.
struct ModelEntry {
  LoggingListener* listener;
  bool paused;
};

// The answer as the text describes it, with the calls listeners would see.
struct ModelOutcome {
  DataBinExtention answer;
  bool result = false;
  std::vector<std::string> log;
  // The records still waiting after the exchange, oldest first.
  std::deque<DataBinExtention> pool;
};

// An existing first element keeps its contents, further ones are dropped, and an empty list gets
// one default element. After the emplace_back the resize can only shrink.
void ResizeKeepingFirst(std::vector<DataBinExtention>& list) {
  if (list.empty()) list.emplace_back();
  list.resize(1);
}

// Pool and answer are taken by value, so the caller can run the model first and then hand its
// untouched answer to the real manager.
ModelOutcome Model(const std::vector<ModelEntry>& entries, std::deque<DataBinExtention> pool,
                   const DataBinExtention& request, DataBinExtention answer) {
  ModelOutcome out;
  // Returns the answer as changed so far. A request whose addressed child has no payload still
  // leaves the answer cut to one child that carries the copied address.
  auto invalid = [&] {
    answer.id = ID_REPLY_INVALID;
    out.answer = answer;
    out.result = false;
    out.pool = pool;
    return out;
  };
  // Tested before the shape checks, since a query needs no children of its own.
  if (request.id == ID_REQ_QUERY) {
    bool took = false;
    while (!pool.empty()) {
      // Queued records go behind the children the answer already had: two present and three queued
      // make five.
      answer.children.push_back(pool.front());
      pool.pop_front();
      took = true;
    }
    // The choice depends on records actually taken, so an answer that came in with children but
    // met an empty pool still gets ID_REPLY_DONE.
    answer.id = took ? ID_REPLY_DATA : ID_REPLY_DONE;
    out.answer = answer;
    out.result = true;
    out.pool = pool;
    return out;
  }
  if (request.children.empty()) return invalid();
  const DataBinExtention& addressed = request.children[0];
  ResizeKeepingFirst(answer.children);
  // Copied before the payload check, so the address is present in an invalid answer too.
  answer.children[0].id = addressed.id;
  if (addressed.children.empty()) return invalid();
  const DataBinExtention& payload = addressed.children[0];
  ResizeKeepingFirst(answer.children[0].children);
  // The reference stays valid because no list above it is resized from here on.
  DataBinExtention& output = answer.children[0].children[0];
  if (request.id == ID_REQ_CUSTOM_DATA) {
    bool handled = false;
    for (const ModelEntry& entry : entries) {
      if (entry.paused || !(entry.listener->GetEventId() == addressed.id)) continue;
      out.log.push_back(CallNote::Text(entry.listener->index(), payload, output));
      // Candidates write to the same element in turn, and the mark of one that refuses stays: 0
      // refusing and 2 accepting leaves "<0><2>".
      output.type += "<" + std::to_string(entry.listener->index()) + ">";
      if (entry.listener->answer()) {
        handled = true;
        break;
      }
    }
    if (handled) {
      answer.id = ID_REPLY_HANDLED;
    } else {
      answer.id = ID_REPLY_UNHANDLED;
      // The caption is built from the payload's caption, not from the output's. The result is
      // still true: having no taker is a valid outcome, told by the id.
      output.caption = std::string(kUnhandledCaptionPrefix) + payload.caption + ">";
    }
    out.answer = answer;
    out.result = true;
    out.pool = pool;
    return out;
  }
  if (request.id == ID_REQ_NOTIFY) {
    for (const ModelEntry& entry : entries) {
      if (entry.paused || !(entry.listener->GetEventId() == addressed.id)) continue;
      out.log.push_back("note" + std::to_string(entry.listener->index()) + ":" + payload.caption);
      if (entry.listener->answer()) {
        // The id is written only when a listener accepts. Otherwise the answer keeps the id it
        // came in with, which is why the test gives it a random one.
        answer.id = ID_REPLY_DONE;
        break;
      }
    }
    out.answer = answer;
    out.result = true;
    out.pool = pool;
    return out;
  }
  // An unknown kind gets here after both child lists were reshaped, so it is refused with those
  // changes in place.
  return invalid();
}

void ExpectSameRecord(const DataBinExtention& want, const DataBinExtention& got, const std::string& where) {
  EXPECT_TRUE(want.id == got.id) << where << ": id " << QxVant::IdToText(want.id) << " vs "
                                 << QxVant::IdToText(got.id);
  EXPECT_EQ(want.caption, got.caption) << where;
  EXPECT_EQ(want.type, got.type) << where;
  EXPECT_EQ(want.number, got.number) << where;
  EXPECT_EQ(want.blocks, got.blocks) << where;
  // A fatal check, so the loop below cannot index past the shorter list. It leaves this call
  // alone; the levels above carry on. The path in `where`, such as "/0/1", names the differing
  // child.
  ASSERT_EQ(want.children.size(), got.children.size()) << where;
  for (std::size_t i = 0; i < want.children.size(); ++i) {
    ExpectSameRecord(want.children[i], got.children[i], where + "/" + std::to_string(i));
  }
}

// The manager is one shared instance, so the module is reset on both sides of a test to keep state
// from passing between tests.
class MsgMngReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }
};

const QxVant::ID kAddressA = QxVant::IdFromText("{11111111-2222-3333-4444-555555555555}");
// Differs from the first address in the last digit alone, so a comparison of leading bytes would
// mix up the two.
const QxVant::ID kAddressB = QxVant::IdFromText("{11111111-2222-3333-4444-555555555556}");

QxVant::ID PickKind(std::mt19937& rng) {
  const QxVant::ID kinds[] = {ID_REQ_QUERY,     ID_REQ_CUSTOM_DATA, ID_REQ_NOTIFY,    ID_REPLY_HANDLED,
                              ID_REPLY_INVALID, ID_REPLY_DONE,      ID_PIPE_SET_CAMERA, QxVant::ID()};
  // The weights run parallel to `kinds` and must have as many elements, as the drawn index is used
  // there. They sum to 19: query 3, custom data 6, notify 5, and 5 for the kinds that are no
  // request.
  const int weights[] = {3, 6, 5, 1, 1, 1, 1, 1};
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  return kinds[pick(rng)];
}

// Builds up to `depth` levels below the root with 0 to 2 children each. A child's tag is its
// parent's plus its index, so "r01" is the second child of the first child of "r", and a log line
// shows which element was used.
DataBinExtention RandomRecord(std::mt19937& rng, const std::string& tag, int depth) {
  DataBinExtention record;
  const QxVant::ID ids[] = {kAddressA, kAddressB, ID_PIPE_SET_CAMERA, QxVant::ID()};
  record.id = ids[rng() % 4];
  record.caption = tag;
  record.type = (rng() % 2) ? "t" + tag : "";
  // The remainder is cast to signed before the subtraction, which gives -3 to 3; subtracting from
  // the unsigned value would wrap.
  record.number = static_cast<int32_t>(rng() % 7) - 3;
  if (rng() % 3 == 0) record.blocks.push_back({static_cast<uint8_t>(rng()), 0x01});
  if (depth > 0) {
    const int n = static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) record.children.push_back(RandomRecord(rng, tag + std::to_string(i), depth - 1));
  }
  return record;
}

// A few thousand random exchanges, each against an empty registry and pool
// (every round ends by taking what it left queued).
TEST_F(MsgMngReferenceTest, AnswersAsTheStepsDescribeOnRandomExchanges) {
  std::mt19937 rng(20261225);
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  for (int round = 0; round < 3000; ++round) {
    // Must come first in a round: the shared manager still holds pointers to the previous round's
    // listeners, which were destroyed with that round.
    ASSERT_TRUE(manager.ClearListener());
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoggingListener>> listeners;
    std::vector<ModelEntry> model_entries;
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      const QxVant::ID ids[] = {kAddressA, kAddressB, ID_PIPE_SET_CAMERA};
      // Each listener is held by a unique_ptr, so the address given to the manager stays the same
      // while the vector grows.
      listeners.push_back(std::make_unique<LoggingListener>(i, ids[rng() % 3], rng() % 2 == 0, &log));
      LoggingListener* listener = listeners.back().get();
      // The same listener may be entered twice.
      const int times = (rng() % 5 == 0) ? 2 : 1;
      for (int t = 0; t < times; ++t) {
        ASSERT_TRUE(manager.AddListener(listener));
        model_entries.push_back({listener, false});
      }
    }
    if (!listeners.empty() && rng() % 3 == 0) {
      LoggingListener* paused = listeners[rng() % listeners.size()].get();
      ASSERT_TRUE(manager.PauseListener(true, paused));
      for (ModelEntry& entry : model_entries) {
        if (entry.listener == paused) {
          entry.paused = true;
          // Stops at the first match, because the manager pauses one entry only; a second entry of
          // the same listener stays live.
          break;
        }
      }
    }
    std::deque<DataBinExtention> pool;
    const int queued = static_cast<int>(rng() % 4);
    for (int i = 0; i < queued; ++i) {
      const QxVant::ID sender = (rng() % 2) ? kAddressA : kAddressB;
      DataBinExtention data = RandomRecord(rng, "q" + std::to_string(i), 1);
      std::string error = "untouched";
      ASSERT_TRUE(manager.SendCustomData(sender, data, error));
      // The error text is written on failure only, so a successful send must leave the caller's
      // string alone.
      ASSERT_EQ(error, "untouched");
      DataBinExtention entry;
      // A queued entry is a wrapper: its id is the sender and its single child is the record that
      // was sent.
      entry.id = sender;
      entry.children.push_back(data);
      pool.push_back(entry);
    }

    // Three levels are enough for the address and payload below the request. As a level may come
    // out empty, the invalid shapes turn up as well.
    DataBinExtention request = RandomRecord(rng, "r", 3);
    request.id = PickKind(rng);
    DataBinExtention answer = RandomRecord(rng, "a", 3);
    answer.id = PickKind(rng);

    // Has to run before the dispatch, which changes `answer` in place.
    const ModelOutcome want = Model(model_entries, pool, request, answer);
    const DataBinExtention request_before = request;
    const bool result = manager.ReceiveMsgDispatch(request, answer);
    const std::string where = "round " + std::to_string(round);
    EXPECT_EQ(want.result, result) << where;
    EXPECT_EQ(want.log, log) << where;
    ExpectSameRecord(want.answer, answer, where + " answer");
    ExpectSameRecord(request_before, request, where + " request");

    // What the model left queued is what a further query hands over.
    DataBinExtention query;
    query.id = ID_REQ_QUERY;
    DataBinExtention rest;
    // Taking the rest also empties the shared pool for the next round.
    ASSERT_TRUE(manager.ReceiveMsgDispatch(query, rest));
    ASSERT_EQ(want.pool.size(), rest.children.size()) << where;
    for (std::size_t i = 0; i < want.pool.size(); ++i) ExpectSameRecord(want.pool[i], rest.children[i], where + " rest");
    if (::testing::Test::HasFailure()) break;
  }
}

// The CAD side's dispatch of a record queued by the 3D side: both lists must
// have an element; one working copy of the answer's first child goes to
// every candidate in turn (the record's own id, not a child's, is the
// address); it replaces that child only when one of them handles the record.
TEST_F(MsgMngReferenceTest, CadSideDispatchesAsTheStepsDescribeOnRandomRecords) {
  std::mt19937 rng(1225);
  for (int round = 0; round < 3000; ++round) {
    // A new object each round, so nothing has to be cleared or drained between rounds.
    RecordingCad cad;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoggingCadListener>> listeners;
    struct Entry {
      LoggingCadListener* listener;
      bool paused;
    };
    std::vector<Entry> model;
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      listeners.push_back(
          std::make_unique<LoggingCadListener>(i, (rng() % 2) ? kAddressA : kAddressB, rng() % 2 == 0, &log));
      ASSERT_TRUE(cad.AddListener(listeners.back().get()));
      model.push_back({listeners.back().get(), false});
    }
    if (count > 0 && rng() % 3 == 0) {
      const int p = static_cast<int>(rng() % count);
      ASSERT_TRUE(cad.PauseListener(true, listeners[p].get()));
      // One index serves both lists, as each listener is entered once here.
      model[p].paused = true;
    }
    const DataBinExtention record = RandomRecord(rng, "r", 2);
    DataBinExtention answer = RandomRecord(rng, "a", 2);

    DataBinExtention want = answer;
    std::vector<std::string> want_log;
    bool want_result = false;
    if (!record.children.empty() && !answer.children.empty()) {
      // A copy, so marks left by refusing listeners are lost unless a later one accepts. If 0
      // refuses and 1 accepts, type "ta0" becomes "ta0<0><1>"; if both refuse, the answer stays as
      // it was.
      DataBinExtention work = answer.children[0];
      for (const Entry& entry : model) {
        if (entry.paused || !(entry.listener->GetEventId() == record.id)) continue;
        want_log.push_back(CallNote::Text(entry.listener->index(), record.children[0], work));
        work.type += "<" + std::to_string(entry.listener->index()) + ">";
        if (entry.listener->answer()) {
          want_result = true;
          want.children[0] = work;
          break;
        }
      }
    }

    const bool result = cad.ReceiveMsgDispatch(record, answer);
    const std::string where = "round " + std::to_string(round);
    EXPECT_EQ(result, want_result) << where;
    EXPECT_EQ(log, want_log) << where;
    ExpectSameRecord(want, answer, where + " answer");
    EXPECT_TRUE(cad.Exchanges().empty());  // dispatching sends nothing
    if (::testing::Test::HasFailure()) return;
  }
}

// The pool's limit counted from outside: 101 sends go in, the 102nd and every
// later one is refused with the text and queues nothing, whoever sends it.
TEST_F(MsgMngReferenceTest, PoolTakesOneHundredAndOneRecords) {
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  EXPECT_EQ(CVantAsynchMsgMng::GetSendPoolMaxSize(), 100);
  // The log may be null because this listener is never registered. It only sends, under its own
  // event id.
  LoggingListener sender(0, kAddressB, true, nullptr);
  for (int i = 0; i < 101; ++i) {
    DataBinExtention data;
    data.number = i;
    std::string error = "before";
    // Odd numbers go through the manager as kAddressA, 1 to 99, which makes 50. Even ones go
    // through the listener as kAddressB, 0 to 100, which makes 51.
    ASSERT_TRUE(i % 2 ? manager.SendCustomData(kAddressA, data, error) : sender.SendCustomData(data, error)) << i;
    EXPECT_EQ(error, "before");
  }
  for (int i = 0; i < 3; ++i) {
    std::string error;
    DataBinExtention data;
    EXPECT_FALSE(manager.SendCustomData(kAddressA, data, error));
    EXPECT_EQ(error, kSendPoolFullText);
    // Cleared so that the text checked next must come from the listener's own refused send.
    error.clear();
    EXPECT_FALSE(sender.SendCustomData(data, error));
    EXPECT_EQ(error, kSendPoolFullText);
  }
  // False as long as a record of that sender is waiting; it turns true once they are removed or
  // handed over.
  EXPECT_FALSE(manager.IsCustomDataSent(kAddressA));
  EXPECT_FALSE(manager.IsCustomDataSent(kAddressB));
  ASSERT_TRUE(manager.RemoveCustomDataInPool(kAddressA));  // the 50 odd ones
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressA));
  std::string error;
  DataBinExtention data;
  // Removing the 50 leaves 51 in the pool, so there is room again and this send makes 52.
  EXPECT_TRUE(manager.SendCustomData(kAddressA, data, error));

  DataBinExtention query;
  query.id = ID_REQ_QUERY;
  DataBinExtention answer;
  ASSERT_TRUE(manager.ReceiveMsgDispatch(query, answer));
  ASSERT_EQ(answer.children.size(), 52u);
  for (int i = 0; i < 51; ++i) {
    EXPECT_TRUE(answer.children[i].id == kAddressB);
    // The remaining records keep their order, so position i holds the even number 2 * i, up to 100
    // at position 50. The late send follows at position 51.
    EXPECT_EQ(answer.children[i].children.at(0).number, 2 * i);
  }
  EXPECT_TRUE(answer.children[51].id == kAddressA);
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressA));
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressB));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
