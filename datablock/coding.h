// Fixed-width little-endian codec: the handful of byte-order primitives every
// data block encoding is written with. Values are stored unaligned; a host of
// either byte order produces and reads the same bytes.
//
// Pure functions on caller buffers; thread-safe.
#ifndef QXVANT_DATABLOCK_CODING_H_
#define QXVANT_DATABLOCK_CODING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace datablock {
namespace coding {

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndianHost = false;
#else
constexpr bool kLittleEndianHost = true;  // x86, ARM little-endian, MSVC targets
#endif

inline void EncodeFixed16(uint8_t* dst, uint16_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
  dst[2] = static_cast<uint8_t>(value >> 16);
  dst[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
  return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
         (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

inline void EncodeFixed64(uint8_t* dst, uint64_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
  EncodeFixed32(dst + 4, static_cast<uint32_t>(value >> 32));
}

inline uint64_t DecodeFixed64(const uint8_t* src) {
  return static_cast<uint64_t>(DecodeFixed32(src)) | (static_cast<uint64_t>(DecodeFixed32(src + 4)) << 32);
}

// Two's complement: the bit pattern is the unsigned one.
inline void EncodeInt32(uint8_t* dst, int32_t value) { EncodeFixed32(dst, static_cast<uint32_t>(value)); }
inline int32_t DecodeInt32(const uint8_t* src) { return static_cast<int32_t>(DecodeFixed32(src)); }

// The same bits seen as another type of the same width.
template <typename To, typename From>
inline To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the width");
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// IEEE 754 images, moved through the integer of the same width.
inline void EncodeDouble(uint8_t* dst, double value) { EncodeFixed64(dst, BitCast<uint64_t>(value)); }
inline double DecodeDouble(const uint8_t* src) { return BitCast<double>(DecodeFixed64(src)); }
inline void EncodeFloat(uint8_t* dst, float value) { EncodeFixed32(dst, BitCast<uint32_t>(value)); }
inline float DecodeFloat(const uint8_t* src) { return BitCast<float>(DecodeFixed32(src)); }

// Copies `count` words of `Width` bytes with every word's bytes reversed:
// the conversion between host order and block order on a big-endian host.
template <std::size_t Width>
void CopySwappedWords(uint8_t* dst, const uint8_t* src, std::size_t count) {
  for (std::size_t w = 0; w < count; ++w, dst += Width, src += Width) {
    for (std::size_t b = 0; b < Width; ++b) dst[b] = src[Width - 1 - b];
  }
}

// Copies `count` words of `Width` bytes between host order and block
// (little-endian) order. Symmetric, so it serves both directions; on a
// little-endian host it is one memcpy.
template <std::size_t Width>
void CopyLittleEndianWords(uint8_t* dst, const uint8_t* src, std::size_t count) {
  if (kLittleEndianHost) {
    if (count != 0) std::memcpy(dst, src, count * Width);
  } else {
    CopySwappedWords<Width>(dst, src, count);
  }
}

}  // namespace coding
}  // namespace datablock

#endif  // QXVANT_DATABLOCK_CODING_H_
