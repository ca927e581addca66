// The reference host's view: the camera record, as last set. Not
// thread-safe; the host drives it from one thread.
#ifndef QXVANT_HOST_HOST_VIEW_H_
#define QXVANT_HOST_HOST_VIEW_H_

#include "qxvant/host_interfaces.h"

namespace vanthost {

class HostView : public QxVant::APP::IHostView {
 public:
  bool GetCamera(Qx3DViewAPI::HostCamera& camera) override;
  bool SetCamera(const Qx3DViewAPI::HostCamera& camera) override;

  const Qx3DViewAPI::HostCamera& Camera() const { return camera_; }
  // How many times the plug-in set the camera (the host's own changes do not count).
  int SetCameraCalls() const { return set_calls_; }
  // The host's (or the user's) own change of the camera.
  void PlaceCamera(const Qx3DViewAPI::HostCamera& camera) { camera_ = camera; }

 private:
  Qx3DViewAPI::HostCamera camera_;
  int set_calls_ = 0;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_VIEW_H_
