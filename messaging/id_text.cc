// The exported ID helpers: the platform's GUID functions, as the identifiers
// of the channel are published in their text form.
#include "platform/guid.h"
#include "qxvant/id.h"

namespace QxVant {

ID IdFromText(const std::string& text) {
  ID id;
  if (!platform::GuidFromText(text, id)) return ID();
  return id;
}

ID NewId() { return platform::NewGuid(); }

std::string IdToText(const ID& id) { return platform::GuidToText(id); }

}  // namespace QxVant
