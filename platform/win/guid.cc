// GUIDs on Windows: the system's generator and its text form functions.
#include "platform/guid.h"

#include <cstring>

#include "platform/win/windows_api.h"

#include <objbase.h>

namespace platform {
namespace {

QxVant::ID FromGuid(const GUID& guid) {
  QxVant::ID id;
  id.data1 = static_cast<uint32_t>(guid.Data1);
  id.data2 = guid.Data2;
  id.data3 = guid.Data3;
  std::memcpy(id.data4, guid.Data4, sizeof id.data4);
  return id;
}

GUID ToGuid(const QxVant::ID& id) {
  GUID guid{};
  guid.Data1 = id.data1;
  guid.Data2 = id.data2;
  guid.Data3 = id.data3;
  std::memcpy(guid.Data4, id.data4, sizeof guid.Data4);
  return guid;
}

}  // namespace

QxVant::ID NewGuid() {
  GUID guid{};
  if (CoCreateGuid(&guid) != S_OK) return QxVant::ID();
  return FromGuid(guid);
}

std::string GuidToText(const QxVant::ID& id) {
  wchar_t wide[40] = {};
  const int length = StringFromGUID2(ToGuid(id), wide, 40);
  std::string text;
  // The form is plain ASCII; the count includes the terminating zero.
  for (int i = 0; i + 1 < length; ++i) text.push_back(static_cast<char>(wide[i]));
  return text;
}

bool GuidFromText(const std::string& text, QxVant::ID& id) {
  // Only the brace form: IIDFromString never looks a text up as a program
  // name, and the size check keeps anything around the braces out.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  wchar_t wide[39] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return false;
    wide[i] = static_cast<wchar_t>(c);
  }
  GUID guid{};
  if (IIDFromString(wide, &guid) != S_OK) return false;
  id = FromGuid(guid);
  return true;
}

}  // namespace platform
