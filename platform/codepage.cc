// The character walk of multibyte texts. Only the lead-byte test and the
// conversions depend on the system; everything here is built on IsLeadByte.
#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#include <stdlib.h>
#endif
// SSE2 is part of every x86-64 processor and of what the 32-bit build asks
// for (-msse2); other builds take the word-at-a-time walk alone.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QXVANT_TEXT_VECTORS 1
#endif

namespace platform {
namespace {

std::atomic<uint32_t> g_code_page{kCodePageGbk};

}  // namespace

uint32_t CodePage() { return g_code_page.load(std::memory_order_relaxed); }

void SetCodePage(uint32_t code_page) { g_code_page.store(code_page, std::memory_order_relaxed); }

std::size_t CharLength(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (pos + 1 < text.size() && IsLeadByte(static_cast<uint8_t>(text[pos]))) return 2;
  return 1;
}

// The current code page's lead bytes as a table, rebuilt when the code page
// changes: the reversal reads the code page once per text (or per list), not
// per byte. Trivially destructible, so a thread that ends leaves nothing to
// run.
struct LeadTable {
  uint32_t code_page = 0xFFFFFFFFu;
  bool lead[256] = {};
  // The lead bytes are 0x81-0xFE (GBK, Big5, Unified Hangul): eight bytes
  // are tested at once with word arithmetic instead of the table.
  bool gbk_range = false;
  // No lead bytes at all (a single-byte code page): texts reverse as bytes.
  bool none = false;
};

namespace {

const LeadTable& LeadBytes() {
  thread_local LeadTable table;
  const uint32_t code_page = CodePage();
  if (table.code_page != code_page) {
    bool gbk_range = true;
    bool none = true;
    for (int byte = 0; byte < 256; ++byte) {
      table.lead[byte] = IsLeadByte(static_cast<uint8_t>(byte));
      gbk_range = gbk_range && table.lead[byte] == (byte >= 0x81 && byte <= 0xFE);
      none = none && !table.lead[byte];
    }
    table.gbk_range = gbk_range;
    table.none = none;
    table.code_page = code_page;
  }
  return table;
}

}  // namespace

const bool* LeadByteTable() { return LeadBytes().lead; }

namespace {

inline uint64_t SwapBytes(uint64_t word) {
#if defined(_MSC_VER) && !defined(__clang__)
  return _byteswap_uint64(word);
#else
  return __builtin_bswap64(word);
#endif
}

inline uint32_t SwapBytes(uint32_t word) {
#if defined(_MSC_VER) && !defined(__clang__)
  return _byteswap_ulong(word);
#else
  return __builtin_bswap32(word);
#endif
}

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndianHost = false;
#else
constexpr bool kLittleEndianHost = true;
#endif

// Eight (or four) bytes as a word whose byte i (bits 8i..8i+7) is at[i], and
// back.
template <typename Word = uint64_t>
inline Word LoadLittle(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return kLittleEndianHost ? word : SwapBytes(word);
}

template <typename Word>
inline void StoreLittle(char* at, Word word) {
  if (!kLittleEndianHost) word = SwapBytes(word);
  std::memcpy(at, &word, sizeof word);
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// 0x80 in every byte of `word` that is not zero (exact: no carry crosses a
// byte).
inline uint64_t NonZeroBytes(uint64_t word) { return (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits; }

// 0xFF in every byte of a word whose bit is set in an eight-bit mask.
struct ByteMasks {
  uint64_t of[256];
};

constexpr ByteMasks MakeByteMasks() {
  ByteMasks masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    uint64_t mask = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((bits >> i & 1u) != 0) mask |= 0xFFull << (8 * i);
    }
    masks.of[bits] = mask;
  }
  return masks;
}

constexpr ByteMasks kByteMasks = MakeByteMasks();

// Per eight-byte mask: bit i stands for byte i.
struct WordTables {
  // For the lead bytes of eight bytes, [0] when byte 0 starts a character,
  // [1] when it is the trail byte of a pair begun in the word before: the
  // bytes that start a two-byte character. Bit 7 set: the last byte starts
  // one whose trail byte is the next word's first.
  uint8_t pair_starts[2][256];
};

constexpr WordTables MakeWordTables() {
  WordTables tables{};
  for (unsigned leads = 0; leads < 256; ++leads) {
    for (unsigned carry = 0; carry < 2; ++carry) {
      unsigned starts = 0;
      for (unsigned i = carry; i < 8;) {
        if ((leads >> i & 1u) != 0) {
          starts |= 1u << i;
          i += 2;
        } else {
          ++i;
        }
      }
      tables.pair_starts[carry][leads] = static_cast<uint8_t>(starts);
    }
  }
  return tables;
}

constexpr WordTables kWordTables = MakeWordTables();

// Bit i set when byte i of `word` is a lead byte: of 0x81-0xFE, by word
// arithmetic, or of a code page's table.
struct GbkRangeLeads {
  unsigned operator()(uint64_t word) const {
    // Per byte, without carries between bytes: its low seven bits plus 0x7F
    // reach 0x80 unless they are 0 (0x00, 0x80); plus 1 they reach it only
    // when they are 0x7F (0x7F, 0xFF).
    const uint64_t low = word & ~kHighBits;
    const uint64_t leads = word & (low + ~kHighBits) & ~(low + (kHighBits >> 7)) & kHighBits;
    // Gathers the eight 0x80 bits into the top byte, byte i's into bit 56 + i.
    return static_cast<unsigned>(((leads >> 7) * 0x0102040810204080ull) >> 56);
  }
};

struct NoLeads {
  unsigned operator()(uint64_t) const { return 0; }
};

struct TableLeads {
  const bool* lead;
  unsigned operator()(uint64_t word) const {
    unsigned mask = 0;
    for (unsigned i = 0; i < 8; ++i) mask |= static_cast<unsigned>(lead[(word >> (8 * i)) & 0xFF]) << i;
    return mask;
  }
};

// `word` with the two bytes of every character that `starts` marks swapped
// (REQUIRES: no start at bit 7). Reversing the bytes of the result then
// reverses the characters and keeps each character's bytes in order.
inline uint64_t SwapPairs(uint64_t word, unsigned starts) {
  const uint64_t leads = kByteMasks.of[starts];
  const uint64_t trails = leads << 8;
  return (word & ~(leads | trails)) | ((word >> 8) & leads) | ((word << 8) & trails);
}

// What a reversal met: a zero byte anywhere; a lead byte that ends the text
// without a trail byte (a character of its own).
struct Reversal {
  bool zero = false;
  bool lone_lead = false;
};

// The character walk one byte at a time, for texts shorter than a word; the
// bytes before `from` are taken as single characters.
Reversal WalkReverse(const char* original, std::size_t size, char* to, const bool* lead, std::size_t from) {
  Reversal seen;
  std::size_t pos = 0;
  while (pos < size) {
    const char byte = original[pos];
    seen.zero = seen.zero || byte == 0;
    if (pos < from || !lead[static_cast<uint8_t>(byte)]) {
      to[size - 1 - pos] = byte;
      ++pos;
    } else if (pos + 1 == size) {
      to[0] = byte;
      seen.lone_lead = true;
      ++pos;
    } else {
      to[size - 2 - pos] = byte;
      to[size - 1 - pos] = original[pos + 1];
      seen.zero = seen.zero || original[pos + 1] == 0;
      pos += 2;
    }
  }
  return seen;
}

// Of the lead bytes `leads` of up to 64 bytes (bit i: byte i) whose byte 0
// starts a character: the bytes that start a two-byte character. After a
// byte that is no lead byte a character starts, so in each run of lead bytes
// the first, third, ... start pairs (the last of an odd run pairs with the
// byte after it). The runs that start at an even byte have their starts at
// even bytes, the others at odd ones; adding a run's first bit to the run
// clears it, which tells the runs of each kind apart without a loop.
inline uint64_t PairStarts(uint64_t leads) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t run_firsts = leads & ~(leads << 1);
  const uint64_t even_runs = leads & ~(leads + (run_firsts & kEven));
  return (even_runs & kEven) | (leads & ~even_runs & ~kEven);
}

// The reversal of a text of 8 to 64 bytes (those of 9 to 32 go through
// vector registers where there are any): the eight-byte windows at 0, 8, ...
// and the one that ends at the text's end (overlapping the one before it)
// give the lead bytes of the whole text as one mask, the pairs come from it
// at once, and every window goes out reversed, its pairs swapped first.
// Overlapping windows store the same bytes twice; no window waits on another.
template <bool kFindZero, typename LeadMask>
Reversal ShortReverse(const char* original, std::size_t size, char* to, LeadMask lead_mask) {
  const std::size_t last = size - 8;  // the last window's offset
  uint64_t leads = 0;
  uint64_t zero = 0;
  for (std::size_t at = 0; at < last; at += 8) {
    const uint64_t word = LoadLittle(original + at);
    if (kFindZero) zero |= ~NonZeroBytes(word) & kHighBits;
    leads |= static_cast<uint64_t>(lead_mask(word)) << at;
  }
  const uint64_t last_word = LoadLittle(original + last);
  if (kFindZero) zero |= ~NonZeroBytes(last_word) & kHighBits;
  leads |= static_cast<uint64_t>(lead_mask(last_word)) << last;
  Reversal seen;
  uint64_t starts = PairStarts(leads);
  // A lead byte that ends the text has nothing after it: a character of its own.
  const uint64_t end = 1ull << (size - 1);
  seen.lone_lead = (starts & end) != 0;
  starts &= ~end;
  const uint64_t trails = starts << 1;
  // `after` and `before`: the bytes just outside the window, for a pair that
  // crosses its edge (none crosses the text's ends).
  const auto put = [&](std::size_t at, uint64_t word, uint64_t after, uint64_t before) {
    const uint64_t firsts = kByteMasks.of[(starts >> at) & 0xFF];
    const uint64_t seconds = kByteMasks.of[(trails >> at) & 0xFF];
    const uint64_t swapped =
        (word & ~(firsts | seconds)) | (((word >> 8) | (after << 56)) & firsts) | (((word << 8) | before) & seconds);
    StoreLittle(to + size - at - 8, SwapBytes(swapped));
  };
  const auto byte_at = [original](std::size_t at) { return static_cast<uint64_t>(static_cast<uint8_t>(original[at])); };
  if (last == 0) {
    put(0, last_word, 0, 0);
  } else {
    put(0, LoadLittle(original), byte_at(8), 0);
    for (std::size_t at = 8; at < last; at += 8) put(at, LoadLittle(original + at), byte_at(at + 8), byte_at(at - 1));
    put(last, last_word, 0, byte_at(last - 1));
  }
  seen.zero = zero != 0;
  return seen;
}

// The reversal of a text of 1 to 8 bytes. The text is gathered into one word
// (two overlapping four-byte loads, or its first, middle and last byte: an
// overlap ORs a byte with itself), reversed as one window and scattered
// back the same way, so no step depends on the length but which way the
// bytes are gathered.
template <bool kFindZero, typename LeadMask>
Reversal SmallReverse(const char* original, std::size_t size, char* to, LeadMask lead_mask) {
  const unsigned bits = static_cast<unsigned>(8 * size);
  const bool wide = size >= 4;
  const std::size_t half = size / 2;
  uint64_t word;
  if (wide) {
    word = LoadLittle<uint32_t>(original) |
           static_cast<uint64_t>(LoadLittle<uint32_t>(original + size - 4)) << (bits - 32);
  } else {
    const auto byte_at = [original](std::size_t at) { return static_cast<uint64_t>(static_cast<uint8_t>(original[at])); };
    word = byte_at(0) | byte_at(half) << (8 * half) | byte_at(size - 1) << (bits - 8);
  }
  Reversal seen;
  const uint64_t in_text = ~0ull >> (64 - bits);
  if (kFindZero) seen.zero = (~NonZeroBytes(word) & kHighBits & in_text) != 0;
  unsigned starts = static_cast<unsigned>(PairStarts(lead_mask(word) & ((1u << size) - 1)));
  // A lead byte that ends the text has nothing after it: a character of its own.
  const unsigned end = 1u << (size - 1);
  seen.lone_lead = (starts & end) != 0;
  const uint64_t reversed = SwapBytes(SwapPairs(word, starts & ~end)) >> (64 - bits);
  if (wide) {
    StoreLittle(to, static_cast<uint32_t>(reversed));
    StoreLittle(to + size - 4, static_cast<uint32_t>(reversed >> (bits - 32)));
  } else {
    to[0] = static_cast<char>(reversed);
    to[half] = static_cast<char>(reversed >> (8 * half));
    to[size - 1] = static_cast<char>(reversed >> (bits - 8));
  }
  return seen;
}

// The reversal of a text longer than 64 bytes into to[0, size), eight
// bytes at a time: the bytes of every two-byte character swapped, then all
// bytes reversed, so each character keeps its bytes in order. Word k goes out
// whole, its bytes reversed, to to[size - 8k - 8, size - 8k). A pair that
// starts at a word's last byte swaps that byte with the next word's first.
// The only step from one word to the next is whether such a pair runs over
// (one table look-up); the lead-byte tests of the words do not wait on each
// other. ASCII words take the same steps (no code page has a lead byte below
// 0x80, so they have no pairs). The last bytes of the text go through the
// eight bytes that end at the text's end, merged with the word stored before
// them (kept in a register: reading it back would wait for the store).
template <bool kFindZero, typename LeadMask>
Reversal WordReverse(const char* original, std::size_t size, char* to, LeadMask lead_mask) {
  constexpr uint64_t kByte0 = 0xFFull;
  constexpr uint64_t kByte7 = 0xFFull << 56;
  uint64_t zero = 0;
  unsigned carry = 0;      // 1: this word's first byte is the trail of the last word's last
  uint64_t lead_byte = 0;  // the lead byte of that pair, in byte 0
  uint64_t stored = 0;     // the last word stored
  std::size_t pos = 0;
  Reversal seen;
  for (; pos + 8 <= size; pos += 8) {
    const uint64_t word = LoadLittle(original + pos);
    if (kFindZero) zero |= ~NonZeroBytes(word) & kHighBits;
    const unsigned starts = kWordTables.pair_starts[carry][lead_mask(word)];
    uint64_t swapped = SwapPairs(word, starts & 0x7Fu);
    // Byte 0 of a run-over pair's trail takes the lead byte, and the word's
    // last byte, if it starts one, the trail byte that follows.
    const uint64_t trail_in = 0 - static_cast<uint64_t>(carry);
    swapped = (swapped & ~(kByte0 & trail_in)) | (lead_byte & trail_in);
    carry = starts >> 7;
    const bool more = pos + 8 < size;
    const uint64_t next = static_cast<uint8_t>(original[more ? pos + 8 : pos]);
    const uint64_t trail_out = 0 - static_cast<uint64_t>(carry & (more ? 1u : 0u));
    swapped = (swapped & ~(kByte7 & trail_out)) | ((next << 56) & trail_out);
    lead_byte = word >> 56;
    stored = SwapBytes(swapped);
    StoreLittle(to + size - pos - 8, stored);
  }
  // A lead byte that ends the text has nothing after it: a character of its own.
  seen.lone_lead = pos == size && carry != 0;
  if (pos < size) {
    const std::size_t left = size - pos;  // 1 to 7
    const unsigned pad = static_cast<unsigned>(8 * (8 - left));
    const uint64_t kept_bytes = ~0ull << (8 * left);
    const uint64_t word = LoadLittle(original + size - 8) >> pad;  // byte 0 is original[pos]
    if (kFindZero) zero |= ~NonZeroBytes(word | kept_bytes) & kHighBits;
    unsigned starts = kWordTables.pair_starts[carry][lead_mask(word)];
    const unsigned last = 1u << (left - 1);
    seen.lone_lead = (starts & last) != 0;
    uint64_t swapped = SwapPairs(word, starts & (last - 1));
    const uint64_t trail_in = 0 - static_cast<uint64_t>(carry);
    swapped = (swapped & ~(kByte0 & trail_in)) | (lead_byte & trail_in);
    StoreLittle(to, (SwapBytes(swapped) >> pad) | ((stored << (8 * left)) & kept_bytes));
  }
  seen.zero = zero != 0;
  return seen;
}

#if defined(QXVANT_TEXT_VECTORS)

// The texts of 9 to 32 bytes, nearly every name and label, sixteen bytes at
// a time: the same steps as ShortReverse (one lead-byte mask of the whole
// text, its pairs found at once, each window swapped and reversed) with the
// windows in vector registers. A window's neighbour bytes, for the pairs
// that cross its edges, come from loads one byte further on or back, which
// stay inside the text.

// Bit i of the result: byte i of `v` is a lead byte 0x81-0xFE (signed,
// -127 to -2).
struct GbkRangeVectorLeads {
  unsigned operator()(__m128i v) const {
    const __m128i above = _mm_cmpgt_epi8(v, _mm_set1_epi8(-128));
    const __m128i below = _mm_cmplt_epi8(v, _mm_set1_epi8(-1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(above, below)));
  }
};

struct NoVectorLeads {
  unsigned operator()(__m128i) const { return 0; }
};

// 0xFF in byte i for bit i of the sixteen bits: two look-ups of the word
// masks, a shorter wait than spreading the bits in the register.
inline __m128i ExpandBits(unsigned bits) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kByteMasks.of[bits & 0xFF]));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kByteMasks.of[(bits >> 8) & 0xFF]));
  return _mm_unpacklo_epi64(low, high);
}

