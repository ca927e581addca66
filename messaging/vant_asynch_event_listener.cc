/*
 * Holds the event ID a listener goes by and sends its records under that ID through the module's
 * shared message manager.
 */
#include "qxvant/vant_asynch_event_listener.h"

#include "qxvant/vant_asynch_msg_mng.h"

namespace QxVantAppAsynchCMDManager {

CVantAsynchEventListener::CVantAsynchEventListener() = default;

CVantAsynchEventListener::CVantAsynchEventListener(const QxVant::ID& eventId) : event_id_(eventId) {}

CVantAsynchEventListener::CVantAsynchEventListener(const CVantAsynchEventListener& other) = default;

CVantAsynchEventListener& CVantAsynchEventListener::operator=(const CVantAsynchEventListener& other) = default;

CVantAsynchEventListener::~CVantAsynchEventListener() = default;

const QxVant::ID& CVantAsynchEventListener::GetEventId() const { return event_id_; }

// Records already queued keep the ID they were sent under; only later sends use the new one.
void CVantAsynchEventListener::SetEventId(const QxVant::ID& eventId) { event_id_ = eventId; }

bool CVantAsynchEventListener::SendCustomData(const Qx3DViewAPI::DataBinExtention& data,
                                              std::string& error) {
  // True means queued, not yet delivered; a full pool, a lock timeout or failed allocation gives
  // false with `error` set.
  return CVantAsynchMsgMng::GetInstance().SendCustomData(event_id_, data, error);
}

}  // namespace QxVantAppAsynchCMDManager
