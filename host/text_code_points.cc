/*
 * Turns code page text into code points by way of UTF-8, and code points into UTF-16 units.
 * ToCodePoints converts the whole text at once and goes character by character only when that
 * fails, so a bad character does not cost its neighbours. AppendUtf8 decodes for both paths and
 * appends to what the caller already has.
 */
#include "host/text_code_points.h"

#include <cstdint>

#include "platform/codepage.h"

namespace vanthost {
namespace {

constexpr char32_t kReplacement = kReplacementChar;

// UTF-8 to code points; malformed sequences become U+FFFD.
void AppendUtf8(const std::string& utf8, std::u32string& out) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end gives one
    // U+FFFD and ends the decoding.
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
      out.push_back(kReplacement);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(ok ? cp : kReplacement);
    // A bad sequence gives up only its lead byte: E4 41 42 becomes U+FFFD, then A and B.
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
}

}  // namespace

std::u32string ToCodePoints(const std::string& text) {
  std::u32string out;
  std::string utf8;
  if (platform::MultiByteToUtf8(text, utf8)) {
    AppendUtf8(utf8, out);
    return out;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t len = platform::CharLength(text, pos);
    if (platform::MultiByteToUtf8(text.substr(pos, len), utf8)) {
      AppendUtf8(utf8, out);
    } else {
      out.push_back(kReplacement);
    }
    // The loop ends only if CharLength returns at least 1 for each position.
    pos += len;
  }
  return out;
}

std::u16string ToUtf16(const std::u32string& code_points) {
  std::u16string out;
  for (char32_t cp : code_points) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the high ten bits, 0x3D, give D83D and the low ten, 0x200,
      // give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace vanthost
