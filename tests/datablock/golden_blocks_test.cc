// Every target (Linux, 64-bit and 32-bit Windows) encodes the shared values
// to exactly the bytes of the files the Linux build wrote, and reads those
// files back to the same values.
#include "tests/datablock/golden_blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "qxvant/entry.h"
#include "qxvant/host_interfaces.h"

namespace golden_blocks {
namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GoldenBlockTest : public ::testing::TestWithParam<GoldenBlock> {};

TEST_P(GoldenBlockTest, EncodesTheValuesToTheSharedBytes) {
  const Bytes golden = ReadFile(std::string(QXVANT_GOLDEN_DIR) + "/" + GetParam().file);
  ASSERT_FALSE(golden.empty()) << GetParam().file << " is missing";
  Bytes bytes;
  ASSERT_TRUE(GetParam().encode(bytes));
  EXPECT_EQ(bytes, golden);
}

TEST_P(GoldenBlockTest, DecodesTheSharedBytesToTheValues) {
  const Bytes golden = ReadFile(std::string(QXVANT_GOLDEN_DIR) + "/" + GetParam().file);
  ASSERT_FALSE(golden.empty()) << GetParam().file << " is missing";
  // Every field is encoded, so what the file decodes to encodes to the file
  // again only if it holds the values.
  Bytes again;
  ASSERT_TRUE(GetParam().reencode(golden, again));
  EXPECT_EQ(again, golden);
}

INSTANTIATE_TEST_SUITE_P(SharedLayouts, GoldenBlockTest, ::testing::ValuesIn(GoldenBlocks()),
                         [](const ::testing::TestParamInfo<GoldenBlock>& param) {
                           return param.param.file.substr(0, param.param.file.find('.'));
                         });

// The fixed images beside the data blocks: the host block is pointer-sized
// entries (44 bytes on a 32-bit host), the record images keep their widths.
TEST(FixedLayoutTest, HostBlockIsElevenPointerSizedEntries) {
  EXPECT_EQ(sizeof(QxVant::APP::HostBlock), 11 * sizeof(void*));
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(QxVant::APP::HostBlock), 44u);
  } else {
    EXPECT_EQ(sizeof(QxVant::APP::HostBlock), 88u);
  }
}

TEST(FixedLayoutTest, EntryCommandIsACodeThenAPointer) {
  EXPECT_EQ(offsetof(EntryCommand, argument), sizeof(void*));
  EXPECT_EQ(sizeof(EntryCommand), 2 * sizeof(void*));
}

TEST(FixedLayoutTest, RecordImagesKeepTheirWidthsAndOffsets) {
  EXPECT_EQ(sizeof(QxVant::ID), 16u);
  EXPECT_EQ(sizeof(Qx3DViewAPI::VertexInfo), 64u);
  EXPECT_EQ(sizeof(Qx3DViewAPI::TriangleInfo), 200u);
  EXPECT_EQ(offsetof(Qx3DViewAPI::TriangleInfo, reserved), 192u);
  EXPECT_EQ(sizeof(Qx3DViewAPI::TriangleIndices), 12u);
}

}  // namespace
}  // namespace golden_blocks
