// The 3D-side manager against a model of its answers written out step by
// step: seeded random request trees, registries and send pools, compared on
// the filled answer, the result, the listeners called and what stays queued.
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

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

// Answers with a fixed result, notes each call in a shared log and marks the
// output it was handed so that the model can tell which element that was.
class LoggingListener : public CVantAsynchEventListener {
 public:
  LoggingListener(int index, const QxVant::ID& id, bool answer, std::vector<std::string>* log)
      : CVantAsynchEventListener(id), index_(index), answer_(answer), log_(log) {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    log_->push_back("data" + std::to_string(index_) + ":" + input.caption + "|" + output.type);
    output.type += "<" + std::to_string(index_) + ">";
    return answer_;
  }
  bool OnNotify(const DataBinExtention& input) override {
    log_->push_back("note" + std::to_string(index_) + ":" + input.caption);
    return answer_;
  }
  int index() const { return index_; }
  bool answer() const { return answer_; }

 private:
  int index_;
  bool answer_;
  std::vector<std::string>* log_;
};

struct ModelEntry {
  LoggingListener* listener;
  bool paused;
};

// The answer as the text describes it, with the calls listeners would see.
struct ModelOutcome {
  DataBinExtention answer;
  bool result = false;
  std::vector<std::string> log;
  std::deque<DataBinExtention> pool;
};

void ResizeKeepingFirst(std::vector<DataBinExtention>& list) {
  if (list.empty()) list.emplace_back();
  list.resize(1);
}

ModelOutcome Model(const std::vector<ModelEntry>& entries, std::deque<DataBinExtention> pool,
                   const DataBinExtention& request, DataBinExtention answer) {
  ModelOutcome out;
  auto invalid = [&] {
    answer.id = ID_REPLY_INVALID;
    out.answer = answer;
    out.result = false;
    out.pool = pool;
    return out;
  };
  if (request.id == ID_REQ_QUERY) {
    bool took = false;
    while (!pool.empty()) {
      answer.children.push_back(pool.front());
      pool.pop_front();
      took = true;
    }
    answer.id = took ? ID_REPLY_DATA : ID_REPLY_DONE;
    out.answer = answer;
    out.result = true;
    out.pool = pool;
    return out;
  }
  if (request.children.empty()) return invalid();
  const DataBinExtention& addressed = request.children[0];
  ResizeKeepingFirst(answer.children);
  answer.children[0].id = addressed.id;
  if (addressed.children.empty()) return invalid();
  const DataBinExtention& payload = addressed.children[0];
  ResizeKeepingFirst(answer.children[0].children);
  DataBinExtention& output = answer.children[0].children[0];
  if (request.id == ID_REQ_CUSTOM_DATA) {
    bool handled = false;
    for (const ModelEntry& entry : entries) {
      if (entry.paused || !(entry.listener->GetEventId() == addressed.id)) continue;
      out.log.push_back("data" + std::to_string(entry.listener->index()) + ":" + payload.caption + "|" +
                        output.type);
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
        answer.id = ID_REPLY_DONE;
        break;
      }
    }
    out.answer = answer;
    out.result = true;
    out.pool = pool;
    return out;
  }
  return invalid();
}

void ExpectSameRecord(const DataBinExtention& want, const DataBinExtention& got, const std::string& where) {
  EXPECT_TRUE(want.id == got.id) << where << ": id " << QxVant::IdToText(want.id) << " vs "
                                 << QxVant::IdToText(got.id);
  EXPECT_EQ(want.caption, got.caption) << where;
  EXPECT_EQ(want.type, got.type) << where;
  EXPECT_EQ(want.number, got.number) << where;
  EXPECT_EQ(want.blocks, got.blocks) << where;
  ASSERT_EQ(want.children.size(), got.children.size()) << where;
  for (std::size_t i = 0; i < want.children.size(); ++i) {
    ExpectSameRecord(want.children[i], got.children[i], where + "/" + std::to_string(i));
  }
}

class MsgMngReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }
};

const QxVant::ID kAddressA = QxVant::IdFromText("{11111111-2222-3333-4444-555555555555}");
const QxVant::ID kAddressB = QxVant::IdFromText("{11111111-2222-3333-4444-555555555556}");

