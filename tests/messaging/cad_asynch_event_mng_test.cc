// The CAD-side event manager: the envelopes it builds, its failing transport
// and the dispatch of records queued by the 3D side.
#include <gtest/gtest.h>

#include <string>

#include "common/system_texts.h"
#include "module/module.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/message_ids.h"
#include "tests/messaging/cad_test_support.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using QxModel3DView::DataBinExtention;

// Writes its output and counts the call even when it is set to refuse. Tests can therefore tell a
// listener that was not called from one whose output was discarded.
class FillingListener : public CCADAsynchEventListener {
 public:
  FillingListener(const QxVant::ID& id, bool answer) : CCADAsynchEventListener(id), answer_(answer) {}
  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    ++calls;
    last_input = input.caption;
    output.caption = "filled";
    return answer_;
  }
  int calls = 0;
  std::string last_input;

 private:
  bool answer_;
};

// Sets the caption, type, number and blocks to non-default values, so that payload fields can be
// told from those of the empty envelope records around them.
DataBinExtention Data(const std::string& caption) {
  DataBinExtention data;
  data.caption = caption;
  data.type = "pipes";
  data.number = 3;
  data.blocks = {{1, 2}};
  return data;
}

// An answer with recognisable contents, which shows whether a failed send wrote to the caller's
// record.
DataBinExtention Marked() {
  DataBinExtention answer;
  answer.caption = "caller's";
  answer.number = 77;
  return answer;
}

class CadMngTest : public ::testing::Test {
 protected:
  // Reset on both sides of each test, because the manager from GetInstance is shared and tests
  // register listeners that live on their own stack.
  void SetUp() override { qxvant::Module::Reset(); }
  void TearDown() override { qxvant::Module::Reset(); }
};

// With no reply set, the recording manager keeps the exchange but the send fails, so the envelopes
// can be inspected along with the error. The request nests three deep: the request kind, then the
// address, then the unchanged payload.
TEST_F(CadMngTest, SendBuildsTheEnvelopesTheThreeDSideExpects) {
  RecordingCad cad;
  DataBinExtention answer = Marked();
  std::string error;
  EXPECT_FALSE(cad.SendCustomData(ID_PIPE_ADD_ENTITY, Data("payload"), answer, error));
  EXPECT_EQ(error, texts::kTransportFailed);

  const auto exchanges = cad.Exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  const DataBinExtention& request = exchanges[0].request;
  ExpectRequestEnvelope(request, ID_REQ_CUSTOM_DATA);
  EXPECT_TRUE(request.blocks.empty());
  ASSERT_EQ(request.children.size(), 1u);
  const DataBinExtention& addressed = request.children[0];
  EXPECT_EQ(addressed.id, ID_PIPE_ADD_ENTITY);
  EXPECT_TRUE(addressed.caption.empty() && addressed.type.empty() && addressed.blocks.empty());
  EXPECT_EQ(addressed.number, 0);
  ASSERT_EQ(addressed.children.size(), 1u);
  EXPECT_EQ(addressed.children[0].caption, "payload");
  EXPECT_EQ(addressed.children[0].number, 3);
  EXPECT_EQ(addressed.children[0].blocks, (std::vector<std::vector<uint8_t>>{{1, 2}}));

  // The answer is prepared before transport with the same nesting: the handled id, the address
  // again, and one empty record as the place for the output.
  const DataBinExtention& reply = exchanges[0].answer;
  EXPECT_EQ(reply.id, ID_REPLY_HANDLED);
  EXPECT_TRUE(reply.caption.empty() && reply.type.empty());
  EXPECT_EQ(reply.number, 0);
  ASSERT_EQ(reply.children.size(), 1u);
  EXPECT_EQ(reply.children[0].id, ID_PIPE_ADD_ENTITY);
  ASSERT_EQ(reply.children[0].children.size(), 1u);
  const DataBinExtention& empty = reply.children[0].children[0];
  EXPECT_TRUE(empty.id.IsNull() && empty.caption.empty() && empty.children.empty());

  // The caller's answer is left as it was.
  EXPECT_EQ(answer.caption, "caller's");
  EXPECT_EQ(answer.number, 77);
}

// The module's own manager has no working transport, so a well-formed send ends in the error text
// and leaves the caller's answer alone.
TEST_F(CadMngTest, ModuleInstanceSendAlwaysFailsWithTheTransportText) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_EQ(&cad, &CCADAsynchEventMng::GetInstance());
  DataBinExtention answer = Marked();
  std::string error;
  EXPECT_FALSE(cad.SendCustomData(ID_PIPE_SET_CAMERA, Data("x"), answer, error));
  EXPECT_EQ(error, texts::kTransportFailed);
  EXPECT_EQ(answer.caption, "caller's");

  // Calls the transport by itself, without the envelopes around it, to show that the failure comes
  // from there and that it does not touch the reply.
  RecordingCad probe;
  DataBinExtention request;
  DataBinExtention reply = Marked();
  EXPECT_FALSE(probe.BaseTransport(request, reply));
  EXPECT_EQ(reply.caption, "caller's");
}

