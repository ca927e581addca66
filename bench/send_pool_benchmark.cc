// The send pool under load: 8 threads each send N records while one thread
// drains them with queries, until every record has been fetched. A refused
// send (pool full) is tried again, so nothing is lost.
//
//   SendPool/baseline/N: a plain std::mutex and std::deque with the same
//     limit of 101 records, the same record built outside the lock, and a
//     drainer that takes what it finds in one hold of the lock.
//   SendPool/plugin/N: CVantAsynchMsgMng::SendCustomData and query requests
//     through ReceiveMsgDispatch, as the host delivers them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module/module.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

using Qx3DViewAPI::DataBinExtention;
using QxVantAppAsynchCMDManager::CVantAsynchMsgMng;

constexpr int kSenders = 8;
constexpr std::size_t kPoolLimit = 100;  // refused once the pool holds more

// What a 3D-side listener typically sends back: a caption and a small block.
DataBinExtention Payload(int sender) {
  DataBinExtention data;
  data.caption = "pipe-" + std::to_string(sender);
  data.number = sender;
  data.blocks = {std::vector<uint8_t>(64, static_cast<uint8_t>(sender))};
  return data;
}

// Runs `send(sender, data)` N times per sender thread (again while it answers
// false) and `drain()` on this thread until it has returned every record.
template <typename Send, typename Drain>
void RunSendersAndDrainer(std::size_t per_sender, Send send, Drain drain) {
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&send, s, per_sender]() {
      const DataBinExtention data = Payload(s);
      for (std::size_t i = 0; i < per_sender;) {
        if (send(data)) {
          ++i;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  const std::size_t total = per_sender * kSenders;
  for (std::size_t drained = 0; drained < total;) {
    const std::size_t taken = drain();
    if (taken == 0) std::this_thread::yield();
    drained += taken;
  }
  for (std::thread& sender : senders) sender.join();
}

void BaselineMutexDeque(benchmark::State& state) {
  const std::size_t per_sender = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::mutex lock;
    std::deque<DataBinExtention> pool;
    auto send = [&](const DataBinExtention& data) {
      DataBinExtention record;
      record.id = QxVantAppAsynchCMDManager::ID_PIPE_ADD_ENTITY;
      record.children.push_back(data);
      std::lock_guard<std::mutex> guard(lock);
      if (pool.size() > kPoolLimit) return false;
      pool.push_back(std::move(record));
      return true;
    };
    auto drain = [&]() {
      DataBinExtention answer;
      {
        std::lock_guard<std::mutex> guard(lock);
        while (!pool.empty()) {
          answer.children.push_back(std::move(pool.front()));
          pool.pop_front();
        }
      }
      benchmark::DoNotOptimize(answer.children.data());
      return answer.children.size();
    };
    RunSendersAndDrainer(per_sender, send, drain);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(per_sender) * kSenders);
}

void PluginSendPool(benchmark::State& state) {
  const std::size_t per_sender = static_cast<std::size_t>(state.range(0));
  DataBinExtention query;
  query.id = QxVantAppAsynchCMDManager::ID_REQ_QUERY;
  for (auto _ : state) {
    qxvant::Module::Reset();
    auto send = [](const DataBinExtention& data) {
      std::string error;
      return CVantAsynchMsgMng::GetInstance().SendCustomData(QxVantAppAsynchCMDManager::ID_PIPE_ADD_ENTITY, data,
                                                             error);
    };
    auto drain = [&]() {
      DataBinExtention answer;
      CVantAsynchMsgMng::GetInstance().ReceiveMsgDispatch(query, answer);
      benchmark::DoNotOptimize(answer.children.data());
      return answer.children.size();
    };
    RunSendersAndDrainer(per_sender, send, drain);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(per_sender) * kSenders);
}

BENCHMARK(BaselineMutexDeque)->Name("SendPool/baseline")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PluginSendPool)->Name("SendPool/plugin")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
