/*
 * Keeps the event id of a CAD-side listener, which copies take over and which can be replaced
 * later.
 */
#include "qxvant/cad_asynch_event_listener.h"

namespace QxVantAppAsynchCMDManager {

CCADAsynchEventListener::CCADAsynchEventListener() = default;

CCADAsynchEventListener::CCADAsynchEventListener(const QxVant::ID& eventId) : event_id_(eventId) {}

CCADAsynchEventListener::CCADAsynchEventListener(const CCADAsynchEventListener& other) = default;

CCADAsynchEventListener& CCADAsynchEventListener::operator=(const CCADAsynchEventListener& other) = default;

CCADAsynchEventListener::~CCADAsynchEventListener() = default;

// Refers to the member itself: a later SetEventId shows through it, and it must not outlive the
// listener.
const QxVant::ID& CCADAsynchEventListener::GetEventId() const { return event_id_; }

void CCADAsynchEventListener::SetEventId(const QxVant::ID& eventId) { event_id_ = eventId; }

}  // namespace QxVantAppAsynchCMDManager
