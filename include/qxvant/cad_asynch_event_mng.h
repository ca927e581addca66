// CCADAsynchEventMng: the CAD program's end of the custom-data channel. The
// CAD program registers its listeners here, sends custom data to the 3D side
// and has a polling thread fetch the records queued there. Every exchange goes
// through SendDataBy3DControl; this module has no channel behind it, so every
// exchange reports a transmission failure.
//
// One instance per module (GetInstance). Start and Stop may be called from any
// thread; at most one process on the machine polls at a time (the machine-wide
// lock "CCADAsynchMsgMng-MessageLoop"). The registry is not locked.
//
//   auto& cad = CCADAsynchEventMng::GetInstance();
//   if (cad.StartGetVantMessageLoop()) { ... cad.StopGetVantMessageLoop(); }
#ifndef QXVANT_CAD_ASYNCH_EVENT_MNG_H_
#define QXVANT_CAD_ASYNCH_EVENT_MNG_H_

#include <cstdint>
#include <string>

#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/export.h"
#include "qxvant/id.h"

namespace qxvant {
class Module;
}

namespace QxVantAppAsynchCMDManager {

class QXVANT_API CCADAsynchEventMng : public CEventMngTemplate<CCADAsynchEventListener> {
 public:
  // Copy only the registry.
  CCADAsynchEventMng(const CCADAsynchEventMng& other);
  CCADAsynchEventMng& operator=(const CCADAsynchEventMng& other);

  // The module's instance, created on first use. Bind it by reference,
  //   auto& cad = CCADAsynchEventMng::GetInstance();
  // `auto cad = ...` compiles too, but copies the registry into a local
  // manager: listeners added to that copy are never called.
  static CCADAsynchEventMng& GetInstance();

  // True when this process polls (now or already); false, after waiting at
  // most 1 ms, when another process holds the loop lock.
  bool StartGetVantMessageLoop();
  // Ends this process's polling and releases the loop lock. Always true.
  bool StopGetVantMessageLoop();

  // Sends `data` to the 3D-side listener `id`; `answer` receives what that
  // listener filled in. False, with `error` set and `answer` untouched, when
  // the exchange fails (always, in this module: "消息传输异常!").
  bool SendCustomData(const QxVant::ID& id, const QxModel3DView::DataBinExtention& data,
                      QxModel3DView::DataBinExtention& answer, std::string& error);

 protected:
  CCADAsynchEventMng();
  // Stops polling if this process polls.
  ~CCADAsynchEventMng() override;

  // The transport of every exchange: delivers `request` to the 3D side and
  // fills `answer`. This module has no channel: false, nothing changed.
  virtual bool SendDataBy3DControl(const QxModel3DView::DataBinExtention& request,
                                   QxModel3DView::DataBinExtention& answer, int32_t n);

  // Hands a record queued by the 3D side to the first unpaused listener whose
  // event ID equals record.id; its output replaces answer.children[0]. False
  // (answer unchanged) when no listener handles it or a list is empty.
  bool ReceiveMsgDispatch(const QxModel3DView::DataBinExtention& record,
                          QxModel3DView::DataBinExtention& answer);

  // Thread procedure of the polling thread. A null argument returns 0 at
  // once; otherwise it polls the module's instance, one query per step while
  // the loop is started, until the module unloads.
  static uint32_t QueryCallbackMessage(void* argument);
  // The polling cycle over `transport`, returning when the module unloads.
  static uint32_t PollLoop(CCADAsynchEventMng& transport);
  // 500 ms while this process polls, 2000 ms otherwise.
  static uint32_t GetQueryStepOfMiliSecond();

 private:
  friend class qxvant::Module;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_CAD_ASYNCH_EVENT_MNG_H_
