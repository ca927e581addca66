// The second process of the machine-wide lock tests.
//
//   platform_lock_holder hold NAME READY_FILE RELEASE_FILE
//     takes the lock NAME (waiting up to 10 s), then creates READY_FILE and
//     holds the lock until RELEASE_FILE appears (at most 60 s); exit 0, or 1
//     when the lock could not be had.
//   platform_lock_holder try NAME TIMEOUT_MS
//     exit 0 when the lock could be had within TIMEOUT_MS, else 1.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/sync.h"

namespace {

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The ready file appears whole: written beside, then renamed.
void Announce(const std::string& path) {
  const std::string temporary = path + ".part";
  { std::ofstream(temporary) << "locked\n"; }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "hold") {
    platform::NamedMutex mutex(argv[2]);
    if (!mutex.TryLock(10000)) return 1;
    Announce(argv[3]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(argv[4]) && std::chrono::steady_clock::now() < deadline) platform::SleepMs(5);
    mutex.Unlock();
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "try") {
    platform::NamedMutex mutex(argv[2]);
    const auto timeout = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    return mutex.TryLock(timeout) ? 0 : 1;
  }
  return 2;
}
