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

#endif  // QXVANT_PLATFORM_GUID_H_
