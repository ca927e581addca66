/*
 * Checks an in-process mutex with timed waits, its scope guard, and a lock found by name that also
 * works between processes. Usually one side holds the lock while a fresh thread or a helper
 * process asks for it, so that neither thread nor object ownership can grant it by accident. The
 * helper reports through its exit code: 0 when it got the lock, 1 when it was refused. Promises,
 * flags and marker files put the steps in order before a result is checked. Outside Windows,
 * further tests look at the file behind a named lock.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/guid.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::NamedMutex;
using platform::TimedLock;
using platform::TimedMutex;
using test_support::ChildProcess;
using test_support::WaitForFile;

// Runs `body` on another thread and returns its answer.
template <typename F>
bool OnOtherThread(F body) {
  // The async policy forces a new thread. A deferred call would run `body` on the caller, which
  // may already own the mutex and would be let in again.
  return std::async(std::launch::async, body).get();
}

// The second process of these tests.
constexpr const char* kLockHolder = "platform_lock_holder";

// A name no other test (nor a parallel run) uses.
std::string UniqueName(const std::string& what) {
  return "qxvant-test-" + what + "-" + platform::GuidToText(platform::NewGuid());
}

TEST(TimedMutexTest, ExcludesOtherThreadsUntilUnlocked) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(30); }));
  mutex.Unlock();
  EXPECT_TRUE(OnOtherThread([&] {
    const bool taken = mutex.Lock(0);
    // The thread that took the lock has to give it back itself, because an Unlock from any other
    // thread does nothing.
    if (taken) mutex.Unlock();
    return taken;
  }));
}

TEST(TimedMutexTest, WaiterGetsTheLockWhenReleasedWithinItsTimeout) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  std::atomic<bool> waiting{false};
  auto waiter = std::async(std::launch::async, [&] {
    // Set just before the call to Lock, so it shows that the thread is running, not that it is
    // already waiting.
    waiting = true;
    const bool taken = mutex.Lock(10000);
    if (taken) mutex.Unlock();
    return taken;
  });
  while (!waiting) platform::SleepMs(1);
  // Gives the waiter time to go to sleep inside Lock. Without the pause the Unlock could come
  // first, and the test would pass without a wake-up ever happening.
  platform::SleepMs(20);
  mutex.Unlock();
  EXPECT_TRUE(waiter.get());
}

TEST(TimedMutexTest, OwnerMayTakeItAgainAndNeedsAnUnlockForEach) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  ASSERT_TRUE(mutex.Lock(0));
  mutex.Unlock();
  // Two locks less one unlock leave one still owed, so another thread is refused until the second
  // Unlock.
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  mutex.Unlock();
  EXPECT_TRUE(OnOtherThread([&] {
    const bool taken = mutex.Lock(0);
    if (taken) mutex.Unlock();
    return taken;
  }));
}

TEST(TimedMutexTest, UnlockByAThreadThatDoesNotOwnItDoesNothing) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  OnOtherThread([&] {
    mutex.Unlock();
    return true;
  });
  // Still refused: the stranger's Unlock must neither free the mutex nor lower the owner's count.
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  mutex.Unlock();
}

TEST(TimedMutexTest, TimedLockHoldsForItsScopeOnlyWhenItGotTheLock) {
  TimedMutex mutex;
  {
    TimedLock lock(mutex, 0);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(OnOtherThread([&] {
      // Gives up after 10 ms because the outer guard holds the mutex throughout; held() is then
      // false.
      TimedLock other(mutex, 10);
      return other.held();
    }));
  }
  EXPECT_TRUE(OnOtherThread([&] {
    TimedLock other(mutex, 0);
    return other.held();
  }));
}

// Many threads taking it in turn: each gets it within its timeout (no
// release is missed by a sleeping waiter) and never two at once.
TEST(TimedMutexTest, ContendedLocksAreAllGrantedOneAtATime) {
  TimedMutex mutex;
  constexpr int kThreads = 8;
  constexpr int kRounds = 5000;
  std::atomic<int> inside{0};
  std::atomic<int> refused{0};
  std::atomic<int> overlaps{0};
  // Deliberately a plain long: if two threads were ever inside together, an increment could be
  // lost and the total would fall short of 8 * 5000 = 40000.
  long counter = 0;  // guarded by `mutex` alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!mutex.Lock(10000)) {
          ++refused;
          // A refused round must skip the Unlock and the counting, since this thread owns nothing.
          continue;
        }
        // fetch_add returns the value before the addition, so anything but 0 means another thread
        // is inside at the same moment.
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        if (i % 64 == 0) std::this_thread::yield();  // let waiters fall asleep now and then
        // Has to come before Unlock; otherwise the next owner could still see 1 and report an
        // overlap that never happened.
        inside.fetch_sub(1);
        mutex.Unlock();
      }
    });
  }
  // The joins also make the plain counter readable here without the mutex.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

TEST(NamedMutexTest, TwoObjectsOfOneNameExcludeEachOther) {
  const std::string name = UniqueName("pair");
  NamedMutex first(name);
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(first.TryLock(0));
  EXPECT_TRUE(first.TryLock(0)) << "a holder asking again keeps the lock";
  {
    NamedMutex same_thread(name);
    // The refused object is destroyed at the end of this block, and the check after it shows that
    // this does not free the lock held by `first`.
    EXPECT_FALSE(same_thread.TryLock(0)) << "another object on the holder's thread";
  }
  EXPECT_FALSE(OnOtherThread([&] {
    NamedMutex second(name);
    return second.TryLock(20);
  }));
  // One Unlock is enough after two successful TryLock calls, unlike TimedMutex, which counts them.
  first.Unlock();
  EXPECT_TRUE(OnOtherThread([&] {
    NamedMutex second(name);
    return second.TryLock(0);
  }));
}

TEST(NamedMutexTest, DestructionReleasesTheLock) {
  const std::string name = UniqueName("scope");
  {
    NamedMutex holder(name);
    ASSERT_TRUE(holder.TryLock(0));
  }
  // The holder never called Unlock, so only its destructor can have freed the name.
  EXPECT_TRUE(OnOtherThread([&] {
    NamedMutex next(name);
    return next.TryLock(0);
  }));
}

TEST(NamedMutexTest, NamesAreKeptApartExactly) {
  // Names that a file system would make equal are still different locks.
  const std::string base = UniqueName("chars");
  NamedMutex slash(base + "a/b:*?");
  ASSERT_TRUE(slash.valid());
  ASSERT_TRUE(slash.TryLock(0));
  EXPECT_TRUE(OnOtherThread([&] {
    NamedMutex underscore(base + "a_b____");
    return underscore.valid() && underscore.TryLock(0);
  }));
  // The exact name is refused, which shows that the lock above really excludes others and that
  // only the differing name was let through.
  EXPECT_FALSE(OnOtherThread([&] {
    NamedMutex same(base + "a/b:*?");
    return same.TryLock(0);
  }));
  slash.Unlock();
}

TEST(NamedMutexTest, AnotherProcessCannotTakeItWhileThisOneHoldsIt) {
  const std::string name = UniqueName("held-here");
  NamedMutex mine(name);
  ASSERT_TRUE(mine.TryLock(0));
  {
    ChildProcess child(kLockHolder);
    ASSERT_TRUE(child.Start({"try", name, "50"}));
    // The helper's 50 ms attempt fails and it exits with 1. The 30 s limit only bounds a hung
    // helper, whose -1 would match neither expected code.
    EXPECT_EQ(child.Wait(30000), 1);
  }
  mine.Unlock();
  ChildProcess child(kLockHolder);
  ASSERT_TRUE(child.Start({"try", name, "5000"}));
  EXPECT_EQ(child.Wait(30000), 0);
}

// The lock belongs to the object, not to the thread that took it: an Unlock
// on another thread releases it, and the end of the thread that took it
// does not.
TEST(NamedMutexTest, UnlockOnAnotherThreadReleasesTheLock) {
  const std::string name = UniqueName("unlock-elsewhere");
  NamedMutex mine(name);
  std::promise<void> taken;
  std::promise<void> finish;
  std::thread taker([&] {
    EXPECT_TRUE(mine.TryLock(0));
    taken.set_value();
    // Keeps the taking thread alive, so that the lock can only have been freed by the Unlock and
    // not by the thread's end.
    finish.get_future().wait();  // still running while the lock is let go
  });
  // The Unlock must not run before the other thread has taken the lock.
  taken.get_future().wait();
  mine.Unlock();
  {
    ChildProcess child(kLockHolder);
    ASSERT_TRUE(child.Start({"try", name, "5000"}));
    EXPECT_EQ(child.Wait(30000), 0);
  }
  // Must come before join, or both threads would wait for each other forever.
  finish.set_value();
  taker.join();
}

TEST(NamedMutexTest, TheEndOfTheThreadThatTookItDoesNotReleaseIt) {
  const std::string name = UniqueName("taker-ended");
  NamedMutex mine(name);
  // The join returns only when the taking thread has ended, so the helper is asked after that.
  std::thread([&] { EXPECT_TRUE(mine.TryLock(0)); }).join();
  {
    ChildProcess child(kLockHolder);
    ASSERT_TRUE(child.Start({"try", name, "50"}));
    EXPECT_EQ(child.Wait(30000), 1);
  }
  EXPECT_TRUE(mine.TryLock(0)) << "still held by this object";
  mine.Unlock();
  ChildProcess child(kLockHolder);
  ASSERT_TRUE(child.Start({"try", name, "5000"}));
  EXPECT_EQ(child.Wait(30000), 0);
}

// Lets a helper process hold the lock from the start of a test. The order of the fields matters:
// the file names are built from dir_, and child_ comes last, so it is destroyed first and its
// process is gone before the folder object.
class HeldByChildTest : public ::testing::Test {
 protected:
  void StartHolder() {
    ASSERT_TRUE(child_.Start({"hold", name_, ready_, release_}));
    // The ready file is the helper's sign that it holds the lock; without this wait the test could
    // take the lock first.
    ASSERT_TRUE(WaitForFile(ready_, 20000)) << "the helper did not take the lock";
  }

  test_support::TempDir dir_;
  const std::string name_ = UniqueName("held-there");
  const std::string ready_ = dir_.File("ready");
  const std::string release_ = dir_.File("release");
  ChildProcess child_{kLockHolder};
};

TEST_F(HeldByChildTest, FreeAgainOnceTheHolderReleasesIt) {
  StartHolder();
  NamedMutex mine(name_);
  EXPECT_FALSE(mine.TryLock(50));
  // The appearance of this file tells the helper to let go and exit with 0.
  test_support::WriteFileBytes(release_, "go");
  EXPECT_EQ(child_.Wait(30000), 0);
  EXPECT_TRUE(mine.TryLock(5000));
}

TEST_F(HeldByChildTest, FreeAgainWhenTheHolderIsKilled) {
  StartHolder();
  NamedMutex mine(name_);
  EXPECT_FALSE(mine.TryLock(50));
  child_.Kill();
  // The killed helper had no chance to release anything, so the lock must come free through its
  // end alone; the 5 s allow for that to take a moment.
  EXPECT_TRUE(mine.TryLock(5000));
}

#ifndef _WIN32
// The lock files behind the machine-wide locks: one for every user of the
// machine, never reached through a link, gone with the last object.
class LockFileTest : public ::testing::Test {
 protected:
  const std::string name_ = UniqueName("file");
  const std::string path_ = platform::NamedMutexFile(name_);
  test_support::TempDir dir_;
};

TEST_F(LockFileTest, SharedByEveryUserAndRemovedWithTheLastObject) {
  // Under this umask a plain creation with mode 0666 would give 0600 and shut out other users, so
  // the mode check below fails if the umask has its way.
  const mode_t old_mask = umask(077);
  {
    NamedMutex first(name_);
    umask(old_mask);
    ASSERT_TRUE(first.valid());
    struct stat info {};
    // lstat looks at the entry itself, so a link would not pass for the regular file it points to.
    ASSERT_EQ(lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666u) << "readable and writable by all, whatever the umask";
    EXPECT_EQ(path_.compare(0, 5, "/tmp/"), 0) << "the same folder for every user";
    NamedMutex second(name_);
    ASSERT_TRUE(second.TryLock(0));
  }
  umask(old_mask);
  EXPECT_FALSE(test_support::FileExists(path_)) << "left behind";
}

TEST_F(LockFileTest, PlantedLinkIsNeverFollowed) {
  const std::string target = dir_.File("made-through-the-link");
  // The target does not exist. An open that followed the link and created the file would leave it
  // there, which the check after the block would notice.
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
  {
    NamedMutex mutex(name_);
    EXPECT_FALSE(mutex.valid());
    EXPECT_FALSE(mutex.TryLock(10));
  }
  EXPECT_FALSE(test_support::FileExists(target));
  unlink(path_.c_str());
}

TEST_F(LockFileTest, PlantedFifoNeitherBlocksNorLocks) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0666), 0);
  // Opening a FIFO for one direction can block until the other end is opened, so the attempt runs
  // on its own thread and the test waits at most 10 s.
  auto opened = std::async(std::launch::async, [this] {
    NamedMutex mutex(name_);
    return mutex.TryLock(10);
  });
  ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "open blocked";
  EXPECT_FALSE(opened.get());
  unlink(path_.c_str());
}

TEST_F(LockFileTest, ReadOnlyFileStillLocks) {
  test_support::WriteFileBytes(path_, "");
  // With mode 0444 an ordinary user cannot open the file for writing, so the lock has to work
  // through a read-only open.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  NamedMutex mine(name_);
  ASSERT_TRUE(mine.TryLock(0));
  EXPECT_FALSE(OnOtherThread([&] {
    NamedMutex other(name_);
    return other.TryLock(0);
  }));
}

TEST_F(LockFileTest, AnObjectWhoseFileWasRemovedMovesToTheNewOne) {
  NamedMutex early(name_);  // opened, not held
  {
    NamedMutex passing(name_);
    ASSERT_TRUE(passing.TryLock(0));
  }  // the last holder removes the file
  EXPECT_FALSE(test_support::FileExists(path_));
  // The file that `early` opened is no longer at the path. Locking that one would not exclude a
  // newcomer, who would create a fresh file, so TryLock has to end up on a file at the path.
  ASSERT_TRUE(early.TryLock(0));
  EXPECT_TRUE(test_support::FileExists(path_));
  EXPECT_FALSE(OnOtherThread([&] {
    NamedMutex late(name_);
    return late.TryLock(0);
  })) << "the early and a late object share one lock again";
}
#endif

}  // namespace
