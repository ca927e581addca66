// The collision query event: accepted so that the CAD side sees it handled;
// collisions are answered through the pipe command instead.
#include "pipe/pipe_listeners.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

CPipeQueryInsection::CPipeQueryInsection() : CVantAsynchEventListener(ID_PIPE_QUERY_INSECTION) {}

bool CPipeQueryInsection::OnCustomData(const Qx3DViewAPI::DataBinExtention& /*input*/,
                                       Qx3DViewAPI::DataBinExtention& /*output*/) {
  return true;
}

bool CPipeQueryInsection::OnNotify(const Qx3DViewAPI::DataBinExtention& /*input*/) { return true; }

bool CPipeQueryInsection::OnQuery(void* /*first_pipe*/, void* /*second_pipe*/, void* /*first_point*/,
                                  void* /*second_point*/) { return true; }

}  // namespace QxVantAppAsynchCMDManager
