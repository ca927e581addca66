/*
 * Checks that TextOrder sorts a batch exactly as a stable sort with CompareTextByUnits does. Both
 * sorts yield positions in the original batch rather than texts, so a swap of two equal texts
 * shows as a difference too. Hand-picked batches cover the edge cases and random ones the
 * combinations, under code pages 936, 932 and 1252. The code page is shared state: it is set
 * before either sort runs, and the fixture puts GBK back.
 */
#include "platform/text_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

using std::string_literals::operator""s;

// The positions of `texts` stably sorted by the character walk.
std::vector<std::size_t> WalkOrder(const std::vector<std::string>& texts) {
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&texts](std::size_t a, std::size_t b) {
    // Equal texts answer false both ways, so the stable sort keeps them as added: "7", "5", "7"
    // gives 1, 0, 2.
    return platform::CompareTextByUnits(texts[a], texts[b]) < 0;
  });
  return order;
}

// The sorted positions; checks on the way that SameAsNext tells equal
// neighbours from different ones.
std::vector<std::size_t> SortedPositions(const std::vector<std::string>& texts) {
  platform::TextOrder order;
  order.Reserve(texts.size());
  for (const std::string& text : texts) order.Add(text);
  // Has to follow the last Add and come before the positions are read.
  order.Sort();
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < order.size(); ++k) {
    positions.push_back(order.Position(k));
    // The last text has no neighbour to compare with.
    if (k + 1 < order.size()) {
      EXPECT_EQ(order.SameAsNext(k), texts[order.Position(k)] == texts[order.Position(k + 1)]) << k;
    }
  }
  return positions;
}

// Both ends are included. The texts sort as text, not as numbers: 1 to 1200 forms four ascending
// runs, broken where "9" meets "10", "99" meets "100" and "999" meets "1000".
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> texts;
  for (int i = from; i <= to; ++i) texts.push_back(std::to_string(i));
  return texts;
}

class TextOrderTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetCodePage(platform::kCodePageGbk); }
};

TEST_F(TextOrderTest, SortsBatchesAsAStableSortByCharactersWould) {
  struct Case {
    const char* what;
    uint32_t code_page;
    std::vector<std::string> texts;
  };
  std::vector<std::string> descending = Numbered(100, 140);
  // From "140" down to "100" each text is smaller than the one before it, so no two neighbours
  // form an ascending run.
  std::reverse(descending.begin(), descending.end());
  const Case cases[] = {
      {"nothing", 936, {}},
      {"one text", 936, {"x"}},
      {"in order already", 936, {"a", "b", "b", "c"}},
      {"every text a run of its own", 936, descending},
      {"a scene's numbering: a few ordered runs", 936, Numbered(1, 1200)},
      {"equal texts keep the order added", 936, {"7", "5", "7", "5", "7", "5"}},
      {"heads equal, texts differ after them", 936,
       {"abcdefgh2", "abcdefgh1", "abcdefgh", "abcdefgh10", "abcdefg", "abcdefgh1"}},
      {"ends and zero bytes that pad alike", 936, {"a\x01"s, "a\0"s, "a", "", "\0"s, "a\0\0"s, "a\0"s}},
      {"a high byte against plain texts", 936, {"\xFF", "z", "\x80", "\x81\x40", "a\xB4\x5F", "a", "a\x7F"}},
      {"two high bytes: a GBK character after 0xFF", 936,
       {"\x81\x40", "\xFF", "\xB4\x5F", "\xB4", "\xFE\xFE", "\x80", "\xB4\x5F\x31"}},
      {"high bytes past the head", 936,
       {"12345678\xFF", "12345678\x81\x40", "12345678", "12345678\xB4\x5F", "12345678a"}},
      {"Shift-JIS: single-byte katakana between lead ranges", 932,
       {"\xA1", "\x81\x40", "\xDF", "\xE0\x40", "\x9F\xFC", "\xA0", "\xFD", "a"}},
      {"a single-byte code page", 1252, {"\xFF", "\x81\x40", "\x81", "z", "\xE9"}},
  };
  for (const Case& c : cases) {
    // The same bytes split differently by code page: 0x81 0x40 is one character in 936 and 932 but
    // two in 1252.
    platform::SetCodePage(c.code_page);
    EXPECT_EQ(SortedPositions(c.texts), WalkOrder(c.texts)) << c.what;
  }
}

TEST_F(TextOrderTest, SortsRandomBatchesAsAStableSortByCharactersWould) {
  // Bytes mostly from the edges that matter (ASCII, zero, 0x80, lead bytes
  // of each code page, 0xFF), lengths on both sides of the eight-byte head,
  // many equal texts, and batches made of ordered runs as often as not.
  const uint8_t edges[] = {0x00, 0x01, 0x31, 0x41, 0x5F, 0x7F, 0x80, 0x81, 0x9F,
                           0xA0, 0xA1, 0xB4, 0xDF, 0xE0, 0xFC, 0xFE, 0xFF};
  // The fixed seed makes a failing trial repeat with the same texts.
  std::mt19937 rng(7);
  for (uint32_t code_page : {936u, 932u, 1252u}) {
    platform::SetCodePage(code_page);
    for (int trial = 0; trial < 300; ++trial) {
      const std::size_t count = rng() % 200;
      std::vector<std::string> texts;
      for (std::size_t i = 0; i < count; ++i) {
        // About one text in eight copies an earlier one. The test for i > 0 comes first because a
        // remainder by zero is undefined.
        std::string text = i > 0 && rng() % 8 == 0 ? texts[rng() % i] : std::string();
        // Also true when the copied text was itself empty; a new one is then made, possibly empty
        // again.
        if (text.empty()) {
          const std::size_t length = rng() % 12;
          for (std::size_t b = 0; b < length; ++b) {
            // One byte in three comes from the full range and the rest from the edges; sizeof
            // gives their number, as each is one byte.
            text += static_cast<char>(rng() % 3 == 0 ? rng() % 256 : edges[rng() % sizeof edges]);
          }
        }
        texts.push_back(text);
      }
      if (rng() % 2 == 0 && count > 0) {
        // A few runs, each ordered.
        const std::size_t runs = 1 + rng() % 5;
        for (std::size_t r = 0; r < runs; ++r) {
          // Neighbouring runs share a bound, so no text is left out: 10 texts in 3 runs split at
          // 0, 3, 6 and 10. With fewer texts than runs, some runs are empty.
          const std::size_t begin = count * r / runs;
          const std::size_t end = count * (r + 1) / runs;
          std::stable_sort(texts.begin() + static_cast<std::ptrdiff_t>(begin),
                           texts.begin() + static_cast<std::ptrdiff_t>(end), platform::TextLess());
        }
      }
      ASSERT_EQ(SortedPositions(texts), WalkOrder(texts)) << "code page " << code_page << " trial " << trial;
    }
  }
}

TEST_F(TextOrderTest, ReservingLeavesTheOrderAlone) {
  // More texts than reserved, and none reserved.
  const std::vector<std::string> texts = {"c", "a", "b", "a"};
  // Four texts are added, so the room is none, too small and more than enough in turn.
  for (std::size_t room : {std::size_t{0}, std::size_t{2}, std::size_t{64}}) {
    platform::TextOrder order;
    order.Reserve(room);
    for (const std::string& text : texts) order.Add(text);
    order.Sort();
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < order.size(); ++k) positions.push_back(order.Position(k));
    // The two "a" texts at 1 and 3 come first in the order added, then "b" at 2 and "c" at 0.
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 3, 2, 0})) << room;
  }
}

}  // namespace
