#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::CharLength;
using platform::CompareText;
using platform::FindChar;
using platform::FindLastChar;
using platform::FindText;
using platform::ReverseChars;
using platform::SplitChars;

// GBK characters whose trail byte is a separator the system splits at.
const std::string kQue = "\xB4\x5F";   // 確, trail '_'
const std::string kKai = "\xE9\x5F";   // 開, trail '_'
const std::string kLuo = "\xC1\x5F";   // 羅, trail '_'
const std::string kTu = "\xB9\x5C";    // 筡, trail '\\'
const std::string kGuan = "\xB9\xDC";  // 管
const std::string kXian = "\xCF\xDF";  // 线

constexpr std::size_t npos = std::string::npos;

TEST(CodePageTest, GbkIsTheDefaultAndLeadBytesAreItsOwn) {
  EXPECT_EQ(platform::CodePage(), platform::kCodePageGbk);
  EXPECT_FALSE(platform::IsLeadByte(0x5F));
  EXPECT_FALSE(platform::IsLeadByte(0x80));
  EXPECT_TRUE(platform::IsLeadByte(0x81));
  EXPECT_TRUE(platform::IsLeadByte(0xB4));
  EXPECT_TRUE(platform::IsLeadByte(0xFE));
  EXPECT_FALSE(platform::IsLeadByte(0xFF));
}

TEST(CodePageTest, CharLengthWalksWholeCharacters) {
  const std::string text = "a" + kQue + "\xB4";  // a, 確, a lead byte cut off at the end
  EXPECT_EQ(CharLength(text, 0), 1u);
  EXPECT_EQ(CharLength(text, 1), 2u);
  EXPECT_EQ(CharLength(text, 3), 1u);
  EXPECT_EQ(CharLength(text, 4), 0u);
}

TEST(CodePageTest, ReversalMovesDoubleByteCharactersAsUnits) {
  struct Case {
    std::string text;
    std::string reversed;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "cba"},
      {"\xA1\xA2\xB1\xB2", "\xB1\xB2\xA1\xA2"},
      {"A_" + kQue + "_7", "7_" + kQue + "_A"},
      {kQue + kKai + kLuo, kLuo + kKai + kQue},
      {"C:" + kTu + "\\x", "x\\" + kTu + ":C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReverseChars(c.text), c.reversed) << c.text;
    EXPECT_EQ(ReverseChars(c.reversed), c.text) << c.text;
    std::string in_place = c.text;
    platform::ReverseCharsInPlace(in_place);
    EXPECT_EQ(in_place, c.reversed) << c.text;
  }
  // A lone lead byte at the end is a character of its own. (Reversed, it
  // pairs with what follows it, so this case does not reverse back.)
  EXPECT_EQ(ReverseChars("a" + kQue + "\xB4"), "\xB4" + kQue + "a");
}

TEST(CodePageTest, SeparatorsInsideCharactersAreNotFound) {
  const std::string name = "A_" + kQue + "_7";  // 41 5F B4 5F 5F 37
  EXPECT_EQ(FindChar(name, '_'), 1u);
  EXPECT_EQ(FindChar(name, '_', 2), 4u);
  EXPECT_EQ(FindChar(name, '_', 3), 4u) << "a start inside a character never sees its trail byte";
  EXPECT_EQ(FindChar(name, '_', 5), npos);
  EXPECT_EQ(FindLastChar(name, '_'), 4u);
  EXPECT_EQ(FindChar(kQue + kKai, '_'), npos);
  EXPECT_EQ(FindLastChar(kQue + kKai + kLuo, '_'), npos);

  const std::string path = "D:\\" + kTu + "\\bin\\" + kTu;  // the last backslash is the one before the last 筡
  EXPECT_EQ(FindLastChar(path, '\\'), 9u);
  EXPECT_EQ(FindLastChar("", '\\'), npos);
}

