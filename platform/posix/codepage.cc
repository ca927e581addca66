// Lead bytes and conversions of the multibyte code pages on POSIX, with the
// C library's iconv. Conversions are strict: a character that has no
// counterpart fails the whole text instead of becoming a '?'. Code page 936
// keeps the private-use cells that Windows gives it (below), which iconv lacks.
#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

// The iconv name of a Windows code page number.
std::string IconvName(uint32_t code_page) {
  if (code_page == 65001) return "UTF-8";
  return "CP" + std::to_string(code_page);
}

// One open iconv descriptor per thread and direction, reopened when the
// code page changes (iconv descriptors hold state and are not shared).
class Converter {
 public:
  Converter() = default;
  ~Converter() { Close(); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Convert(const std::string& from, const std::string& to, const char* data, std::size_t size,
               std::string& out) {
    if (!Open(from, to)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string result;
    result.resize(size * 2 + 16);
    char* in = const_cast<char*>(data);
    std::size_t in_left = size;
    std::size_t used = 0;
    while (in_left > 0) {
      char* dest = &result[used];
      std::size_t dest_left = result.size() - used;
      const std::size_t done = iconv(cd_, &in, &in_left, &dest, &dest_left);
      used = result.size() - dest_left;
      if (done != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) return false;  // EILSEQ or EINVAL: not convertible
      result.resize(result.size() * 2);
    }
    // Flush a final shift sequence, if the target has any.
    if (result.size() - used < 16) result.resize(used + 16);
    char* dest = &result[used];
    std::size_t dest_left = result.size() - used;
    if (iconv(cd_, nullptr, nullptr, &dest, &dest_left) == static_cast<std::size_t>(-1)) return false;
    used = result.size() - dest_left;
    result.resize(used);
    out.swap(result);
    return true;
  }

 private:
  bool Open(const std::string& from, const std::string& to) {
    if (cd_ != reinterpret_cast<iconv_t>(-1) && from == from_ && to == to_) return true;
    Close();
    cd_ = iconv_open(to.c_str(), from.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    from_ = from;
    to_ = to;
    return true;
  }
  void Close() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    cd_ = reinterpret_cast<iconv_t>(-1);
  }

  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::string from_;
  std::string to_;
};

bool Convert(int slot, const std::string& from, const std::string& to, const char* data,
             std::size_t size, std::string& out) {
  thread_local Converter converters[3];
  return converters[slot].Convert(from, to, data, size, out);
}

// Code page 936 as Windows converts it gives every double-byte cell (lead
// 0x81-0xFE, trail 0x40-0xFE but 0x7F) a character: the user-defined areas
// of GBK (rows AA-AF, rows F8-FE, the block A140-A7A0) and the free cells of
// its symbol rows are the Private Use Area U+E000-U+E864, in that order.
// iconv's CP936 refuses all of them, so they are converted here: a text
// then converts the same on either system.
constexpr char16_t kPrivateFirst = 0xE000;
constexpr char16_t kPrivateLast = 0xE864;

struct CellRun {
  char16_t unit;  // first character of the run
  uint16_t cell;  // its cell, lead * 256 + trail
  uint16_t count;
};
// The free cells, U+E766 on, as runs of consecutive cells.
constexpr CellRun kFreeCells[] = {
    {0xE766, 0xA2AB, 6},  {0xE76C, 0xA2E3, 2},  {0xE76E, 0xA2EF, 2},  {0xE770, 0xA2FD, 2},  {0xE772, 0xA4F4, 11},
    {0xE77D, 0xA5F7, 8},  {0xE785, 0xA6B9, 8},  {0xE78D, 0xA6D9, 7},  {0xE794, 0xA6EC, 2},  {0xE796, 0xA6F3, 1},
    {0xE797, 0xA6F6, 9},  {0xE7A0, 0xA7C2, 15}, {0xE7AF, 0xA7F2, 13}, {0xE7BC, 0xA896, 11}, {0xE7C7, 0xA8BC, 1},
    {0xE7C8, 0xA8BF, 1},  {0xE7C9, 0xA8C1, 4},  {0xE7CD, 0xA8EA, 21}, {0xE7E2, 0xA958, 1},  {0xE7E3, 0xA95B, 1},
    {0xE7E4, 0xA95D, 3},  {0xE7E7, 0xA989, 13}, {0xE7F4, 0xA997, 13}, {0xE801, 0xA9F0, 15}, {0xE810, 0xD7FA, 5},
    {0xE815, 0xFE50, 47}, {0xE844, 0xFE80, 33},
};

bool IsPrivateUnit(char16_t unit) { return unit >= kPrivateFirst && unit <= kPrivateLast; }

// The cell of a private-use character (U+E000-U+E864) in code page 936.
uint16_t PrivateCell(char16_t unit) {
  const unsigned i = unit - kPrivateFirst;
  if (unit <= 0xE233) return static_cast<uint16_t>((0xAA + i / 94) << 8 | (0xA1 + i % 94));
  if (unit <= 0xE4C5) return static_cast<uint16_t>((0xF8 + (i - 564) / 94) << 8 | (0xA1 + (i - 564) % 94));
  if (unit <= 0xE765) {
    const unsigned k = i - 1222;
    const unsigned trail = 0x40 + k % 96;
    return static_cast<uint16_t>((0xA1 + k / 96) << 8 | (trail >= 0x7F ? trail + 1 : trail));
  }
  for (const CellRun& run : kFreeCells) {
    if (unit >= run.unit && unit < run.unit + run.count) return static_cast<uint16_t>(run.cell + (unit - run.unit));
  }
  return 0;  // not reached: the runs cover U+E766-U+E864
}

// The private-use character of a cell of code page 936, or 0.
char16_t PrivateUnit(uint8_t lead, uint8_t trail) {
  if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1 && trail <= 0xFE) {
    return static_cast<char16_t>(0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1));
  }
  if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE) {
    return static_cast<char16_t>(0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1));
  }
  if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F) {
    return static_cast<char16_t>(0xE4C6 + (lead - 0xA1) * 96 + (trail - 0x40) - (trail > 0x7F ? 1 : 0));
  }
  const unsigned cell = static_cast<unsigned>(lead) << 8 | trail;
  for (const CellRun& run : kFreeCells) {
    if (cell >= run.cell && cell < run.cell + run.count) return static_cast<char16_t>(run.unit + (cell - run.cell));
  }
  return 0;
}

