// GUIDs: generation, brace text form and parsing, as the platform's standard
// GUID functions do them.
#ifndef QXVANT_PLATFORM_GUID_H_
#define QXVANT_PLATFORM_GUID_H_

#include <string>

#include "qxvant/id.h"

namespace platform {

// A freshly generated random GUID.
QxVant::ID NewGuid();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string GuidToText(const QxVant::ID& id);
// Parses the brace form (hex digits of either case). False for anything else.
bool GuidFromText(const std::string& text, QxVant::ID& id);

}  // namespace platform

namespace QxVant {
// ID from text: the null ID for an empty text or one that does not parse.
inline ID IdFromText(const std::string& text) {
  ID id;
  if (!platform::GuidFromText(text, id)) return ID();
  return id;
}
inline ID NewId() { return platform::NewGuid(); }
inline std::string IdToText(const ID& id) { return platform::GuidToText(id); }
}  // namespace QxVant

#endif  // QXVANT_PLATFORM_GUID_H_