TEST(CodePageTest, TextIsFoundOnlyAtCharacterBoundaries) {
  const std::string scene = "\xB3\xA1\xBE\xB0." + kGuan + kXian;  // 场景.管线
  EXPECT_EQ(FindText(scene, kGuan + kXian), 5u);
  EXPECT_EQ(FindText(scene, kXian), 7u);
  EXPECT_EQ(FindText(scene, kXian, 8), npos);
  EXPECT_EQ(FindText(kGuan + kXian, "\xDC\xCF"), npos) << "bytes that straddle two characters";
  EXPECT_EQ(FindText(kGuan, "\xB9"), npos) << "half a character";
  EXPECT_EQ(FindText(kQue + "_", "_"), 2u);
  EXPECT_EQ(FindText("abc", ""), 0u);
  EXPECT_EQ(FindText("abc", "", 4), npos);
}

TEST(CodePageTest, SplittingKeepsEmptyFieldsAndWholeCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"A_" + kQue + "_7", {"A", kQue, "7"}},
      {kKai + "_" + kLuo + "_", {kKai, kLuo, ""}},
      {"a__b", {"a", "", "b"}},
      {"_", {"", ""}},
      {kQue + kKai + kLuo, {kQue + kKai + kLuo}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitChars(c.text, '_'), c.fields) << c.text;
  EXPECT_EQ(SplitChars("a\\" + kTu + "\\b", '\\'), (std::vector<std::string>{"a", kTu, "b"}));
}

