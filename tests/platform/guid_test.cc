/*
 * Checks the GUID functions in two ways: fixed texts against a known id, and freshly made ids
 * against each other. The text tests turn kSample into its braced form and back, then give broken
 * forms to the parser. The generator tests collect ids as text in a std::set, where a repeat shows
 * as a set smaller than the number drawn.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using platform::GuidFromText;
using platform::GuidToText;

const QxVant::ID kSample(0xE410A36A, 0x7D48, 0x4663, 0xB6, 0x81, 0x5F, 0xC6, 0xAD, 0x1F, 0x23, 0x32);

TEST(GuidTest, TextFormIsUpperCaseInBraces) {
  EXPECT_EQ(GuidToText(kSample), "{E410A36A-7D48-4663-B681-5FC6AD1F2332}");
  EXPECT_EQ(GuidToText(QxVant::ID()), "{00000000-0000-0000-0000-000000000000}");
}

TEST(GuidTest, ParsesEitherCaseIntoTheFields) {
  for (const char* text : {"{E410A36A-7D48-4663-B681-5FC6AD1F2332}", "{e410a36a-7d48-4663-b681-5fc6ad1f2332}",
                           "{e410A36a-7D48-4663-b681-5Fc6AD1f2332}"}) {
    QxVant::ID id;
    ASSERT_TRUE(GuidFromText(text, id)) << text;
    EXPECT_EQ(id, kSample) << text;
  }
  EXPECT_EQ(QxVant::IdFromText("{e410a36a-7d48-4663-b681-5fc6ad1f2332}"), kSample);
}

TEST(GuidTest, AnythingButTheBraceFormFailsAndGivesTheNullId) {
  const char* const garbage[] = {
      "",
      "not a guid",
      "E410A36A-7D48-4663-B681-5FC6AD1F2332",     // no braces
      "{E410A36A-7D48-4663-B681-5FC6AD1F2332",    // no closing brace
      "{E410A36A-7D48-4663-B681-5FC6AD1F233}",    // a digit short
      "{E410A36A-7D48-4663-B681-5FC6AD1F23321}",  // a digit too many
      "{E410A36A 7D48-4663-B681-5FC6AD1F2332}",   // no dash
      "{E410A36G-7D48-4663-B681-5FC6AD1F2332}",   // not hex
      "{E410A36A-7D48-4663-B681-5FC6AD1F2332} ",  // trailing blank
      " {E410A36A-7D48-4663-B681-5FC6AD1F2332}",  // leading blank
  };
  for (const char* text : garbage) {
    // Starts as kSample rather than null, so that a parser which clears or half fills its output
    // on failure is caught.
    QxVant::ID id = kSample;
    EXPECT_FALSE(GuidFromText(text, id)) << text;
    EXPECT_EQ(id, kSample) << "unchanged on failure: " << text;
    EXPECT_TRUE(QxVant::IdFromText(text).IsNull()) << text;
  }
}

TEST(GuidTest, NewGuidsAreRandomVersionFourAndRoundTrip) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const QxVant::ID id = QxVant::NewId();
    EXPECT_FALSE(id.IsNull());
    // The version sits in the top four bits of data3: 0x4663 >> 12 is 4.
    EXPECT_EQ(id.data3 >> 12, 4) << "version 4";
    // The two top bits must read 10: 0xB6 & 0xC0 is 0x80.
    EXPECT_EQ(id.data4[0] & 0xC0, 0x80) << "standard variant";
    const std::string text = QxVant::IdToText(id);
    EXPECT_EQ(QxVant::IdFromText(text), id);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(GuidTest, ThousandsOfGuidsInOneThreadAndAcrossThreadsAreDistinct) {
  // Far beyond any batch the generator takes its random bytes in.
  std::set<std::string> seen;
  for (int i = 0; i < 20000; ++i) seen.insert(QxVant::IdToText(QxVant::NewId()));
  std::vector<std::string> other;
  std::thread thread([&other] {
    for (int i = 0; i < 5000; ++i) other.push_back(QxVant::IdToText(QxVant::NewId()));
  });
  // The join must come before the merge, as the thread fills other without a lock.
  thread.join();
  seen.insert(other.begin(), other.end());
  EXPECT_EQ(seen.size(), 25000u);
}

#ifndef _WIN32
TEST(GuidTest, AForkedChildNeverRepeatsItsParentsGuids) {
  QxVant::NewId();  // the parent holds random bytes it has not handed out yet
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string text = QxVant::IdToText(QxVant::NewId());
    const bool written = write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // _exit ends the child at once, without running the exit handlers and stream flushes it
    // inherited from the test program.
    _exit(written ? 0 : 1);
  }
  // With its own write end closed, the parent's read returns 0 instead of waiting forever if the
  // child dies before writing.
  close(pipe_ends[1]);
  const std::string parent = QxVant::IdToText(QxVant::NewId());
  char buffer[64] = {};
  const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // 32 digits, four dashes and two braces.
  ASSERT_EQ(got, 38);
  EXPECT_NE(std::string(buffer, 38), parent);
}
#endif

}  // namespace