// The bytes of `v` with those of every pair swapped: `firsts` is 0xFF at
// the pairs' first bytes, `seconds` at their second; `next` holds each
// byte's successor in the text, `previous` its predecessor.
inline __m128i SwapPairs(__m128i v, __m128i next, __m128i previous, __m128i firsts, __m128i seconds) {
  return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(firsts, seconds), v),
                      _mm_or_si128(_mm_and_si128(next, firsts), _mm_and_si128(previous, seconds)));
}

// 0xFF in byte 0 when `bit` is 1.
inline __m128i FirstByteIf(uint64_t bit) { return _mm_cvtsi32_si128(static_cast<int>(bit & 1) * 0xFF); }

// The sixteen bytes in reverse order, or each half's eight.
inline __m128i SwapHalfwordBytes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

inline __m128i ReverseBytes(__m128i v) {
  v = _mm_shuffle_epi32(v, 0x1B);
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return SwapHalfwordBytes(v);
}

inline __m128i ReverseHalves(__m128i v) { return SwapHalfwordBytes(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B)); }

inline __m128i Load8(const char* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }
inline __m128i Load16(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline unsigned ZeroBytes(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

// The pairs of a text from the lead bytes of all of it (bit i: byte i).
struct Pairs {
  uint64_t starts;
  uint64_t trails;
  bool lone_lead;
};

inline Pairs PairsOf(uint64_t leads, std::size_t size) {
  uint64_t starts = PairStarts(leads);
  // A lead byte that ends the text has nothing after it: a character of its own.
  const uint64_t end = 1ull << (size - 1);
  const bool lone_lead = (starts & end) != 0;
  starts &= ~end;
  return {starts, starts << 1, lone_lead};
}

// 9 to 16 bytes: two eight-byte windows, at 0 and at the last eight, as the
// halves of one register.
template <bool kFindZero, typename VectorLeads>
inline Reversal VectorReverse16(const char* original, std::size_t size, char* to, VectorLeads leads_of) {
  const std::size_t last = size - 8;  // 1 to 8
  const __m128i first = Load8(original);
  const __m128i tail = Load8(original + last);
  const __m128i text = _mm_unpacklo_epi64(first, tail);
  const __m128i next = _mm_unpacklo_epi64(Load8(original + 1), _mm_srli_epi64(tail, 8));
  const __m128i previous = _mm_unpacklo_epi64(_mm_slli_epi64(first, 8), Load8(original + last - 1));
  const unsigned window_leads = leads_of(text);
  const Pairs pairs = PairsOf((window_leads & 0xFFu) | static_cast<uint64_t>(window_leads >> 8) << last, size);
  // A pair's second byte follows its first, in the same window but where
  // the pair crosses into the last window from before it.
  const __m128i firsts = ExpandBits(static_cast<unsigned>((pairs.starts & 0xFF) | ((pairs.starts >> last) & 0xFF) << 8));
  const __m128i seconds = _mm_or_si128(_mm_slli_epi64(firsts, 8), _mm_slli_si128(FirstByteIf(pairs.trails >> last), 8));
  const __m128i reversed = ReverseHalves(SwapPairs(text, next, previous, firsts, seconds));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to + last), reversed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_unpackhi_epi64(reversed, reversed));
  Reversal seen;
  seen.lone_lead = pairs.lone_lead;
  if (kFindZero) seen.zero = ZeroBytes(text) != 0;
  return seen;
}

