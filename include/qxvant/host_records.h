// Records exchanged with the host's interfaces: camera, messages, listener
// registrations, model types, hit tests and the display object descriptions
// the label builders hand over. Plain values. Thread-compatible.
#ifndef QXVANT_HOST_RECORDS_H_
#define QXVANT_HOST_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/entity_records.h"
#include "qxvant/ge_types.h"
#include "qxvant/id.h"

namespace QxVant {
namespace APP {
namespace System {
namespace IMessage {
class IListenerEvent;
}  // namespace IMessage

// A message of the host's message system. Listeners read the event code and
// the data pointer; the data is only valid during the call that carries it.
struct HostMessage {
  ID messageId;
  ID targetId;
  std::string senderName;
  int32_t number = 0;
  uint32_t eventCode = 0;
  std::vector<uint32_t> codes;
  void* data = nullptr;
};

// A listener's registration with the host's message system; the host copies it.
struct ListenerRegistration {
  ID id;
  std::string name;
  std::vector<uint32_t> codes;
  IMessage::IListenerEvent* listener = nullptr;
  uint32_t mask = 0;
};

}  // namespace System
}  // namespace APP
}  // namespace QxVant

namespace Qx3DViewAPI {

// The host's camera. Construction values: eye at the origin looking along +X.
struct HostCamera {
  AcGePoint3d eye{0, 0, 0};
  AcGePoint3d lookAt{100, 0, 0};
  double fov = 1.5707963267948966;  // full opening, radians
  uint8_t flag = 0;
  AcGeVector3d up{0, 0, 1};
};

// A model type registered with the scene.
struct ModelTypeRecord {
  QxVant::ID typeId;
  QxVant::ID ownerId;
  std::string texts[3];
  int16_t number = 0;
  bool flag = false;
};

// One candidate of a hit test.
struct HitCandidate {
  std::string name;             // model name
  double distance = 0;          // written by the module
  double hitPoint[3] = {0, 0, 0};  // written by the host
  uint8_t hit = 0;              // written by the module
  uint8_t pending = 0;          // read and cleared by the module
};

// The data of the hit-test event.
struct HitTestRequest {
  double origin[3] = {0, 0, 0};
  double direction[3] = {0, 0, 0};
  std::vector<HitCandidate> candidates;
  uint8_t hitFound = 0;  // set by the module
};

// A coloured line (lineFlag 1) or filled triangle (lineFlag 0).
struct PrimitiveInfo {
  std::vector<VertexInfo> vertices;
  Colour colour = {0, 0, 0, 0};
  uint8_t lineFlag = 0;
};

struct MaterialInfo {
  QxVant::ID id;
  std::string name;
  int32_t kind = 1;  // 2: textured
  QxVant::ID textureId;
  float value1 = 0.0f;
  float value2 = 1.0f;
  float colour1[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float colour2[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float colour3[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float colour4[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float value3 = 0.1f;
  uint8_t flag = 0;
};

// A rendered text image; the pixel layout is the host's.
struct TextImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct TextureInfo {
  QxVant::ID id;  // filled by the host
  std::string name;
  TextImage image;
};

// The font description handed to the host's text renderer (LOGFONTA layout).
struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {0};
};

}  // namespace Qx3DViewAPI

#endif  // QXVANT_HOST_RECORDS_H_
