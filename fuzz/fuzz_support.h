// What every fuzz target shares: a check that aborts (so the fuzzer keeps
// the input that broke it), a meter of the largest allocation made while a
// decoder runs, and the stable-encoding check of a decoder and its encoder.
#ifndef QXVANT_FUZZ_FUZZ_SUPPORT_H_
#define QXVANT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/allocation_meter.h"

#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzz {

// The largest single allocation made on this thread while a meter lives.
using qxvant_test::AllocationMeter;

// Decoding `size` bytes may allocate a few times their size (a container
// doubling as it grows; `per_byte` for a reader that keeps a record per
// line), never what a count inside them claims.
inline bool AllocationFits(std::size_t largest, std::size_t size, std::size_t per_byte = 8) {
  return largest <= per_byte * size + 4096;
}

// Decode D, encode E: whatever decodes must encode, and the encoding must
// decode to a value that encodes to the very same bytes (nothing changes
// across decode, encode, decode).
template <typename T, typename Decode, typename Encode>
bool CheckStableEncoding(const uint8_t* data, std::size_t size, Decode&& decode, Encode&& encode) {
  const std::vector<uint8_t> input(data, data + size);
  T first{};
  bool decoded = false;
  {
    AllocationMeter meter;
    decoded = decode(input, first);
    FUZZ_CHECK(AllocationFits(meter.Largest(), size));
  }
  if (!decoded) return false;
  std::vector<uint8_t> once;
  FUZZ_CHECK(encode(first, once));
  T second{};
  FUZZ_CHECK(decode(once, second));
  std::vector<uint8_t> twice;
  FUZZ_CHECK(encode(second, twice));
  FUZZ_CHECK(once == twice);
  return true;
}

}  // namespace fuzz

#endif  // QXVANT_FUZZ_FUZZ_SUPPORT_H_
