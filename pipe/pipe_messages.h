// The host messages the pipe services post: "a pipe was added" (the host puts
// the entity into the scene) and "a pipe was deleted" (the module's
// application listener removes it from the pipe data store).
//
// A poster makes the fields its messages share once and gives each message a
// fresh message id and its own data: an exchange posts one message per pipe.
//
//   PipeMessagePoster poster = PipeMessagePoster::AddEntity();
//   for (EntityInfo& pipe : pipes) poster.Post(&pipe);
//
// Call on the host's delivering thread; the message system reads the data
// before PostMessage returns.
#ifndef QXVANT_PIPE_PIPE_MESSAGES_H_
#define QXVANT_PIPE_PIPE_MESSAGES_H_

#include <cstdint>
#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"
#include "qxvant/id.h"

namespace QxVantAppAsynchCMDManager {

class PipeMessagePoster {
 public:
  // Target ID_PIPE_ADD_ENTITY, event 0xB0000001; the data is an EntityInfo.
  static PipeMessagePoster AddEntity();
  // Target ID_PIPE_DEL_ENTITY, event 0xB0000002; the data is a pipe key text.
  static PipeMessagePoster DelEntity();

  // Posts the message with a fresh message id and `data` through the
  // module's message system; false without one.
  // REQUIRES: `data` is of this poster's kind and lives until Post returns.
  bool Post(Qx3DViewAPI::EntityInfo* data) { return Post(static_cast<void*>(data)); }
  bool Post(std::string* data) { return Post(static_cast<void*>(data)); }

 private:
  PipeMessagePoster(const QxVant::ID& target, uint32_t event_code);
  bool Post(void* data);

  QxVant::APP::System::HostMessage message_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_MESSAGES_H_
