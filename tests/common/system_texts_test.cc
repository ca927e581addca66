// Every GBK text of the system equals a real conversion of its readable form.
#include "common/system_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

TEST(SystemTextsTest, EveryTextIsTheGbkFormOfItsReadableForm) {
  ASSERT_EQ(platform::CodePage(), platform::kCodePageGbk);
  for (const texts::TextPair& pair : texts::kAllTexts) {
    std::string converted;
    ASSERT_TRUE(platform::Utf8ToMultiByte(pair.utf8, converted)) << pair.utf8;
    EXPECT_EQ(converted, pair.gbk) << pair.utf8;
    std::string back;
    ASSERT_TRUE(platform::MultiByteToUtf8(pair.gbk, back)) << pair.utf8;
    EXPECT_EQ(back, pair.utf8);
  }
}

}  // namespace
