// Private-profile (INI) files with the Windows semantics the label settings
// rely on.
//
// Reading: the value of `key` in `section`, or `fallback` when the file,
// section or key is missing; the result is cut to capacity - 1 characters
// (a 30-character buffer holds 29). Section and key names compare without
// regard to ASCII case; surrounding blanks of values are dropped.
// Writing: creates the file, the section and the key as needed and keeps
// every other line of the file as it was. False when the file cannot be
// written.
#ifndef QXVANT_PLATFORM_PROFILE_H_
#define QXVANT_PLATFORM_PROFILE_H_

#include <cstddef>
#include <string>

namespace platform {

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t capacity,
                              const std::string& path);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path);

}  // namespace platform

#endif  // QXVANT_PLATFORM_PROFILE_H_
