#include "pipe/pipe_messages.h"

#include "common/system_texts.h"
#include "module/module.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

PipeMessagePoster::PipeMessagePoster(const QxVant::ID& target, uint32_t event_code) {
  message_.targetId = target;
  message_.senderName = texts::kSenderName;
  message_.number = 0;
  message_.eventCode = event_code;
  // The code list the module's own registrations carry.
  message_.codes.assign(1, static_cast<uint32_t>(kEventPeriodic));
}

PipeMessagePoster PipeMessagePoster::AddEntity() { return PipeMessagePoster(ID_PIPE_ADD_ENTITY, kMessageAddEntity); }

PipeMessagePoster PipeMessagePoster::DelEntity() { return PipeMessagePoster(ID_PIPE_DEL_ENTITY, kMessageDelEntity); }

bool PipeMessagePoster::Post(void* data) {
  QxVant::APP::IHostMessageSystem* messages = qxvant::Module::Host().Messages();
  if (messages == nullptr) return false;
  message_.messageId = QxVant::NewId();
  message_.data = data;
  int32_t result = 0;  // the host's answer word; nothing depends on it
  messages->PostMessage(message_, result);
  // The data is the caller's and lives no longer than this call.
  message_.data = nullptr;
  return true;
}

}  // namespace QxVantAppAsynchCMDManager
