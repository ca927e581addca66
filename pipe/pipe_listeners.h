// The five 3D-side pipe listeners: add and delete custom pipes, zoom to a box,
// set the camera, and accept the collision query event.
#ifndef QXVANT_PIPE_PIPE_LISTENERS_H_
#define QXVANT_PIPE_PIPE_LISTENERS_H_

#include "qxvant/vant_asynch_event_listener.h"

namespace QxVantAppAsynchCMDManager {

// Adds the custom pipe an exchange carries to the scene and the store.
class CPipeAddEntityListener : public CVantAsynchEventListener {
 public:
  CPipeAddEntityListener();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
};

// Deletes the custom pipes an exchange names by key.
class CPipeDelEntityListener : public CVantAsynchEventListener {
 public:
  CPipeDelEntityListener();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
};

// Zooms the view to the box an exchange carries.
class CPipeSetExtentsListener : public CVantAsynchEventListener {
 public:
  CPipeSetExtentsListener();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
};

// Sets the camera to the eye and target an exchange carries.
class CPipeSetCameraListener : public CVantAsynchEventListener {
 public:
  CPipeSetCameraListener();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
};

// Accepts the collision query event; collisions are answered through the pipe
// command instead.
class CPipeQueryInsection : public CVantAsynchEventListener {
 public:
  CPipeQueryInsection();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
  // The query slot of this event: the collision query's arguments in the pipe
  // command's order (the two pipes, then the two points). None is read; the
  // answer is always true.
  virtual bool OnQuery(void* first_pipe, void* second_pipe, void* first_point, void* second_point);
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_LISTENERS_H_
