// CVantAsynchMsgMng: the 3D side's end of the custom-data channel. It answers
// the CAD side's requests (dispatching custom data and notifications to the
// registered 3D-side listeners, or handing over the queued records for a
// query) and queues what 3D-side listeners send to the CAD side.
//
// One instance per module (GetInstance). The registry is not locked: change it
// only on the host's delivering thread, outside a dispatch. The send pool
// operations may be called from any thread; each holds the module's pool lock,
// waited on for at most 2000 ms.
//
//   std::string error;
//   if (!CVantAsynchMsgMng::GetInstance().SendCustomData(id, data, error)) { ... }
#ifndef QXVANT_VANT_ASYNCH_MSG_MNG_H_
#define QXVANT_VANT_ASYNCH_MSG_MNG_H_

#include <string>

#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/export.h"
#include "qxvant/id.h"
#include "qxvant/vant_asynch_event_listener.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class QXVANT_API CVantAsynchMsgMng : public CEventMngTemplate<CVantAsynchEventListener> {
 public:
  // Copies only the registry; the send pool belongs to the module.
  CVantAsynchMsgMng(const CVantAsynchMsgMng& other);
  CVantAsynchMsgMng& operator=(const CVantAsynchMsgMng& other);
  // Empties the registry; the listeners are not deleted.
  ~CVantAsynchMsgMng() override;

  // The module's instance, created on first use. Bind it by reference,
  //   auto& m = CVantAsynchMsgMng::GetInstance();
  // `auto m = ...` compiles too, but copies the registry into a local
  // manager: listeners added to that copy are never called.
  static CVantAsynchMsgMng& GetInstance();
  // The pool refuses a send once it holds more than this many records.
  static int GetSendPoolMaxSize();

  // Queues [copy of data] under `id` for the CAD side's next query. False,
  // with `error` set and nothing queued, when the pool is full or its lock
  // could not be had in time; `error` is untouched on success.
  bool SendCustomData(const QxVant::ID& id, const Qx3DViewAPI::DataBinExtention& data,
                      std::string& error);
  // False while a record under `id` is still queued (or the pool could not be
  // searched in time); true once none is.
  bool IsCustomDataSent(const QxVant::ID& id);
  // Removes every queued record under `id`, keeping the order of the others.
  // False only when the pool lock could not be had in time.
  bool RemoveCustomDataInPool(const QxVant::ID& id);

  // Answers one request of the CAD side, filling `answer` in place: a query
  // takes every record queued when it begins, oldest first (records sent
  // meanwhile wait for the next query); custom data and notifications go to
  // the listeners whose event ID the addressed record names. False, with
  // ID_REPLY_INVALID, for a malformed request or one of another kind.
  bool ReceiveMsgDispatch(const Qx3DViewAPI::DataBinExtention& request,
                          Qx3DViewAPI::DataBinExtention& answer);

 protected:
  // Takes the oldest queued record into `out`; false when the pool is empty
  // (or its lock could not be had in time; nothing is taken then).
  bool PeekVantMessage(Qx3DViewAPI::DataBinExtention& out);

  CVantAsynchMsgMng();

 private:
  friend class qxvant::Module;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_VANT_ASYNCH_MSG_MNG_H_
