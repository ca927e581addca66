// The multibyte code page of texts (GBK, code page 936, unless chosen
// otherwise) and the character-aware helpers every text operation uses.
//
// A GBK character is one byte, or a lead byte 0x81-0xFE followed by its trail
// byte; the two move and compare as a unit. Trail bytes can equal ASCII bytes
// such as '_' (0x5F) and '\\' (0x5C), so separators are found by walking
// characters, never bytes.
#ifndef QXVANT_PLATFORM_CODEPAGE_H_
#define QXVANT_PLATFORM_CODEPAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t kCodePageGbk = 936;

// The code page of texts; 936 by default.
uint32_t CodePage();
void SetCodePage(uint32_t code_page);

// True when `byte` starts a two-byte character in the current code page.
bool IsLeadByte(uint8_t byte);
// What IsLeadByte says of each of the 256 bytes, for a walk over a text that
// reads the code page once. Valid on the calling thread until the code page
// changes.
const bool* LeadByteTable();

// Length in bytes of the character starting at text[pos] (1 or 2; 1 for a
// lead byte at the end of the text; 0 at or past the end).
std::size_t CharLength(const std::string& text, std::size_t pos);

// Texts are stored reversed by character. A lead byte is a character with
// the byte after it, whatever that byte is; a lead byte that ends the text has
// no trail byte and is a character of its own, read or written.
//
// Reading: the stored bytes reversed by their characters. Writing: the
// stored form that reads back as the text. That is the text reversed by its
// characters, except where the text ends in a lone lead byte: reversed, that
// byte would pair with its neighbour. The writer then takes the text's first
// byte as a character of its own (a lone lead byte, once reversed, ends the
// stored form) and walks the rest from there, which is how every text read
// from a block was made; so a decoded text encodes to a form that decodes to
// it again. A text that no stored form reads back as (one that ends in a
// lone lead byte either way) is written reversed by its characters.
//
// The writer's reversal.
std::string ReverseChars(const std::string& text);
// The reader's reversal, in place.
void ReverseCharsInPlace(std::string& text);
// The reader's reversal of `size` stored bytes into `text`, in one copy.
// False when the bytes hold a zero byte (`text` holds them all reversed).
bool ReadReversedChars(const char* stored, std::size_t size, std::string& text);
// The same into text[0, size) (the caller's room for `size` bytes).
bool ReadReversedChars(const char* stored, std::size_t size, char* text);
// The writer's reversal of `text` into `stored` (text.size() bytes).
void WriteReversedChars(const std::string& text, char* stored);

// The same by the word-at-a-time walk alone, as a build without vector
// instructions takes it: for tests that hold the two walks to each other.
bool ReadReversedCharsByWords(const char* stored, std::size_t size, char* text);
void WriteReversedCharsByWords(const char* text, std::size_t size, char* stored);

struct LeadTable;

// The same reversals with the code page read once, when this is made: for
// a walk over many texts, a list's. Valid on the calling thread until the
// code page changes.
class CharReversal {
 public:
  CharReversal();
  // ReadReversedChars into text[0, size).
  bool Read(const char* stored, std::size_t size, char* text) const;
  // WriteReversedChars of text[0, size) into stored[0, size).
  void Write(const char* text, std::size_t size, char* stored) const;

 private:
  const LeadTable* table_;
};

// Byte offset of the first / last character equal to the single-byte `c`,
// or npos.
std::size_t FindChar(const std::string& text, char c, std::size_t from = 0);
std::size_t FindLastChar(const std::string& text, char c);
// Byte offset of the first occurrence of `needle` that starts on a character
// boundary, or npos.
std::size_t FindText(const std::string& text, const std::string& needle, std::size_t from = 0);

// Splits at every single-byte separator `c`; empty fields are kept (a
// trailing separator gives an empty last field); an empty text gives none.
std::vector<std::string> SplitChars(const std::string& text, char c);

// The character walk of CompareText.
int CompareTextByUnits(const std::string& a, const std::string& b);

// Character-wise comparison: lead-then-trail as one unit, byte values
// unsigned, case-sensitive. Negative, zero or positive. A double-byte unit
// is lead * 256 + trail, so it sorts after every single byte, as the
// multibyte C runtime's comparison sorts.
//
// Inline for the common case, texts that first differ in an ASCII byte (the
// store's keys are compared on every look-up). Up to the first byte that
// differs both texts split into the same characters; no code page has a
// lead byte below 0x80, so two differing bytes below 0x80 are single
// characters, or trail bytes of the same lead, and order the texts as bytes.
// A text that is the other's first bytes comes first (a lone lead byte at
// its end is a single-byte unit, below the other's double-byte one).
inline int CompareText(const std::string& a, const std::string& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  std::size_t k = 0;
  while (k < common && a[k] == b[k]) ++k;
  if (k == common) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  const unsigned char byte_a = static_cast<unsigned char>(a[k]);
  const unsigned char byte_b = static_cast<unsigned char>(b[k]);
  if (byte_a < 0x80 && byte_b < 0x80) return byte_a < byte_b ? -1 : 1;
  return CompareTextByUnits(a, b);
}

struct TextLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// UTF-16 little-endian units to the multibyte code page; false when the text
// does not convert.
bool Utf16ToMultiByte(const std::u16string& text, std::string& out);
// Conversions used at the reference host's JSON boundary.
bool Utf8ToMultiByte(const std::string& utf8, std::string& out);
bool MultiByteToUtf8(const std::string& text, std::string& utf8);

}  // namespace platform

#endif  // QXVANT_PLATFORM_CODEPAGE_H_
