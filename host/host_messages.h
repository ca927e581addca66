// The reference host's message system: listener registrations in order, and
// synchronous delivery. A message reaches each distinct listener at most
// once, in registration order. A command message (0x60000020) that carries
// a CAD exchange goes to the listeners registered under the request's kind
// (exchange.children[0].id); application events and posted messages go to
// every registered listener. The host acts on a posted add-entity message
// (0xB0000001) itself by adding the EntityInfo as a model under "场景.管线".
// Not thread-safe; the host delivers from one thread.
#ifndef QXVANT_HOST_HOST_MESSAGES_H_
#define QXVANT_HOST_HOST_MESSAGES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qxvant/host_interfaces.h"

namespace vanthost {

class HostScene;

// What one delivery came to.
struct Delivery {
  // True when at least one listener was reached and every reached listener
  // answered true.
  bool result = false;
  int reached = 0;             // distinct listeners called
  std::vector<bool> answers;   // their answers, in call order
};

// The entity a message carried, shared with the scene that took it; read
// as an optional value.
class PostedEntity {
 public:
  PostedEntity() = default;
  explicit PostedEntity(std::shared_ptr<const Qx3DViewAPI::EntityInfo> entity) : entity_(std::move(entity)) {}

  bool has_value() const { return entity_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const Qx3DViewAPI::EntityInfo& operator*() const { return *entity_; }
  const Qx3DViewAPI::EntityInfo* operator->() const { return entity_.get(); }
  const std::shared_ptr<const Qx3DViewAPI::EntityInfo>& Shared() const { return entity_; }

 private:
  std::shared_ptr<const Qx3DViewAPI::EntityInfo> entity_;
};

// A text a message carried, read as an optional string. The name of a
// posted entity is read from the record's own copy of that entity, so it is
// not held twice.
class PostedText {
 public:
  PostedText() = default;
  explicit PostedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  // The entity's name, kept alive with the entity.
  static PostedText NameOf(const std::shared_ptr<const Qx3DViewAPI::EntityInfo>& entity) {
    PostedText name;
    name.text_ = std::shared_ptr<const std::string>(entity, &entity->name);
    return name;
  }

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }

  friend bool operator==(const PostedText& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!b || *a == *b);
  }
  friend bool operator==(const PostedText& a, const std::string& b) { return a.has_value() && *a == b; }
  friend bool operator==(const PostedText& a, const char* b) { return a.has_value() && *a == b; }
  template <typename Other>
  friend bool operator!=(const PostedText& a, const Other& b) {
    return !(a == b);
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// A field that the records of a run of posts share while it stays the same
// (the plug-in posts a batch with one sender name and one list of codes),
// so that each record does not hold its own copy; read as a const T (a
// string or a vector).
template <typename T>
class SharedValue {
 public:
  using const_iterator = typename T::const_iterator;
  using iterator = const_iterator;

  SharedValue() = default;
  // `value`, as `last` when that holds the same.
  static SharedValue Of(const T& value, const SharedValue& last) {
    if (value.empty()) return SharedValue();
    if (last.value_ != nullptr && *last.value_ == value) return last;
    SharedValue made;
    made.value_ = std::make_shared<const T>(value);
    return made;
  }

  const T& operator*() const { return value_ != nullptr ? *value_ : Empty(); }
  const T* operator->() const { return &**this; }
  operator const T&() const { return **this; }  // NOLINT: read as the value itself
  const_iterator begin() const { return (**this).begin(); }
  const_iterator end() const { return (**this).end(); }
  std::size_t size() const { return (**this).size(); }
  bool empty() const { return (**this).empty(); }

  template <typename Other>
  friend bool operator==(const SharedValue& a, const Other& b) {
    return *a == b;
  }
  template <typename Other>
  friend bool operator!=(const SharedValue& a, const Other& b) {
    return !(*a == b);
  }

 private:
  static const T& Empty() {
    static const T empty;
    return empty;
  }

  std::shared_ptr<const T> value_;  // null for an empty value
};

// A message the plug-in posted, as the host read it during PostMessage.
struct PostedRecord {
  QxVant::ID messageId;
  QxVant::ID targetId;
  SharedValue<std::string> senderName;
  int32_t number = 0;
  uint32_t eventCode = 0;
  SharedValue<std::vector<uint32_t>> codes;
  // The data as text: the EntityInfo's name (0xB0000001), the key
  // (0xB0000002); empty otherwise.
  PostedText dataText;
  // The EntityInfo posted with 0xB0000001, copied; the scene holds the same
  // value.
  PostedEntity entity;
};

class HostMessageSystem : public QxVant::APP::IHostMessageSystem {
 public:
  // `scene` (may be null) receives the posted add-entity models.
  explicit HostMessageSystem(HostScene* scene) : scene_(scene) {}

  // Records the message, delivers it synchronously to every registered
  // listener, and then (0xB0000001 with data) adds the entity to the scene.
  // `result` receives the number of listeners reached. False when nested
  // deliveries go deeper than kMaxDepth.
  bool PostMessage(const QxVant::APP::System::HostMessage& message, int32_t& result) override;
  // Appends a copy; the same id may be registered more than once.
  bool AddRegistration(const QxVant::APP::System::ListenerRegistration& registration) override;
  // Removes every registration with that id; false when there was none.
  bool RemoveRegistration(const QxVant::ID& id) override;

  // A command message 0x60000020 carrying `exchange` ([request, answer]),
  // to the listeners registered under exchange.children[0].id. An exchange
  // without children carries no kind and goes to every listener (so that a
  // listener can refuse it).
  Delivery DeliverCommand(Qx3DViewAPI::DataBinExtention& exchange);
  // An application event with a fresh message id and no codes, to every
  // registered listener. `data` as the event code defines it (may be null).
  Delivery DeliverEvent(uint32_t event_code, void* data);
  // `message` as given, to every registered listener.
  Delivery DeliverToAll(QxVant::APP::System::HostMessage& message);
  // `message` as given, to the listeners registered under `id`.
  Delivery DeliverTo(const QxVant::ID& id, QxVant::APP::System::HostMessage& message);

  const std::vector<QxVant::APP::System::ListenerRegistration>& Registrations() const {
    return registrations_;
  }
  const std::vector<PostedRecord>& Posted() const { return posted_; }
  // Drops every registration (before the plug-in that owns the listeners
  // is unloaded).
  void ClearRegistrations() { registrations_.clear(); }

  static constexpr int kMaxDepth = 16;

 private:
  // `keep_answers` false leaves delivery.answers empty (PostMessage only
  // reports how many listeners it reached).
  Delivery Deliver(QxVant::APP::System::HostMessage& message, const QxVant::ID* only_id, bool keep_answers = true);

  HostScene* scene_;
  std::vector<QxVant::APP::System::ListenerRegistration> registrations_;
  std::vector<PostedRecord> posted_;
  int depth_ = 0;
  // Room reused from one delivery to the next, one per nesting depth, so that
  // a posted message costs no allocation of its own here: the listeners a
  // delivery calls, and the copy of a posted message they see.
  std::array<std::vector<QxVant::APP::System::IMessage::IListenerEvent*>, kMaxDepth> targets_;
  std::array<QxVant::APP::System::HostMessage, kMaxDepth> delivered_;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_MESSAGES_H_
