/*
 * Records posted messages and calls the registered listeners one after another on the caller's
 * stack. The sending methods all go through Deliver, which first gathers the distinct listeners
 * and then calls them. Listeners may send again from inside a call, so depth_ counts the nesting
 * and picks the working storage for each level. PostMessage also keeps a history in posted_ and,
 * for an added entity, turns to the scene both before and after delivery.
 */
#include "host/host_messages.h"

#include <algorithm>

#include "host/host_scene.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace vanthost {

using QxVant::APP::System::HostMessage;
using QxVant::APP::System::ListenerRegistration;
using QxVant::APP::System::IMessage::IListenerEvent;
namespace ids = QxVantAppAsynchCMDManager;

namespace {

// Restores the nesting depth however a delivery ends.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

Delivery HostMessageSystem::Deliver(HostMessage& message, const QxVant::ID* only_id, bool keep_answers) {
  Delivery delivery;
  if (depth_ >= kMaxDepth) return delivery;
  // A listener may register, remove or post while it is called: walk a copy,
  // taken before the first call, so that the order stays the one the message
  // met. Nested deliveries take the room of their own depth.
  std::vector<IListenerEvent*>& targets = targets_[depth_];
  targets.clear();
  for (const ListenerRegistration& registration : registrations_) {
    if (registration.listener == nullptr) continue;
    if (only_id != nullptr && registration.id != *only_id) continue;
    // A listener registered under several matching ids is called once, at the place of its first
    // match.
    if (std::find(targets.begin(), targets.end(), registration.listener) != targets.end()) continue;
    targets.push_back(registration.listener);
  }
  // Raised before the first call, so a nested delivery works in the next slot and leaves this list
  // alone.
  DepthGuard guard(depth_);
  delivery.result = !targets.empty();
  if (keep_answers) delivery.answers.reserve(targets.size());
  for (IListenerEvent* listener : targets) {
    const bool answer = listener->OnEvent(message, nullptr);
    if (keep_answers) delivery.answers.push_back(answer);
    // One refusal does not stop the loop: with answers true, false, true all three listeners are
    // called and the result is false. No target at all gives false too.
    delivery.result = delivery.result && answer;
    ++delivery.reached;
  }
  return delivery;
}

bool HostMessageSystem::PostMessage(const HostMessage& message, int32_t& result) {
  // Refused before anything is recorded, so a message too deep to deliver does not enter posted_.
  if (depth_ >= kMaxDepth) return false;
  PostedRecord record;
  ModelNode::NameHashes hashes;
  record.messageId = message.messageId;
  record.targetId = message.targetId;
  record.number = message.number;
  record.eventCode = message.eventCode;
  static const PostedRecord kNoRecord;
  const PostedRecord& last = posted_.empty() ? kNoRecord : posted_.back();
  record.senderName = SharedValue<std::string>::Of(message.senderName, last.senderName);
  record.codes = SharedValue<std::vector<uint32_t>>::Of(message.codes, last.codes);
  if (message.data != nullptr) {
    if (message.eventCode == ids::kMessageAddEntity) {
      // As it was posted, before any listener sees it.
      const auto* entity = static_cast<const Qx3DViewAPI::EntityInfo*>(message.data);
      if (scene_ != nullptr) {
        hashes = ModelNode::HashesOf(entity->name);
        // The hashes made here serve AddModel after delivery as well, so the name is hashed once.
        scene_->ExpectModel(hashes);
      }
      // The record outlives the poster's data, so it needs a copy of its own.
      auto copy = std::make_shared<const Qx3DViewAPI::EntityInfo>(*entity);
      record.dataText = PostedText::NameOf(copy);
      record.entity = PostedEntity(std::move(copy));
    } else if (message.eventCode == ids::kMessageDelEntity) {
      record.dataText = PostedText(*static_cast<const std::string*>(message.data));
    }
  }
  // Messages posted while this one is delivered come after it.
  const std::size_t at = posted_.size();
  posted_.push_back(std::move(record));
  // Listeners see the poster's message; its data stays valid until we return.
  HostMessage& delivered = delivered_[depth_];
  delivered = message;
  const Delivery delivery = Deliver(delivered, nullptr, false);
  result = delivery.reached;
  if (posted_[at].entity && scene_ != nullptr) scene_->AddModel(posted_[at].entity.Shared(), hashes);
  return true;
}

bool HostMessageSystem::AddRegistration(const ListenerRegistration& registration) {
  registrations_.push_back(registration);
  return true;
}

bool HostMessageSystem::RemoveRegistration(const QxVant::ID& id) {
  const auto old_size = registrations_.size();
  // Drops every registration with this id and keeps the order of the rest, which is the order of
  // delivery.
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [&](const ListenerRegistration& r) { return r.id == id; }),
                       registrations_.end());
  return registrations_.size() != old_size;
}

Delivery HostMessageSystem::DeliverCommand(Qx3DViewAPI::DataBinExtention& exchange) {
  HostMessage message;
  message.messageId = platform::NewGuid();
  message.eventCode = ids::kEventCommand;
  message.data = &exchange;
  // Without a request there is no kind to select by, so the message is offered to all registered
  // listeners.
  if (exchange.children.empty()) return Deliver(message, nullptr);
  const QxVant::ID kind = exchange.children[0].id;
  return Deliver(message, &kind);
}

Delivery HostMessageSystem::DeliverEvent(uint32_t event_code, void* data) {
  HostMessage message;
  message.messageId = platform::NewGuid();
  message.eventCode = event_code;
  // Passed on by pointer, not copied, so the data must stay valid until the delivery returns.
  message.data = data;
  return Deliver(message, nullptr);
}

Delivery HostMessageSystem::DeliverToAll(HostMessage& message) { return Deliver(message, nullptr); }

Delivery HostMessageSystem::DeliverTo(const QxVant::ID& id, HostMessage& message) { return Deliver(message, &id); }

}  // namespace vanthost
