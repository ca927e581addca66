// The character walk of multibyte texts. Only the lead-byte test and the
// conversions depend on the system; everything here is built on IsLeadByte.
#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#include <stdlib.h>
#endif

namespace platform {
namespace {

std::atomic<uint32_t> g_code_page{kCodePageGbk};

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

// What a reversal of bytes saw: any byte 0x80 or above (no code page has a
// lead byte below), any zero byte.
struct SeenBytes {
  bool high = false;
  bool zero = false;
};

// Copies `size` bytes of `from` into `to` in reverse order, eight at a time.
SeenBytes ReverseBytes(const char* from, std::size_t size, char* to) {
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  uint64_t high = 0;
  uint64_t zero = 0;
  std::size_t done = 0;
  for (; done + 8 <= size; done += 8) {
    uint64_t word;
    std::memcpy(&word, from + size - 8 - done, 8);
    high |= word;
    zero |= (word - kLow) & ~word & kHigh;  // non-zero when a byte of it is zero
    word = SwapBytes(word);
    std::memcpy(to + done, &word, 8);
  }
  for (; done < size; ++done) {
    const char byte = from[size - 1 - done];
    high |= static_cast<uint8_t>(byte);
    zero |= byte == 0 ? 1 : 0;
    to[done] = byte;
  }
  SeenBytes seen;
  seen.high = (high & kHigh) != 0;
  seen.zero = zero != 0;
  return seen;
}

bool High(char byte) { return static_cast<uint8_t>(byte) >= 0x80; }

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The bits of a little-endian view of eight bytes: byte i is bits 8i..8i+7.
uint64_t LoadLittle(const char* at) {
  uint8_t bytes[8];
  std::memcpy(bytes, at, 8);
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

int LowestBit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long at;
  _BitScanForward64(&at, bits);
  return static_cast<int>(at);
#else
  return __builtin_ctzll(bits);
#endif
}

int HighestBit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long at;
  _BitScanReverse64(&at, bits);
  return static_cast<int>(at);
#else
  return 63 - __builtin_clzll(bits);
#endif
}

// Positions of the first and the last byte of 0x80 or above, eight bytes at
// a time. REQUIRES: there is one.
std::size_t FirstHigh(const char* text, std::size_t size) {
  std::size_t pos = 0;
  for (; pos + 8 <= size; pos += 8) {
    const uint64_t high = LoadLittle(text + pos) & kHighBits;
    if (high != 0) return pos + static_cast<std::size_t>(LowestBit(high) / 8);
  }
  while (!High(text[pos])) ++pos;
  return pos;
}

std::size_t LastHigh(const char* text, std::size_t size) {
  std::size_t end = size;
  for (; end >= 8; end -= 8) {
    const uint64_t high = LoadLittle(text + end - 8) & kHighBits;
    if (high != 0) return end - 8 + static_cast<std::size_t>(HighestBit(high) / 8);
  }
  while (!High(text[end - 1])) --end;
  return end - 1;
}

// After ReverseBytes: puts back in order the two bytes of every character
// of `original` that the walk from `from` finds up to byte `last` (original
// byte p sits at size - 1 - p). Bytes before the first byte of 0x80 or
// above and after the last are single bytes, so the walk covers only the
// stretch between them. True when it ends on a lead byte without its trail
// byte (the text's last byte).
bool RestorePairs(const char* original, std::size_t size, std::size_t from, std::size_t last, const bool* lead,
                  char* reversed) {
  std::size_t pos = from;
  while (pos <= last) {
    if (!lead[static_cast<uint8_t>(original[pos])]) {
      ++pos;
    } else if (pos + 1 == size) {
      return true;
    } else {
      std::swap(reversed[size - 2 - pos], reversed[size - 1 - pos]);
      pos += 2;
    }
  }
  return false;
}

// The reversal by characters of original[0, size) into `to`; the writer's
// form when `writing`. Tells whether the bytes held a zero.
bool ReverseInto(const char* original, std::size_t size, char* to, bool writing) {
  const SeenBytes seen = ReverseBytes(original, size, to);
  if (!seen.high) return seen.zero;  // ASCII: the byte reversal is the answer
  const std::size_t first = FirstHigh(original, size);
  const std::size_t last = LastHigh(original, size);
  const bool* lead = LeadBytes();
  if (!RestorePairs(original, size, first, last, lead, to) || !writing || first != 0) return seen.zero;
  // The text ends in a lone lead byte, which reversed would pair with its
  // neighbour. Taking the text's first byte alone may let every lead byte
  // after it have its trail byte; if it does not, no stored form reads back
  // as this text and the plain reversal stays. (A first byte below 0x80 is a
  // character of its own anyway.)
  ReverseBytes(original, size, to);
  if (!RestorePairs(original, size, 1, last, lead, to)) return seen.zero;
  ReverseBytes(original, size, to);
  RestorePairs(original, size, 0, last, lead, to);
  return seen.zero;
}

}  // namespace

void ReverseCharsInPlace(std::string& text) {
  if (text.empty()) return;
  const std::string original = text;
  ReverseInto(original.data(), original.size(), &text[0], false);
}

bool ReadReversedChars(const char* stored, std::size_t size, std::string& text) {
  if (text.capacity() < size) {
    // Allocated at its exact size (growing would round it up): decoded texts
    // are kept, in the pipe store for one.
    std::string fresh(size, '\0');
    text.swap(fresh);
  } else {
    text.resize(size);
  }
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

int CompareTextByUnits(const std::string& a, const std::string& b) {
  // The code page is read once per comparison.
  const bool* lead = LeadBytes();
  const auto unit_at = [lead](const std::string& text, std::size_t pos, std::size_t& length) {
    const uint32_t first = static_cast<uint8_t>(text[pos]);
    if (pos + 1 < text.size() && lead[first]) {
      length = 2;
      return (first << 8) | static_cast<uint8_t>(text[pos + 1]);
    }
    length = 1;
    return first;
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t length_a = 1;
    std::size_t length_b = 1;
    const uint32_t unit_a = unit_at(a, i, length_a);
    const uint32_t unit_b = unit_at(b, j, length_b);
    if (unit_a != unit_b) return unit_a < unit_b ? -1 : 1;
    i += length_a;
    j += length_b;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace platform
