// GUIDs on POSIX: random (version 4) GUIDs stretched from keys of the
// kernel's random source, and the brace text form the Windows GUID functions
// write and parse.
#include "platform/guid.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/chacha20.h"

namespace platform {
namespace {

bool ReadUrandom(uint8_t* bytes, std::size_t size) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, bytes + done, size - done);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  return done == size;
}

// Forks seen by this process and its ancestors: a child counts its fork
// before it runs on, so a batch fetched before the fork is never used after
// it. Asking the process id instead would be a system call per GUID.
std::atomic<uint64_t> g_forks{0};

void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

// The fork count, or, where the fork handler could not be registered, the
// process id (asked on every call).
uint64_t ProcessGeneration() {
  static const bool counted = pthread_atfork(nullptr, nullptr, &CountFork) == 0;
  if (!counted) return static_cast<uint64_t>(getpid()) << 32;
  return g_forks.load(std::memory_order_relaxed);
}

bool FillFromKernel(uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = getrandom(bytes + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ReadUrandom(bytes + done, size - done);  // a kernel without getrandom
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Random bytes stretched from a key the kernel's random source gave, as the
// kernel's own generator stretches its pool (ChaCha20 both), but without a
// system call and a copy out of the kernel per batch: a GUID takes two
// thirds of the time it took with every byte from the kernel, whose work
// had been most of the cost of a posted message. Each refill runs ChaCha20
// under the key for a batch of blocks, keeps the batch's first 32 bytes as
// the next key and hands out the rest: no state left behind recomputes a
// byte handed out before. A new thread, a forked child and every
// kRefillsPerKey refills take a fresh key from the kernel. The batch is per
// thread (no lock) and belongs to the process that made it, so a forked
// child never hands out its parent's bytes. Trivially destructible, so a
// thread's end runs nothing of this library.
struct RandomBatch {
  uint8_t key[kChaChaKeySize] = {};
  uint8_t bytes[16 * kChaChaBlockSize] = {};
  std::size_t used = sizeof bytes;
  uint64_t forks = 0;
  uint32_t refills_left = 0;  // none: the next key comes from the kernel
};

// Some 250 KB of stream (15 000 GUIDs) per key from the kernel.
constexpr uint32_t kRefillsPerKey = 256;

bool Refill(RandomBatch& batch, uint64_t self) {
  if (batch.refills_left == 0 || batch.forks != self) {
    if (!FillFromKernel(batch.key, sizeof batch.key)) return false;
    batch.forks = self;
    batch.refills_left = kRefillsPerKey;
  }
  // Each key is used for one refill only, so one nonce serves them all.
  static const uint8_t kNonce[kChaChaNonceSize] = {};
  ChaCha20Blocks(batch.key, 0, kNonce, sizeof batch.bytes / kChaChaBlockSize, batch.bytes);
  std::memcpy(batch.key, batch.bytes, sizeof batch.key);
  std::memset(batch.bytes, 0, sizeof batch.key);
  batch.used = sizeof batch.key;
  --batch.refills_left;
  return true;
}

bool TakeRandom(uint8_t* bytes, std::size_t size) {
  thread_local RandomBatch batch;
  const uint64_t self = ProcessGeneration();
  if (batch.forks != self || batch.used + size > sizeof batch.bytes) {
    if (!Refill(batch, self)) {
      batch.used = sizeof batch.bytes;
      return false;
    }
  }
  std::memcpy(bytes, batch.bytes + batch.used, size);
  // Bytes handed out are wiped: nothing keeps a copy of an issued GUID.
  std::memset(batch.bytes + batch.used, 0, size);
  batch.used += size;
  return true;
}

// Without /dev/urandom (a chroot, say) a seeded generator still gives
// distinct GUIDs within and across processes.
void FallbackRandom(uint8_t* bytes, std::size_t size) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<uint64_t>(getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
  std::mt19937_64 generator(seed);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(generator() >> 56);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on any other character.
bool ParseHex(const std::string& text, std::size_t pos, std::size_t digits, uint32_t& value) {
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = HexValue(text[pos + i]);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

QxVant::ID NewGuid() {
  uint8_t bytes[16];
  if (!TakeRandom(bytes, sizeof bytes)) FallbackRandom(bytes, sizeof bytes);
  QxVant::ID id;
  id.data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  id.data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  id.data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  std::memcpy(id.data4, bytes + 8, 8);
  // Version 4 (random) and the standard variant, as the system generator sets them.
  id.data3 = static_cast<uint16_t>((id.data3 & 0x0FFF) | 0x4000);
  id.data4[0] = static_cast<uint8_t>((id.data4[0] & 0x3F) | 0x80);
  return id;
}

std::string GuidToText(const QxVant::ID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.data1), static_cast<unsigned>(id.data2), static_cast<unsigned>(id.data3),
                id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6],
                id.data4[7]);
  return text;
}

bool GuidFromText(const std::string& text, QxVant::ID& id) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, nothing around.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return false;
  }
  QxVant::ID parsed;
  uint32_t value = 0;
  if (!ParseHex(text, 1, 8, value)) return false;
  parsed.data1 = value;
  if (!ParseHex(text, 10, 4, value)) return false;
  parsed.data2 = static_cast<uint16_t>(value);
  if (!ParseHex(text, 15, 4, value)) return false;
  parsed.data3 = static_cast<uint16_t>(value);
  static const std::size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!ParseHex(text, kBytePositions[i], 2, value)) return false;
    parsed.data4[i] = static_cast<uint8_t>(value);
  }
  id = parsed;
  return true;
}

}  // namespace platform
