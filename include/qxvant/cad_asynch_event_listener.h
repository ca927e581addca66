// CCADAsynchEventListener: abstract base of the CAD-side listeners, which
// answer records the 3D side queued for their event ID.
#ifndef QXVANT_CAD_ASYNCH_EVENT_LISTENER_H_
#define QXVANT_CAD_ASYNCH_EVENT_LISTENER_H_

#include "qxvant/data_bin_extention.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/export.h"
#include "qxvant/id.h"

namespace QxVantAppAsynchCMDManager {

class QXVANT_API CCADAsynchEventListener {
 public:
  CCADAsynchEventListener();
  explicit CCADAsynchEventListener(const QxVant::ID& eventId);
  CCADAsynchEventListener(const CCADAsynchEventListener& other);
  CCADAsynchEventListener& operator=(const CCADAsynchEventListener& other);
  virtual ~CCADAsynchEventListener();

  // Handles a record the 3D side queued for this listener: `input` is its
  // data, `output` the record to fill. True means handled; dispatch stops.
  virtual bool OnCustomData(const QxModel3DView::DataBinExtention& input,
                            QxModel3DView::DataBinExtention& output) = 0;

  // The address of the records this listener answers.
  const QxVant::ID& GetEventId() const;
  void SetEventId(const QxVant::ID& eventId);

 private:
  QxVant::ID event_id_;
};

// The registry of these listeners is instantiated once, inside the module,
// and exported from it.
extern template class QXVANT_API CEventMngTemplate<CCADAsynchEventListener>;

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_CAD_ASYNCH_EVENT_LISTENER_H_
