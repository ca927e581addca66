/*
 * Pins how MemoryFile grows, moves its position and hands its buffer over. The tests tell two
 * states apart: a file that owns its buffer and grows in whole steps, and one attached to a
 * caller's buffer without a grow step, which can only be read. Reads and writes share one
 * position, which is why the tests seek back to the start before reading what they wrote. Who
 * releases a buffer depends on how it was attached or taken, and the tests follow those rules
 * themselves.
 */
#include "qxvant/codec/memory_file.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::B;
using datablock_test::Bytes;

TEST(MemoryFileTest, GrowsToNextMultipleOfGrowStep) {
  MemoryFile file(16);
  EXPECT_EQ(file.Capacity(), 0u);
  const Bytes five(5, 7);
  file.Write(five.data(), five.size());
  EXPECT_EQ(file.Capacity(), 16u);
  const Bytes twenty(20, 8);
  file.Write(twenty.data(), twenty.size());  // 25 bytes
  // 25 bytes round up to two steps of 16. The next write fills the 32 bytes exactly, which must
  // not add another step.
  EXPECT_EQ(file.Capacity(), 32u);
  EXPECT_EQ(file.GetLength(), 25u);
  file.Write(twenty.data(), 7);  // exactly 32
  EXPECT_EQ(file.Capacity(), 32u);
}

TEST(MemoryFileTest, WriteAtPositionRaisesLengthOnlyPastIt) {
  MemoryFile file(1024);
  file.Write("abcdef", 6);
  file.SeekToBegin();
  file.Write("XY", 2);
  // Two bytes written over the start leave the length at 6; it would rise only if a write ended
  // past it.
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.Position(), 2u);
  file.Write("", 0);
  EXPECT_EQ(file.Position(), 2u);
  char out[8] = {};
  // Asks for eight bytes and gets the four that are left. The zeroed array supplies the terminator
  // that the string comparison needs.
  EXPECT_EQ(file.Read(out, 8), 4u);
  EXPECT_STREQ(out, "cdef");
}

TEST(MemoryFileTest, ReadCopiesWhatIsLeft) {
  const Bytes block = B({1, 2, 3, 4, 5});
  MemoryFile file;
  file.Attach(block.data(), block.size());
  uint8_t out[8] = {};
  EXPECT_EQ(file.Read(out, 0), 0u);
  EXPECT_EQ(file.Read(out, 2), 2u);
  EXPECT_EQ(file.Remaining(), 3u);
  // A short read is not an error: the count returned is what tells the caller how much of `out` is
  // new.
  EXPECT_EQ(file.Read(out, 8), 3u);
  EXPECT_EQ(Bytes(out, out + 3), B({3, 4, 5}));
  EXPECT_EQ(file.Read(out, 1), 0u);
  EXPECT_EQ(file.Position(), 5u);
}

TEST(MemoryFileTest, FixedBufferIsReadInPlaceAndNeverWritten) {
  const Bytes block = B({9, 8, 7});
  MemoryFile file(1024);
  // The grow step of 0 given here counts, not the 1024 from the constructor, and makes the buffer
  // a fixed one.
  file.Attach(block.data(), block.size(), 0);
  EXPECT_EQ(file.GetLength(), 3u);
  EXPECT_EQ(file.Position(), 0u);
  EXPECT_EQ(file.Cursor(), block.data());
  EXPECT_THROW(file.Write("xxxx", 4), MemoryFileError);  // past the end
  EXPECT_THROW(file.Write("x", 1), MemoryFileError);     // and inside it
  EXPECT_EQ(block, B({9, 8, 7}));
  // Skipping past the end stops at the end, so the position is 3 and not 10.
  file.Skip(10);
  EXPECT_EQ(file.Position(), 3u);
}

TEST(MemoryFileTest, DetachHandsOverOwnedBuffer) {
  MemoryFile file(64);
  file.Write("hello", 5);
  // The buffer now belongs to the caller and is released with std::free, not with delete. The file
  // is left empty, with no capacity.
  uint8_t* buffer = file.Detach();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
  std::free(buffer);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.Position(), 0u);
  EXPECT_EQ(file.Capacity(), 0u);
  EXPECT_EQ(file.Detach(), nullptr);  // empty file: nothing to hand over
}