// 17 to 32 bytes: two sixteen-byte windows, at 0 and at the last sixteen.
template <bool kFindZero, typename VectorLeads>
inline Reversal VectorReverse32(const char* original, std::size_t size, char* to, VectorLeads leads_of) {
  const std::size_t last = size - 16;  // 1 to 16
  const __m128i first = Load16(original);
  const __m128i tail = Load16(original + last);
  const Pairs pairs = PairsOf(leads_of(first) | static_cast<uint64_t>(leads_of(tail)) << last, size);
  // A pair's second byte follows its first, in the same window but where
  // the pair crosses into the last window from before it.
  const __m128i first_firsts = ExpandBits(static_cast<unsigned>(pairs.starts & 0xFFFF));
  const __m128i tail_firsts = ExpandBits(static_cast<unsigned>((pairs.starts >> last) & 0xFFFF));
  const __m128i first_swapped =
      SwapPairs(first, Load16(original + 1), _mm_slli_si128(first, 1), first_firsts, _mm_slli_si128(first_firsts, 1));
  const __m128i tail_swapped =
      SwapPairs(tail, _mm_srli_si128(tail, 1), Load16(original + last - 1), tail_firsts,
                _mm_or_si128(_mm_slli_si128(tail_firsts, 1), FirstByteIf(pairs.trails >> last)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last), ReverseBytes(first_swapped));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), ReverseBytes(tail_swapped));
  Reversal seen;
  seen.lone_lead = pairs.lone_lead;
  if (kFindZero) seen.zero = (ZeroBytes(first) | ZeroBytes(tail)) != 0;
  return seen;
}

