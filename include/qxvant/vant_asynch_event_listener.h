// CVantAsynchEventListener: abstract base of the 3D-side listeners, which
// answer the custom data addressed to their event ID.
//
// Changing the event ID of a registered listener takes effect at the next
// dispatch. Not thread-safe; used on the host's delivering thread.
//
// Another plug-in in the host's process answers the CAD side's custom data
// for its own address by deriving a listener and adding it to the module's
// registry, the message manager (qxvant/vant_asynch_msg_mng.h):
//
//   class CPumpListener : public CVantAsynchEventListener {
//    public:
//     CPumpListener() : CVantAsynchEventListener(kPumpEventId) {}
//     bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
//                       Qx3DViewAPI::DataBinExtention& output) override {
//       output.caption = input.caption;  // fill the answer in place
//       return true;                     // handled: dispatch stops here
//     }
//     bool OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) override { return true; }
//   };
//
//   static CPumpListener listener;  // outlives its registration
//   CVantAsynchMsgMng::GetInstance().AddListener(&listener);     // at load
//   ...
//   CVantAsynchMsgMng::GetInstance().RemoveListener(&listener);  // before unload
//
// The registry does not own the listener; add and remove it on the host's
// delivering thread, outside a dispatch. The listener may queue records for
// the CAD side with SendCustomData from any thread.
#ifndef QXVANT_VANT_ASYNCH_EVENT_LISTENER_H_
#define QXVANT_VANT_ASYNCH_EVENT_LISTENER_H_

#include <string>

#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/export.h"
#include "qxvant/id.h"

namespace QxVantAppAsynchCMDManager {

class QXVANT_API CVantAsynchEventListener {
 public:
  CVantAsynchEventListener();
  explicit CVantAsynchEventListener(const QxVant::ID& eventId);
  CVantAsynchEventListener(const CVantAsynchEventListener& other);
  CVantAsynchEventListener& operator=(const CVantAsynchEventListener& other);
  virtual ~CVantAsynchEventListener();

  // Handles custom data: `input` is the payload, `output` the record to fill.
  virtual bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                            Qx3DViewAPI::DataBinExtention& output) = 0;
  // Handles a notification; true means consumed.
  virtual bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) = 0;

  // The address of the custom data this listener answers.
  const QxVant::ID& GetEventId() const;
  void SetEventId(const QxVant::ID& eventId);

  // Queues `data` for the CAD side under this listener's event ID. False with
  // `error` set when the send pool refuses it.
  bool SendCustomData(const Qx3DViewAPI::DataBinExtention& data, std::string& error);

 private:
  QxVant::ID event_id_;
};

// The registry of these listeners is instantiated once, inside the module,
// and exported from it.
extern template class QXVANT_API CEventMngTemplate<CVantAsynchEventListener>;

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_VANT_ASYNCH_EVENT_LISTENER_H_
