#include "platform/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

using platform::ReadProfileString;
using platform::WriteProfileString;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// The label settings read every value into a buffer of 30 characters.
constexpr std::size_t kCapacity = 30;

class ProfileTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& section, const std::string& key, const std::string& fallback = "def") {
    return ReadProfileString(section, key, fallback, kCapacity, path_);
  }

  test_support::TempDir dir_;
  const std::string path_ = dir_.File("settings.ini");
};

TEST_F(ProfileTest, ReadsValuesTheWayTheSystemDoes) {
  WriteFileBytes(path_,
                 "[Label]\r\n"
                 "ShowPipeLabel=1\r\n"
                 "  Spaced  =   a value with blanks  \r\n"
                 "Empty=\r\n"
                 "Quoted=\"in quotes\"\r\n"
                 "Half=\"open\r\n"
                 "NoEquals\r\n"
                 "Tab=\tx\t\r\n"
                 "[Text]\r\n"
                 "Height=0.6\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Label", "ShowPipeLabel", "1"},
      {"LABEL", "showpipelabel", "1"},  // names compare without regard to case
      {" Label ", " ShowPipeLabel ", "1"},
      {"Label", "Spaced", "a value with blanks"},
      {"Label", "Empty", ""},  // an empty value is a value, not the default
      {"Label", "Quoted", "in quotes"},
      {"Label", "Half", "\"open"},
      {"Label", "NoEquals", "def"},
      {"Label", "Tab", "x"},
      {"Label", "Height", "def"},  // keys belong to their section
      {"Text", "Height", "0.6"},
      {"Text", "Missing", "def"},
      {"Missing", "Height", "def"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, FirstSectionOfANameCounts) {
  WriteFileBytes(path_, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nx=3\r\nz=4\r\n");
  EXPECT_EQ(Read("A", "x"), "1");
  EXPECT_EQ(Read("A", "z"), "def");
  EXPECT_EQ(Read("B", "y"), "2");
}

TEST_F(ProfileTest, MissingFileOrEmptyPathGivesTheDefault) {
  EXPECT_EQ(Read("Label", "ShowDistance", "200"), "200");
  EXPECT_EQ(ReadProfileString("Label", "ShowDistance", "200", kCapacity, ""), "200");
  EXPECT_EQ(ReadProfileString("Label", "ShowDistance", "", kCapacity, dir_.File("none.ini")), "");
  EXPECT_EQ(ReadProfileString("Label", "ShowDistance", "200", kCapacity, dir_.path()), "200") << "a directory";
  EXPECT_EQ(Read("Label", "ShowDistance", "200  "), "200") << "trailing blanks of the default go";
}

TEST_F(ProfileTest, ValuesAreCutToCapacityLessOne) {
  const std::string digits = "0123456789012345678901234567890123456789";
  WriteFileBytes(path_, "[A]\r\nlong=" + digits + "\r\n");
  EXPECT_EQ(Read("A", "long"), digits.substr(0, 29));
  EXPECT_EQ(Read("A", "none", digits), digits.substr(0, 29)) << "the default is cut too";
  EXPECT_EQ(ReadProfileString("A", "long", "", 3, path_), "01");
  EXPECT_EQ(ReadProfileString("A", "long", "", 1, path_), "");
  EXPECT_EQ(ReadProfileString("A", "long", "", 0, path_), "");
}

TEST_F(ProfileTest, CutNeverKeepsHalfACharacter) {
  const std::string que = "\xB4\x5F";  // 確
  const std::string digits28 = "0123456789012345678901234567";
  WriteFileBytes(path_, "[G]\r\nsplit=" + digits28 + que + "xyz\r\nfits=" + digits28 + "9" + que +
                            "\r\nwhole=" + digits28.substr(0, 27) + que + "\r\n");
  EXPECT_EQ(Read("G", "split"), digits28) << "the lead byte at 29 goes with its trail byte";
  EXPECT_EQ(Read("G", "fits"), digits28 + "9");
  EXPECT_EQ(Read("G", "whole"), digits28.substr(0, 27) + que);
}

TEST_F(ProfileTest, WriteCreatesTheFileTheSectionAndTheKey) {
  ASSERT_TRUE(WriteProfileString("Label", "ShowDistance", "200", path_));
  EXPECT_EQ(ReadFileBytes(path_), "[Label]\r\nShowDistance=200\r\n");
  ASSERT_TRUE(WriteProfileString("Label", "HasPipeData", "1", path_));
  ASSERT_TRUE(WriteProfileString("Text", "Height", "0.6", path_));
  EXPECT_EQ(ReadFileBytes(path_), "[Label]\r\nShowDistance=200\r\nHasPipeData=1\r\n[Text]\r\nHeight=0.6\r\n");
  EXPECT_EQ(Read("Label", "HasPipeData"), "1");
  EXPECT_EQ(Read("Text", "Height"), "0.6");
}

TEST_F(ProfileTest, WriteReplacesAValueAndKeepsEveryOtherLine) {
  const std::string before =
      "; settings of the labels\r\n"
      "[Label]\r\n"
      "ShowPipeLabel=0\r\n"
      "; how near the eye must come\r\n"
      "ShowDistance=150\r\n"
      "[ArrowData]\r\n"
      "TotalLength=2\r\n"
      "SpaceLength=2\r\n";
  WriteFileBytes(path_, before);
  ASSERT_TRUE(WriteProfileString("label", "showdistance", "300", path_));
  EXPECT_EQ(ReadFileBytes(path_),
            "; settings of the labels\r\n"
            "[Label]\r\n"
            "ShowPipeLabel=0\r\n"
            "; how near the eye must come\r\n"
            "ShowDistance=300\r\n"
            "[ArrowData]\r\n"
            "TotalLength=2\r\n"
            "SpaceLength=2\r\n");
  ASSERT_TRUE(WriteProfileString("Label", "HasPipeData", "1", path_));
  EXPECT_EQ(ReadFileBytes(path_),
            "; settings of the labels\r\n"
            "[Label]\r\n"
            "ShowPipeLabel=0\r\n"
            "; how near the eye must come\r\n"
            "ShowDistance=300\r\n"
            "HasPipeData=1\r\n"
            "[ArrowData]\r\n"
            "TotalLength=2\r\n"
            "SpaceLength=2\r\n");
  EXPECT_EQ(Read("ArrowData", "SpaceLength"), "2");
}

TEST_F(ProfileTest, WriteFailsWhenTheFileCannotBeWritten) {
  EXPECT_FALSE(WriteProfileString("Label", "HasPipeData", "1", ""));
  EXPECT_FALSE(WriteProfileString("Label", "HasPipeData", "1", dir_.File("no-such-folder") + "/x.ini"));
  EXPECT_FALSE(WriteProfileString("Label", "HasPipeData", "1", dir_.path())) << "a directory";
}

TEST_F(ProfileTest, WriteRefusesTextsThatWouldBreakTheFile) {
  WriteFileBytes(path_, "[A]\r\nx=1\r\n");
  EXPECT_FALSE(WriteProfileString("A", "x", "2\r\n[B]\r\ny=3", path_));
  EXPECT_FALSE(WriteProfileString("A\n", "x", "2", path_));
  EXPECT_FALSE(WriteProfileString("A", "x=y", "2", path_));
  EXPECT_FALSE(WriteProfileString("A", " ", "2", path_));
  EXPECT_FALSE(WriteProfileString("", "x", "2", path_));
  EXPECT_EQ(ReadFileBytes(path_), "[A]\r\nx=1\r\n");
}

TEST_F(ProfileTest, WrittenGbkValuesReadBackWhole) {
  const std::string value = "\xB9\xDC\xCF\xDF_\xB4\x5F";  // 管线_確
  ASSERT_TRUE(WriteProfileString("Label", "Name", value, path_));
  EXPECT_EQ(Read("Label", "Name"), value);
}

}  // namespace