#endif  // QXVANT_TEXT_VECTORS

// The reversal by characters of original[0, size) into `to` (size >= 1),
// the way the text's length calls for; `VectorLeads` void: by words alone.
template <bool kFindZero, typename VectorLeads, typename LeadMask>
inline Reversal ReverseBySize(const char* original, std::size_t size, char* to, LeadMask lead_mask) {
  if (size <= 8) return SmallReverse<kFindZero>(original, size, to, lead_mask);
#if defined(QXVANT_TEXT_VECTORS)
  if constexpr (!std::is_void<VectorLeads>::value) {
    if (size <= 16) return VectorReverse16<kFindZero>(original, size, to, VectorLeads());
    if (size <= 32) return VectorReverse32<kFindZero>(original, size, to, VectorLeads());
  }
#endif
  if (size <= 64) return ShortReverse<kFindZero>(original, size, to, lead_mask);
  return WordReverse<kFindZero>(original, size, to, lead_mask);
}

// The reversal by characters of original[0, size) into `to` (size >= 1) in
// the code page of `table`; the writer's form when `kWriting`. The reader's
// tells whether the bytes held a zero (the writer's does not look).
// `kVectors` false: by words alone, as where there are no vector registers.
template <bool kWriting, bool kVectors = true>
bool ReverseInto(const LeadTable& table, const char* original, std::size_t size, char* to) {
  constexpr bool kFindZero = !kWriting;
  // Copied out: stores through `to` could alias the table.
  const bool* lead = table.lead;
  const bool gbk_range = table.gbk_range;
  const bool none = table.none;
#if defined(QXVANT_TEXT_VECTORS)
  using GbkVectors = std::conditional_t<kVectors, GbkRangeVectorLeads, void>;
  using NoVectors = std::conditional_t<kVectors, NoVectorLeads, void>;
#else
  using GbkVectors = void;
  using NoVectors = void;
#endif
  Reversal seen;
  if (gbk_range) {
    seen = ReverseBySize<kFindZero, GbkVectors>(original, size, to, GbkRangeLeads());
  } else if (none) {
    seen = ReverseBySize<kFindZero, NoVectors>(original, size, to, NoLeads());
  } else {
    seen = ReverseBySize<kFindZero, void>(original, size, to, TableLeads{lead});
  }
  if (!seen.lone_lead || !kWriting || !lead[static_cast<uint8_t>(original[0])]) return seen.zero;
  // The text ends in a lone lead byte, which reversed would pair with its
  // neighbour. Taking the text's first byte alone may let every lead byte
  // after it have its trail byte; if it does not, no stored form reads back
  // as this text and the plain reversal stays. (A first byte that is no lead
  // byte is a character of its own anyway.)
  if (WalkReverse(original, size, to, lead, 1).lone_lead) WalkReverse(original, size, to, lead, 0);
  return seen.zero;
}

}  // namespace

