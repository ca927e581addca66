// Private-profile (INI) files with the Windows semantics the label settings
// rely on.
//
// Reading: the value of `key` in `section`, or `fallback` when the file,
// section or key is missing; the result is cut to capacity - 1 characters
// (a 30-character buffer holds 29). Section and key names compare without
// regard to ASCII case; surrounding blanks of values are dropped.
// Writing: creates the file, the section and the key as needed and keeps
// every other line of the file as it was. False when the file cannot be
// written. The new file is written beside the old one and renamed over it,
// so that a write cut short (a crash, a kill) leaves the old file whole.
//
// Only regular files are read: a FIFO, device or folder at the path reads
// as a missing file and is never written.
#ifndef QXVANT_PLATFORM_PROFILE_H_
#define QXVANT_PLATFORM_PROFILE_H_

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// One reading of a profile file for many values: the file is read once, when
// the reader is made (POSIX; Windows answers from the system's own copy).
class ProfileReader {
 public:
  explicit ProfileReader(const std::string& path);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;

  std::string Read(const std::string& section, const std::string& key, const std::string& fallback,
                   std::size_t capacity) const;
  // WriteProfileString on the file as this reader read it. The file may be
  // left untouched (true answered) when the key already holds exactly
  // `value`.
  bool Write(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t capacity,
                              const std::string& path);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path);

}  // namespace platform

#endif  // QXVANT_PLATFORM_PROFILE_H_
