// The host messages the pipe services post: "a pipe was added" (the host puts
// the entity into the scene) and "a pipe was deleted" (the module's
// application listener removes it from the pipe data store).
//
// Call on the host's delivering thread; the message system reads the data
// before PostMessage returns.
#ifndef QXVANT_PIPE_PIPE_MESSAGES_H_
#define QXVANT_PIPE_PIPE_MESSAGES_H_

#include <string>

#include "qxvant/entity_records.h"
#include "qxvant/host_records.h"

namespace QxVantAppAsynchCMDManager {

// The add-entity message: a fresh message id, target ID_PIPE_ADD_ENTITY,
// event 0xB0000001, data = &entity.
// REQUIRES: `entity` lives until the message has been posted.
QxVant::APP::System::HostMessage MakeAddEntityMessage(Qx3DViewAPI::EntityInfo& entity);
// The delete message: a fresh message id, target ID_PIPE_DEL_ENTITY, event
// 0xB0000002, data = &key.
// REQUIRES: `key` lives until the message has been posted.
QxVant::APP::System::HostMessage MakeDelEntityMessage(std::string& key);

// Posts `message` through the module's message system; false without one.
bool PostHostMessage(const QxVant::APP::System::HostMessage& message);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_MESSAGES_H_