CharReversal::CharReversal() : table_(&LeadBytes()) {}

bool CharReversal::Read(const char* stored, std::size_t size, char* text) const {
  return size == 0 || !ReverseInto<false>(*table_, stored, size, text);
}

void CharReversal::Write(const char* text, std::size_t size, char* stored) const {
  if (size != 0) ReverseInto<true>(*table_, text, size, stored);
}

bool ReadReversedCharsByWords(const char* stored, std::size_t size, char* text) {
  return size == 0 || !ReverseInto<false, false>(LeadBytes(), stored, size, text);
}

void WriteReversedCharsByWords(const char* text, std::size_t size, char* stored) {
  if (size != 0) ReverseInto<true, false>(LeadBytes(), text, size, stored);
}

void ReverseCharsInPlace(std::string& text) {
  if (text.empty()) return;
  const std::string original = text;
  CharReversal().Read(original.data(), original.size(), &text[0]);
}

bool ReadReversedChars(const char* stored, std::size_t size, std::string& text) {
  if (text.capacity() < size) {
    // Allocated at its exact size (growing would round it up): decoded texts
    // are kept, in the pipe store for one.
    text = std::string(size, '\0');
  } else {
    text.resize(size);
  }
  return ReadReversedChars(stored, size, &text[0]);
}

