// Private-profile files on Windows: the system's profile-string functions.
// The cut to the caller's capacity is made here, whole characters only, so
// that it does not depend on the machine's ANSI code page.
#include "platform/profile.h"

#include <cstring>
#include <limits>
#include <vector>

#include "platform/profile_rules.h"
#include "platform/win/windows_api.h"

// <windows.h> names the win.ini function WriteProfileString; ours is another.
#undef WriteProfileString

namespace platform {

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                              std::size_t capacity, const std::string& path) {
  const std::string fallback_value = profile::TrimDefault(fallback);
  if (path.empty() || capacity <= 1) return profile::CutToCapacity(fallback_value, capacity);
  if (capacity >= std::numeric_limits<DWORD>::max()) capacity = std::numeric_limits<DWORD>::max() - 1;
  // One byte more than the caller's buffer: it tells whether a character
  // runs over the cut. Zeroed, since the count some systems return for a
  // cut double-byte character is not to be trusted.
  std::vector<char> buffer(capacity + 1, '\0');
  GetPrivateProfileStringA(profile::TrimBlanks(section).c_str(), profile::TrimBlanks(key).c_str(),
                           fallback_value.c_str(), buffer.data(), static_cast<DWORD>(capacity + 1), path.c_str());
  const std::string value(buffer.data(), strnlen(buffer.data(), capacity + 1));
  return profile::CutToCapacity(value, capacity);
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path) {
  if (path.empty() || !profile::CanWrite(section, key, value)) return false;
  return WritePrivateProfileStringA(profile::TrimBlanks(section).c_str(), profile::TrimBlanks(key).c_str(),
                                    value.c_str(), path.c_str()) != FALSE;
}

}  // namespace platform
