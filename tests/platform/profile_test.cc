/*
 * Checks the reading and writing of INI settings against real files in a temporary folder. Most
 * tests lay down exact bytes, call the read or write function, and compare the value returned or
 * the whole file, so that a stray change to another line shows up. A read has no error result: in
 * the failures tested here the caller's default comes back, cut to the capacity. A write reports
 * failure through its bool result. The later tests add rough conditions, such as a writer process
 * killed in mid-write.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ReadProfileString;
using platform::WriteProfileString;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// The label settings read every value into a buffer of 30 characters.
constexpr std::size_t kCapacity = 30;

// gtest builds a new fixture for each test. path_ is only a name at first: the file exists once a
// test writes it.
class ProfileTest : public ::testing::Test {
 protected:
  // Uses the free function, which sees changes made to the file between two calls. No test file
  // holds "def" as a value, so getting it means that nothing was found.
  std::string Read(const std::string& section, const std::string& key, const std::string& fallback = "def") {
    return ReadProfileString(section, key, fallback, kCapacity, path_);
  }

  // Must stay above path_: members are initialised in the order of declaration, and path_ is built
  // from dir_.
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
  // Blanks and tabs around names and values are dropped, and so is a pair of enclosing quotes; a
  // lone opening quote stays part of the value. A line without = defines no key.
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
  // The second [A] does not count: x gives 1, not 3, and z, which stands only there, gives the
  // default.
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
  // Capacity 3 leaves two characters, 1 leaves none, and 0 must not wrap round to a huge length
  // when one is taken off.
  EXPECT_EQ(ReadProfileString("A", "long", "", 3, path_), "01");
  EXPECT_EQ(ReadProfileString("A", "long", "", 1, path_), "");
  EXPECT_EQ(ReadProfileString("A", "long", "", 0, path_), "");
}

TEST_F(ProfileTest, CutNeverKeepsHalfACharacter) {
  // The trail byte 0x5F is also the ASCII underscore, so the byte alone does not tell whether it
  // ends a character; the bytes before it decide.
  const std::string que = "\xB4\x5F";  // 確
  const std::string digits28 = "0123456789012345678901234567";
  // With room for 29 bytes, split has the lead byte as its 29th and keeps 28; fits ends with the
  // digit 9, and the character falls wholly outside; whole has 27 digits and both bytes, just 29.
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
  // A new key goes below the last line of its section, ahead of [ArrowData], not at the end of the
  // file.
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
  // Written as it stands, this value would add a section B with a key y of its own.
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

TEST_F(ProfileTest, LastLineEndedByALoneCrReadsWithoutIt) {
  WriteFileBytes(path_, "[Label]\r\nShowPipeLabel=0\r");
  EXPECT_EQ(Read("Label", "ShowPipeLabel"), "0");
  WriteFileBytes(path_, "[Text]\r\nHeight=0.2\r");
  EXPECT_EQ(Read("Text", "Height"), "0.2");
  // A key added after it keeps the CR as half of a line break.
  ASSERT_TRUE(WriteProfileString("Text", "Width", "3", path_));
  EXPECT_EQ(Read("Text", "Height"), "0.2");
  EXPECT_EQ(Read("Text", "Width"), "3");
  ASSERT_TRUE(WriteProfileString("Other", "Key", "4", path_));
  EXPECT_EQ(Read("Text", "Width"), "3");
  EXPECT_EQ(Read("Other", "Key"), "4");
}

// A file of 10 MB: its values are found and one reader reads it once.
TEST_F(ProfileTest, HugeFileGivesItsValuesFromOneReading) {
  std::string content = "[Filler]\r\n";
  while (content.size() < 10u * 1024 * 1024) content += "k" + std::to_string(content.size()) + "=some text\r\n";
  // Put at the very end, so that finding it means getting past 10 MB of filler.
  content += "[Label]\r\nShowDistance=350\r\n";
  WriteFileBytes(path_, content);
  platform::ProfileReader reader(path_);
  EXPECT_EQ(reader.Read("Label", "ShowDistance", "200", kCapacity), "350");
  // Key names carry the offset of their line: [Filler] and its line break are 10 bytes, so the
  // first key is k10.
  EXPECT_EQ(reader.Read("Filler", "k10", "none", kCapacity), "some text");
#ifndef _WIN32
  // Here the reader holds the one reading; Windows answers from its own copy.
  WriteFileBytes(path_, "[Label]\r\nShowDistance=1\r\n");
  EXPECT_EQ(reader.Read("Label", "ShowDistance", "200", kCapacity), "350") << "read again";
#endif
  // The write-back goes to the file as the reader read it.
  ASSERT_TRUE(reader.Write("Label", "ShowDistance", "360"));
  EXPECT_EQ(Read("Label", "ShowDistance"), "360");
  // Outside Windows the file had shrunk to one section before the write; k10 is back because the
  // write puts out the content the reader held.
  EXPECT_EQ(Read("Filler", "k10"), "some text");
}

// A writer killed again and again in mid-write leaves the old file or the
// new one, whole, every time.
TEST_F(ProfileTest, WriteKilledInTheMiddleLeavesAWholeFile) {
  std::string filler;
  while (filler.size() < 2u * 1024 * 1024) filler += "x" + std::to_string(filler.size()) + "=filler\r\n";
  // Only the value between head and tail may differ. 1500 is a byte longer than 150, so a partly
  // overwritten file would match neither form.
  const std::string head = "[Label]\r\nShowDistance=";
  const std::string tail = "\r\n[Filler]\r\n" + filler;
  WriteFileBytes(path_, head + "150" + tail);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    const std::string ready = dir_.File("ready" + std::to_string(round));
    test_support::ChildProcess writer("platform_profile_writer");
    ASSERT_TRUE(writer.Start({path_, ready}));
    ASSERT_TRUE(test_support::WaitForFile(ready, 20000));
    // 3, 10, 17, 24 and 31 ms, so that the kills can land at different points of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * round + 3));
    writer.Kill();
    writer.Wait(10000);
    const std::string now = ReadFileBytes(path_);
    EXPECT_TRUE(now == head + "150" + tail || now == head + "1500" + tail)
        << "a file of " << now.size() << " bytes";
  }
}

TEST_F(ProfileTest, FileVanishingOrTurningToGarbageGivesTheDefaults) {
  WriteFileBytes(path_, "[Label]\r\nShowDistance=350\r\n");
  EXPECT_EQ(Read("Label", "ShowDistance"), "350");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  WriteFileBytes(path_, std::string("\0\xff[Label\x01\r\r\n=\n\0ShowDistance\0=9", 28));
  EXPECT_EQ(Read("Label", "ShowDistance"), "def");
  test_support::WriteFileBytes(path_, "");
  EXPECT_EQ(Read("Label", "ShowDistance"), "def");
  std::remove(path_.c_str());
  EXPECT_EQ(Read("Label", "ShowDistance"), "def");
}

#ifndef _WIN32
// A FIFO at the path would block an open for good: it is no settings file.
TEST_F(ProfileTest, FifoAtThePathNeitherBlocksNorIsWritten) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0666), 0);
  // Run in another thread, so that a blocked open shows as a timeout in wait_for.
  auto done = std::async(std::launch::async, [this] {
    return Read("Label", "ShowDistance") == "def" && !WriteProfileString("Label", "ShowDistance", "1", path_);
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked";
  EXPECT_TRUE(done.get());
  unlink(path_.c_str());
}

TEST_F(ProfileTest, WriteKeepsTheFilesPermissionsAndALinkToIt) {
  WriteFileBytes(path_, "[A]\nx=1\n");
  // 0640 differs from the usual mode of a new file, so a file recreated without its old mode would
  // show.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = dir_.File("link.ini");
  ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteProfileString("A", "x", "2", link));
  struct stat info {};
  // lstat looks at the link itself; a write that put a regular file in its place would fail here.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The bare LF line ends of the file are kept, not turned into CR LF.
  EXPECT_EQ(ReadFileBytes(path_), "[A]\nx=2\n");
}
#endif

}  // namespace
