/*
 * Checks the path, label, camera and extents codecs against blocks assembled by hand, then by
 * round trip, then with blocks that are too short. Point lists carry a count in front, while
 * camera and extents are bare runs of doubles. Decoders fill the caller's object as they go, so
 * the failure tests also look at what it holds afterwards.
 */
#include "qxvant/codec/pipe_blocks.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::Bytes;
using datablock_test::Cat;
using datablock_test::Int;
using datablock_test::Str;

// Appends the eight-byte images one after another with no count; tests add the count with Int
// where a list needs one.
Bytes Doubles(std::initializer_list<double> values) {
  Bytes out;
  for (double v : values) {
    uint8_t image[8];
    std::memcpy(image, &v, 8);  // the test machines are little-endian
    out.insert(out.end(), image, image + 8);
  }
  return out;
}

TEST(PipeBlocksTest, EncodersWriteTheBlocksTheThreeDSideReads) {
  Bytes out;
  ASSERT_TRUE(EncodePath({0.5, {{1, 2, 3}}}, out));
  EXPECT_EQ(out, Cat({Doubles({0.5}), Int(1), Doubles({1, 2, 3})}));

  // `out` still holds the path block. The comparison covers the whole vector, so each encoder has
  // to replace the contents and not append to them.
  ASSERT_TRUE(EncodePipeLabel({"ab", {{1, 2, 3}}, {}, {{0, 0, 1}}}, out));
  // The text "ab" is stored reversed. The empty second list still writes its count of 0, without
  // which the directions would be read in its place.
  EXPECT_EQ(out, Cat({Str("ba"), Int(1), Doubles({1, 2, 3}), Int(0), Int(1), Doubles({0, 0, 1})}));

  ASSERT_TRUE(EncodeCamera({{1, 2, 3}, {4, 5, 6}}, out));
  EXPECT_EQ(out, Doubles({1, 2, 3, 4, 5, 6}));

  ASSERT_TRUE(EncodeExtents({{0, 0, 0}, {2, 2, 2}, {0, 0, 1}}, out));
  EXPECT_EQ(out, Doubles({0, 0, 0, 2, 2, 2, 0, 0, 1}));
}

TEST(PipeBlocksTest, EveryKindDecodesWhatItsEncoderWrote) {
  // The lists differ in length or content, so a decoder that mixed them up would fail. The literal
  // is split to keep 7 out of the hex escape.
  const PipeLabelBlock label{"\xB9\xDC" "7", {{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}, {{0, 1, 0}}};
  Bytes bytes;
  ASSERT_TRUE(EncodePipeLabel(label, bytes));
  PipeLabelBlock back;
  ASSERT_TRUE(DecodePipeLabel(bytes, back));
  EXPECT_EQ(back.text, label.text);
  EXPECT_EQ(back.axisPoints, label.axisPoints);
  EXPECT_EQ(back.labelPoints, label.labelPoints);
  EXPECT_EQ(back.directions, label.directions);

  const ExtentsBlock extents{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  ASSERT_TRUE(EncodeExtents(extents, bytes));
  ExtentsBlock extents_back;
  ASSERT_TRUE(DecodeExtents(bytes, extents_back));
  EXPECT_EQ(extents_back.first, extents.first);
  EXPECT_EQ(extents_back.second, extents.second);
  EXPECT_EQ(extents_back.direction, extents.direction);
}

TEST(PipeBlocksTest, APathThatPromisesMorePointsKeepsTheOnesItHas) {
  PathBlock path;
  // The count says three points but six doubles make only two. The call fails, yet the offset and
  // both whole points stay in `path`.
  EXPECT_FALSE(DecodePath(Cat({Doubles({1.5}), Int(3), Doubles({1, 1, 1, 2, 2, 2})}), path));
  EXPECT_EQ(path.baseOffset, 1.5);
  EXPECT_EQ(path.points, (std::vector<Point>{{1, 1, 1}, {2, 2, 2}}));

  // A count of 0 or less is no points at all.
  EXPECT_TRUE(DecodePath(Cat({Doubles({2}), Int(-4)}), path));
  // `path` still held two points from the failed call, so this also shows that decoding empties
  // the list first.
  EXPECT_TRUE(path.points.empty());
}

TEST(PipeBlocksTest, ShortOrImpossibleBlocksFailAndLeaveWhatWasNotRead) {
  CameraBlock camera{{9, 9, 9}, {8, 8, 8}};
  // 40 bytes: the eye reads, the look-at does not.
  EXPECT_FALSE(DecodeCamera(Doubles({1, 2, 3, 4, 5}), camera));
  EXPECT_EQ(camera.eye, (Point{1, 2, 3}));
  EXPECT_EQ(camera.lookAt, (Point{8, 8, 8}));
  EXPECT_FALSE(DecodeCamera(Bytes{1, 2, 3}, camera));

  // A point count the block cannot hold fails at the count, allocating nothing.
  PipeLabelBlock label;
  // At 24 bytes a point this count would need about 51 GB, a product that also overflows 32 bits.
  EXPECT_FALSE(DecodePipeLabel(Cat({Str(""), Int(INT32_MAX), Doubles({1, 2, 3})}), label));
  EXPECT_TRUE(label.axisPoints.empty());

  PathBlock path;
  path.baseOffset = 7;
  EXPECT_FALSE(DecodePath(Bytes{}, path));
  // With nothing to read, the value set before the call survives.
  EXPECT_EQ(path.baseOffset, 7);
}

}  // namespace
}  // namespace datablock