TEST(CodePageTest, ComparisonIsCharacterWise) {
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {"abc", "abc", 0},
      {"a", "b", -1},
      {"ab", "a", 1},
      {"Z", "a", -1},  // case-sensitive
      {kQue, kKai, -1},
      {kLuo, kKai, -1},
      {kQue + "a", kQue + "b", -1},
      {"\x80", "a", 1},  // byte values are unsigned
      {"z", kQue, -1},
      // A double-byte unit (lead * 256 + trail) sorts after every single
      // byte, even 0xFF, which the byte order would put first.
      {"\xFF", "\x81\x40", -1},
      {"\xB4", kQue, -1},  // a lone lead byte at the end
      {"ab\xFF", "ab\x81\x40", -1},
      // Trail bytes below 0x80 of one lead, and a lone lead byte that ends
      // the shorter text, after a shared beginning.
      {"\x81\x7A", "\x81\x41", 1},
      {"k" + kQue + "\xB4", "k" + kQue + "\xB4\x5F", -1},
      {kQue + "_7", kQue + "_10", 1},
  };
  for (const Case& c : cases) {
    const int result = CompareText(c.a, c.b);
    const int sign = (result > 0) - (result < 0);
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    const int reverse = CompareText(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    // The inline shortcut and the character walk agree.
    const int walked = platform::CompareTextByUnits(c.a, c.b);
    EXPECT_EQ((walked > 0) - (walked < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(CodePageTest, TextLessOrdersKeys) {
  std::map<std::string, int, platform::TextLess> keys{{kKai, 1}, {"b", 2}, {kQue, 3}, {"\xFF", 4}};
  std::vector<std::string> order;
  for (const auto& entry : keys) order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "\xFF", kQue, kKai}));
}

TEST(CodePageTest, ConvertsToAndFromTheCodePage) {
  std::string text;
  ASSERT_TRUE(platform::Utf8ToMultiByte("\xE7\xA2\xBA\xE9\x96\x8B\xE7\xBE\x85", text));  // 確開羅
  EXPECT_EQ(text, kQue + kKai + kLuo);
  ASSERT_TRUE(platform::Utf16ToMultiByte(u"\u7ba1\u7ebf_7", text));  // 管线_7
  EXPECT_EQ(text, kGuan + kXian + "_7");
  std::string utf8;
  ASSERT_TRUE(platform::MultiByteToUtf8(kTu + "\\a", utf8));
  EXPECT_EQ(utf8, "\xE7\xAD\xA1\\a");  // 筡\a
  ASSERT_TRUE(platform::Utf16ToMultiByte(u"", text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(platform::MultiByteToUtf8("", utf8));
  EXPECT_EQ(utf8, "");
}

TEST(CodePageTest, TextThatDoesNotConvertFailsAndLeavesTheOutput) {
  std::string out = "kept";
  EXPECT_FALSE(platform::Utf16ToMultiByte(u"a\xD800" "b", out)) << "a lone surrogate";
  EXPECT_FALSE(platform::Utf16ToMultiByte(u"\U0001F600", out)) << "no GBK character";
  EXPECT_FALSE(platform::Utf8ToMultiByte("\xF0\x9F\x98\x80", out)) << "no GBK character";
  EXPECT_FALSE(platform::Utf8ToMultiByte("a\xFF", out)) << "not UTF-8";
  EXPECT_FALSE(platform::MultiByteToUtf8("\x81\x20", out)) << "not a GBK trail byte";
  EXPECT_EQ(out, "kept");
}

// Code page 936 as Windows converts it has a character for every
// double-byte cell: the user-defined areas of GBK and the free cells of its
// symbol rows are the Private Use Area U+E000-U+E864, in order. A text of
// such cells converts the same on every system the plug-in is built for.
TEST(CodePageTest, EveryDoubleByteCellConvertsBothWays) {
  std::set<std::string> characters;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string cell{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      std::string back;
      ASSERT_TRUE(platform::MultiByteToUtf8(cell, utf8)) << std::hex << lead << trail;
      ASSERT_TRUE(platform::Utf8ToMultiByte(utf8, back)) << std::hex << lead << trail;
      EXPECT_EQ(back, cell) << std::hex << lead << trail;
      characters.insert(utf8);
    }
  }
  EXPECT_EQ(characters.size(), 126u * 190u) << "one character per cell";
}

TEST(CodePageTest, PrivateUseCharactersAreTheUserDefinedCells) {
  struct Case {
    char16_t unit;
    const char* cell;
  };
  const Case cases[] = {
      {0xE000, "\xAA\xA1"}, {0xE05D, "\xAA\xFE"}, {0xE05E, "\xAB\xA1"}, {0xE233, "\xAF\xFE"},  // rows AA-AF
      {0xE234, "\xF8\xA1"}, {0xE4C5, "\xFE\xFE"},                                          // rows F8-FE
      {0xE4C6, "\xA1\x40"}, {0xE504, "\xA1\x7E"}, {0xE505, "\xA1\x80"}, {0xE525, "\xA1\xA0"},
      {0xE526, "\xA2\x40"}, {0xE765, "\xA7\xA0"},                                          // A140-A7A0, no 7F
      {0xE766, "\xA2\xAB"}, {0xE76C, "\xA2\xE3"}, {0xE810, "\xD7\xFA"}, {0xE814, "\xD7\xFE"},
      {0xE815, "\xFE\x50"}, {0xE864, "\xFE\xA0"},                                          // free cells
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(platform::Utf16ToMultiByte(std::u16string(1, c.unit), text)) << std::hex << int(c.unit);
    EXPECT_EQ(text, c.cell) << std::hex << int(c.unit);
  }
  // Beside other characters, in every conversion.
  std::string text;
  ASSERT_TRUE(platform::Utf16ToMultiByte(u"\u7ba1\uE000_\uE864\u7ebf", text));
  const std::string mixed = kGuan + "\xAA\xA1_\xFE\xA0" + kXian;
  EXPECT_EQ(text, mixed);
  std::string utf8;
  ASSERT_TRUE(platform::MultiByteToUtf8(mixed, utf8));
  EXPECT_EQ(utf8, "\xE7\xAE\xA1\xEE\x80\x80_\xEE\xA1\xA4\xE7\xBA\xBF");
  ASSERT_TRUE(platform::Utf8ToMultiByte(utf8, text));
  EXPECT_EQ(text, mixed);
  // Every private-use character up to U+E864 has a cell of its own; the
  // next one has none.
  std::set<std::string> cells;
  for (char16_t unit = 0xE000; unit <= 0xE864; ++unit) {
    ASSERT_TRUE(platform::Utf16ToMultiByte(std::u16string(1, unit), text)) << std::hex << int(unit);
    ASSERT_EQ(text.size(), 2u) << std::hex << int(unit);
    cells.insert(text);
  }
  EXPECT_EQ(cells.size(), 0xE865u - 0xE000u);
  std::string kept = "kept";
  EXPECT_FALSE(platform::Utf16ToMultiByte(u"\uE865", kept));
  EXPECT_FALSE(platform::Utf8ToMultiByte("a\xEE\xA1\xA5", kept));
  EXPECT_FALSE(platform::MultiByteToUtf8("\xAA\xA1\x81\x20", kept)) << "a private cell beside a bad one";
  EXPECT_EQ(kept, "kept");
}

// Restores GBK even when a test of another code page fails half-way.
class OtherCodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetCodePage(platform::kCodePageGbk); }
};

