// The plug-in's multibyte texts as Unicode code points, for the text
// renderers. Thread-safe (the code page conversions are per thread).
#ifndef QXVANT_HOST_TEXT_CODE_POINTS_H_
#define QXVANT_HOST_TEXT_CODE_POINTS_H_

#include <string>

namespace vanthost {

constexpr char32_t kReplacementChar = 0xFFFD;

// The code page text as code points; where the whole text does not convert,
// character by character, a character that does not convert giving U+FFFD.
std::u32string ToCodePoints(const std::string& text);

// UTF-16 units of the code points (pairs above U+FFFF).
std::u16string ToUtf16(const std::u32string& code_points);

}  // namespace vanthost

#endif  // QXVANT_HOST_TEXT_CODE_POINTS_H_