void AppendUtf8(char16_t unit, std::string& out) {
  out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
  out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

// The private-use character whose UTF-8 form starts at text[pos], or 0.
char16_t PrivateUnitInUtf8(const std::string& text, std::size_t pos) {
  if (pos + 3 > text.size() || static_cast<uint8_t>(text[pos]) != 0xEE) return 0;
  const auto b1 = static_cast<uint8_t>(text[pos + 1]);
  const auto b2 = static_cast<uint8_t>(text[pos + 2]);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const auto unit = static_cast<char16_t>(0xE000 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
  return IsPrivateUnit(unit) ? unit : 0;
}

// Appends the iconv conversion of data[begin, end) to `result`.
bool AppendConverted(int slot, const std::string& from, const std::string& to, const char* data,
                     std::size_t begin, std::size_t end, std::string& result) {
  if (begin == end) return true;
  std::string piece;
  if (!Convert(slot, from, to, data + begin, end - begin, piece)) return false;
  result += piece;
  return true;
}

void AppendCell(uint16_t cell, std::string& out) {
  out.push_back(static_cast<char>(cell >> 8));
  out.push_back(static_cast<char>(cell & 0xFF));
}

// Converts `data` from `from` to code page 936 with iconv, piece by piece
// between the private-use characters, which become their cells. `unit_at`
// gives the private-use character whose encoding starts at byte `pos` (and
// that encoding's byte count in `width`), or 0; `step` is the byte count of
// the source's code unit, the step to the next place one may start.
template <typename UnitAt>
bool ConvertAroundPrivateUse(int slot, const char* from, const std::string& to, const std::string& data,
                             std::size_t step, UnitAt unit_at, std::string& out) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < data.size();) {
    std::size_t width = 0;
    const char16_t unit = unit_at(pos, width);
    if (unit == 0) {
      pos += step;
      continue;
    }
    if (!AppendConverted(slot, from, to, data.data(), start, pos, result)) return false;
    AppendCell(PrivateCell(unit), result);
    pos += width;
    start = pos;
  }
  if (!AppendConverted(slot, from, to, data.data(), start, data.size(), result)) return false;
  out.swap(result);
  return true;
}

}  // namespace

bool IsLeadByte(uint8_t byte) {
  switch (CodePage()) {
    case 936:   // GBK
    case 949:   // Korean (Unified Hangul)
    case 950:   // Big5
      return byte >= 0x81 && byte <= 0xFE;
    case 932:   // Shift-JIS
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 1361:  // Johab
      return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) ||
             (byte >= 0xE0 && byte <= 0xF9);
    default:    // single-byte code pages (and UTF-8, which has no lead bytes in this sense)
      return false;
  }
}

bool Utf16ToMultiByte(const std::u16string& text, std::string& out) {
  // Lay the units out little-endian whatever the machine's byte order.
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const std::string target = IconvName(CodePage());
  if (CodePage() != kCodePageGbk || std::none_of(text.begin(), text.end(), IsPrivateUnit)) {
    return Convert(0, "UTF-16LE", target, bytes.data(), bytes.size(), out);
  }
  // A surrogate is never a private-use unit, so no pair is split here.
  return ConvertAroundPrivateUse(0, "UTF-16LE", target, bytes, 2, [&](std::size_t pos, std::size_t& width) {
    width = 2;
    return IsPrivateUnit(text[pos / 2]) ? text[pos / 2] : char16_t{0};
  }, out);
}

bool Utf8ToMultiByte(const std::string& utf8, std::string& out) {
  const std::string target = IconvName(CodePage());
  if (CodePage() != kCodePageGbk || utf8.find('\xEE') == std::string::npos) {
    return Convert(1, "UTF-8", target, utf8.data(), utf8.size(), out);
  }
  // 0xEE only ever starts a character, so the pieces are whole characters.
  return ConvertAroundPrivateUse(1, "UTF-8", target, utf8, 1, [&](std::size_t pos, std::size_t& width) {
    width = 3;
    return PrivateUnitInUtf8(utf8, pos);
  }, out);
}

bool MultiByteToUtf8(const std::string& text, std::string& utf8) {
  const std::string source = IconvName(CodePage());
  if (Convert(2, source, "UTF-8", text.data(), text.size(), utf8)) return true;
  if (CodePage() != kCodePageGbk) return false;
  // Walked by characters, so that a trail byte is never taken for a lead.
  std::string result;
  std::size_t start = 0;
  bool private_use = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    if (!IsLeadByte(lead) || pos + 1 == text.size()) {
      ++pos;
      continue;
    }
    const char16_t unit = PrivateUnit(lead, static_cast<uint8_t>(text[pos + 1]));
    if (unit != 0) {
      if (!AppendConverted(2, source, "UTF-8", text.data(), start, pos, result)) return false;
      AppendUtf8(unit, result);
      start = pos + 2;
      private_use = true;
    }
    pos += 2;
  }
  if (!private_use) return false;
  if (!AppendConverted(2, source, "UTF-8", text.data(), start, text.size(), result)) return false;
  utf8.swap(result);
  return true;
}

}  // namespace platform