TEST_F(OtherCodePageTest, ASingleByteCodePageHasNoLeadBytes) {
  platform::SetCodePage(1252);
  EXPECT_FALSE(platform::IsLeadByte(0xB4));
  EXPECT_EQ(ReverseChars(kQue + "a"), "a\x5F\xB4");
  EXPECT_EQ(SplitChars(kQue, '_'), (std::vector<std::string>{"\xB4", ""}));
  std::string text;
  EXPECT_TRUE(platform::Utf8ToMultiByte("\xC3\xA9", text));  // é
  EXPECT_EQ(text, "\xE9");
  platform::SetCodePage(platform::kCodePageGbk);
  EXPECT_TRUE(platform::IsLeadByte(0xB4));
}

// True when the walk from the start ends on a lead byte without its trail.
bool EndsInLoneLeadByte(const std::string& text) {
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) last = pos;
  return !text.empty() && last + 1 == text.size() && platform::IsLeadByte(static_cast<uint8_t>(text[last]));
}

// The reversal as a walk of the original text that notes where its pairs
// start, the pairs put back after reversing the bytes.
std::string ReverseByNotedPairs(std::string text) {
  std::vector<std::size_t> pairs;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 2) pairs.push_back(pos);
    pos += length;
  }
  const std::size_t size = text.size();
  std::reverse(text.begin(), text.end());
  for (std::size_t pos : pairs) std::swap(text[size - 2 - pos], text[size - 1 - pos]);
  return text;
}

TEST_F(OtherCodePageTest, ReversalMatchesTheWalkOfTheOriginalOnRandomTexts) {
  // Bytes drawn mostly from the edges that matter: ASCII (separators among
  // them), 0x80, lead bytes of each code page, 0xFF; plain ASCII texts and
  // texts ending in a lead byte come up often.
  const uint8_t edges[] = {0x00, 0x41, 0x5C, 0x5F, 0x7F, 0x80, 0x81, 0x84, 0x9F, 0xA0,
                           0xB4, 0xD3, 0xDF, 0xE0, 0xF9, 0xFC, 0xFD, 0xFE, 0xFF};
  std::mt19937 rng(11);
  for (uint32_t code_page : {936u, 932u, 949u, 1252u}) {
    platform::SetCodePage(code_page);
    for (int trial = 0; trial < 4000; ++trial) {
      const std::size_t length = rng() % 24;
      const bool ascii = rng() % 4 == 0;
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        const uint32_t pick = rng() % 4;
        uint8_t byte = pick == 0 ? static_cast<uint8_t>(rng() % 256) : edges[rng() % sizeof edges];
        if (ascii) byte &= 0x7F;
        text += static_cast<char>(byte);
      }
      std::string in_place = text;
      platform::ReverseCharsInPlace(in_place);
      ASSERT_EQ(in_place, ReverseByNotedPairs(text)) << "code page " << code_page << " trial " << trial;
      std::string read;
      ASSERT_EQ(platform::ReadReversedChars(text.data(), text.size(), read), text.find('\0') == std::string::npos);
      ASSERT_EQ(read, in_place);
      // The writer agrees with the reader unless the text ends in a lone
      // lead byte; and whatever was read is written back as a form that
      // reads as it again.
      if (!EndsInLoneLeadByte(text)) {
        ASSERT_EQ(ReverseChars(text), in_place);
      }
      std::string again = ReverseChars(read);
      platform::ReverseCharsInPlace(again);
      ASSERT_EQ(again, read) << "code page " << code_page << " trial " << trial;
    }
  }
}

