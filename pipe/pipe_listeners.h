// The five 3D-side pipe listeners: add and delete custom pipes, zoom to a box,
// set the camera, and accept the collision query event.
#ifndef QXVANT_PIPE_PIPE_LISTENERS_H_
#define QXVANT_PIPE_PIPE_LISTENERS_H_

#include "qxvant/vant_asynch_event_listener.h"

namespace QxVantAppAsynchCMDManager {

#define QXVANT_PIPE_LISTENER(Name)                                                          \
  class Name : public CVantAsynchEventListener {                                            \
   public:                                                                                  \
    Name();                                                                                 \
    bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,                           \
                      Qx3DViewAPI::DataBinExtention& output) override;                      \
    bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;                     \
  }

QXVANT_PIPE_LISTENER(CPipeAddEntityListener);
QXVANT_PIPE_LISTENER(CPipeDelEntityListener);
QXVANT_PIPE_LISTENER(CPipeSetExtentsListener);
QXVANT_PIPE_LISTENER(CPipeSetCameraListener);

#undef QXVANT_PIPE_LISTENER

class CPipeQueryInsection : public CVantAsynchEventListener {
 public:
  CPipeQueryInsection();
  bool OnCustomData(const Qx3DViewAPI::DataBinExtention& input,
                    Qx3DViewAPI::DataBinExtention& output) override;
  bool OnNotify(const Qx3DViewAPI::DataBinExtention& input) override;
  virtual bool OnQuery(void* a, void* b, void* c, void* d);
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_PIPE_PIPE_LISTENERS_H_
