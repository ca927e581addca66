// The send pool under load: many threads sending while the host's thread
// drains the pool with the CAD side's queries, delivered through the
// reference host's message system as command exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "tests/messaging/app_listener_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;

constexpr int kSenders = 16;
constexpr int kAcceptedPerSender = 1000;

// One sender's record: its sender and its attempt number, so that a drained
// record tells which send it came from.
DataBinExtention Attempt(int sender, int attempt) {
  DataBinExtention data;
  data.number = sender;
  data.caption = std::to_string(attempt);
  data.blocks = {{static_cast<uint8_t>(sender), static_cast<uint8_t>(attempt)}};
  return data;
}

// What each sender saw: the attempts answered true, in sending order, and
// the error texts of the refusals.
struct SenderLog {
  std::vector<int> accepted;
  int refused_full = 0;
  int refused_lock = 0;
  std::vector<std::string> other_errors;
};

// The query as the CAD side's polling builds it, with its answer template.
DataBinExtention QueryExchange() {
  DataBinExtention request;
  request.id = ID_REQ_QUERY;
  request.caption = texts::kCadEnvelopeText;
  request.type = texts::kCadEnvelopeText;
  request.number = 100;
  DataBinExtention answer;
  answer.id = ID_REPLY_DONE;
  DataBinExtention exchange;
  exchange.children = {request, answer};
  return exchange;
}

TEST_F(AppListenerTest, SendPoolUnderSixteenSendersLosesDuplicatesAndReordersNothing) {
  std::vector<SenderLog> logs(kSenders);
  std::atomic<int> senders_done{0};
  std::atomic<bool> pool_was_full{false};

  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s]() {
      SenderLog& log = logs[s];
      CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
      for (int attempt = 0; static_cast<int>(log.accepted.size()) < kAcceptedPerSender; ++attempt) {
        std::string error = "untouched";
        if (manager.SendCustomData(ID_PIPE_ADD_ENTITY, Attempt(s, attempt), error)) {
          if (error != "untouched") log.other_errors.push_back("changed on success: " + error);
          log.accepted.push_back(attempt);
          continue;
        }
        if (error == texts::kPoolFull) {
          ++log.refused_full;
          pool_was_full = true;
        } else if (error == texts::kTransportFailed) {
          ++log.refused_lock;  // the lock was not had in time: also refused, not lost
        } else {
          log.other_errors.push_back(error);
        }
        std::this_thread::yield();
      }
      ++senders_done;
    });
  }

  // The host's thread: one query at a time, as exchanges delivered to the
  // plug-in's command listener.
  std::vector<std::vector<int>> drained(kSenders);
  std::size_t largest_answer = 0;
  int queries = 0;
  int bad_answers = 0;
  std::thread host_thread([&]() {
    // The first query waits for a refusal, so that the limit is met.
    while (!pool_was_full.load() && senders_done.load() < kSenders) std::this_thread::yield();
    for (;;) {
      const bool last_round = senders_done.load() == kSenders;
      DataBinExtention exchange = QueryExchange();
      const vanthost::Delivery delivery = host_.Messages().DeliverCommand(exchange);
      ++queries;
      const DataBinExtention& answer = exchange.children[1];
      if (delivery.reached != 1 || !delivery.result) ++bad_answers;
      if (answer.id != (answer.children.empty() ? ID_REPLY_DONE : ID_REPLY_DATA)) ++bad_answers;
      largest_answer = std::max(largest_answer, answer.children.size());
      for (const DataBinExtention& record : answer.children) {
        const DataBinExtention& data = record.children.at(0);
        if (record.id != ID_PIPE_ADD_ENTITY || data.number < 0 || data.number >= kSenders) {
          ++bad_answers;
          continue;
        }
        drained[data.number].push_back(std::stoi(data.caption));
      }
      // Once every sender is done, the query after that empties the pool.
      if (last_round && answer.children.empty()) break;
      std::this_thread::yield();
    }
  });
  for (std::thread& sender : senders) sender.join();
  host_thread.join();

  EXPECT_EQ(bad_answers, 0);
  EXPECT_GT(queries, 1);
  // A query takes the whole pool at once, so its answer is the pool's size
  // at that moment; nothing else takes records out. 101 is met: the first
  // query came after a refusal.
  EXPECT_EQ(largest_answer, 101u);
  int refused_full = 0;
  for (int s = 0; s < kSenders; ++s) {
    SCOPED_TRACE("sender " + std::to_string(s));
    EXPECT_TRUE(logs[s].other_errors.empty()) << logs[s].other_errors.front();
    ASSERT_EQ(logs[s].accepted.size(), static_cast<std::size_t>(kAcceptedPerSender));
    // Every accepted send exactly once, in its order; no refused one.
    EXPECT_EQ(drained[s], logs[s].accepted);
    refused_full += logs[s].refused_full;
  }
  EXPECT_GT(refused_full, 0);
  EXPECT_TRUE(CVantAsynchMsgMng::GetInstance().IsCustomDataSent(ID_PIPE_ADD_ENTITY));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
