// The exchanges [request, answer] as the CAD side builds them, for every
// caller that plays the CAD side against the plug-in: the request carries
// the CAD envelope's texts and addresses one listener with one payload; the
// answer template holds one answer record with one empty output record.
#ifndef QXVANT_HOST_CAD_EXCHANGE_H_
#define QXVANT_HOST_CAD_EXCHANGE_H_

#include "qxvant/host_interfaces.h"

namespace vanthost {

// A request of `kind` without children, in the CAD side's envelope.
Qx3DViewAPI::DataBinExtention CadRequestEnvelope(const QxVant::ID& kind);

// A custom-data or notification exchange (`kind`) to the listener at
// `address`. A notification gets the same answer template (the CAD side has
// no other), so a consumed one shows as ID_REPLY_DONE.
Qx3DViewAPI::DataBinExtention CadExchange(const QxVant::ID& kind, const QxVant::ID& address,
                                          Qx3DViewAPI::DataBinExtention payload);

}  // namespace vanthost

#endif  // QXVANT_HOST_CAD_EXCHANGE_H_