TEST_F(CadMngTest, AWorkingTransportHandsTheOutputRecordBack) {
  RecordingCad cad;
  DataBinExtention reply;
  reply.id = ID_REPLY_HANDLED;
  reply.children.emplace_back();
  // The output sits two levels down, in the first child of the reply's first child. That record is
  // what the caller gets, not the envelope.
  reply.children[0].children.push_back(Data("from 3D"));
  cad.SetReply(reply);
  DataBinExtention answer = Marked();
  std::string error = "untouched";
  EXPECT_TRUE(cad.SendCustomData(ID_PIPE_ADD_ENTITY, Data("x"), answer, error));
  EXPECT_EQ(answer.caption, "from 3D");
  EXPECT_EQ(error, "untouched");

  // An answer that says unhandled is no success.
  reply.id = ID_REPLY_UNHANDLED;
  cad.SetReply(reply);
  // The successful send overwrote the answer, so it is marked again before checking that an
  // unhandled reply leaves it alone. The reply still carries its data; the id alone makes the
  // difference.
  answer = Marked();
  EXPECT_FALSE(cad.SendCustomData(ID_PIPE_ADD_ENTITY, Data("x"), answer, error));
  EXPECT_EQ(answer.caption, "caller's");
  EXPECT_EQ(error, texts::kTransportFailed);
}

// A queued record as the 3D side hands it over: [sender id [data]].
DataBinExtention Queued(const QxVant::ID& id, const std::string& caption) {
  DataBinExtention record;
  record.id = id;
  record.children.push_back(Data(caption));
  // A second child that dispatch must pass over: the listener is expected to see the caption of
  // the first one.
  record.children.push_back(Data("never looked at"));
  return record;
}

DataBinExtention AnswerWithOneChild() {
  DataBinExtention answer;
  answer.children.emplace_back();
  // The listeners here set just the caption, so this type survives if they are given a copy of the
  // caller's record and is lost if they start from an empty one.
  answer.children[0].type = "work";
  return answer;
}

// Both listeners share one id. The first refuses, so dispatch must go on to the second instead of
// stopping at the first match.
TEST_F(CadMngTest, ReceivedRecordGoesToTheListenerOfItsOwnId) {
  RecordingCad cad;
  FillingListener refusing(ID_PIPE_ADD_ENTITY, false);
  FillingListener handling(ID_PIPE_ADD_ENTITY, true);
  cad.AddListener(&refusing);
  cad.AddListener(&handling);
  DataBinExtention answer = AnswerWithOneChild();
  EXPECT_TRUE(cad.ReceiveMsgDispatch(Queued(ID_PIPE_ADD_ENTITY, "first"), answer));
  EXPECT_EQ(refusing.calls, 1);
  EXPECT_EQ(handling.calls, 1);
  EXPECT_EQ(handling.last_input, "first");
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].caption, "filled");
  EXPECT_EQ(answer.children[0].type, "work");  // the working copy started from it
}

// Covers the ways a dispatch can fail. The refusing listener does write "filled" to its output, so
// the empty caption afterwards shows that output reaches the caller's answer only when a listener
// accepts.
TEST_F(CadMngTest, UnhandledReceivedRecordLeavesTheAnswer) {
  RecordingCad cad;
  FillingListener refusing(ID_PIPE_ADD_ENTITY, false);
  FillingListener paused(ID_PIPE_DEL_ENTITY, true);
  cad.AddListener(&refusing);
  cad.AddListener(&paused);
  cad.PauseListener(true, &paused);

  struct Case {
    const char* what;
    DataBinExtention record;
    DataBinExtention answer;
  };
  DataBinExtention childless;
  childless.id = ID_PIPE_ADD_ENTITY;
  Case cases[] = {
      {"refused", Queued(ID_PIPE_ADD_ENTITY, "x"), AnswerWithOneChild()},
      {"paused only", Queued(ID_PIPE_DEL_ENTITY, "x"), AnswerWithOneChild()},
      {"no listener", Queued(ID_PIPE_SET_CAMERA, "x"), AnswerWithOneChild()},
      {"record without children", childless, AnswerWithOneChild()},
      {"answer without children", Queued(ID_PIPE_ADD_ENTITY, "x"), DataBinExtention()},
  };
  for (Case& c : cases) {
    const DataBinExtention before = c.answer;
    EXPECT_FALSE(cad.ReceiveMsgDispatch(c.record, c.answer)) << c.what;
    EXPECT_EQ(c.answer.children.size(), before.children.size()) << c.what;
    // One case has an answer without children, so the first child may be read only when there was
    // one before the call.
    if (!before.children.empty()) {
      EXPECT_TRUE(c.answer.children[0].caption.empty()) << c.what;
    }
  }
  // The paused listener would have accepted, so a count of zero shows that it was passed over and
  // not merely overruled.
  EXPECT_EQ(paused.calls, 0);
}

// A null argument must be caught before it is used; the procedure then ends with 0.
TEST_F(CadMngTest, ThreadProcedureWithoutArgumentReturnsAtOnce) {
  EXPECT_EQ(RecordingCad::QueryCallbackMessage(nullptr), 0u);
}

TEST_F(CadMngTest, CopiesTakeOnlyTheRegistry) {
  RecordingCad cad;
  FillingListener one(ID_PIPE_ADD_ENTITY, true);
  CCADAsynchEventMng& instance = CCADAsynchEventMng::GetInstance();
  instance.AddListener(&one);
  RecordingCad copy;
  // Assigns through the base class, so just the manager part of the recording object is replaced.
  // The entry holds the same pointer afterwards: the listener is not duplicated, and it must
  // outlive its use through either registry.
  static_cast<CCADAsynchEventMng&>(copy) = instance;
  ASSERT_EQ(copy.Entries().size(), 1u);
  EXPECT_EQ(copy.Entries()[0].listener, &one);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
