// The CAD side's dispatch of a record queued by the 3D side, against a model
// written out step by step, on seeded random records, answers and registries.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/messaging/cad_test_support.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxModel3DView::DataBinExtention;

// Answers as told; notes what it saw and marks the output it was handed, so
// that a later candidate shows whether it got the same working copy.
class MarkingListener : public CCADAsynchEventListener {
 public:
  MarkingListener(int i, const QxVant::ID& id, bool answer, std::vector<std::string>* log)
      : CCADAsynchEventListener(id), index_(i), answer_(answer), log_(log) {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    log_->push_back(std::to_string(index_) + ":" + input.caption + "|" + output.caption);
    output.caption += "<" + std::to_string(index_) + ">";
    return answer_;
  }
  int index() const { return index_; }
  bool answer() const { return answer_; }

 private:
  int index_;
  bool answer_;
  std::vector<std::string>* log_;
};

const QxVant::ID kIds[] = {ID_PIPE_ADD_ENTITY, ID_PIPE_DEL_ENTITY, QxVant::ID()};

DataBinExtention RandomRecord(std::mt19937& rng, const std::string& tag, int depth) {
  DataBinExtention record;
  record.id = kIds[rng() % 3];
  record.caption = tag;
  if (depth > 0) {
    const int n = static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) record.children.push_back(RandomRecord(rng, tag + std::to_string(i), depth - 1));
  }
  return record;
}

TEST(CadDispatchReferenceTest, RandomRecordsReachTheFirstListenerOfTheRecordsOwnId) {
  std::mt19937 rng(1225);
  for (int round = 0; round < 3000; ++round) {
    RecordingCad cad;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<MarkingListener>> listeners;
    struct Entry {
      MarkingListener* listener;
      bool paused;
    };
    std::vector<Entry> model;
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      listeners.push_back(std::make_unique<MarkingListener>(i, kIds[rng() % 2], rng() % 2 == 0, &log));
      ASSERT_TRUE(cad.AddListener(listeners.back().get()));
      model.push_back({listeners.back().get(), false});
    }
    if (count > 0 && rng() % 3 == 0) {
      const int p = static_cast<int>(rng() % count);
      ASSERT_TRUE(cad.PauseListener(true, listeners[p].get()));
      model[p].paused = true;
    }
    const DataBinExtention record = RandomRecord(rng, "r", 2);
    DataBinExtention answer = RandomRecord(rng, "a", 2);

    // The steps: both lists must have an element; one working copy of the
    // answer's first child goes to every candidate in turn; it replaces that
    // child only when one of them handles the record.
    DataBinExtention want = answer;
    std::vector<std::string> want_log;
    bool want_result = false;
    if (!record.children.empty() && !answer.children.empty()) {
      DataBinExtention work = answer.children[0];
      for (const Entry& entry : model) {
        if (entry.paused || !(entry.listener->GetEventId() == record.id)) continue;
        want_log.push_back(std::to_string(entry.listener->index()) + ":" + record.children[0].caption + "|" +
                           work.caption);
        work.caption += "<" + std::to_string(entry.listener->index()) + ">";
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
    ASSERT_EQ(answer.children.size(), want.children.size()) << where;
    for (std::size_t i = 0; i < want.children.size(); ++i) {
      EXPECT_EQ(answer.children[i].caption, want.children[i].caption) << where << " child " << i;
      EXPECT_EQ(answer.children[i].id, want.children[i].id) << where << " child " << i;
      EXPECT_EQ(answer.children[i].children.size(), want.children[i].children.size()) << where;
    }
    EXPECT_EQ(answer.caption, want.caption) << where;
    EXPECT_TRUE(cad.Exchanges().empty());  // dispatching sends nothing
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
