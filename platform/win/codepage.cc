// Lead bytes and conversions of the multibyte code pages on Windows. The
// code page is always the one chosen for texts (936 unless set otherwise),
// never the machine's ANSI code page. Conversions are strict: a character
// without a counterpart fails the whole text instead of becoming a '?'.
#include "platform/codepage.h"

#include <limits>

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// Code pages for which WideCharToMultiByte takes no default-character
// arguments (UTF-7, UTF-8, GB18030, the ISO-2022 and ISCII families).
bool TakesNoDefaultChar(UINT code_page) {
  return code_page == CP_UTF7 || code_page == CP_UTF8 || code_page == 54936 || code_page == 42 ||
         (code_page >= 50220 && code_page <= 50229) || code_page == 52936 || (code_page >= 57002 && code_page <= 57011);
}

bool WideToCodePage(UINT code_page, const wchar_t* text, std::size_t size, std::string& out) {
  if (size == 0) {
    out.clear();
    return true;
  }
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(size);
  DWORD flags = 0;
  BOOL used_default = FALSE;
  BOOL* used_default_out = nullptr;
  if (code_page == CP_UTF8) {
    flags = WC_ERR_INVALID_CHARS;
  } else if (!TakesNoDefaultChar(code_page)) {
    flags = WC_NO_BEST_FIT_CHARS;
    used_default_out = &used_default;
  }
  const int needed = WideCharToMultiByte(code_page, flags, text, length, nullptr, 0, nullptr, used_default_out);
  if (needed <= 0 || used_default) return false;
  std::string result(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(code_page, flags, text, length, &result[0], needed, nullptr, used_default_out);
  if (written != needed || used_default) return false;
  out.swap(result);
  return true;
}

bool CodePageToWide(UINT code_page, const std::string& text, std::wstring& wide) {
  if (text.empty()) {
    wide.clear();
    return true;
  }
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide.assign(static_cast<std::size_t>(needed), L'\0');
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, &wide[0], needed) == needed;
}

}  // namespace

bool IsLeadByte(uint8_t byte) { return IsDBCSLeadByteEx(CodePage(), byte) != FALSE; }

bool Utf16ToMultiByte(const std::u16string& text, std::string& out) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
  const std::wstring wide(text.begin(), text.end());
  return WideToCodePage(CodePage(), wide.data(), wide.size(), out);
}

bool Utf8ToMultiByte(const std::string& utf8, std::string& out) {
  std::wstring wide;
  if (!CodePageToWide(CP_UTF8, utf8, wide)) return false;
  return WideToCodePage(CodePage(), wide.data(), wide.size(), out);
}

bool MultiByteToUtf8(const std::string& text, std::string& utf8) {
  std::wstring wide;
  if (!CodePageToWide(CodePage(), text, wide)) return false;
  return WideToCodePage(CP_UTF8, wide.data(), wide.size(), utf8);
}

}  // namespace platform
