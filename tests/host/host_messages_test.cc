/*
 * Checks how messages travel from the host to registered listeners and into the scene. Events go
 * to the distinct listeners in order of registration, commands to those registered for the kind of
 * the request, and posted messages are delivered and also recorded. A posted entity enters the
 * scene as well. The test listeners write their names into one shared log, from which the tests
 * read who was called, how often and in what order. Delivery can nest, since a listener may post
 * or register during a call.
 */
#include "host/host_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/system_texts.h"
#include "host/host_scene.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace vanthost {
namespace {

using QxVant::ID;
using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;
namespace ids = QxVantAppAsynchCMDManager;

// Writes its name into a shared log for every message it receives.
class LoggingListener : public QxVant::APP::System::IMessage::IListenerEvent {
 public:
  // The log is not owned and must outlive the listener. The answer is what OnEvent returns for
  // every message.
  LoggingListener(std::string name, std::vector<std::string>* log, bool answer = true)
      : name_(std::move(name)), log_(log), answer_(answer) {}
  bool OnEvent(HostMessage& message, void* argument) override {
    EXPECT_EQ(argument, nullptr);
    // Logged before the callback runs, so when the callback posts another message, the entries of
    // that inner delivery come after this one.
    log_->push_back(name_);
    last_code = message.eventCode;
    // Keeps the pointer, not the data. It may be compared after the call, but what it points to
    // belongs to the sender.
    last_data = message.data;
    if (on_event) on_event(message);
    return answer_;
  }
  bool OnIdle(void*) override { return true; }