TEST(MemoryFileTest, TakeBufferHandsOverTheBytesAndEmptiesTheFile) {
  MemoryFile file(1024);
  file.Write("hello", 5);
  const Bytes taken = file.TakeBuffer();
  EXPECT_EQ(taken, B({'h', 'e', 'l', 'l', 'o'}));
  // A five-byte block does not keep its 1024-byte grow step.
  EXPECT_LT(taken.capacity(), 64u);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.Capacity(), 0u);
  EXPECT_TRUE(file.TakeBuffer().empty());
  file.Write("ab", 2);  // usable again, from the start
  EXPECT_EQ(file.TakeBuffer(), B({'a', 'b'}));

  // The same file goes from owning a buffer to reading a caller's one.
  const Bytes block = B({1, 2, 3});
  file.Attach(block.data(), block.size());
  EXPECT_EQ(file.TakeBuffer(), block);  // a fixed buffer stays the caller's: a copy
  EXPECT_EQ(block, B({1, 2, 3}));
}

TEST(MemoryFileTest, DetachOfFixedBufferGivesACopy) {
  const Bytes block = B({1, 2, 3});
  MemoryFile file;
  file.Attach(block.data(), block.size());
  // Even here the caller gets memory of its own to free, so the result of Detach is treated the
  // same way in both states.
  uint8_t* copy = file.Detach();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block.data());
  EXPECT_EQ(Bytes(copy, copy + 3), block);
  std::free(copy);
}

TEST(MemoryFileTest, AttachWithGrowStepTakesBufferOver) {
  // Allocated with malloc and not freed in this test, because attaching with a grow step passes
  // the ownership to the file.
  auto* buffer = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(buffer, "abcd", 4);
  MemoryFile file;
  file.Attach(buffer, 4, 8);
  EXPECT_EQ(file.GetLength(), 4u);
  // Attaching leaves the position at the start, so without this skip "ef" would overwrite "ab".
  // Six bytes then round up to one step of 8. The old `buffer` pointer must not be used after the
  // write, since growing may move the memory.
  file.Skip(4);
  file.Write("ef", 2);  // grows the taken-over buffer
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.Capacity(), 8u);
  file.SeekToBegin();
  char out[7] = {};
  EXPECT_EQ(file.Read(out, 6), 6u);
  EXPECT_STREQ(out, "abcdef");
}

TEST(MemoryFileTest, ReserveGrowsOnceToNextMultiple) {
  MemoryFile file(100);
  file.Write("ab", 2);
  // The room is counted on top of the two bytes written: 1002 rounds up to 1100 with a step of
  // 100. The length stays 2, as reserving adds no content.
  EXPECT_TRUE(file.Reserve(1000));  // room for 1002 bytes
  EXPECT_EQ(file.Capacity(), 1100u);
  EXPECT_EQ(file.GetLength(), 2u);  // nothing written
  EXPECT_TRUE(file.Reserve(10));    // already there
  EXPECT_EQ(file.Capacity(), 1100u);
  const Bytes block = B({1});
  MemoryFile fixed;
  fixed.Attach(block.data(), block.size());
  // A fixed buffer makes Reserve return false, where Write would throw.
  EXPECT_FALSE(fixed.Reserve(10));
  EXPECT_EQ(fixed.Capacity(), 1u);
}

TEST(MemoryFileTest, PrepareInPlaceOnlyWithinTheRoomThere) {
  MemoryFile file(16);
  EXPECT_EQ(file.PrepareInPlace(1), nullptr);  // no room yet: nothing grows
  EXPECT_EQ(file.Capacity(), 0u);
  file.Write("ab", 2);
  // Two of 16 bytes are used, so 14 is the largest request that fits.
  uint8_t* at = file.PrepareInPlace(14);  // the rest of the grow step
  ASSERT_NE(at, nullptr);
  std::memcpy(at, "cd", 2);
  // Only the two bytes filled are committed, not the 14 asked for. The position moves to 4, which
  // leaves 12 and makes the request for 13 fail.
  file.Commit(2);
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_EQ(file.PrepareInPlace(13), nullptr);
  EXPECT_EQ(file.Capacity(), 16u);
  file.SeekToBegin();
  char out[5] = {};
  EXPECT_EQ(file.Read(out, 4), 4u);
  EXPECT_STREQ(out, "abcd");
  const Bytes block = B({1, 2});
  MemoryFile fixed;
  fixed.Attach(block.data(), block.size());
  EXPECT_EQ(fixed.PrepareInPlace(1), nullptr);  // a caller's buffer is only read
}

TEST(MemoryFileTest, NoGrowStepMeansNoGrowth) {
  // With a step of 0 there is no capacity to begin with and no way to get one, so even the first
  // byte throws.
  MemoryFile file(0);
  EXPECT_THROW(file.Write("a", 1), MemoryFileError);
  EXPECT_EQ(file.GetLength(), 0u);
}

}  // namespace
}  // namespace datablock
