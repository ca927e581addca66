/*
 * Checks the byte layout of encoded numbers and record images by comparing encoder output with
 * literal bytes, then checks that decoding restores the input. The first tests cover single values
 * and runs of words; the later ones copy whole records, whose fields differ in width. The record
 * copies run both with the swapping form forced by a false template argument and with the default
 * form.
 */
#include "datablock/coding.h"

#include <cstring>

#include <gtest/gtest.h>

#include "datablock/record_images.h"
#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::B;
using datablock_test::Bytes;

TEST(CodingTest, FixedWidthValuesAreLittleEndian) {
  uint8_t buf[8];
  coding::EncodeFixed16(buf, 0x0201);
  EXPECT_EQ(Bytes(buf, buf + 2), B({0x01, 0x02}));
  coding::EncodeFixed32(buf, 0x04030201u);
  EXPECT_EQ(Bytes(buf, buf + 4), B({0x01, 0x02, 0x03, 0x04}));
  coding::EncodeInt32(buf, -2);
  EXPECT_EQ(Bytes(buf, buf + 4), B({0xFE, 0xFF, 0xFF, 0xFF}));
  coding::EncodeFixed64(buf, 0x0807060504030201ull);
  EXPECT_EQ(Bytes(buf, buf + 8), B({1, 2, 3, 4, 5, 6, 7, 8}));
  coding::EncodeDouble(buf, 1.0);
  // 1.0 has the bit pattern 0x3FF0000000000000, so its sign and exponent bytes come last.
  EXPECT_EQ(Bytes(buf, buf + 8), B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  coding::EncodeFloat(buf, -2.0f);
  EXPECT_EQ(Bytes(buf, buf + 4), B({0, 0, 0, 0xC0}));
}

TEST(CodingTest, DecodeInvertsEncode) {
  uint8_t buf[8];
  for (uint32_t v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u}) {
    coding::EncodeFixed32(buf, v);
    EXPECT_EQ(coding::DecodeFixed32(buf), v);
  }
  for (int32_t v : {0, -1, 2147483647, -2147483647 - 1}) {
    coding::EncodeInt32(buf, v);
    EXPECT_EQ(coding::DecodeInt32(buf), v);
  }
  for (uint64_t v : {0ull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull}) {
    coding::EncodeFixed64(buf, v);
    EXPECT_EQ(coding::DecodeFixed64(buf), v);
  }
  for (double v : {0.0, -0.0, 3.5, -1e300, 5e-324}) {
    coding::EncodeDouble(buf, v);
    const double back = coding::DecodeDouble(buf);
    // Compared as bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign bit.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
  }
}

TEST(CodingTest, SwappedWordsReverseEachWord) {
  const Bytes src = B({1, 2, 3, 4, 5, 6, 7, 8});
  Bytes dst(8);
  coding::CopySwappedWords<4>(dst.data(), src.data(), 2);
  EXPECT_EQ(dst, B({4, 3, 2, 1, 8, 7, 6, 5}));
  coding::CopySwappedWords<8>(dst.data(), src.data(), 1);
  EXPECT_EQ(dst, B({8, 7, 6, 5, 4, 3, 2, 1}));
  // dst still holds the reversed bytes 8 to 1, so a copy that wrote nothing would fail the
  // comparison below.
  coding::CopyLittleEndianWords<4>(dst.data(), src.data(), 2);
  if (coding::kLittleEndianHost) {
    EXPECT_EQ(dst, src);
  }
}

// The swapping form is what a big-endian host runs; here it must turn this
// host's little-endian memory into big-endian words, word by word, with the
// word widths of each record.
TEST(RecordImageTest, SwappingFormFollowsRecordWords) {
  if (!coding::kLittleEndianHost) GTEST_SKIP() << "checks the swap against little-endian memory";
  Qx3DViewAPI::TriangleInfo triangle;
  triangle.vertices[0].position[0] = 1.0;
  triangle.reserved[0] = 0x01020304;
  triangle.reserved[1] = -1;
  uint8_t image[200];
  CopyRecordImages<Qx3DViewAPI::TriangleInfo, false>(image, &triangle, 1);
  EXPECT_EQ(Bytes(image, image + 8), B({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  // The two reserved values are swapped as separate 4-byte words; one 8-byte swap would give FF FF
  // FF FF 01 02 03 04 instead.
  EXPECT_EQ(Bytes(image + 192, image + 200), B({1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  Qx3DViewAPI::TriangleInfo back;
  // Swapping each word twice restores it, so the same call also turns the image back into a
  // record.
  CopyRecordImages<Qx3DViewAPI::TriangleInfo, false>(&back, image, 1);
  EXPECT_EQ(std::memcmp(&back, &triangle, sizeof triangle), 0);

  Qx3DViewAPI::TriangleIndices indices;
  indices.index[2] = 0x0A0B0C0D;
  uint8_t idx[12];
  CopyRecordImages<Qx3DViewAPI::TriangleIndices, false>(idx, &indices, 1);
  EXPECT_EQ(Bytes(idx + 8, idx + 12), B({0x0A, 0x0B, 0x0C, 0x0D}));

  Qx3DViewAPI::VertexInfo vertex;
  uint8_t v[64];
  CopyRecordImages<Qx3DViewAPI::VertexInfo, false>(v, &vertex, 1);
  EXPECT_EQ(Bytes(v + 40, v + 48), B({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));  // normal z = 1
}

TEST(RecordImageTest, HostFormIsTheBlockImage) {
  Qx3DViewAPI::VertexInfo vertices[2];
  vertices[1].v = -2.0;
  uint8_t image[128];
  CopyRecordImages<Qx3DViewAPI::VertexInfo>(image, vertices, 2);
  // The second record starts at byte 64; its normal z, never assigned here, keeps the default 1.
  EXPECT_EQ(Bytes(image + 64 + 40, image + 64 + 48), B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // v is the last double of the record: 64 + 56 = 120.
  EXPECT_EQ(Bytes(image + 120, image + 128), B({0, 0, 0, 0, 0, 0, 0, 0xC0}));
}

}  // namespace
}  // namespace datablock
