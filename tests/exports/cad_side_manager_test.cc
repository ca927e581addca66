// The CAD-side manager as the CAD program uses it: built against the public
// headers and linked with the shared library only. The CAD program derives
// its own transport to see what the manager hands it, registers listeners for
// the records the 3D side queued, and starts and stops the polling.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/error_texts.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "records.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using exports_test::Make;
using exports_test::Named;
using exports_test::Record;
using exports_test::Same;
using M::CCADAsynchEventListener;
using M::CCADAsynchEventMng;
using QxVant::ID;

const char kEnvelopeText[] = "AppCustomDataCommunication";

// A manager of the CAD program's own whose transport keeps what it was handed
// and fails, as the module's own does.
class RecordingTransport : public CCADAsynchEventMng {
 public:
  using CCADAsynchEventMng::GetQueryStepOfMiliSecond;
  using CCADAsynchEventMng::ReceiveMsgDispatch;

  bool SendDataBy3DControl(const Record& request, Record& answer, int32_t /*n*/) override {
    requests.push_back(request);
    answers.push_back(answer);
    return false;
  }

  std::vector<Record> requests;
  std::vector<Record> answers;
};

TEST(CadSideManager, SendHandsTheTransportTheEnvelopesOfTheThreeDSideAndFails) {
  RecordingTransport cad;
  const ID address = M::ID_PIPE_SET_CAMERA;
  Record data = Named("相机");
  data.type = "Camera";
  data.number = 7;
  data.blocks = {{1, 2, 3}};
  data.children = {Named("inner")};
  Record answer = Named("untouched");
  answer.children = {Named("mine")};
  std::string error = "earlier text";

  EXPECT_FALSE(cad.SendCustomData(address, data, answer, error));
  EXPECT_EQ(error, M::kTransportFailedText);
  EXPECT_EQ(answer.caption, "untouched");
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].caption, "mine");

  // [kind [address [copy of data]]] and [handled [address [empty output]]].
  const Record request = Make(M::ID_REQ_CUSTOM_DATA, kEnvelopeText, kEnvelopeText, 100,
                              {Make(address, "", "", 0, {data})});
  const Record envelope = Make(M::ID_REPLY_HANDLED, "", "", 0, {Make(address, "", "", 0, {Record()})});
  ASSERT_EQ(cad.requests.size(), 1u);
  EXPECT_TRUE(Same(cad.requests[0], request));
  ASSERT_EQ(cad.answers.size(), 1u);
  EXPECT_TRUE(Same(cad.answers[0], envelope));
  // The comparison itself sees a difference deep down.
  Record changed = request;
  changed.children[0].children[0].children[0].number = 1;
  EXPECT_FALSE(Same(cad.requests[0], changed));
}

TEST(CadSideManager, TheModulesOwnTransportFailsEverySendWithNoListenerAnywhere) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  ASSERT_TRUE(cad.Entries().empty());
  for (const ID& address : {M::ID_PIPE_ADD_ENTITY, ID(), QxVant::NewId()}) {
    Record answer = Named("untouched");
    std::string error;
    EXPECT_FALSE(cad.SendCustomData(address, Named("data"), answer, error));
    EXPECT_EQ(error, M::kTransportFailedText);
    EXPECT_EQ(answer.caption, "untouched");
    EXPECT_TRUE(answer.children.empty());
  }
}

// Appends its mark to the output's caption and answers as told.
class MarkingListener : public CCADAsynchEventListener {
 public:
  MarkingListener(const ID& id, std::string mark, bool handles)
      : CCADAsynchEventListener(id), mark_(std::move(mark)), handles_(handles) {}
  bool OnCustomData(const Record& input, Record& output) override {
    inputs.push_back(input.caption);
    output.caption += mark_;
    return handles_;
  }
  std::vector<std::string> inputs;

 private:
  std::string mark_;
  bool handles_;
};

// A record queued by the 3D side under `id`, with `count` data children.
Record Queued(const ID& id, int count) {
  Record record;
  record.id = id;
  for (int i = 0; i < count; ++i) record.children.push_back(Named("data " + std::to_string(i)));
  return record;
}

