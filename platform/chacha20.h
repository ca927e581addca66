// ChaCha20's block function (RFC 8439, section 2.3): 64 bytes of key stream
// from a 256-bit key, a 32-bit block counter and a 96-bit nonce. The POSIX
// GUIDs stretch a key from the kernel's random source with it, as the
// kernel's own generator does, instead of asking the kernel for every byte.
#ifndef QXVANT_PLATFORM_CHACHA20_H_
#define QXVANT_PLATFORM_CHACHA20_H_

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::size_t kChaChaKeySize = 32;
constexpr std::size_t kChaChaNonceSize = 12;
constexpr std::size_t kChaChaBlockSize = 64;

// Writes `blocks` consecutive blocks of key stream, counters `counter`,
// `counter` + 1, ..., to `out` (blocks * 64 bytes). Key and nonce are byte
// strings, read as little-endian words as the RFC does.
void ChaCha20Blocks(const uint8_t key[kChaChaKeySize], uint32_t counter, const uint8_t nonce[kChaChaNonceSize],
                    std::size_t blocks, uint8_t* out);

}  // namespace platform

#endif  // QXVANT_PLATFORM_CHACHA20_H_
