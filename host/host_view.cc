/*
 * Hands out and replaces one stored camera record, counting each replacement; neither call fails.
 */
#include "host/host_view.h"

namespace vanthost {

bool HostView::GetCamera(Qx3DViewAPI::HostCamera& camera) {
  camera = camera_;
  return true;
}

bool HostView::SetCamera(const Qx3DViewAPI::HostCamera& camera) {
  camera_ = camera;
  ++set_calls_;
  return true;
}

}  // namespace vanthost
