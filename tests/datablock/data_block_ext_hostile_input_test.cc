// Blocks from another program: hostile counts and nesting must fail at once,
// without allocating far beyond the block's own size.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qxvant/codec/data_block_ext.h"
#include "tests/datablock/block_bytes.h"
#include "tests/support/allocation_meter.h"

namespace datablock {
namespace {

using datablock_test::B;
using datablock_test::Bytes;
using datablock_test::Cat;
using datablock_test::Int;
using datablock_test::kEmptyRecord;
using datablock_test::kEmptyString;
using datablock_test::RecordHead;
using datablock_test::Zeros;
// An entity up to (not including) its triangle count.
const Bytes kEntityHead = Cat({kEmptyString, B({0}), Zeros(4)});


enum class Kind { kStringList, kRecord, kTriangles, kMesh, kText, kEntity };

bool Decode(Kind kind, const Bytes& block) {
  CDataBlockExt in;
  in.AttachBlock(block);
  switch (kind) {
    case Kind::kStringList: {
      std::vector<std::string> texts;
      return in.ReadStringList(texts);
    }
    case Kind::kRecord: {
      DataBinExtention record;
      return in.ReadDataBinExtention(record);
    }
    case Kind::kTriangles: {
      std::vector<TriangleInfo> triangles;
      return in.ReadTriangles(triangles);
    }
    case Kind::kMesh: {
      MeshInfo mesh;
      return in.ReadMesh(mesh);
    }
    case Kind::kText: {
      TextInfo text;
      return in.ReadText(text);
    }
    case Kind::kEntity: {
      EntityInfo entity;
      return in.ReadEntity(entity);
    }
  }
  return false;
}

struct CountCase {
  const char* name;
  Kind kind;
  Bytes prefix;  // the block up to the count under test
};

// Every list of every record, with its count replaced.
std::vector<CountCase> CountCases() {
  const Bytes record_head = RecordHead();
  return {
      {"texts", Kind::kStringList, {}},
      {"blocks", Kind::kRecord, record_head},
      {"block bytes", Kind::kRecord, Cat({record_head, Int(1)})},
      {"children", Kind::kRecord, Cat({record_head, Int(0)})},
      {"triangles", Kind::kTriangles, {}},
      {"vertex chunks", Kind::kMesh, {}},
      {"vertices", Kind::kMesh, Int(1)},
      {"triangle chunks", Kind::kMesh, Int(0)},
      {"triangle indices", Kind::kMesh, Cat({Int(0), Int(1)})},
      {"entity triangles", Kind::kEntity, kEntityHead},
      {"meshes", Kind::kEntity, Cat({kEntityHead, Int(0)})},
      {"texts of entity", Kind::kEntity, Cat({kEntityHead, Int(0), Int(0)})},
      {"entity children", Kind::kEntity, Cat({kEntityHead, Int(0), Int(0), Int(0), kEmptyRecord})},
  };
}

TEST(HostileCountTest, NegativeAndHugeCountsFailWithoutAllocating) {
  const Bytes padding = Zeros(4096);
  for (const CountCase& c : CountCases()) {
    for (int32_t count : {-1, -2147483647 - 1, 2147483647, 100000}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
      const Bytes block = Cat({c.prefix, Int(count), padding});
      qxvant_test::AllocationMeter tracked;
      EXPECT_FALSE(Decode(c.kind, block));
      EXPECT_LT(tracked.Largest(), 4096u);  // nothing sized by the count
    }
  }
}

TEST(HostileCountTest, CountsTheBytesCannotHoldGrowNoListBeyondAFewTimesTheBlock) {
  // Counts no larger than the bytes left, so not refused at once, but more
  // than they can hold: each list is read up to where the bytes run out.
  const Bytes padding = Zeros(4096);
  for (const CountCase& c : CountCases()) {
    for (int32_t count : {1000, 2048, 4095, 4096}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
      const Bytes block = Cat({c.prefix, Int(count), padding});
      qxvant_test::AllocationMeter tracked;
      Decode(c.kind, block);  // the outcome does not matter, the cost does
      EXPECT_LE(tracked.Largest(), 8 * block.size());
    }
  }
}

TEST(HostileCountTest, CountThatJustFitsIsRead) {
  // The bound is the minimal size of an element: 64 empty-ish vertices' worth
  // of bytes holds exactly one vertex, so a count of 1 reads and 2 fails.
  const Bytes one = Cat({Int(1), Int(1), Zeros(64), Int(0), Zeros(4), Int(5), Int(6)});
  EXPECT_TRUE(Decode(Kind::kMesh, one));
  const Bytes two = Cat({Int(1), Int(2), Zeros(64), Int(0), Zeros(4), Int(5), Int(6)});
  EXPECT_FALSE(Decode(Kind::kMesh, two));
  // Texts of length-0 form take 5 bytes each.
  EXPECT_TRUE(Decode(Kind::kStringList, Cat({Int(2), Zeros(10)})));
  EXPECT_FALSE(Decode(Kind::kStringList, Cat({Int(3), Zeros(10)})));
}

// Each level counts as many children as the bytes left could hold, and
// nests through its first child: a naive decoder allocates the whole block's
// worth of records again at every level.
Bytes GreedyNesting(std::size_t levels, std::size_t padding) {
  const std::size_t total = levels * 38 + padding;
  Bytes out;
  for (std::size_t i = 0; i < levels; ++i) {
    const std::size_t left = total - out.size() - 38;
    const Bytes head = Cat({Zeros(16), B({0, 0, 0, 0, 0}), B({0, 0, 0, 0, 0}), Int(0), Int(0),
                            Int(static_cast<int32_t>(left / 38))});
    out.insert(out.end(), head.begin(), head.end());
  }
  out.resize(total, 0);
  return out;
}

TEST(HostileNestingTest, NestedGreedyCountsStayNearBlockSize) {
  const Bytes block = GreedyNesting(200, 200000);
  qxvant_test::AllocationMeter tracked;
  DataBinExtention record;
  CDataBlockExt in;
  in.AttachBlock(block);
  in.ReadDataBinExtention(record);  // the outcome does not matter, the cost does
  EXPECT_LT(tracked.Total(), 8 * block.size());
}

TEST(HostileNestingTest, NestedEntitiesStayNearBlockSize) {
  // Entities nesting through their first child, each claiming children for
  // all the bytes left.
  const std::size_t levels = 200;
  const std::size_t total = levels * 64 + 100000;
  Bytes block;
  for (std::size_t i = 0; i < levels; ++i) {
    const std::size_t left = total - block.size() - 64;
    const Bytes head = Cat({B({0, 0, 0, 0, 0}), B({0}), Zeros(4), Int(0), Int(0), Int(0),
                            Cat({Zeros(16), B({0, 0, 0, 0, 0}), B({0, 0, 0, 0, 0}), Int(0), Int(0), Int(0)}),
                            Int(static_cast<int32_t>(left / 64))});
    block.insert(block.end(), head.begin(), head.end());
  }
  block.resize(total, 0);
  qxvant_test::AllocationMeter tracked;
  EntityInfo entity;
  CDataBlockExt in;
  in.AttachBlock(block);
  in.ReadEntity(entity);
  EXPECT_LT(tracked.Total(), 8 * block.size());
}

// Entities nesting through their first child, each counting two children
// and cut off inside the deepest: below the first few levels the claims of
// the levels above leave too few bytes for the count, so each such list is
// one whose count the bytes left cannot hold.
Bytes TruncatedNesting(std::size_t levels) {
  Bytes block;
  for (std::size_t i = 0; i < levels; ++i) {
    const Bytes head = Cat({B({0, 0, 0, 0, 0}), B({0}), Zeros(4), Int(0), Int(0), Int(0),
                            Cat({Zeros(16), B({0, 0, 0, 0, 0}), B({0, 0, 0, 0, 0}), Int(0), Int(0), Int(0)}),
                            Int(2)});
    block.insert(block.end(), head.begin(), head.end());
  }
  return block;
}

// The levels of the first-child chain below `entity`, and how many of them
// hold both their children.
std::pair<std::size_t, std::size_t> Chain(const EntityInfo& entity) {
  std::size_t depth = 0, both = 0;
  for (const EntityInfo* e = &entity; !e->children.empty(); e = &e->children[0], ++depth) both += e->children.size() == 2;
  return {depth, both};
}

TEST(HostileNestingTest, TruncatedNestingIsResizedToItsCountsWithinTheBlocksSize) {
  {  // A small tree: every list resized to its count, as a whole one would be.
    EntityInfo entity;
    CDataBlockExt in;
    const Bytes block = TruncatedNesting(10);
    in.AttachBlock(block);
    EXPECT_FALSE(in.ReadEntity(entity));
    EXPECT_EQ(Chain(entity), std::make_pair(std::size_t{9}, std::size_t{9}));
  }
  {  // A deep one: the resizes stay within a budget the size of the block,
     // and the chain is still read to the end of the bytes.
    const Bytes block = TruncatedNesting(250);
    qxvant_test::AllocationMeter tracked;
    EntityInfo entity;
    CDataBlockExt in;
    in.AttachBlock(block);
    EXPECT_FALSE(in.ReadEntity(entity));
    EXPECT_LT(tracked.Total(), 8 * block.size());
    EXPECT_EQ(Chain(entity).first, 249u);
  }
}

TEST(HostileNestingTest, ValidWideTreeIsStillRead) {
  // The nesting bound never refuses a block that holds what it counts.
  DataBinExtention root;
  for (int i = 0; i < 50; ++i) {
    DataBinExtention child;
    child.children.resize(20);
    child.blocks = {Bytes(3, 1)};
    root.children.push_back(child);
  }
  CDataBlockExt out;
  ASSERT_TRUE(out.WriteDataBinExtention(root));
  const Bytes block = out.TakeBytes();
  CDataBlockExt in;
  in.AttachBlock(block);
  DataBinExtention back;
  ASSERT_TRUE(in.ReadDataBinExtention(back));
  ASSERT_EQ(back.children.size(), 50u);
  EXPECT_EQ(back.children[49].children.size(), 20u);
}

TEST(HostileStringTest, HugeStringLengthAllocatesNothing) {
  const Bytes block = Cat({Int(1), B({0}), Int(0x7FFFFFF0), Zeros(100)});
  qxvant_test::AllocationMeter tracked;
  EXPECT_FALSE(Decode(Kind::kStringList, block));
  EXPECT_LT(tracked.Largest(), 1024u);
}

}  // namespace
}  // namespace datablock