// The reversal moves eight bytes at a time: texts whose characters straddle
// the words, or end where a word ends, short and long.
TEST(CodePageTest, ReversalOfTextsWhoseCharactersStraddleWords) {
  const std::string ascii7 = "abcdefg";
  const std::string ascii8 = "abcdefgh";
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"eight ASCII", ascii8},
      {"a pair across the first word", ascii7 + kGuan + "z"},
      {"a pair ending the first word", "abcdef" + kGuan},
      {"a lone lead byte ending the first word", ascii7 + "\xB4"},
      {"a lone lead byte after a word", ascii8 + "\xB4"},
      {"a pair, then a lone lead byte, in nine", ascii7.substr(0, 6) + kGuan + "\xB4"},
      {"lead-range trail bytes across words", "a" + std::string(14, '\xB4') + "b"},
      {"an odd run of lead bytes across words", "abcde" + std::string(7, '\xB4') + "_xyz"},
      {"a pair across 64 bytes", std::string(63, 'a') + kXian + "b"},
      {"a pair ending 64 bytes", std::string(62, 'a') + kXian},
      {"a lone lead byte ending 64 bytes", std::string(63, 'a') + "\xB4"},
      {"a run of lead bytes across 64 bytes", std::string(61, 'a') + std::string(9, '\xB9') + "c"},
      {"GBK throughout", [] {
         std::string text;
         for (int i = 0; i < 45; ++i) text += i % 3 == 0 ? kQue : kGuan;
         return text;
       }()},
      {"ASCII runs between pairs", "Custom." + kGuan + kXian + "_DN150_1234567890." + kTu + "\\" + kKai +
                                       std::string(40, 'q') + kLuo + "_end"},
  };
  for (const Case& c : cases) {
    std::string in_place = c.text;
    platform::ReverseCharsInPlace(in_place);
    EXPECT_EQ(in_place, ReverseByNotedPairs(c.text)) << c.name;
    std::string read;
    EXPECT_TRUE(platform::ReadReversedChars(c.text.data(), c.text.size(), read)) << c.name;
    EXPECT_EQ(read, in_place) << c.name;
    if (!EndsInLoneLeadByte(c.text)) {
      EXPECT_EQ(ReverseChars(c.text), in_place) << c.name;
      EXPECT_EQ(ReverseChars(in_place), c.text) << c.name << ": reversed back";
    }
  }
  // A zero byte anywhere is reported, in a full word or in the last bytes.
  for (std::size_t at : {0u, 7u, 8u, 30u, 64u, 69u}) {
    std::string text = std::string(40, 'a') + kGuan + std::string(28, 'b');
    text[at] = '\0';
    std::string read;
    EXPECT_FALSE(platform::ReadReversedChars(text.data(), text.size(), read)) << "zero at " << at;
    EXPECT_EQ(read, ReverseByNotedPairs(text)) << "zero at " << at;
  }
}

TEST_F(OtherCodePageTest, ReversalMatchesTheWalkOfTheOriginalOnLongRandomTexts) {
  // Runs of ASCII and of lead-range bytes, so that pairs and lone lead bytes
  // fall on every position of a word and of 64 bytes.
  std::mt19937 rng(23);
  for (uint32_t code_page : {936u, 932u}) {
    platform::SetCodePage(code_page);
    for (int trial = 0; trial < 3000; ++trial) {
      const std::size_t length = rng() % 200;
      std::string text;
      while (text.size() < length) {
        const std::size_t run = 1 + rng() % 12;
        const bool high = rng() % 2 == 0;
        for (std::size_t i = 0; i < run && text.size() < length; ++i) {
          text += static_cast<char>(high ? 0x80 + rng() % 128 : 0x20 + rng() % 96);
        }
      }
      std::string in_place = text;
      platform::ReverseCharsInPlace(in_place);
      ASSERT_EQ(in_place, ReverseByNotedPairs(text)) << "code page " << code_page << " trial " << trial;
      std::string read;
      ASSERT_TRUE(platform::ReadReversedChars(text.data(), text.size(), read));
      ASSERT_EQ(read, in_place);
      if (!EndsInLoneLeadByte(text)) {
        ASSERT_EQ(ReverseChars(text), in_place) << "code page " << code_page << " trial " << trial;
      }
      std::string again = ReverseChars(read);
      platform::ReverseCharsInPlace(again);
      ASSERT_EQ(again, read) << "code page " << code_page << " trial " << trial;
    }
  }
}

