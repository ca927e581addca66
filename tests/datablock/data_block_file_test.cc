#include "qxvant/codec/data_block_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "qxvant/codec/code_page.h"
#include "tests/datablock/block_bytes.h"

namespace datablock {
namespace {

using datablock_test::B;
using datablock_test::Bytes;
using datablock_test::Cat;
using datablock_test::Int;

Bytes Encode(const std::string& text) {
  CDataBlockFile out;
  EXPECT_TRUE(out.WriteString(text));
  return out.TakeBytes();
}

TEST(WriteStringTest, ByteExactForms) {
  EXPECT_EQ(Encode("abc"), B({0x00, 0x04, 0, 0, 0, 0x63, 0x62, 0x61, 0x00}));
  EXPECT_EQ(Encode(""), B({0x00, 0x01, 0, 0, 0, 0x00}));
  // Two double-byte characters move as units, each keeping lead then trail.
  EXPECT_EQ(Encode("\xA1\xA2\xB1\xB2"), B({0x00, 0x05, 0, 0, 0, 0xB1, 0xB2, 0xA1, 0xA2, 0x00}));
}

TEST(WriteStringTest, MixedGbkTextRoundTripsWithCharactersInOrder) {
  // "A管_確\筡7": single bytes, and characters whose trail bytes are '_' and '\'.
  const std::string text = "A\xB9\xDC_\xB4\x5F\\\xB9\x5C" "7";
  const Bytes block = Encode(text);
  const Bytes payload(block.begin() + 5, block.end());
  EXPECT_EQ(payload, B({'7', 0xB9, 0x5C, '\\', 0xB4, 0x5F, '_', 0xB9, 0xDC, 'A', 0x00}));
  CDataBlockFile in;
  in.AttachBlock(block);
  std::string back;
  ASSERT_TRUE(in.ReadString(back));
  EXPECT_EQ(back, text);
  EXPECT_EQ(in.Remaining(), 0u);
}

struct ReadCase {
  const char* name;
  Bytes block;
  std::string expected;
};

TEST(ReadStringTest, AcceptedForms) {
  const std::vector<ReadCase> cases = {
      {"empty text", B({0, 1, 0, 0, 0, 0}), ""},
      {"length zero", B({0, 0, 0, 0, 0}), ""},
      {"no zero byte: whole payload", B({0, 3, 0, 0, 0, 'c', 'b', 'a'}), "abc"},
      {"stops at first zero", B({0, 6, 0, 0, 0, 'c', 'b', 'a', 0, 'x', 'y'}), "abc"},
      {"utf-16 cba", B({1, 8, 0, 0, 0, 'c', 0, 'b', 0, 'a', 0, 0, 0}), "abc"},
      {"utf-16 without zero unit", B({1, 4, 0, 0, 0, 'b', 0, 'a', 0}), "ab"},
      {"utf-16 odd byte ignored", B({1, 5, 0, 0, 0, 'b', 0, 'a', 0, 'z'}), "ab"},
      // 线管 (U+7EBF U+7BA1) reversed to 管线 in GBK.
      {"utf-16 chinese", B({1, 6, 0, 0, 0, 0xBF, 0x7E, 0xA1, 0x7B, 0, 0}), "\xB9\xDC\xCF\xDF"},
      {"utf-16 that does not convert", B({1, 4, 0, 0, 0, 0x00, 0xD8, 0, 0}), ""},
      {"any non-zero flag is utf-16", B({7, 4, 0, 0, 0, 'a', 0, 0, 0}), "a"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CDataBlockFile in;
    in.AttachBlock(c.block);
    std::string text = "old";
    ASSERT_TRUE(in.ReadString(text));
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(ReadStringTest, RejectedFormsLeaveTargetUnchanged) {
  const std::vector<ReadCase> cases = {
      {"length 10, 4 bytes left", B({0, 10, 0, 0, 0, 'a', 'b', 'c', 0}), ""},
      {"negative length", Cat({B({0}), Int(-1), B({'a', 0})}), ""},
      {"huge length", Cat({B({0}), Int(0x7FFFFFFF), B({'a', 0})}), ""},
      {"no length", B({0, 4, 0}), ""},
      {"nothing", B({}), ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CDataBlockFile in;
    in.AttachBlock(c.block);
    std::string text = "keep";
    EXPECT_FALSE(in.ReadString(text));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(in.Remaining(), 0u);  // the rest is consumed
    bool flag = false;
    EXPECT_FALSE(in.ReadBool(flag));
  }
}

// A typed read with fewer bytes left than its width copies them over the
// start of the target, consumes them and fails; every later read fails.
template <typename T>
void ExpectShortReadsCopyWhatIsLeft(bool (CDataBlockFile::*read)(T&), T start, const char* what) {
  for (std::size_t left = 0; left < sizeof(T); ++left) {
    Bytes block;
    for (std::size_t i = 0; i < left; ++i) block.push_back(static_cast<uint8_t>(0xA1 + i));
    CDataBlockFile in;
    in.AttachBlock(block);
    T value = start;
    T expected = start;
    if (left != 0) std::memcpy(&expected, block.data(), left);
    EXPECT_FALSE((in.*read)(value)) << what << " with " << left << " bytes";
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof(T)), 0) << what << " with " << left << " bytes";
    EXPECT_EQ(in.Remaining(), 0u) << what;
    bool flag = false;
    uint8_t byte = 0;
    int32_t number = 0;
    double d = 0;
    std::string text;
    EXPECT_FALSE(in.ReadBool(flag)) << what;
    EXPECT_FALSE(in.ReadBytes(&byte, 1)) << what;
    EXPECT_FALSE(in.ReadInt(number)) << what;
    EXPECT_FALSE(in.ReadDouble(d)) << what;
    EXPECT_FALSE(in.ReadString(text)) << what;
  }
}

TEST(ReadValueTest, ShortReadsCopyWhatIsLeftToTheStartAndStayAtEnd) {
  ExpectShortReadsCopyWhatIsLeft<int32_t>(&CDataBlockFile::ReadInt, 0x5A5B5C5D, "ReadInt");
  ExpectShortReadsCopyWhatIsLeft<int32_t>(&CDataBlockFile::ReadInt32, -2, "ReadInt32");
  ExpectShortReadsCopyWhatIsLeft<uint32_t>(&CDataBlockFile::ReadUInt32, 0x01020304u, "ReadUInt32");
  ExpectShortReadsCopyWhatIsLeft<uint32_t>(&CDataBlockFile::ReadDword, 0xFFFFFFFFu, "ReadDword");
  ExpectShortReadsCopyWhatIsLeft<uint64_t>(&CDataBlockFile::ReadUInt64, 0x0102030405060708u, "ReadUInt64");
  ExpectShortReadsCopyWhatIsLeft<float>(&CDataBlockFile::ReadFloat, 1.5f, "ReadFloat");
  ExpectShortReadsCopyWhatIsLeft<double>(&CDataBlockFile::ReadDouble, -0.25, "ReadDouble");
  // One byte: short only on an empty rest, which leaves the target alone.
  ExpectShortReadsCopyWhatIsLeft<bool>(&CDataBlockFile::ReadBool, true, "ReadBool");
}

TEST(ReadValueTest, ShortIntTakesTheBytesLeftAsItsLowBytes) {
  const Bytes block = B({1, 2, 3});
  CDataBlockFile in;
  in.AttachBlock(block);
  int32_t value = 42;
  EXPECT_FALSE(in.ReadInt(value));
  EXPECT_EQ(value, 0x00030201);
}

TEST(ReadValueTest, ReadBytesCopiesWhatIsLeftToTheStart) {
  const Bytes block = B({5, 6});
  CDataBlockFile in;
  in.AttachBlock(block);
  uint8_t out[4] = {0, 0, 0, 0};
  EXPECT_FALSE(in.ReadBytes(out, 4));
  EXPECT_EQ(Bytes(out, out + 4), B({5, 6, 0, 0}));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(in.ReadBytes(out, 0));
  EXPECT_FALSE(in.ReadBytes(out, -1));
}

TEST(ReadValueTest, BoolTakesAnyNonZeroByteAsTrue) {
  const Bytes block = B({0x02, 0x00, 0xFF});
  CDataBlockFile in;
  in.AttachBlock(block);
  bool value = false;
  ASSERT_TRUE(in.ReadBool(value));
  EXPECT_TRUE(value);
  ASSERT_TRUE(in.ReadBool(value));
  EXPECT_FALSE(value);
  ASSERT_TRUE(in.ReadBool(value));
  EXPECT_TRUE(value);
}

TEST(ValueEncodingTest, EveryWriterPairsWithItsReader) {
  CDataBlockFile out;
  ASSERT_TRUE(out.WriteBytes("\x01\x02", 2));
  ASSERT_TRUE(out.WriteUInt32(0xA1B2C3D4u));
  ASSERT_TRUE(out.WriteInt32(-5));
  ASSERT_TRUE(out.WriteUInt64(0x0102030405060708ull));
  ASSERT_TRUE(out.WriteInt(7));
  ASSERT_TRUE(out.WriteString("xy"));
  ASSERT_TRUE(out.WriteFloat(1.5f));
  ASSERT_TRUE(out.WriteDouble(-0.25));
  ASSERT_TRUE(out.WriteBool(true));
  ASSERT_TRUE(out.WriteDword(9));
  const Bytes block = out.TakeBytes();
  EXPECT_EQ(block, Cat({B({1, 2}), B({0xD4, 0xC3, 0xB2, 0xA1}), Int(-5), B({8, 7, 6, 5, 4, 3, 2, 1}), Int(7),
                        B({0, 3, 0, 0, 0, 'y', 'x', 0}), B({0, 0, 0xC0, 0x3F}),
                        B({0, 0, 0, 0, 0, 0, 0xD0, 0xBF}), B({1}), Int(9)}));

  CDataBlockFile in;
  in.AttachBlock(block);
  uint8_t raw[2];
  uint32_t u32 = 0;
  int32_t i32 = 0, i = 0;
  uint64_t u64 = 0;
  std::string text;
  float f = 0;
  double d = 0;
  bool flag = false;
  uint32_t dword = 0;
  ASSERT_TRUE(in.ReadBytes(raw, 2));
  ASSERT_TRUE(in.ReadUInt32(u32));
  ASSERT_TRUE(in.ReadInt32(i32));
  ASSERT_TRUE(in.ReadUInt64(u64));
  ASSERT_TRUE(in.ReadInt(i));
  ASSERT_TRUE(in.ReadString(text));
  ASSERT_TRUE(in.ReadFloat(f));
  ASSERT_TRUE(in.ReadDouble(d));
  ASSERT_TRUE(in.ReadBool(flag));
  ASSERT_TRUE(in.ReadDword(dword));
  EXPECT_EQ(raw[1], 2);
  EXPECT_EQ(u32, 0xA1B2C3D4u);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(text, "xy");
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -0.25);
  EXPECT_TRUE(flag);
  EXPECT_EQ(dword, 9u);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(WriteTest, WriteBytesOfNothingChangesNothing) {
  CDataBlockFile out;
  EXPECT_TRUE(out.WriteBytes(nullptr, 0));
  EXPECT_TRUE(out.WriteBytes("a", 0));
  EXPECT_EQ(out.GetDataLength(), 0u);
  EXPECT_FALSE(out.WriteBytes("a", -1));
  EXPECT_EQ(out.GetDataLength(), 0u);
}

// Nothing written in the middle of a stream that holds data: its bytes, its
// length and its position stay, owned buffer or attached block alike.
TEST(WriteTest, WriteBytesOfNothingInTheMiddleOfAStreamChangesNothing) {
  const Bytes block = B({1, 2, 3, 4, 5});
  for (const bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "attached block" : "own buffer");
    CDataBlockFile stream;
    if (attached) {
      stream.AttachBlock(block);
    } else {
      ASSERT_TRUE(stream.WriteBytes(block.data(), static_cast<int>(block.size())));
      stream.Rewind();
    }
    uint8_t first[2] = {0, 0};
    ASSERT_TRUE(stream.ReadBytes(first, 2));
    EXPECT_TRUE(stream.WriteBytes("xyz", 0));
    EXPECT_EQ(stream.GetDataLength(), 5u);
    EXPECT_EQ(stream.Position(), 2u);
    uint8_t rest[3] = {0, 0, 0};
    ASSERT_TRUE(stream.ReadBytes(rest, 3));
    EXPECT_EQ(Bytes(rest, rest + 3), B({3, 4, 5}));
    if (!attached) {
      EXPECT_EQ(stream.TakeBytes(), block);
    }
  }
}

TEST(WriteTest, FixedBufferFailsWriteBytesAndThrowsFromTypedWriters) {
  const Bytes block = B({1, 2, 3, 4});
  CDataBlockFile stream;
  stream.AttachBlock(block);
  EXPECT_FALSE(stream.WriteBytes("abcdef", 6));
  EXPECT_THROW(stream.WriteInt(1), MemoryFileError);
  EXPECT_THROW(stream.WriteInt32(1), MemoryFileError);
  EXPECT_THROW(stream.WriteDouble(1.0), MemoryFileError);
  EXPECT_THROW(stream.WriteBool(true), MemoryFileError);
  EXPECT_THROW(stream.WriteString("a"), MemoryFileError);
  EXPECT_EQ(block, B({1, 2, 3, 4}));
}

TEST(StreamTest, CopyInRewindAndRead) {
  const Bytes block = Cat({Int(3), B({0, 2, 0, 0, 0, 'q', 0})});
  CDataBlockFile stream;
  ASSERT_TRUE(stream.WriteBytes(block.data(), static_cast<int>(block.size())));
  EXPECT_EQ(stream.GetDataLength(), block.size());
  stream.Rewind();
  int32_t n = 0;
  std::string text;
  ASSERT_TRUE(stream.ReadInt(n));
  ASSERT_TRUE(stream.ReadString(text));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(text, "q");
}

TEST(StreamTest, TakeBytesLeavesStreamEmpty) {
  CDataBlockFile out;
  out.WriteInt(1);
  EXPECT_EQ(out.TakeBytes(), Int(1));
  EXPECT_EQ(out.GetDataLength(), 0u);
  EXPECT_TRUE(out.TakeBytes().empty());
  // Large blocks cross many grow steps intact.
  std::string big(5000, 'z');
  out.WriteString(big);
  const Bytes block = out.TakeBytes();
  EXPECT_EQ(block.size(), 5006u);
  CDataBlockFile in;
  in.AttachBlock(block);
  std::string back;
  ASSERT_TRUE(in.ReadString(back));
  EXPECT_EQ(back, big);
}

}  // namespace
}  // namespace datablock

namespace datablock {
namespace {

Bytes Hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Decoding, encoding and decoding again gives the same text, and the text
// encodes to a form that decodes to it (the same bytes where the block had
// the writer's form).
void ExpectStableRoundTrip(const std::string& text) {
  const Bytes encoded = Encode(text);
  CDataBlockFile in;
  in.AttachBlock(encoded);
  std::string again;
  ASSERT_TRUE(in.ReadString(again));
  EXPECT_EQ(again, text);
}

TEST(StringRoundTripTest, ALeadByteEndingTheTextReadsBackAfterItIsWritten) {
  // Stored CE BF FC reads as FC CE BF, whose plain reversal (CE BF pairing
  // the other way) would have been stored as BF FC CE.
  CDataBlockFile in;
  const Bytes block = B({0x00, 0x03, 0, 0, 0, 0xCE, 0xBF, 0xFC});
  in.AttachBlock(block);
  std::string text;
  ASSERT_TRUE(in.ReadString(text));
  EXPECT_EQ(text, "\xFC\xCE\xBF");
  EXPECT_EQ(Encode(text), B({0x00, 0x04, 0, 0, 0, 0xCE, 0xBF, 0xFC, 0x00}));
  ExpectStableRoundTrip(text);
  // A text that no stored form reads back as keeps the plain reversal.
  EXPECT_EQ(Encode("a\xB4"), B({0x00, 0x03, 0, 0, 0, 0xB4, 'a', 0x00}));
}

TEST(StringRoundTripTest, EveryTextInDamagedBlocksSurvivesDecodeEncodeDecode) {
  // Inputs that changed across decode, encode, decode: a collision record
  // and a text entity. Every string that reads at any offset of them must
  // come back the same.
  const char* const inputs[] = {
      "0003000000cebffc010300000032480001000000000000000000000000fd000000000000000000000000000000000000000000000000"
      "000000000000",
      "00000001000008010000000000000008000000000000f8ffffff00000000f03f0000000000000000000000000000000000000000000000"
      "0000030000",
  };
  for (const char* hex : inputs) {
    const Bytes block = Hex(hex);
    for (std::size_t at = 0; at < block.size(); ++at) {
      const Bytes tail(block.begin() + static_cast<std::ptrdiff_t>(at), block.end());
      CDataBlockFile in;
      in.AttachBlock(tail);
      std::string text;
      if (in.ReadString(text)) ExpectStableRoundTrip(text);
    }
  }
}

TEST(StringRoundTripTest, PayloadsOfEveryLengthAroundTheWordStepReadAtTheBlockEnd) {
  // ASCII and GBK payloads of 0 to 20 bytes with no zero byte: the text runs
  // to the end of the block, read eight bytes at a time and then bytewise.
  for (std::size_t length = 0; length <= 20; ++length) {
    for (bool gbk : {false, true}) {
      std::string text;
      while (text.size() + (gbk ? 2 : 1) <= length) text += gbk ? "\xB9\xDC" : "k";
      if (text.size() < length) text += '7';
      Bytes block = Cat({B({0}), Int(static_cast<int32_t>(text.size()))});
      const std::string stored = platform::ReverseChars(text);
      block.insert(block.end(), stored.begin(), stored.end());
      CDataBlockFile in;
      in.AttachBlock(block);
      std::string back = "old";
      ASSERT_TRUE(in.ReadString(back)) << length;
      EXPECT_EQ(back, text) << length << (gbk ? " gbk" : " ascii");
      EXPECT_EQ(in.Remaining(), 0u);
    }
  }
}

// The CAD side of another code page: a byte that starts a GBK character is
// a character of its own in code page 1252, so the text reverses bytewise.
TEST(TextCodePageTest, TextsReverseByTheCharactersOfTheCodePageSet) {
  ASSERT_EQ(TextCodePage(), 936u);
  SetTextCodePage(1252);
  CDataBlockFile out;
  out.WriteString("\xB9\xDC" "a");
  SetTextCodePage(936);
  EXPECT_EQ(out.TakeBytes(), datablock_test::B({0x00, 0x04, 0, 0, 0, 'a', 0xDC, 0xB9, 0x00}));

  CDataBlockFile gbk;
  gbk.WriteString("\xB9\xDC" "a");
  EXPECT_EQ(gbk.TakeBytes(), datablock_test::B({0x00, 0x04, 0, 0, 0, 'a', 0xB9, 0xDC, 0x00}));
}

}  // namespace
}  // namespace datablock
