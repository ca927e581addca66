// The rules both platforms' profile functions share, so that a value reads
// the same whichever system answers. Internal to the platform layer.
#ifndef QXVANT_PLATFORM_PROFILE_RULES_H_
#define QXVANT_PLATFORM_PROFILE_RULES_H_

#include <cstddef>
#include <string>

namespace platform {
namespace profile {

// Cuts `text` to at most capacity - 1 bytes (nothing for a capacity of 0 or
// 1), never keeping the lead byte of a character whose trail byte is cut.
std::string CutToCapacity(const std::string& text, std::size_t capacity);

// The default value as the system uses it: trailing blanks dropped.
std::string TrimDefault(const std::string& fallback);

// Names compare and are written without their surrounding blanks.
std::string TrimBlanks(const std::string& text);

// True when the three texts can be written as one "key=value" line of one
// section and read back: no line breaks, a non-empty section and key, no
// '=' in the key.
bool CanWrite(const std::string& section, const std::string& key, const std::string& value);

}  // namespace profile
}  // namespace platform

#endif  // QXVANT_PLATFORM_PROFILE_RULES_H_
