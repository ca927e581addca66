// GetPipeKey against a plain reading of the name rules, on seeded random
// names built from points, underscores, block-entity suffixes, empty pieces
// and GBK characters whose trail byte is an underscore.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qxvant/codec/pipe_key.h"

namespace {

// The name's characters: a GBK lead byte takes the byte after it along.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const std::size_t n = b >= 0x81 && b <= 0xFE && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Index (in characters) of the last character equal to `c`, or -1.
int LastOf(const std::vector<std::string>& chars, const char* c) {
  for (int i = static_cast<int>(chars.size()) - 1; i >= 0; --i)
    if (chars[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

// Whether the characters hold those of `needle` (single bytes) in a row.
bool HoldsText(const std::vector<std::string>& chars, const std::string& needle) {
  for (std::size_t at = 0; at + needle.size() <= chars.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && chars[at + i] == std::string(1, needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

// Every search is by characters, as the platform's multibyte text functions
// search.
bool ReferenceKey(const std::string& name, std::string& key) {
  std::vector<std::string> t = Characters(name);
  if (HoldsText(t, ".BlockEntity")) {
    for (int cut = 0; cut < 2; ++cut) {
      const int at = LastOf(t, ".");
      if (at >= 0) t.resize(static_cast<std::size_t>(at));
    }
  }
  const int at = LastOf(t, ".");
  const std::vector<std::string> last(t.begin() + (at + 1), t.end());
  if (last.empty()) return false;
  std::vector<std::string> fields(1);
  for (const std::string& c : last) {
    if (c == "_") {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() < 3) return false;
  key = fields[2];
  return true;
}

TEST(PipeKeyReferenceTest, TableOfNames) {
  struct Case {
    const char* name;
    bool found;
    const char* key;
  };
  const Case kCases[] = {
      {"Custom.A_B_7", true, "7"},
      {"A_B_C_D", true, "C"},
      {"Custom.A_B", false, ""},
      {"X.P_Q_K.BlockEntity.3", true, "K"},
      {"A.BlockEntity", false, ""},
      {"A__K", true, "K"},
      {"A_B_", true, ""},
      {"", false, ""},
      {"__", true, ""},
      {"_", false, ""},
      {"A_B_7.", false, ""},
      {"A_B_7.BlockEntity", true, "7"},
      {"Custom.A_B_7.BlockEntity.1.BlockEntity.2", false, ""},
      {"P_Q_K.BlockEntity.3", true, "K"},
      {"X.P_Q_K.blockentity.3", false, ""},
      {"\xB9\xDC_\xCF\xDF_\xBC\xFC", true, "\xBC\xFC"},
      // 0x5F is the trail byte of the first character, not a separator.
      {"A_\x81\x5F_K_Z", true, "K"},
      {"\x81\x5F\x81\x5F", false, ""},
      {"Custom.\xB3\xA1\xBE\xB0_B_7", true, "7"},
  };
  for (const Case& c : kCases) {
    std::string key = "before";
    std::string want = "before";
    EXPECT_EQ(ReferenceKey(c.name, want), c.found) << c.name;
    EXPECT_EQ(QxVantAppAsynchCMDManager::GetPipeKey(c.name, key), c.found) << c.name;
    EXPECT_EQ(key, c.found ? std::string(c.key) : std::string("before")) << c.name;
  }
}

TEST(PipeKeyReferenceTest, RandomNamesMatch) {
  static const char* const kPieces[] = {
      "A", "B", "7", "_", "_", ".", ".", "BlockEntity", ".BlockEntity", ".BlockEntity.", "Custom", "Custom.",
      "\xB9\xDC\xCF\xDF", "\x81\x5F", "\xFE\x5F", "\x81\x40", "\xD6\xD0", "9",
      // A lead byte that takes the next piece's first byte along: "\x81." is one character.
      "\x81", "\xFE",
  };
  std::mt19937 rng(4177);
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    for (int n = static_cast<int>(rng() % 9); n > 0; --n) name += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
    std::string want = "unchanged";
    std::string got = want;
    const bool want_found = ReferenceKey(name, want);
    ASSERT_EQ(QxVantAppAsynchCMDManager::GetPipeKey(name, got), want_found) << name;
    ASSERT_EQ(got, want) << name;
  }
}

}  // namespace
