#include "pipe/pipe_messages.h"

#include <cstdint>

#include "common/system_texts.h"
#include "module/module.h"
#include "platform/guid.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

namespace {

QxVant::APP::System::HostMessage MakeMessage(const QxVant::ID& target, uint32_t event_code,
                                             void* data) {
  QxVant::APP::System::HostMessage message;
  message.messageId = QxVant::NewId();
  message.targetId = target;
  message.senderName = texts::kSenderName;
  message.number = 0;
  message.eventCode = event_code;
  // The code list the module's own registrations carry.
  message.codes.assign(1, static_cast<uint32_t>(kEventPeriodic));
  message.data = data;
  return message;
}

}  // namespace

QxVant::APP::System::HostMessage MakeAddEntityMessage(Qx3DViewAPI::EntityInfo& entity) {
  return MakeMessage(ID_PIPE_ADD_ENTITY, kMessageAddEntity, &entity);
}

QxVant::APP::System::HostMessage MakeDelEntityMessage(std::string& key) {
  return MakeMessage(ID_PIPE_DEL_ENTITY, kMessageDelEntity, &key);
}

bool PostHostMessage(const QxVant::APP::System::HostMessage& message) {
  QxVant::APP::IHostMessageSystem* messages = qxvant::Module::Host().Messages();
  if (messages == nullptr) return false;
  int32_t result = 0;  // the host's answer word; nothing depends on it
  messages->PostMessage(message, result);
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
