// Helpers of the data block tests: byte arrays written as hex lists, and the
// encoded forms of the empty text and the empty record.
#ifndef QXVANT_TESTS_DATABLOCK_BLOCK_BYTES_H_
#define QXVANT_TESTS_DATABLOCK_BLOCK_BYTES_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace datablock_test {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Int(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return B({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
            static_cast<int>(u >> 24)});
}

// The encoded form of a single-byte text (stored reversed, zero-terminated).
inline Bytes Str(const std::string& reversed_payload) {
  Bytes out = Cat({B({0}), Int(static_cast<int32_t>(reversed_payload.size() + 1))});
  out.insert(out.end(), reversed_payload.begin(), reversed_payload.end());
  out.push_back(0);
  return out;
}

inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// The encoded empty text: flag 0, length 1, the terminating zero.
inline const Bytes kEmptyString = B({0, 1, 0, 0, 0, 0});

// An encoded DataBinExtention with a zero id, empty caption and type and
// number 0, up to (not including) its block count.
inline Bytes RecordHead() { return Cat({Zeros(16), kEmptyString, kEmptyString, Int(0)}); }

// That record without blocks or children.
inline const Bytes kEmptyRecord = Cat({RecordHead(), Int(0), Int(0)});

}  // namespace datablock_test

#endif  // QXVANT_TESTS_DATABLOCK_BLOCK_BYTES_H_