TEST(CodePageTest, ReversalOfPlainAndMixedTexts) {
  struct Case {
    std::string text;
    std::string reversed;
  };
  const Case cases[] = {
      {"x", "x"},
      {"Custom.A_B_7", "7_B_A.motsuC"},
      {"\x7F\x01", "\x01\x7F"},
      {"\x80", "\x80"},                                  // not a lead byte, alone
      {"\xB4", "\xB4"},                                  // a lead byte with nothing after it
      {kGuan, kGuan},                                    // one character
      {"\x80" + kGuan, kGuan + "\x80"},                  // a high byte before a pair
      {kGuan + "\xFF" + kXian, kXian + "\xFF" + kGuan},  // 0xFF is never a lead byte
      {"\xB4\xB4\xB4", "\xB4\xB4\xB4"},                  // a pair, then a lone lead byte
      {"ab" + kGuan + kXian + "cd", "dc" + kXian + kGuan + "ba"},
  };
  for (const Case& c : cases) {
    std::string in_place = c.text;
    platform::ReverseCharsInPlace(in_place);
    EXPECT_EQ(in_place, c.reversed) << c.text;
  }
}

}  // namespace

namespace {

// Every way of reversing a text, each into a buffer of its own with guard
// bytes on both sides, the text itself in a heap block of its exact size (so
// that the sanitizer build sees a read past it).
struct Reversals {
  std::string read;           // ReadReversedChars
  std::string read_by_words;  // the same by the word walk alone
  bool read_clean = false;    // no zero byte, as the reader reports it
  bool read_by_words_clean = false;
  std::string written;           // WriteReversedChars
  std::string written_by_words;  // the same by the word walk alone
  std::string list_read;         // CharReversal::Read
  std::string list_written;      // CharReversal::Write
};

constexpr std::size_t kGuard = 40;
constexpr char kGuardByte = '\x5A';

template <typename Reverse>
std::string Guarded(const std::string& text, Reverse&& reverse, bool& guards_kept) {
  std::unique_ptr<char[]> original(new char[text.size()]);
  std::copy(text.begin(), text.end(), original.get());
  std::string out(text.size() + 2 * kGuard, kGuardByte);
  reverse(original.get(), &out[kGuard]);
  guards_kept = guards_kept && out.compare(0, kGuard, std::string(kGuard, kGuardByte)) == 0 &&
                out.compare(kGuard + text.size(), kGuard, std::string(kGuard, kGuardByte)) == 0;
  return out.substr(kGuard, text.size());
}

Reversals ReverseEveryWay(const std::string& text, bool& guards_kept) {
  const std::size_t size = text.size();
  const platform::CharReversal list;
  Reversals r;
  r.read = Guarded(text, [&](const char* in, char* out) { r.read_clean = platform::ReadReversedChars(in, size, out); },
                   guards_kept);
  r.read_by_words = Guarded(
      text, [&](const char* in, char* out) { r.read_by_words_clean = platform::ReadReversedCharsByWords(in, size, out); },
      guards_kept);
  r.written = Guarded(text, [&](const char* in, char* out) { platform::WriteReversedChars(std::string(in, size), out); },
                      guards_kept);
  r.written_by_words =
      Guarded(text, [&](const char* in, char* out) { platform::WriteReversedCharsByWords(in, size, out); }, guards_kept);
  r.list_read = Guarded(text, [&](const char* in, char* out) { list.Read(in, size, out); }, guards_kept);
  r.list_written = Guarded(text, [&](const char* in, char* out) { list.Write(in, size, out); }, guards_kept);
  return r;
}

// A random text of `length` bytes from `alphabet`, in runs of one kind so
// that pairs, runs of lead bytes and lone lead bytes fall on every position.
std::string RandomText(std::mt19937& rng, std::size_t length, const std::vector<std::vector<uint8_t>>& alphabet) {
  std::string text;
  while (text.size() < length) {
    const std::vector<uint8_t>& kind = alphabet[rng() % alphabet.size()];
    const std::size_t run = 1 + rng() % 9;
    for (std::size_t i = 0; i < run && text.size() < length; ++i) text += static_cast<char>(kind[rng() % kind.size()]);
  }
  return text;
}

std::vector<uint8_t> Bytes(unsigned from, unsigned to) {
  std::vector<uint8_t> bytes;
  for (unsigned b = from; b <= to; ++b) bytes.push_back(static_cast<uint8_t>(b));
  return bytes;
}

}  // namespace

