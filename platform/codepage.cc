// The character walk of multibyte texts. Only the lead-byte test and the
// conversions depend on the system; everything here is built on IsLeadByte.
#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>
#endif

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

namespace {

// The current code page's lead bytes as a table, rebuilt when the code page
// changes: the reversal reads the code page once per text, not per byte.
// Trivially destructible, so a thread that ends leaves nothing to run.
struct LeadTable {
  uint32_t code_page = 0xFFFFFFFFu;
  bool lead[256] = {};
};

const bool* LeadBytes() {
  thread_local LeadTable table;
  const uint32_t code_page = CodePage();
  if (table.code_page != code_page) {
    for (int byte = 0; byte < 256; ++byte) table.lead[byte] = IsLeadByte(static_cast<uint8_t>(byte));
    table.code_page = code_page;
  }
  return table.lead;
}

uint64_t SwapBytes(uint64_t word) {
#if defined(_MSC_VER) && !defined(__clang__)
  return _byteswap_uint64(word);
#else
  return __builtin_bswap64(word);
#endif
}

// How a walk of a text ended: on a lead byte without its trail byte, and
// whether it met a zero byte.
struct WalkEnd {
  bool lone_lead = false;
  bool zero = false;
};

// Writes the characters of original[from, size) to their mirrored places in
// `to` (original byte p goes to size - 1 - p; a character's two bytes keep
// their order). Runs of eight single bytes move as one byte-swapped word;
// no code page has a lead byte below 0x80, so an ASCII text is one pass of
// words.
WalkEnd MirrorChars(const char* original, std::size_t size, std::size_t from, const bool* lead, char* to) {
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  WalkEnd end;
  uint64_t zero = 0;
  std::size_t pos = from;
  while (pos < size) {
    if (pos + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, original + pos, 8);
      if ((word & kHigh) == 0) {
        zero |= (word - kLow) & ~word & kHigh;  // non-zero when a byte of it is zero
        word = SwapBytes(word);
        std::memcpy(to + size - 8 - pos, &word, 8);
        pos += 8;
        continue;
      }
    }
    const char byte = original[pos];
    zero |= byte == 0 ? 1 : 0;
    if (lead[static_cast<uint8_t>(byte)]) {
      if (pos + 1 == size) {
        end.lone_lead = true;
        to[0] = byte;
        break;
      }
      const char trail = original[pos + 1];
      zero |= trail == 0 ? 1 : 0;
      to[size - 2 - pos] = byte;
      to[size - 1 - pos] = trail;
      pos += 2;
    } else {
      to[size - 1 - pos] = byte;
      pos += 1;
    }
  }
  end.zero = zero != 0;
  return end;
}

// The reversal by characters of original[0, size) into `to`; the writer's
// form when `writing`. Tells whether the bytes held a zero.
bool ReverseInto(const char* original, std::size_t size, char* to, bool writing) {
  const bool* lead = LeadBytes();
  const WalkEnd end = MirrorChars(original, size, 0, lead, to);
  if (!end.lone_lead || !writing || size < 2) return end.zero;
  // The text ends in a lone lead byte, which reversed would pair with its
  // neighbour. Taking the text's first byte alone may let every lead byte
  // after it have its trail byte; if it does not, no stored form reads back
  // as this text and the plain reversal stays.
  to[size - 1] = original[0];
  if (!MirrorChars(original, size, 1, lead, to).lone_lead) return end.zero;
  MirrorChars(original, size, 0, lead, to);
  return end.zero;
}

}  // namespace

void ReverseCharsInPlace(std::string& text) {
  std::reverse(text.begin(), text.end());
  const auto high = [](char c) { return static_cast<uint8_t>(c) >= 0x80; };
  if (std::none_of(text.begin(), text.end(), high)) return;
  // The characters are found on the original text: original byte p now sits
  // at size - 1 - p and is read before any swap reaches it.
  const bool* lead = LeadBytes();
  const std::size_t size = text.size();
  for (std::size_t pos = 0; pos + 1 < size;) {
    if (lead[static_cast<uint8_t>(text[size - 1 - pos])]) {
      std::swap(text[size - 2 - pos], text[size - 1 - pos]);
      pos += 2;
    } else {
      pos += 1;
    }
  }
}

bool ReadReversedChars(const char* stored, std::size_t size, std::string& text) {
  text.resize(size);
  return size == 0 || !ReverseInto(stored, size, &text[0], false);
}

void WriteReversedChars(const std::string& text, char* stored) {
  ReverseInto(text.data(), text.size(), stored, true);
}

std::string ReverseChars(const std::string& text) {
  std::string reversed(text.size(), '\0');
  if (!text.empty()) WriteReversedChars(text, &reversed[0]);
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
