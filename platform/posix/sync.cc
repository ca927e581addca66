// Named locks on POSIX (TimedMutex is platform/timed_mutex.cc).
//
// NamedMutex is an flock() on a lock file named after the mutex. flock
// belongs to the open file description, so every object opens the file
// itself: two objects exclude each other even within one process, and the
// kernel drops the lock when the holding process ends, however it ends.
//
// The lock is machine-wide: the file lives in /tmp for every user and is
// readable and writable by all (opened read-only where another user's file
// cannot be written; flock needs no write access). It is opened without
// following links and only as a regular file, so a planted link or FIFO
// never redirects or blocks the open. The last object to go removes the
// file, under the lock; a holder that took the lock on a file removed in
// the meantime opens the new one and tries again.
#include "platform/sync.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// The same folder for every user and process of the machine.
constexpr char kLockDirectory[] = "/tmp";
constexpr mode_t kLockFileMode = 0666;

// A file name for any mutex name: safe characters are kept, the others
// become '_', and a hash of the exact name keeps "a/b" and "a_b" apart.
std::string LockFileName(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  std::string safe;
  for (char c : name) {
    hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
    if (safe.size() < 96) safe.push_back(keep ? c : '_');
  }
  static const char kHex[] = "0123456789abcdef";
  std::string suffix;
  for (int shift = 60; shift >= 0; shift -= 4) suffix.push_back(kHex[(hash >> shift) & 0xF]);
  return "qxvant-mutex-" + safe + "-" + suffix + ".lock";
}

// Opens the lock file at `path` as a regular file, never through a link and
// never blocking (a FIFO planted there would block a plain open); -1 when
// it cannot be had.
int OpenLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLockFileMode);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    // Another user's file that this one may not write: a read-only open
    // still takes the lock.
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  // The creator's umask must not keep other users out; only the owner may
  // change the mode, which is all that is needed.
  if (info.st_uid == geteuid() && (info.st_mode & 0777) != kLockFileMode) fchmod(fd, kLockFileMode);
  return fd;
}

// True when `fd` is still the file at `path` (not removed or replaced).
bool IsFileAtPath(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat at_path {};
  if (fstat(fd, &open_file) != 0 || lstat(path.c_str(), &at_path) != 0) return false;
  return open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino;
}

}  // namespace

std::string NamedMutexFile(const std::string& name) { return std::string(kLockDirectory) + "/" + LockFileName(name); }

struct NamedMutex::Impl {
  std::string path;
  int fd = -1;
  bool held = false;
};

NamedMutex::NamedMutex(const std::string& name) : impl_(new Impl) {
  impl_->path = NamedMutexFile(name);
  // O_CLOEXEC: a program started by the holder must not inherit the lock.
  impl_->fd = OpenLockFile(impl_->path);
}

NamedMutex::~NamedMutex() {
  if (impl_->fd < 0) return;
  // Removed only under the lock, and only while it is still this file: an
  // object that opened it before then finds it gone when it takes the lock
  // and moves to the new file. A file that another user owns stays.
  if (impl_->held || flock(impl_->fd, LOCK_EX | LOCK_NB) == 0) {
    if (IsFileAtPath(impl_->fd, impl_->path)) unlink(impl_->path.c_str());
    flock(impl_->fd, LOCK_UN);
  }
  close(impl_->fd);
}

bool NamedMutex::TryLock(uint32_t timeout_ms) {
  if (impl_->held) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (impl_->fd < 0) impl_->fd = OpenLockFile(impl_->path);
    if (impl_->fd < 0) return false;
    if (flock(impl_->fd, LOCK_EX | LOCK_NB) == 0) {
      if (IsFileAtPath(impl_->fd, impl_->path)) {
        impl_->held = true;
        return true;
      }
      // The last object of another holder removed this file: the lock now
      // lives in a new one.
      close(impl_->fd);
      impl_->fd = OpenLockFile(impl_->path);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    // flock cannot wait with a timeout: poll in short steps.
    const auto now = std::chrono::steady_clock::now();
    if (timeout_ms != kWaitForever && now >= deadline) return false;
    auto step = std::chrono::milliseconds(5);
    if (timeout_ms != kWaitForever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                        std::chrono::milliseconds(1);
      if (left < step) step = left;
    }
    std::this_thread::sleep_for(step);
  }
}

void NamedMutex::Unlock() {
  if (!impl_->held) return;
  flock(impl_->fd, LOCK_UN);
  impl_->held = false;
}

bool NamedMutex::valid() const { return impl_->fd >= 0; }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