// Every length up to past 64 bytes (each window and word edge the
// reversals use: 4, 8, 16, 32, 64), in every code page the system knows,
// against the walk that notes its pairs; the vector walk against the word
// walk alone; nothing written outside the text's own bytes.
TEST_F(OtherCodePageTest, EveryWalkMatchesTheNotedPairsAtEveryLength) {
  const std::vector<std::vector<uint8_t>> alphabet = {
      Bytes(0x20, 0x7E),  // ASCII
      Bytes(0x80, 0xFF),  // high bytes: lead and trail bytes of every code page
      {0x81, 0x84, 0x9F, 0xA0, 0xD3, 0xD8, 0xDF, 0xE0, 0xF9, 0xFC, 0xFE},  // range edges
      {0x40, 0x5C, 0x5F, 0x7F, 0x80, 0xFF},  // trail bytes that look like ASCII, never-leads
  };
  std::mt19937 rng(31);
  for (uint32_t code_page : {936u, 949u, 950u, 932u, 1361u, 1252u, 65001u}) {
    platform::SetCodePage(code_page);
    for (std::size_t length = 0; length <= 80; ++length) {
      for (int trial = 0; trial < 120; ++trial) {
        std::string text = RandomText(rng, length, alphabet);
        // Now and then a zero byte, which the reader reports.
        if (length != 0 && trial % 10 == 0) text[rng() % length] = '\0';
        SCOPED_TRACE("code page " + std::to_string(code_page) + ", " + std::to_string(length) + " bytes, trial " +
                     std::to_string(trial));
        bool guards_kept = true;
        const Reversals r = ReverseEveryWay(text, guards_kept);
        ASSERT_TRUE(guards_kept);
        const std::string expected = ReverseByNotedPairs(text);
        const bool clean = text.find('\0') == std::string::npos;
        ASSERT_EQ(r.read, expected);
        ASSERT_EQ(r.read_clean, clean);
        ASSERT_EQ(r.read_by_words, expected);
        ASSERT_EQ(r.read_by_words_clean, clean);
        ASSERT_EQ(r.list_read, expected);
        ASSERT_EQ(r.written_by_words, r.written);
        ASSERT_EQ(r.list_written, r.written);
        if (!EndsInLoneLeadByte(text)) {
          ASSERT_EQ(r.written, expected);
        }
        // What was read is written back as a form that reads as it again.
        std::string again = ReverseChars(r.read);
        platform::ReverseCharsInPlace(again);
        ASSERT_EQ(again, r.read);
      }
    }
  }
}

// The shapes the fast walks are built for, each at the lengths around their
// edges: plain ASCII, runs of double-byte characters, a pair across every
// edge, a lone lead byte at the end.
TEST(CodePageTest, CommonShapesAtEveryEdge) {
  struct Shape {
    const char* name;
    std::string (*make)(std::size_t length);
  };
  const Shape shapes[] = {
      {"ASCII", [](std::size_t n) { return std::string(n, 'q'); }},
      {"GBK throughout", [](std::size_t n) {
         std::string text;
         while (text.size() < n) text += text.size() % 4 == 0 ? kGuan : kQue;
         return text.substr(0, n);  // an odd length ends in a lone lead byte
       }},
      {"a pair at the end", [](std::size_t n) { return n < 2 ? std::string(n, 'a') : std::string(n - 2, 'a') + kXian; }},
      {"a pair one byte before the end", [](std::size_t n) {
         return n < 3 ? std::string(n, 'b') : std::string(n - 3, 'b') + kTu + "c";
       }},
      {"an ASCII byte, then pairs", [](std::size_t n) {
         std::string text = "_";
         while (text.size() < n) text += kKai;
         return text.substr(0, n);
       }},
  };
  for (const Shape& shape : shapes) {
    for (std::size_t edge : {4u, 8u, 16u, 32u, 64u}) {
      for (std::size_t length = edge - 2; length <= edge + 2; ++length) {
        const std::string text = shape.make(length);
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(length) + " bytes");
        ASSERT_EQ(text.size(), length);
        bool guards_kept = true;
        const Reversals r = ReverseEveryWay(text, guards_kept);
        EXPECT_TRUE(guards_kept);
        EXPECT_EQ(r.read, ReverseByNotedPairs(text));
        EXPECT_TRUE(r.read_clean);
        EXPECT_EQ(r.read_by_words, r.read);
        EXPECT_EQ(r.written_by_words, r.written);
        if (!EndsInLoneLeadByte(text)) {
          EXPECT_EQ(r.written, r.read);
        }
      }
    }
  }
}
