/*
 * Checks the block form of an InsectInfo from both ends: exact bytes and field order when
 * encoding, and what the target holds after decoding. A block is two texts and a flag, followed by
 * two points and a third text only when the flag is set. Decoding writes straight into the
 * caller's object, so several tests fill the target beforehand to see which fields a missing
 * result or a cut block leaves alone.
 */
#include "qxvant/codec/insect_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qxvant/codec/data_block_file.h"

namespace QxVantAppAsynchCMDManager {
namespace {

// A result with every field set and six different coordinates, so that a swapped pair fails the
// comparisons.
InsectInfo Hit(const std::string& first, const std::string& second) {
  InsectInfo info;
  info.firstPipe = first;
  info.secondPipe = second;
  info.intersects = true;
  info.firstPoint[0] = 1.5;
  info.firstPoint[1] = -2;
  info.firstPoint[2] = 3;
  info.secondPoint[0] = 4;
  info.secondPoint[1] = 5.25;
  info.secondPoint[2] = -6;
  info.text = "d=\xBE\xE0\xC0\xEB";  // 距离
  return info;
}

TEST(InsectInfoTest, WithoutResultIsTwoStringsAndAZeroByte) {
  InsectInfo info;
  info.firstPipe = "a";
  info.secondPipe = "bc";
  std::vector<uint8_t> block;
  ASSERT_TRUE(EncodeInsectInfo(info, block));
  // Each text is a zero byte, a four-byte little-endian length that counts the terminator, the
  // characters in reverse, and a zero terminator. "bc" therefore has length 3 and is stored as c,
  // b, 0. The last zero is the flag.
  const std::vector<uint8_t> expected = {0, 2, 0, 0, 0, 'a', 0, 0, 3, 0, 0, 0, 'c', 'b', 0, 0};
  EXPECT_EQ(block, expected);
}

TEST(InsectInfoTest, WithResultCarriesPointsAndTextInOrder) {
  const InsectInfo info = Hit("a", "b");
  std::vector<uint8_t> block;
  ASSERT_TRUE(EncodeInsectInfo(info, block));

  // The expected block is put together with the plain stream writers, so this test pins the order
  // of the fields and leaves the form of each value to other tests.
  datablock::CDataBlockFile expected;
  expected.WriteString("a");
  expected.WriteString("b");
  expected.WriteBool(true);
  for (double v : info.firstPoint) expected.WriteDouble(v);
  for (double v : info.secondPoint) expected.WriteDouble(v);
  expected.WriteString(info.text);
  EXPECT_EQ(block, expected.TakeBytes());
}

TEST(InsectInfoTest, RoundTripsEveryField) {
  // The second byte of the first character is 0x5F, the code of an underscore, which is also the
  // separator in the key checked below. It must come back as part of the character.
  const InsectInfo info = Hit("\xB4\x5F_1", "pipe_2");
  std::vector<uint8_t> block;
  ASSERT_TRUE(EncodeInsectInfo(info, block));
  InsectInfo decoded;
  ASSERT_TRUE(DecodeInsectInfo(block, decoded));
  EXPECT_EQ(decoded.firstPipe, info.firstPipe);
  EXPECT_EQ(decoded.secondPipe, info.secondPipe);
  EXPECT_TRUE(decoded.intersects);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(decoded.firstPoint[i], info.firstPoint[i]);
    EXPECT_EQ(decoded.secondPoint[i], info.secondPoint[i]);
  }
  EXPECT_EQ(decoded.text, info.text);
  EXPECT_EQ(decoded.CollisionKey(), "\xB4\x5F_1_pipe_2");
}

TEST(InsectInfoTest, WithoutResultKeepsTheCallersPointsAndText) {
  InsectInfo none;
  none.firstPipe = "a";
  none.secondPipe = "b";
  std::vector<uint8_t> block;
  ASSERT_TRUE(EncodeInsectInfo(none, block));

  // The target already holds a result. After decoding a block without one, the old points and text
  // are still there, so a caller has to look at `intersects` before using them.
  InsectInfo target = Hit("x", "y");
  ASSERT_TRUE(DecodeInsectInfo(block, target));
  EXPECT_EQ(target.firstPipe, "a");
  EXPECT_FALSE(target.intersects);
  EXPECT_EQ(target.firstPoint[0], 1.5);
  EXPECT_EQ(target.text, Hit("x", "y").text);
}

// The fields are read in order into the target: a cut keeps every field
// before it and, of a point's coordinate that it splits, the bytes there
// were; a text that runs out stays as it was. A block under four bytes is
// not read at all.
TEST(InsectInfoTest, EveryTruncationFailsKeepingTheFieldsReadBeforeIt) {
  const InsectInfo sent = Hit("a", "b");
  std::vector<uint8_t> full;
  ASSERT_TRUE(EncodeInsectInfo(sent, full));
  // Two texts of one character (7 bytes each), the flag, two points, the text.
  const std::size_t second_at = 7, flag_at = 14, points_at = 15, text_at = 63;
  // The points end at 15 + 6 * 8 = 63. The text adds a zero byte, four length bytes, six
  // characters and a terminator, 75 bytes in all, so the loop tries the sizes 0 to 74.
  ASSERT_EQ(full.size(), text_at + 5 + sent.text.size() + 1);
  for (std::size_t size = 0; size < full.size(); ++size) {
    const std::vector<uint8_t> block(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    InsectInfo target;
    target.firstPipe = "kept";
    target.secondPipe = "kept";
    target.text = "kept";
    EXPECT_FALSE(DecodeInsectInfo(block, target)) << size;
    const bool read = size >= 4;
    EXPECT_EQ(target.firstPipe, read && size >= second_at ? "a" : "kept") << size;
    EXPECT_EQ(target.secondPipe, size >= flag_at ? "b" : "kept") << size;
    // The flag is the byte at offset 14, so it takes 15 bytes to read it, while the second text is
    // complete with 14.
    EXPECT_EQ(target.intersects, size > flag_at) << size;
    for (int i = 0; i < 6; ++i) {
      const std::size_t at = points_at + 8 * static_cast<std::size_t>(i);
      const double whole = i < 3 ? sent.firstPoint[i] : sent.secondPoint[i - 3];
      double expected = 0;
      // Lays the bytes that survived the cut over a zero double. With 54 bytes, the coordinate at
      // offset 47 has seven of its eight: 5.25 (0x4015000000000000) loses its top byte and becomes
      // 0x0015000000000000. The test on `size > at` also keeps the unsigned subtraction from
      // wrapping.
      if (size > at) std::memcpy(&expected, full.data() + at, std::min<std::size_t>(size - at, 8));
      const double got = i < 3 ? target.firstPoint[i] : target.secondPoint[i - 3];
      // Compared as bytes, since a split coordinate is a bit pattern and not a meaningful number.
      EXPECT_EQ(std::memcmp(&got, &expected, 8), 0) << size << " coordinate " << i;
      if (size >= at + 8) {
        EXPECT_EQ(got, whole) << size;
      }
    }
    // Holds up to size 74, where only the terminator is missing: a text is taken over whole or not
    // at all.
    EXPECT_EQ(target.text, "kept") << size;
  }
}

TEST(InsectInfoTest, AHugeStringLengthFails) {
  // flag 0, length 0x7FFFFFFF, two bytes of payload.
  const std::vector<uint8_t> block = {0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
  // The length claims 2147483647 bytes where two are left, so it has to be held against the rest
  // of the block.
  InsectInfo target;
  EXPECT_FALSE(DecodeInsectInfo(block, target));
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