bool ReadReversedChars(const char* stored, std::size_t size, char* text) {
  return CharReversal().Read(stored, size, text);
}

void WriteReversedChars(const std::string& text, char* stored) {
  CharReversal().Write(text.data(), text.size(), stored);
}

std::string ReverseChars(const std::string& text) {
  std::string reversed(text.size(), '\0');
  if (!text.empty()) WriteReversedChars(text, &reversed[0]);
  return reversed;
}

std::size_t FindChar(const std::string& text, char c, std::size_t from) {
  // Walk from the start so that `from` inside a character cannot make a
  // trail byte look like `c`.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (pos >= from && length == 1 && text[pos] == c) return pos;
    pos += length;
  }
  return std::string::npos;
}

std::size_t FindLastChar(const std::string& text, char c) {
  std::size_t found = std::string::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && text[pos] == c) found = pos;
    pos += length;
  }
  return found;
}

std::size_t FindText(const std::string& text, const std::string& needle, std::size_t from) {
  if (from > text.size()) return std::string::npos;
  std::size_t pos = 0;
  while (pos < from) pos += CharLength(text, pos);
  for (; pos + needle.size() <= text.size(); pos += CharLength(text, pos)) {
    // A match must also end on a character boundary: its last byte may not
    // be the lead byte of a character that runs past it.
    if (text.compare(pos, needle.size(), needle) != 0) continue;
    std::size_t end = pos;
    while (end < pos + needle.size()) end += CharLength(text, end);
    if (end == pos + needle.size()) return pos;
  }
  return std::string::npos;
}

std::vector<std::string> SplitChars(const std::string& text, char c) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (length == 1 && text[pos] == c) {
      fields.push_back(text.substr(start, pos - start));
      start = pos + 1;
    }
    pos += length;
  }
  fields.push_back(text.substr(start));
  return fields;
}

int CompareTextByUnits(const std::string& a, const std::string& b) {
  // The code page is read once per comparison.
  const bool* lead = LeadBytes().lead;
  const auto unit_at = [lead](const std::string& text, std::size_t pos, std::size_t& length) {
    const uint32_t first = static_cast<uint8_t>(text[pos]);
    if (pos + 1 < text.size() && lead[first]) {
      length = 2;
      return (first << 8) | static_cast<uint8_t>(text[pos + 1]);
    }
    length = 1;
    return first;
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t length_a = 1;
    std::size_t length_b = 1;
    const uint32_t unit_a = unit_at(a, i, length_a);
    const uint32_t unit_b = unit_at(b, j, length_b);
    if (unit_a != unit_b) return unit_a < unit_b ? -1 : 1;
    i += length_a;
    j += length_b;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace platform
