#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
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
    if (taken) mutex.Unlock();
    return taken;
  }));
}

TEST(TimedMutexTest, WaiterGetsTheLockWhenReleasedWithinItsTimeout) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  std::atomic<bool> waiting{false};
  auto waiter = std::async(std::launch::async, [&] {
    waiting = true;
    const bool taken = mutex.Lock(10000);
    if (taken) mutex.Unlock();
    return taken;
  });
  while (!waiting) platform::SleepMs(1);
  platform::SleepMs(20);
  mutex.Unlock();
  EXPECT_TRUE(waiter.get());
}

TEST(TimedMutexTest, OwnerMayTakeItAgainAndNeedsAnUnlockForEach) {
  TimedMutex mutex;
  ASSERT_TRUE(mutex.Lock(0));
  ASSERT_TRUE(mutex.Lock(0));
  mutex.Unlock();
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
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  mutex.Unlock();
}

TEST(TimedMutexTest, TimedLockHoldsForItsScopeOnlyWhenItGotTheLock) {
  TimedMutex mutex;
  {
    TimedLock lock(mutex, 0);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(OnOtherThread([&] {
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
  long counter = 0;  // guarded by `mutex` alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!mutex.Lock(10000)) {
          ++refused;
          continue;
        }
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        if (i % 64 == 0) std::this_thread::yield();  // let waiters fall asleep now and then
        inside.fetch_sub(1);
        mutex.Unlock();
      }
    });
  }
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
    EXPECT_FALSE(same_thread.TryLock(0)) << "another object on the holder's thread";
  }
  EXPECT_FALSE(OnOtherThread([&] {
    NamedMutex second(name);
    return second.TryLock(20);
  }));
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
    EXPECT_EQ(child.Wait(30000), 1);
  }
  mine.Unlock();
  ChildProcess child(kLockHolder);
  ASSERT_TRUE(child.Start({"try", name, "5000"}));
  EXPECT_EQ(child.Wait(30000), 0);
}

class HeldByChildTest : public ::testing::Test {
 protected:
  void StartHolder() {
    ASSERT_TRUE(child_.Start({"hold", name_, ready_, release_}));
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
  test_support::WriteFileBytes(release_, "go");
  EXPECT_EQ(child_.Wait(30000), 0);
  EXPECT_TRUE(mine.TryLock(5000));
}

TEST_F(HeldByChildTest, FreeAgainWhenTheHolderIsKilled) {
  StartHolder();
  NamedMutex mine(name_);
  EXPECT_FALSE(mine.TryLock(50));
  child_.Kill();
  EXPECT_TRUE(mine.TryLock(5000));
}

}  // namespace
