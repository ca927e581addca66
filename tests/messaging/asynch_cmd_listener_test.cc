// The command listener: the exchanges it accepts and hands to the 3D-side
// manager, end to end through the reference host's message system.
#include <string>

#include "messaging/asynch_cmd_listener.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "tests/messaging/app_listener_fixture.h"

namespace QxVantAppAsynchCMDManager {
namespace {

using Qx3DViewAPI::DataBinExtention;
using QxVant::APP::System::HostMessage;

// Builds the nested form the listener expects: the first child is the request with the kind as its
// id, below it a record with the address as its id, and below that the payload. The second child
// starts empty and receives the answer.
DataBinExtention Exchange(const QxVant::ID& kind, const QxVant::ID& address, const std::string& caption) {
  DataBinExtention payload;
  payload.caption = caption;
  DataBinExtention addressed;
  addressed.id = address;
  addressed.children.push_back(payload);
  DataBinExtention request;
  request.id = kind;
  request.children.push_back(addressed);
  DataBinExtention exchange;
  exchange.children.push_back(request);
  exchange.children.emplace_back();  // the answer
  return exchange;
}

// Calls the listener directly, without the host's delivery. The message carries a bare pointer, so
// the exchange must outlive the call.
bool Deliver(uint32_t code, void* data) {
  HostMessage message;
  message.eventCode = code;
  message.data = data;
  return qxvant::Module::Get<CAsynchCMDListener>().OnEvent(message, nullptr);
}

TEST_F(AppListenerTest, CommandExchangesNeedExactlyTwoRecords) {
  EXPECT_FALSE(Deliver(kEventCommand, nullptr));
  for (std::size_t count : {0u, 1u, 3u}) {
    DataBinExtention exchange = Exchange(ID_REQ_QUERY, QxVant::ID(), "x");
    // Shrinks the exchange or pads it with empty records, giving every count from 0 to 3 except
    // the accepted 2.
    exchange.children.resize(count);
    const DataBinExtention before = exchange;
    EXPECT_FALSE(Deliver(kEventCommand, &exchange)) << count;
    ASSERT_EQ(exchange.children.size(), before.children.size());
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(exchange.children[i].id, before.children[i].id);
  }
  // Other events are not the command listener's.
  EXPECT_TRUE(Deliver(kEventPeriodic, nullptr));
}

// A reply id is no valid request kind. The exchange still has two records, so the listener reports
// true and states the refusal in the answer's id.
TEST_F(AppListenerTest, CommandAnswersEvenAnInvalidRequest) {
  DataBinExtention exchange = Exchange(ID_REPLY_HANDLED, ID_PIPE_ADD_ENTITY, "x");
  EXPECT_TRUE(Deliver(kEventCommand, &exchange));
  EXPECT_EQ(exchange.children[1].id, ID_REPLY_INVALID);
}

// A freshly made id has no listener, so the payload comes back with its caption wrapped: the
// prefix, then "hello>".
TEST_F(AppListenerTest, CustomDataToAnUnhandledAddressIsAnsweredThroughTheHost) {
  DataBinExtention exchange = Exchange(ID_REQ_CUSTOM_DATA, QxVant::NewId(), "hello");
  const vanthost::Delivery delivery = host_.Messages().DeliverCommand(exchange);
  EXPECT_EQ(delivery.reached, 1);
  EXPECT_TRUE(delivery.result);
  const DataBinExtention& answer = exchange.children[1];
  EXPECT_EQ(answer.id, ID_REPLY_UNHANDLED);
  EXPECT_EQ(answer.children.at(0).children.at(0).caption, std::string(texts::kUnhandledPrefix) + "hello>");
}

TEST_F(AppListenerTest, QueryThroughTheHostDrainsWhatListenersSent) {
  std::string error;
  DataBinExtention data;
  data.caption = "for CAD";
  ASSERT_TRUE(CVantAsynchMsgMng::GetInstance().SendCustomData(ID_PIPE_ADD_ENTITY, data, error));
  DataBinExtention exchange = Exchange(ID_REQ_QUERY, QxVant::ID(), "");
  // A query names no address, so the addressed record that Exchange added is taken out. The answer
  // lists the waiting record under the id it was sent with.
  exchange.children[0].children.clear();
  host_.Messages().DeliverCommand(exchange);
  const DataBinExtention& answer = exchange.children[1];
  EXPECT_EQ(answer.id, ID_REPLY_DATA);
  ASSERT_EQ(answer.children.size(), 1u);
  EXPECT_EQ(answer.children[0].id, ID_PIPE_ADD_ENTITY);
  EXPECT_EQ(answer.children[0].children.at(0).caption, "for CAD");
}

// The order matters as well as the count: the three request kinds come first and the application
// listener last. Its id is kept as text and must be converted before comparing.
TEST_F(AppListenerTest, TheCommandListenerIsRegisteredUnderTheThreeRequestKinds) {
  const auto& registrations = host_.Messages().Registrations();
  ASSERT_EQ(registrations.size(), 4u);
  EXPECT_EQ(registrations[0].id, ID_REQ_CUSTOM_DATA);
  EXPECT_EQ(registrations[1].id, ID_REQ_QUERY);
  EXPECT_EQ(registrations[2].id, ID_REQ_NOTIFY);
  EXPECT_EQ(registrations[3].id, QxVant::IdFromText(ID_APP_LISTENER));
  // Entry 2 must take back all four registrations, leaving the host with none.
  EXPECT_TRUE(host_.CallEntry(2));
  EXPECT_TRUE(host_.Messages().Registrations().empty());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
