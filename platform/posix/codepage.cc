// Lead bytes and conversions of the multibyte code pages on POSIX, with the
// C library's iconv. Conversions are strict: a character that has no
// counterpart fails the whole text instead of becoming a '?'.
#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>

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
  return Convert(0, "UTF-16LE", IconvName(CodePage()), bytes.data(), bytes.size(), out);
}

bool Utf8ToMultiByte(const std::string& utf8, std::string& out) {
  return Convert(1, "UTF-8", IconvName(CodePage()), utf8.data(), utf8.size(), out);
}

bool MultiByteToUtf8(const std::string& text, std::string& utf8) {
  return Convert(2, IconvName(CodePage()), "UTF-8", text.data(), text.size(), utf8);
}

}  // namespace platform
