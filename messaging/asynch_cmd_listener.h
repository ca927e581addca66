// CAsynchCMDListener: the module's listener for the host's command messages
// that carry a custom-data exchange from the CAD side; each exchange goes to
// the 3D-side message manager, which fills its answer in place.
//
// One instance per module, registered with the host under the three request
// kinds (the registration id is rewritten before each registration). Called
// on the host's delivering thread.
#ifndef QXVANT_MESSAGING_ASYNCH_CMD_LISTENER_H_
#define QXVANT_MESSAGING_ASYNCH_CMD_LISTENER_H_

#include "qxvant/host_interfaces.h"
#include "qxvant/host_records.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class CAsynchCMDListener : public QxVant::APP::System::IMessage::IListenerEvent {
 public:
  ~CAsynchCMDListener() override;

  // 0x60000020 with an exchange of exactly two records: dispatches
  // [request, answer] and answers true; without such an exchange false and
  // nothing touched. Every other event: true.
  // REQUIRES: for 0x60000020, message.data is the exchange (a
  // DataBinExtention whose children are [request, answer]) or null.
  bool OnEvent(QxVant::APP::System::HostMessage& message, void* argument) override;
  // Does nothing; true.
  bool OnIdle(void* argument) override;

  // The registration the entry code hands to the host, its id rewritten to
  // each request kind in turn.
  QxVant::APP::System::ListenerRegistration& Registration() { return registration_; }

 private:
  friend class qxvant::Module;
  CAsynchCMDListener();

  QxVant::APP::System::ListenerRegistration registration_;
};

// Fills a registration as both application listeners carry it: a fresh id,
// no name, the code list [0x60000001], the listener, the mask 0xAFFFFFFF.
void InitListenerRegistration(QxVant::APP::System::ListenerRegistration& registration,
                              QxVant::APP::System::IMessage::IListenerEvent* listener);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGING_ASYNCH_CMD_LISTENER_H_
