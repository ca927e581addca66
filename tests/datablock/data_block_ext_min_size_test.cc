// The decoder refuses a list whose count cannot fit in the bytes left, taking
// a fixed minimum per element. Those minimums are held here to the bytes the
// writer produces: a list of the smallest elements (their texts in the
// shortest form a reader takes, flag and length 0), packed to the end of a
// block, must still be read. A minimum that grew past the real smallest
// element would refuse such valid blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qxvant/codec/data_block_ext.h"
#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::Bytes;

// Enough elements that the fields after a list (at most a few dozen bytes)
// leave less than a byte of slack per element.
constexpr std::size_t kElements = 100;

// An empty text as the writer writes it (flag 0, length 1, the zero) and in
// its shortest readable form (flag 0, length 0).
const Bytes kWrittenEmptyText = {0, 1, 0, 0, 0, 0};
const Bytes kShortestEmptyText = {0, 0, 0, 0, 0};

// `block` with every empty text in its shortest form; `count` is how many
// were replaced.
Bytes ShortestTexts(const Bytes& block, std::size_t& count) {
  Bytes out;
  count = 0;
  std::size_t i = 0;
  while (i < block.size()) {
    if (block.size() - i >= kWrittenEmptyText.size() &&
        std::equal(kWrittenEmptyText.begin(), kWrittenEmptyText.end(), block.begin() + static_cast<long>(i))) {
      out.insert(out.end(), kShortestEmptyText.begin(), kShortestEmptyText.end());
      i += kWrittenEmptyText.size();
      ++count;
    } else {
      out.push_back(block[i++]);
    }
  }
  return out;
}

template <typename Write>
Bytes Written(Write&& write) {
  CDataBlockExt out;
  EXPECT_TRUE(write(out));
  return out.TakeBytes();
}

struct ListCase {
  const char* name;
  // The empty texts of the parent record and of each smallest element.
  std::size_t parent_texts;
  std::size_t element_texts;
  // Writes the parent with `n` smallest elements in the list.
  std::function<Bytes(std::size_t n)> write;
  // Reads the parent; false when it fails, else the list's length.
  std::function<bool(CDataBlockExt& in, std::size_t& length)> read;
};

// A list member of a record written and read by the stream's own methods.
template <typename Parent, typename List>
ListCase MemberList(const char* name, std::size_t parent_texts, std::size_t element_texts, List Parent::*list,
                    bool (CDataBlockExt::*write)(const Parent&), bool (CDataBlockExt::*read)(Parent&)) {
  return {name, parent_texts, element_texts,
          [list, write](std::size_t n) {
            Parent parent;
            (parent.*list).resize(n);
            return Written([&](CDataBlockExt& out) { return (out.*write)(parent); });
          },
          [list, read](CDataBlockExt& in, std::size_t& length) {
            Parent parent;
            if (!(in.*read)(parent)) return false;
            length = (parent.*list).size();
            return true;
          }};
}

const ListCase kLists[] = {
    {"TextList", 0, 1,
     [](std::size_t n) { return Written([&](CDataBlockExt& out) { return out.WriteStringList(std::vector<std::string>(n)); }); },
     [](CDataBlockExt& in, std::size_t& length) {
       std::vector<std::string> texts;
       if (!in.ReadStringList(texts)) return false;
       length = texts.size();
       return true;
     }},
    MemberList("RecordBlocks", 2, 0, &DataBinExtention::blocks, &CDataBlockExt::WriteDataBinExtention,
               &CDataBlockExt::ReadDataBinExtention),
    MemberList("RecordChildren", 2, 2, &DataBinExtention::children, &CDataBlockExt::WriteDataBinExtention,
               &CDataBlockExt::ReadDataBinExtention),
    MemberList("MeshVertexChunks", 0, 0, &MeshInfo::vertexChunks, &CDataBlockExt::WriteMesh, &CDataBlockExt::ReadMesh),
    MemberList("MeshTriangleChunks", 0, 0, &MeshInfo::triangleChunks, &CDataBlockExt::WriteMesh,
               &CDataBlockExt::ReadMesh),
    MemberList("EntityMeshes", 3, 0, &EntityInfo::meshes, &CDataBlockExt::WriteEntity, &CDataBlockExt::ReadEntity),
    // A text record carries its text twice.
    MemberList("EntityTexts", 3, 2, &EntityInfo::texts, &CDataBlockExt::WriteEntity, &CDataBlockExt::ReadEntity),
    MemberList("EntityChildren", 3, 3, &EntityInfo::children, &CDataBlockExt::WriteEntity,
               &CDataBlockExt::ReadEntity),
};

void PrintTo(const ListCase& list, std::ostream* os) { *os << list.name; }

class MinimumSizeTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(MinimumSizeTest, AListOfTheSmallestElementsPackedToTheEndIsRead) {
  const ListCase& list = GetParam();
  const Bytes written = list.write(kElements);
  std::size_t replaced = 0;
  const Bytes shortest = ShortestTexts(written, replaced);
  ASSERT_EQ(replaced, list.parent_texts + kElements * list.element_texts);
  for (const Bytes* block : {&written, &shortest}) {
    SCOPED_TRACE(block == &written ? "as written" : "shortest texts");
    CDataBlockExt in;
    in.AttachBlock(*block);
    std::size_t length = 0;
    ASSERT_TRUE(list.read(in, length));
    EXPECT_EQ(length, kElements);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, MinimumSizeTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& param) { return param.param.name; });

}  // namespace
}  // namespace datablock