  uint32_t last_code = 0;
  void* last_data = nullptr;
  std::function<void(HostMessage&)> on_event;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  bool answer_;
};

// Different numbers give different ids that are easy to tell apart in a test.
ID Id(uint32_t n) { return ID(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

ListenerRegistration Registration(const ID& id, LoggingListener* listener) {
  ListenerRegistration r;
  r.id = id;
  // Every registration made here lists the same single code, so differences in who is called come
  // from the id and the listener.
  r.codes = {0x60000001};
  r.listener = listener;
  r.mask = 0xAFFFFFFF;
  return r;
}

// Members are built in the order they are declared: the scene comes before the message system that
// is given its address, and the log before the listeners that write to it. Of the three listeners,
// c_ is the one that answers false.
class MessageSystemTest : public ::testing::Test {
 protected:
  HostScene scene_;
  HostMessageSystem messages_{&scene_};
  std::vector<std::string> log_;
  LoggingListener a_{"a", &log_};
  LoggingListener b_{"b", &log_};
  LoggingListener c_{"c", &log_, false};
};

TEST_F(MessageSystemTest, EventsReachEachDistinctListenerOnceInRegistrationOrder) {
  messages_.AddRegistration(Registration(Id(1), &b_));
  messages_.AddRegistration(Registration(Id(2), &b_));
  messages_.AddRegistration(Registration(Id(3), &a_));
  messages_.AddRegistration(Registration(Id(1), &b_));
  // This code is not the one listed in the registrations, and the event arrives all the same: the
  // listed codes do not filter events.
  const Delivery d = messages_.DeliverEvent(0x60000008, nullptr);
  // b_ has three registrations but is called once, at the place of its first. The count in reached
  // follows the listeners, so it is 2, not 4.
  EXPECT_EQ(log_, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(d.result);
  EXPECT_EQ(d.reached, 2);
  EXPECT_EQ(a_.last_code, 0x60000008u);
}

TEST_F(MessageSystemTest, ResultIsFalseWhenAnyListenerOrNoneAnswers) {
  // With nobody to ask, the result is false rather than true by default. It is true only when at
  // least one listener was called and all of them answered true.
  EXPECT_FALSE(messages_.DeliverEvent(0x60000001, nullptr).result);  // nobody registered
  messages_.AddRegistration(Registration(Id(1), &a_));
  messages_.AddRegistration(Registration(Id(2), &c_));
  const Delivery d = messages_.DeliverEvent(0x60000001, nullptr);
  EXPECT_FALSE(d.result);
  // The single answers are kept in calling order, so the listener that refused can be told from
  // the combined result.
  EXPECT_EQ(d.answers, (std::vector<bool>{true, false}));
}

TEST_F(MessageSystemTest, CommandsGoToTheListenersOfTheRequestKind) {
  messages_.AddRegistration(Registration(ids::ID_REQ_CUSTOM_DATA, &a_));
  messages_.AddRegistration(Registration(ids::ID_REQ_QUERY, &a_));
  messages_.AddRegistration(Registration(ids::ID_REQ_QUERY, &b_));
  messages_.AddRegistration(Registration(QxVant::IdFromText(ids::ID_APP_LISTENER), &c_));
  Qx3DViewAPI::DataBinExtention exchange;
  exchange.children.resize(2);
  // The id of the first child is the kind of the request. a_ is also registered for another kind
  // and c_ under the application's listener id; neither registration matters for this command.
  exchange.children[0].id = ids::ID_REQ_QUERY;
  const Delivery d = messages_.DeliverCommand(exchange);
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(d.result);
  EXPECT_EQ(a_.last_code, static_cast<uint32_t>(ids::kEventCommand));
  // Listeners get the caller's own exchange object and not a copy, so the caller sees what they
  // write into it.
  EXPECT_EQ(a_.last_data, &exchange);

  log_.clear();
  exchange.children[0].id = Id(99);
  // A kind that nobody registered for reaches no one; it does not fall back to all listeners.
  EXPECT_EQ(messages_.DeliverCommand(exchange).reached, 0);
  EXPECT_TRUE(log_.empty());

  // Without a request there is no kind: every listener sees it and may refuse it.
  Qx3DViewAPI::DataBinExtention empty;
  EXPECT_EQ(messages_.DeliverCommand(empty).reached, 3);
}

TEST_F(MessageSystemTest, RemoveRegistrationRemovesEveryEntryWithTheId) {
  messages_.AddRegistration(Registration(Id(1), &a_));
  messages_.AddRegistration(Registration(Id(2), &b_));
  messages_.AddRegistration(Registration(Id(1), &a_));
  // One call removes both entries with this id, including the one behind b_'s. The second call
  // finds nothing and says so.
  EXPECT_TRUE(messages_.RemoveRegistration(Id(1)));
  EXPECT_FALSE(messages_.RemoveRegistration(Id(1)));
  ASSERT_EQ(messages_.Registrations().size(), 1u);
  EXPECT_EQ(messages_.Registrations()[0].id, Id(2));
}

TEST_F(MessageSystemTest, RegistrationIsCopied) {
  ListenerRegistration r = Registration(Id(1), &a_);
  r.name = "first";
  messages_.AddRegistration(r);
  // Changes the same variable that was registered above. If the system kept a reference to it, the
  // first entry would now show the new id and name as well.
  r.id = Id(2);
  r.name = "changed";
  messages_.AddRegistration(r);
  ASSERT_EQ(messages_.Registrations().size(), 2u);
  EXPECT_EQ(messages_.Registrations()[0].id, Id(1));
  EXPECT_EQ(messages_.Registrations()[0].name, "first");
}

TEST_F(MessageSystemTest, PostedAddEntityReachesListenersAndEntersTheScene) {
  messages_.AddRegistration(Registration(Id(1), &a_));
  Qx3DViewAPI::EntityInfo pipe;
  pipe.name = "Custom.A_B_7";
  std::string seen;
  // The data is an untyped pointer, and the event code alone tells what it points to. This cast is
  // right only for an added entity, the one message this test posts.
  a_.on_event = [&](HostMessage& m) { seen = static_cast<Qx3DViewAPI::EntityInfo*>(m.data)->name; };
  HostMessage message;
  message.messageId = Id(50);
  message.targetId = ids::ID_PIPE_ADD_ENTITY;
  message.senderName = texts::kSenderName;
  message.eventCode = ids::kMessageAddEntity;
  message.codes = {0x60000001};
  message.data = &pipe;
  // Starts at -1, which is neither of the answers, so a result that was never written would show.
  int32_t result = -1;
  ASSERT_TRUE(messages_.PostMessage(message, result));
  // Two separate outcomes: the return value says that the message was accepted, while result
  // carries the listeners' combined answer, here 1 because a_ answers true.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, "Custom.A_B_7");
  // Within the scene the name is put together from the pipe node's name, a dot and the entity's
  // own name.
  EXPECT_EQ(scene_.ModelNames(), std::vector<std::string>{std::string(texts::kScenePipeNode) + ".Custom.A_B_7"});
  // Found by its key and by its own name, as a model the scene was given.
  Qx3DViewAPI::EntityInfo found;
  // The key is the entity's name without the leading "Custom." part.
  EXPECT_TRUE(scene_.FindEntityInfo("A_B_7", found));
  EXPECT_EQ(found.name, "Custom.A_B_7");
  EXPECT_NE(scene_.PipeNode().FindOwnName("Custom.A_B_7"), nullptr);
  ASSERT_EQ(messages_.Posted().size(), 1u);
  const PostedRecord& posted = messages_.Posted()[0];
  EXPECT_EQ(posted.eventCode, static_cast<uint32_t>(ids::kMessageAddEntity));
  EXPECT_EQ(posted.targetId, ids::ID_PIPE_ADD_ENTITY);
  EXPECT_EQ(posted.senderName, texts::kSenderName);
  EXPECT_EQ(posted.codes, std::vector<uint32_t>{0x60000001});
  EXPECT_EQ(posted.dataText, std::optional<std::string>("Custom.A_B_7"));
}

TEST_F(MessageSystemTest, PostedAndSceneEntityStayAsPostedWhenEitherSideChanges) {
  // The posted record and the scene share one value: the poster's later
  // edits reach neither, and a model replaced in the scene leaves the record.
  Qx3DViewAPI::EntityInfo pipe;
  pipe.name = "Custom.A_B_7";
  pipe.flag = 1;
  HostMessage message;
  message.eventCode = ids::kMessageAddEntity;
  message.data = &pipe;
  int32_t result = -1;
  // No listener is registered in this test, and the entity still enters the scene.
  ASSERT_TRUE(messages_.PostMessage(message, result));
  pipe.flag = 2;
  ASSERT_EQ(scene_.PipeNode().Models().size(), 1u);
  EXPECT_EQ(scene_.PipeNode().Models()[0].flag, 1);
  Qx3DViewAPI::EntityInfo replacement = pipe;
  replacement.flag = 3;
  // A model with the same name takes the place of the old one. The scene then shows flag 3 while
  // the record keeps 1, so shared data must not be changed in place.
  scene_.AddModel(replacement);
  EXPECT_EQ(scene_.PipeNode().Models()[0].flag, 3);
  ASSERT_TRUE(messages_.Posted()[0].entity.has_value());
  EXPECT_EQ(messages_.Posted()[0].entity->flag, 1);
  EXPECT_TRUE(scene_.RemoveModel("Custom.A_B_7", 0, 0));
  EXPECT_EQ(messages_.Posted()[0].entity->name, "Custom.A_B_7");
}

TEST_F(MessageSystemTest, EveryPostedRecordKeepsItsOwnSenderAndCodes) {
  // Runs of equal senders and codes, changes, empty ones, and a return to
  // an earlier value; the message is edited after every post.
  struct Post {
    std::string sender;
    std::vector<uint32_t> codes;
  };
  const std::vector<Post> posts = {
      {"QxVantAppAsynchCMDManager", {0x60000001}},
      {"QxVantAppAsynchCMDManager", {0x60000001}},
      {"QxVantAppAsynchCMDManager", {0x60000001, 0x60000002}},
      {"", {}},
      {"QxVantAppAsynchCMDManager", {0x60000001}},
      {"another sender of more than sixteen bytes", {0x60000001}},
      {"another sender of more than sixteen bytes", {}},
  };
  HostMessage message;
  for (const Post& post : posts) {
    message.senderName = post.sender;
    message.codes = post.codes;
    int32_t result = -1;
    ASSERT_TRUE(messages_.PostMessage(message, result));
    // Edits the message after posting. A record that merely referred to it would now have a longer
    // sender name and an extra code.
    message.senderName += "!";
    message.codes.push_back(7);
  }
  ASSERT_EQ(messages_.Posted().size(), posts.size());
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const PostedRecord& posted = messages_.Posted()[i];
    EXPECT_EQ(*posted.senderName, posts[i].sender) << i;
    EXPECT_EQ(*posted.codes, posts[i].codes) << i;
    // The codes can be read as a whole vector or through size, begin and end. Both ways must give
    // the same values, also for an empty list and after a run of equal ones.
    EXPECT_EQ(posted.codes.size(), posts[i].codes.size()) << i;
    EXPECT_EQ(std::vector<uint32_t>(posted.codes.begin(), posted.codes.end()), posts[i].codes) << i;
  }
}

TEST_F(MessageSystemTest, PostedDeleteRecordsTheKeyAndLeavesTheScene) {
  scene_.AddModel(Qx3DViewAPI::EntityInfo());
  std::string key = "7";
  HostMessage message;
  message.eventCode = ids::kMessageDelEntity;
  message.data = &key;
  int32_t result = -1;
  ASSERT_TRUE(messages_.PostMessage(message, result));
  // Nobody is registered to answer, so the result is 0, although the post itself was accepted and
  // recorded.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages_.Posted()[0].dataText, std::optional<std::string>("7"));
  EXPECT_EQ(scene_.PipeNode().Models().size(), 1u);
  // The data pointer still leads to the key, but with an unknown code there is no telling its
  // type, so no text may be recorded.
  message.eventCode = 0x12345678;
  ASSERT_TRUE(messages_.PostMessage(message, result));
  EXPECT_FALSE(messages_.Posted()[1].dataText.has_value());  // unknown data is not read
}

TEST_F(MessageSystemTest, ListenersMayPostAndRegisterWhileCalled) {
  messages_.AddRegistration(Registration(Id(1), &a_));
  messages_.AddRegistration(Registration(Id(2), &b_));
  a_.on_event = [&](HostMessage& m) {
    // The inner message comes back to this same callback. Without this line it would register and
    // post again at each level.
    if (m.eventCode != 0x60000009) return;
    messages_.AddRegistration(Registration(Id(3), &c_));  // not called for this message
    HostMessage inner;
    inner.eventCode = 0x700;
    int32_t result = 0;
    messages_.PostMessage(inner, result);
  };
  messages_.DeliverEvent(0x60000009, nullptr);
  // The outer event calls a_, whose inner post goes to a_, b_ and the newly added c_. Then the
  // outer event goes on to b_ and ends, because its listeners were settled before c_ was added.
  // That reads a, then a, b, c, then b.
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "a", "b", "c", "b"}));
}

// Each level logs one "a" and then posts the message again, so the length of the log is the number
// of nested deliveries, counting the outer DeliverEvent. Without a limit the recursion would run
// until the stack was used up.
TEST_F(MessageSystemTest, EndlessRepostingStopsAtTheDepthLimit) {
  messages_.AddRegistration(Registration(Id(1), &a_));
  a_.on_event = [&](HostMessage& m) {
    int32_t result = 0;
    messages_.PostMessage(m, result);
  };
  messages_.DeliverEvent(0x700, nullptr);
  EXPECT_EQ(log_.size(), static_cast<std::size_t>(HostMessageSystem::kMaxDepth));
}

}  // namespace
}  // namespace vanthost
