// The two registries other plug-ins and the CAD program link against: every
// member of both instantiations is emitted here and exported (the headers
// declare them extern with the export macro).
#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/vant_asynch_event_listener.h"

namespace QxVantAppAsynchCMDManager {

template class CEventMngTemplate<CVantAsynchEventListener>;
template class CEventMngTemplate<CCADAsynchEventListener>;

}  // namespace QxVantAppAsynchCMDManager
