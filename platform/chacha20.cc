/*
 * Key, counter and nonce fill a sixteen-word state; each block changes only the counter word,
 * scrambles a copy and stores it as bytes, so no block depends on another.
 */
#include "platform/chacha20.h"

namespace platform {
namespace {

// n must be 1 to 31: n = 0 would shift by 32, which is undefined.
inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void QuarterRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
  a += b;
  d = Rotate(d ^ a, 16);
  c += d;
  b = Rotate(b ^ c, 12);
  a += b;
  d = Rotate(d ^ a, 8);
  c += d;
  b = Rotate(b ^ c, 7);
}

inline uint32_t LoadLittle(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreLittle(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void ChaCha20Blocks(const uint8_t key[kChaChaKeySize], uint32_t counter, const uint8_t nonce[kChaChaNonceSize],
                    std::size_t blocks, uint8_t* out) {
  // "expand 32-byte k"
  uint32_t input[16] = {0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u};
  for (int i = 0; i < 8; ++i) input[4 + i] = LoadLittle(key + 4 * i);
  for (int i = 0; i < 3; ++i) input[13 + i] = LoadLittle(nonce + 4 * i);
  for (std::size_t block = 0; block < blocks; ++block) {
    // Wraps modulo 2^32: from 0xFFFFFFFF the second block gets 0, with no carry into the nonce.
    input[12] = counter + static_cast<uint32_t>(block);
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = input[i];
    for (int round = 0; round < 10; ++round) {
      QuarterRound(x[0], x[4], x[8], x[12]);
      QuarterRound(x[1], x[5], x[9], x[13]);
      QuarterRound(x[2], x[6], x[10], x[14]);
      QuarterRound(x[3], x[7], x[11], x[15]);
      // The four calls above mix the state's columns, these its diagonals; ten passes make twenty
      // rounds.
      QuarterRound(x[0], x[5], x[10], x[15]);
      QuarterRound(x[1], x[6], x[11], x[12]);
      QuarterRound(x[2], x[7], x[8], x[13]);
      QuarterRound(x[3], x[4], x[9], x[14]);
    }
    // The rounds alone can be run backwards; adding the input words stops the output from giving
    // back the key.
    for (int i = 0; i < 16; ++i) StoreLittle(x[i] + input[i], out + kChaChaBlockSize * block + 4 * i);
  }
}

}  // namespace platform
