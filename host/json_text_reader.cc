#include "host/json_text_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vanthost {
namespace {

using Json = nlohmann::ordered_json;

// Deeper than this the reader leaves the text to the library (its checked
// nesting is far below; this only keeps the recursion bounded).
constexpr int kMaxDepth = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte that a string cannot hold as it stands: the end quote, an escape,
// a control character, or the start of a multi-byte character to check.
bool IsSpecial(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

class Reader {
 public:
  Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool Document(Json& value) {
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;  // a byte order mark
    SkipBlanks();
    if (!Value(value, 0)) return false;
    SkipBlanks();
    return p_ == end_;
  }

 private:
  void SkipBlanks() {
    while (p_ != end_ && IsBlank(*p_)) ++p_;
  }

  bool Literal(const char* word, std::size_t size) {
    if (static_cast<std::size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0) return false;
    p_ += size;
    return true;
  }

  bool Value(Json& value, int depth) {
    if (p_ == end_ || depth > kMaxDepth) return false;
    switch (*p_) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        value = std::move(text);
        return true;
      }
      case 't':
        value = true;
        return Literal("true", 4);
      case 'f':
        value = false;
        return Literal("false", 5);
      case 'n':
        value = nullptr;
        return Literal("null", 4);
      default:
        return Number(value);
    }
  }

  bool Object(Json& value, int depth) {
    ++p_;
    value = Json::object();
    return Elements('}', [&] {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !String(key)) return false;
      SkipBlanks();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      SkipBlanks();
      // A repeated member keeps its first place and takes the later value.
      return Value(value[std::move(key)], depth + 1);
    });
  }

  bool Array(Json& value, int depth) {
    ++p_;
    value = Json::array();
    Json::array_t& items = value.get_ref<Json::array_t&>();
    return Elements(']', [&] {
      items.emplace_back();
      return Value(items.back(), depth + 1);
    });
  }

  // The elements of an object or an array after its opening bracket, each
  // read by `element`, separated by commas, up to `close`.
  template <typename Element>
  bool Elements(char close, Element&& element) {
    SkipBlanks();
    if (p_ != end_ && *p_ == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!element()) return false;
      SkipBlanks();
      if (p_ == end_) return false;
      if (*p_ == close) {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      SkipBlanks();
    }
  }

  // The string at the opening quote. Runs of plain characters are found a
  // block at a time and copied whole.
  bool String(std::string& text) {
    ++p_;
    const char* quote = static_cast<const char*>(std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
    if (quote == nullptr) return false;
    const char* at = p_;
    constexpr std::size_t kBlock = 64;
    while (static_cast<std::size_t>(quote - at) >= kBlock) {
      unsigned special = 0;
      for (std::size_t i = 0; i < kBlock; ++i) {
        const auto c = static_cast<unsigned char>(at[i]);
        special |= static_cast<unsigned>(c == '\\') | static_cast<unsigned>(c < 0x20) | static_cast<unsigned>(c >= 0x80);
      }
      if (special != 0) break;
      at += kBlock;
    }
    while (at != quote && !IsSpecial(static_cast<unsigned char>(*at))) ++at;
    if (at == quote) {
      text.assign(p_, quote);
      p_ = quote + 1;
      return true;
    }
    text.assign(p_, at);
    p_ = at;
    return StringRest(text);
  }

  // The rest of a string from its first escape or multi-byte character.
  bool StringRest(std::string& text) {
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!Escape(text)) return false;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        text += static_cast<char>(c);
        ++p_;
      } else if (!Utf8Character(text)) {
        return false;
      }
    }
    return false;
  }

  // One well-formed UTF-8 character of two to four bytes, copied.
  bool Utf8Character(std::string& text) {
    const auto lead = static_cast<unsigned char>(*p_);
    int size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      size = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      size = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ < size) return false;
    for (int i = 1; i < size; ++i) {
      const auto c = static_cast<unsigned char>(p_[i]);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return false;
    }
    text.append(p_, static_cast<std::size_t>(size));
    p_ += size;
    return true;
  }

  bool Hex4(uint32_t& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(p_[i]);
      if (digit < 0) return false;
      code = code * 16 + static_cast<uint32_t>(digit);
    }
    p_ += 4;
    return true;
  }

  bool Escape(std::string& text) {
    ++p_;
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"': text += '"'; return true;
      case '\\': text += '\\'; return true;
      case '/': text += '/'; return true;
      case 'b': text += '\b'; return true;
      case 'f': text += '\f'; return true;
      case 'n': text += '\n'; return true;
      case 'r': text += '\r'; return true;
      case 't': text += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(text, code);
    return true;
  }

  static void AppendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? ; an integer that does not
  // fit its type is read as a double, as the library does. A number with a
  // '.' that strtod does not take whole (a locale with another decimal
  // point) is left to the library.
  bool Number(Json& value) {
    const char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && IsDigit(*p_)) ++p_;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ != end_ && IsDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ != end_ && IsDigit(*p_)) ++p_;
    }
    if (integer) {
      if (negative) {
        int64_t number = 0;
        const auto read = std::from_chars(start, p_, number);
        if (read.ec == std::errc() && read.ptr == p_) {
          value = number;
          return true;
        }
      } else {
        uint64_t number = 0;
        const auto read = std::from_chars(start, p_, number);
        if (read.ec == std::errc() && read.ptr == p_) {
          value = number;
          return true;
        }
      }
    }
    const std::string token(start, p_);
    char* stop = nullptr;
    const double number = std::strtod(token.c_str(), &stop);
    // The library refuses a number that overflows a double.
    if (stop != token.c_str() + token.size() || !std::isfinite(number)) return false;
    value = number;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool ReadJsonText(const std::string& text, nlohmann::ordered_json& value) {
  Reader reader(text.data(), text.data() + text.size());
  return reader.Document(value);
}

}  // namespace vanthost