QxVant::ID PickKind(std::mt19937& rng) {
  const QxVant::ID kinds[] = {ID_REQ_QUERY,     ID_REQ_CUSTOM_DATA, ID_REQ_NOTIFY,    ID_REPLY_HANDLED,
                              ID_REPLY_INVALID, ID_REPLY_DONE,      ID_PIPE_SET_CAMERA, QxVant::ID()};
  const int weights[] = {3, 6, 5, 1, 1, 1, 1, 1};
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  return kinds[pick(rng)];
}

DataBinExtention RandomRecord(std::mt19937& rng, const std::string& tag, int depth) {
  DataBinExtention record;
  const QxVant::ID ids[] = {kAddressA, kAddressB, ID_PIPE_SET_CAMERA, QxVant::ID()};
  record.id = ids[rng() % 4];
  record.caption = tag;
  record.type = (rng() % 2) ? "t" + tag : "";
  record.number = static_cast<int32_t>(rng() % 7) - 3;
  if (rng() % 3 == 0) record.blocks.push_back({static_cast<uint8_t>(rng()), 0x01});
  if (depth > 0) {
    const int n = static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) record.children.push_back(RandomRecord(rng, tag + std::to_string(i), depth - 1));
  }
  return record;
}

// A few thousand random exchanges, each against a fresh registry and pool.
TEST_F(MsgMngReferenceTest, AnswersAsTheStepsDescribeOnRandomExchanges) {
  std::mt19937 rng(20261225);
  for (int round = 0; round < 3000; ++round) {
    qxvant::Module::Reset();
    CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoggingListener>> listeners;
    std::vector<ModelEntry> model_entries;
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      const QxVant::ID ids[] = {kAddressA, kAddressB, ID_PIPE_SET_CAMERA};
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
      ASSERT_EQ(error, "untouched");
      DataBinExtention entry;
      entry.id = sender;
      entry.children.push_back(data);
      pool.push_back(entry);
    }

    DataBinExtention request = RandomRecord(rng, "r", 3);
    request.id = PickKind(rng);
    DataBinExtention answer = RandomRecord(rng, "a", 3);
    answer.id = PickKind(rng);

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
    ASSERT_TRUE(manager.ReceiveMsgDispatch(query, rest));
    ASSERT_EQ(want.pool.size(), rest.children.size()) << where;
    for (std::size_t i = 0; i < want.pool.size(); ++i) ExpectSameRecord(want.pool[i], rest.children[i], where + " rest");
    if (::testing::Test::HasFailure()) break;
  }
}

// The pool's limit counted from outside: 101 sends go in, the 102nd and every
// later one is refused with the text and queues nothing, whoever sends it.
TEST_F(MsgMngReferenceTest, PoolTakesOneHundredAndOneRecords) {
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  EXPECT_EQ(CVantAsynchMsgMng::GetSendPoolMaxSize(), 100);
  LoggingListener sender(0, kAddressB, true, nullptr);
  for (int i = 0; i < 101; ++i) {
    DataBinExtention data;
    data.number = i;
    std::string error = "before";
    ASSERT_TRUE(i % 2 ? manager.SendCustomData(kAddressA, data, error) : sender.SendCustomData(data, error)) << i;
    EXPECT_EQ(error, "before");
  }
  for (int i = 0; i < 3; ++i) {
    std::string error;
    DataBinExtention data;
    EXPECT_FALSE(manager.SendCustomData(kAddressA, data, error));
    EXPECT_EQ(error, kSendPoolFullText);
    error.clear();
    EXPECT_FALSE(sender.SendCustomData(data, error));
    EXPECT_EQ(error, kSendPoolFullText);
  }
  EXPECT_FALSE(manager.IsCustomDataSent(kAddressA));
  EXPECT_FALSE(manager.IsCustomDataSent(kAddressB));
  ASSERT_TRUE(manager.RemoveCustomDataInPool(kAddressA));  // the 50 odd ones
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressA));
  std::string error;
  DataBinExtention data;
  EXPECT_TRUE(manager.SendCustomData(kAddressA, data, error));

  DataBinExtention query;
  query.id = ID_REQ_QUERY;
  DataBinExtention answer;
  ASSERT_TRUE(manager.ReceiveMsgDispatch(query, answer));
  ASSERT_EQ(answer.children.size(), 52u);
  for (int i = 0; i < 51; ++i) {
    EXPECT_TRUE(answer.children[i].id == kAddressB);
    EXPECT_EQ(answer.children[i].children.at(0).number, 2 * i);
  }
  EXPECT_TRUE(answer.children[51].id == kAddressA);
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressA));
  EXPECT_TRUE(manager.IsCustomDataSent(kAddressB));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
