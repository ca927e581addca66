/*
 * Plain string rules for profile names and values, without state or file access; only the cut
 * needs to know character widths, which it gets from CharLength.
 */
#include "platform/profile_rules.h"

#include "platform/codepage.h"

namespace platform {
namespace profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::string CutToCapacity(const std::string& text, std::size_t capacity) {
  if (capacity <= 1) return std::string();
  const std::size_t limit = capacity - 1;
  if (text.size() <= limit) return text;
  // Walk whole characters: a double-byte character that does not fit is
  // left out entirely rather than split.
  std::size_t end = 0;
  while (end < limit) {
    const std::size_t length = CharLength(text, end);
    // With capacity 4 and two double-byte characters the limit is 3: end reaches 2, 2 + 2 exceeds
    // 3, and two bytes are returned.
    if (end + length > limit) break;
    end += length;
  }
  return text.substr(0, end);
}

// Drops only spaces: a trailing tab, which TrimBlanks would remove, stays, and so do leading
// blanks.
std::string TrimDefault(const std::string& fallback) {
  std::size_t end = fallback.size();
  while (end > 0 && fallback[end - 1] == ' ') --end;
  return fallback.substr(0, end);
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool CanWrite(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  // Trimmed first, so a name made only of blanks is refused like an empty one.
  if (TrimBlanks(section).empty() || TrimBlanks(key).empty()) return false;
  return key.find('=') == std::string::npos;
}

}  // namespace profile
}  // namespace platform
