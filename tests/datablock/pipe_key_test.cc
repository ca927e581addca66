#include "qxvant/codec/pipe_key.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