// [first answer child "W", second "second"]
Record TwoChildAnswer() {
  Record answer = Named("answer");
  answer.children = {Named("W"), Named("second")};
  return answer;
}

TEST(CadSideManager, AReceivedRecordReachesTheFirstListenerOfItsOwnIdThatHandlesIt) {
  const ID address = QxVant::NewId();
  RecordingTransport cad;
  MarkingListener refuses(address, "+refused", false);
  MarkingListener other(QxVant::NewId(), "+other", true);
  MarkingListener handles(address, "+handled", true);
  MarkingListener later(address, "+later", true);
  for (MarkingListener* listener : {&refuses, &other, &handles, &later}) ASSERT_TRUE(cad.AddListener(listener));

  // The record's own id addresses it; a child carrying the id of `other`
  // does not.
  Record record = Queued(address, 2);
  record.children[1].id = other.GetEventId();
  Record answer = TwoChildAnswer();
  EXPECT_TRUE(cad.ReceiveMsgDispatch(record, answer));

  // The working copy of the first answer child passes from the refusing
  // listener to the handling one and then replaces that child; the rest of
  // the answer and the record's other children are not looked at.
  EXPECT_EQ(refuses.inputs, std::vector<std::string>{"data 0"});
  EXPECT_EQ(handles.inputs, std::vector<std::string>{"data 0"});
  EXPECT_TRUE(other.inputs.empty());
  EXPECT_TRUE(later.inputs.empty());
  EXPECT_EQ(answer.caption, "answer");
  ASSERT_EQ(answer.children.size(), 2u);
  EXPECT_EQ(answer.children[0].caption, "W+refused+handled");
  EXPECT_EQ(answer.children[1].caption, "second");
}

TEST(CadSideManager, AReceivedRecordNoListenerHandlesLeavesTheAnswerAlone) {
  const ID address = QxVant::NewId();
  struct Case {
    const char* what;
    Record record;
    Record answer;
    bool withHandler;
    bool pauseHandler;
  };
  Record noAnswerChild = Named("answer");
  const Case cases[] = {
      {"only a refusing listener", Queued(address, 1), TwoChildAnswer(), false, false},
      {"the handling listener paused", Queued(address, 1), TwoChildAnswer(), true, true},
      {"a record without data", Queued(address, 0), TwoChildAnswer(), true, false},
      {"an answer without a first child", Queued(address, 1), noAnswerChild, true, false},
      {"another address", Queued(QxVant::NewId(), 1), TwoChildAnswer(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTransport cad;
    MarkingListener refuses(address, "+refused", false);
    MarkingListener handles(address, "+handled", true);
    ASSERT_TRUE(cad.AddListener(&refuses));
    if (c.withHandler) {
      ASSERT_TRUE(cad.AddListener(&handles));
    }
    if (c.pauseHandler) {
      ASSERT_TRUE(cad.PauseListener(true, &handles));
    }

    Record answer = c.answer;
    EXPECT_FALSE(cad.ReceiveMsgDispatch(c.record, answer));
    EXPECT_TRUE(handles.inputs.empty());
    EXPECT_EQ(answer.caption, c.answer.caption);
    ASSERT_EQ(answer.children.size(), c.answer.children.size());
    for (std::size_t i = 0; i < answer.children.size(); ++i) {
      EXPECT_EQ(answer.children[i].caption, c.answer.children[i].caption);
    }
  }
}

TEST(CadSideManager, PollingStartsOnceStopsOnceAndSetsTheStep) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 2000u);
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 500u);
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 500u);
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 2000u);
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 2000u);
  // Stopped, the loop can be had again; a manager of the CAD program's own
  // going away leaves the module's polling alone.
  EXPECT_TRUE(cad.StartGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 500u);
  { RecordingTransport own; }
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 500u);
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
  EXPECT_EQ(RecordingTransport::GetQueryStepOfMiliSecond(), 2000u);
}

}  // namespace
