/*
 * Takes the request and answer pair out of a host command message and hands both records to the
 * message manager, and builds the registration under which a listener receives events.
 */
#include "messaging/asynch_cmd_listener.h"

#include "platform/guid.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace QxVantAppAsynchCMDManager {

namespace {
constexpr uint32_t kRegistrationMask = 0xAFFFFFFFu;
}  // namespace

void InitListenerRegistration(QxVant::APP::System::ListenerRegistration& registration,
                              QxVant::APP::System::IMessage::IListenerEvent* listener) {
  registration.id = QxVant::NewId();
  registration.name.clear();
  // Replaces the whole list, so filling the same registration twice still leaves one code.
  registration.codes.assign(1, kEventPeriodic);
  registration.listener = listener;
  registration.mask = kRegistrationMask;
}

CAsynchCMDListener::CAsynchCMDListener() { InitListenerRegistration(registration_, this); }

CAsynchCMDListener::~CAsynchCMDListener() = default;

bool CAsynchCMDListener::OnEvent(QxVant::APP::System::HostMessage& message, void* /*argument*/) {
  if (message.eventCode != kEventCommand) return true;
  // The cast checks nothing: only the event code tested above vouches for the type behind the
  // pointer.
  auto* exchange = static_cast<Qx3DViewAPI::DataBinExtention*>(message.data);
  if (exchange == nullptr || exchange->children.size() != 2) return false;
  // The outcome of the dispatch is not reflected in the return value.
  CVantAsynchMsgMng::GetInstance().ReceiveMsgDispatch(exchange->children[0], exchange->children[1]);
  return true;
}

bool CAsynchCMDListener::OnIdle(void* /*argument*/) { return true; }

}  // namespace QxVantAppAsynchCMDManager
