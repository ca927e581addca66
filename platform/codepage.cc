// The character walk of multibyte texts. Only the lead-byte test and the
// conversions depend on the system; everything here is built on IsLeadByte.
#include "platform/codepage.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

std::atomic<uint32_t> g_code_page{kCodePageGbk};

// The value of the character at `pos` as one unit: a single byte, or
// lead * 256 + trail. This is the order the multibyte C runtime compares in.
uint32_t UnitAt(const std::string& text, std::size_t pos, std::size_t length) {
  const uint32_t first = static_cast<uint8_t>(text[pos]);
  if (length == 1) return first;
  return (first << 8) | static_cast<uint8_t>(text[pos + 1]);
}

}  // namespace

uint32_t CodePage() { return g_code_page.load(std::memory_order_relaxed); }

void SetCodePage(uint32_t code_page) { g_code_page.store(code_page, std::memory_order_relaxed); }

std::size_t CharLength(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (pos + 1 < text.size() && IsLeadByte(static_cast<uint8_t>(text[pos]))) return 2;
  return 1;
}

void ReverseCharsInPlace(std::string& text) {
  std::reverse(text.begin(), text.end());
  // No code page has a lead byte below 0x80: a text of such bytes only is
  // reversed byte by byte, which is done.
  const auto high = [](char c) { return static_cast<uint8_t>(c) >= 0x80; };
  if (std::none_of(text.begin(), text.end(), high)) return;
  // Put the two bytes of every character back in their order. The characters
  // are found on the original text, since a reversed trail byte may itself
  // look like a lead byte: original byte p now sits at size - 1 - p, and is
  // read before any swap reaches it.
  const std::size_t size = text.size();
  for (std::size_t pos = 0; pos < size;) {
    const char byte = text[size - 1 - pos];
    if (pos + 1 < size && high(byte) && IsLeadByte(static_cast<uint8_t>(byte))) {
      // The pair at [pos, pos + 1] sits at [size - 2 - pos, size - 1 - pos].
      std::swap(text[size - 2 - pos], text[size - 1 - pos]);
      pos += 2;
    } else {
      pos += 1;
    }
  }
}

std::string ReverseChars(const std::string& text) {
  std::string reversed = text;
  ReverseCharsInPlace(reversed);
  return reversed;
}

std::size_t FindChar(const std::string& text, char c, std::size_t from) {
  // Walk from the start so that `from` inside a character cannot make a
  // trail byte look like `c`.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (pos >= from && length == 1 && text[pos] == c) return pos;
    pos += length;
  }
  return std::string::npos;
}

std::size_t FindLastChar(const std::string& text, char c) {
  std::size_t found = std::string::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && text[pos] == c) found = pos;
    pos += length;
  }
  return found;
}

std::size_t FindText(const std::string& text, const std::string& needle, std::size_t from) {
  if (from > text.size()) return std::string::npos;
  std::size_t pos = 0;
  while (pos < from) pos += CharLength(text, pos);
  for (; pos + needle.size() <= text.size(); pos += CharLength(text, pos)) {
    // A match must also end on a character boundary: its last byte may not
    // be the lead byte of a character that runs past it.
    if (text.compare(pos, needle.size(), needle) != 0) continue;
    std::size_t end = pos;
    while (end < pos + needle.size()) end += CharLength(text, end);
    if (end == pos + needle.size()) return pos;
  }
  return std::string::npos;
}

std::vector<std::string> SplitChars(const std::string& text, char c) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && text[pos] == c) {
      fields.push_back(text.substr(start, pos - start));
      start = pos + 1;
    }
    pos += length;
  }
  fields.push_back(text.substr(start));
  return fields;
}

int CompareText(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t length_a = CharLength(a, i);
    const std::size_t length_b = CharLength(b, j);
    const uint32_t unit_a = UnitAt(a, i, length_a);
    const uint32_t unit_b = UnitAt(b, j, length_b);
    if (unit_a != unit_b) return unit_a < unit_b ? -1 : 1;
    i += length_a;
    j += length_b;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace platform
