// Private-profile files on Windows: the system's profile-string functions.
// The cut to the caller's capacity is made here, whole characters only, so
// that it does not depend on the machine's ANSI code page. A write edits a
// copy beside the file with the system's function (its rules, its line
// breaks) and moves the copy over the file, so that a write cut short leaves
// the old file whole.
#include "platform/profile.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/profile_rules.h"
#include "platform/win/windows_api.h"

// <windows.h> names the win.ini function WriteProfileString; ours is another.
#undef WriteProfileString

namespace platform {

namespace {

bool EditThroughCopy(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file stays as it is, as the system's own write leaves it.
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
  static std::atomic<unsigned> counter{0};
  const std::string copy =
      path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
  if (exists && !CopyFileA(path.c_str(), copy.c_str(), TRUE)) return false;
  const bool ok =
      WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), copy.c_str()) != FALSE &&
      MoveFileExA(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!ok) DeleteFileA(copy.c_str());
  return ok;
}

}  // namespace

struct ProfileReader::Impl {
  std::string path;
};

// The system keeps its own copy of a profile file: each read asks it.
ProfileReader::ProfileReader(const std::string& path) : impl_(new Impl{path}) {}

ProfileReader::~ProfileReader() = default;

std::string ProfileReader::Read(const std::string& section, const std::string& key, const std::string& fallback,
                                std::size_t capacity) const {
  return ReadProfileString(section, key, fallback, capacity, impl_->path);
}

bool ProfileReader::Write(const std::string& section, const std::string& key, const std::string& value) {
  return WriteProfileString(section, key, value, impl_->path);
}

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
  return EditThroughCopy(profile::TrimBlanks(section), profile::TrimBlanks(key), value, path);
}

}  // namespace platform
