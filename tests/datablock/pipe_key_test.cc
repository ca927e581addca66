#include "qxvant/codec/pipe_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace QxVantAppAsynchCMDManager {
namespace {

struct KeyCase {
  const char* name;
  bool found;
  const char* key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class PipeKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PipeKeyTest, TakesTheThirdFieldOfTheLastComponent) {
  const KeyCase& c = GetParam();
  std::string key = "unchanged";
  EXPECT_EQ(GetPipeKey(c.name, key), c.found) << c.name;
  EXPECT_EQ(key, c.found ? c.key : "unchanged") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PipeKeyTest,
    ::testing::Values(KeyCase{"Custom.A_B_7", true, "7"}, KeyCase{"A_B_C_D", true, "C"},
                      KeyCase{"Custom.A_B", false, ""}, KeyCase{"X.P_Q_K.BlockEntity.3", true, "K"},
                      KeyCase{"A.BlockEntity", false, ""}, KeyCase{"A__K", true, "K"},
                      KeyCase{"A_B_", true, ""}, KeyCase{"", false, ""},
                      KeyCase{"Custom.", false, ""},
                      // The suffix mark is case-sensitive: nothing is cut.
                      KeyCase{"X.P_Q_K.blockentity.3", false, ""},
                      // Only the last component counts.
                      KeyCase{"A_B_C.D", false, ""},
                      // GBK: 確 is B4 5F, 開 E9 5F, 羅 C1 5F; their trail '_'
                      // separates nothing.
                      KeyCase{"A_\xB4\x5F_7", true, "7"},
                      KeyCase{"Custom.\xE9\x5F_\xC1\x5F_\xB4\x5F", true, "\xB4\x5F"},
                      KeyCase{"\xB4\x5F\xE9\x5F_K", false, ""},
                      KeyCase{"\xB3\xA1\xBE\xB0.\xB9\xDC\xCF\xDF.Custom.A_B_7", true, "7"},
                      KeyCase{"X.A_B_\xC1\x5F.BlockEntity.12", true, "\xC1\x5F"}));

// The key as the text helpers find it, step by step: cut ".BlockEntity.<n>",
// take the last '.'-component, split it at '_'.
bool KeyByTextHelpers(const std::string& name, std::string& key) {
  std::string text = name;
  const auto cut_at_last_point = [&text] {
    const std::size_t point = platform::FindLastChar(text, '.');
    if (point != std::string::npos) text.erase(point);
  };
  if (platform::FindText(text, ".BlockEntity") != std::string::npos) {
    cut_at_last_point();
    cut_at_last_point();
  }
  const std::size_t point = platform::FindLastChar(text, '.');
  const std::string component = point == std::string::npos ? text : text.substr(point + 1);
  const std::vector<std::string> fields = platform::SplitChars(component, '_');
  if (fields.size() < 3) return false;
  key = fields[2];
  return true;
}

// Random names of separators, marks, components with fields of their own,
// ASCII and double-byte characters whose trail byte is '_' or '.'-like, and
// lone lead bytes at the end, in code pages with and without lead bytes:
// the one-walk key is the helpers' key.
TEST(PipeKey, FindsWhatTheTextHelpersFind) {
  const uint32_t code_page = platform::CodePage();
  const std::vector<std::string> pieces = {".", "_", "A", "7", "Custom", ".BlockEntity", "BlockEntity", "\xB4\x5F",
                                           "\xB9\xDC", "\x81\x2E", "\xE9", "\x5F", ".BlockEntity.3", "x.y_z_",
                                           "_DN150_", "..", "__"};
  std::mt19937 random(14);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (uint32_t page : {platform::kCodePageGbk, 932u, 1361u, 1252u}) {
    platform::SetCodePage(page);
    for (int round = 0; round < 20000; ++round) {
      std::string name;
      for (int n = length(random); n > 0; --n) name += pieces[piece(random)];
      std::string expected = "unchanged", key = "unchanged";
      const bool found = KeyByTextHelpers(name, expected);
      ASSERT_EQ(GetPipeKey(name, key), found) << page << " " << testing::PrintToString(name);
      ASSERT_EQ(key, expected) << page << " " << testing::PrintToString(name);
    }
  }
  platform::SetCodePage(code_page);
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
