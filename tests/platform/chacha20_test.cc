/*
 * Checks the key stream that ChaCha20Blocks writes against known answers. Stream allocates room
 * for the blocks asked for and has them filled, and Hex turns the bytes into text, so that a
 * mismatch prints readably. One test compares a single block, the other a run of three and then
 * two of those blocks fetched alone, which shows that the counter rises by one per block.
 */
#include "platform/chacha20.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes the high half of each byte first, in lower case like the expected texts: 0x4a gives "4a".
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::vector<uint8_t> Stream(const uint8_t* key, uint32_t counter, const uint8_t* nonce, std::size_t blocks) {
  std::vector<uint8_t> out(blocks * platform::kChaChaBlockSize);
  platform::ChaCha20Blocks(key, counter, nonce, blocks, out.data());
  return out;
}

// RFC 8439, 2.3.2: the key 00 01 .. 1f, the nonce 00 00 00 09 00 00 00 4a
// 00 00 00 00, block counter 1.
TEST(ChaCha20Test, GivesTheBlockOfTheRfcExample) {
  uint8_t key[platform::kChaChaKeySize];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  const uint8_t nonce[platform::kChaChaNonceSize] = {0, 0, 0, 9, 0, 0, 0, 0x4a, 0, 0, 0, 0};
  EXPECT_EQ(Hex(Stream(key, 1, nonce, 1)),
            "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
            "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e");
}

// Three blocks in a row from another key, nonce and counter, as an
// independent implementation (OpenSSL's, through Python's cryptography)
// gives them.
TEST(ChaCha20Test, GivesConsecutiveBlocksForTheFollowingCounters) {
  uint8_t key[platform::kChaChaKeySize];
  // The largest value is 7 * 31 + 3 = 220, so no key byte wraps.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(7 * i + 3);
  uint8_t nonce[platform::kChaChaNonceSize];
  for (int i = 0; i < 12; ++i) nonce[i] = static_cast<uint8_t>(0xA0 + 5 * i);
  const std::string expected =
      "ff9b00c910b9e699b280b8e12f2caddb28995417823d3487bc4077a7b48ca989"
      "9f5c49108082862638266514fb7237540ada3e96953f33aa3c2df5b77c1e8339"
      "ba7e39cb8b61deffcf784fa7591482a8d819182132c5f87fe13ab86ec965a8bb"
      "ceb3e7cb9c3ad58d63a2abf8c5470e343c152c70067ffb978285513af1af1037"
      "24daa770579f8d2e76f57274f9638b2917b81989ef2c18d66e0ee9d2bfd5d3f2"
      "5f8f085bc9f8aef7efd8a053432572bd1b245287055a32336b2867decd046290";
  EXPECT_EQ(Hex(Stream(key, 41, nonce, 3)), expected);
  // Block by block, the same bytes.
  EXPECT_EQ(Hex(Stream(key, 42, nonce, 1)), expected.substr(128, 128));
  // A block is 64 bytes or 128 hex digits, so counter 43, two after 41, starts at digit 2 * 128 =
  // 256.
  EXPECT_EQ(Hex(Stream(key, 43, nonce, 1)), expected.substr(256, 128));
}

}  // namespace
