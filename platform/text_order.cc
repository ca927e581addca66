#include "platform/text_order.h"

#include <algorithm>
#include <iterator>

#include "platform/codepage.h"

namespace platform {

namespace {

constexpr std::size_t kHeadBytes = 8;

}  // namespace

void TextOrder::Reserve(std::size_t count) {
  entries_.reserve(count);
  merged_.reserve(count);
  runs_.reserve(count + 1);
}

void TextOrder::Add(const std::string& text) {
  Entry entry{0, &text, entries_.size(), true};
  const std::size_t size = std::min(text.size(), kHeadBytes);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    entry.plain = entry.plain && byte < 0x80;
    entry.head |= static_cast<uint64_t>(byte) << (8 * (kHeadBytes - 1 - i));
  }
  entries_.push_back(entry);
}

// Two heads that differ order their texts as CompareText does when one of
// the texts has only bytes below 0x80 in its head. Up to the first byte that
// differs the texts agree, and in that text every byte before it is a single
// character, so both texts are at a character boundary there. Its byte there
// is below 0x80 (a single character) or padding (it ends: it is the other's
// first bytes); the other text's byte is either below 0x80 too and orders by
// value, or at 0x80 or above and starts a character that sorts after every
// byte below 0x80. Heads of two texts with higher bytes do not order them
// (a GBK lead byte sorts after the single byte 0xFF as a unit), nor do equal
// heads; those texts are compared.
bool TextOrder::Less(const Entry& a, const Entry& b) {
  if (a.head != b.head && (a.plain || b.plain)) return a.head < b.head;
  return CompareText(*a.text, *b.text) < 0;
}

void TextOrder::Sort() {
  const std::size_t count = entries_.size();
  runs_.clear();
  runs_.push_back(0);
  for (std::size_t i = 1; i < count; ++i) {
    if (Less(entries_[i], entries_[i - 1])) runs_.push_back(i);
  }
  runs_.push_back(count);

  // Neighbouring runs merged pass by pass; a merge keeps equal texts in the
  // order of their runs, so texts that compare equal keep the order added.
  // Each pass writes its runs one after the other from the start.
  while (runs_.size() > 2) {
    merged_.clear();
    const std::size_t runs = runs_.size() - 1;
    std::size_t kept = 1;
    for (std::size_t r = 0; r < runs; r += 2) {
      const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(runs_[r]);
      const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(runs_[r + 1]);
      const std::size_t end = r + 2 <= runs ? runs_[r + 2] : runs_[r + 1];
      std::merge(begin, middle, middle, entries_.begin() + static_cast<std::ptrdiff_t>(end),
                 std::back_inserter(merged_), Less);
      runs_[kept++] = end;
    }
    runs_.resize(kept);
    entries_.swap(merged_);
  }
}

}  // namespace platform
