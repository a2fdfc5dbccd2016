/*
 * Exercises the lock and the condition variable with real threads: mutual exclusion, timed waits,
 * waits on a predicate and waking one waiter at a time. Shared state lives in small structs on the
 * test's stack, so each test joins its threads before that state goes away. The timed cases use
 * the steady clock and bounds with slack, because thread start and scheduling take time.
 */
#include "platform/runtime/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace eoc::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Counter {
  Mutex mu;
  long value EOC_GUARDED_BY(mu) = 0;
};

TEST(MutexTest, IncrementsUnderTheLockAreNeverLost) {
  constexpr int kThreads = 8;
  constexpr int kEach = 20000;
  Counter c;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&c] {
      for (int i = 0; i < kEach; ++i) {
        MutexLock lock(&c.mu);
        // Reading and writing in separate steps makes a lost update likely without the lock: two
        // threads that saw the same value would store the same sum. With it the total is 8 * 20000
        // = 160000.
        const long seen = c.value;
        std::this_thread::yield();  // widens the window a missing lock would leave
        c.value = seen + 1;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // All the threads have ended, but the value is declared guarded, so the analysis still wants the
  // lock held to read it.
  MutexLock lock(&c.mu);
  EXPECT_EQ(c.value, long{kThreads} * kEach) << "every increment under the lock counted once";
}

struct Flag {
  Mutex mu;
  CondVar changed;
  bool set EOC_GUARDED_BY(mu) = false;
  int count EOC_GUARDED_BY(mu) = 0;
  int taken EOC_GUARDED_BY(mu) = 0;
};

// Sets the flag after `delay` (never, when negative), taking the lock: a
// wait that kept the lock would keep the setter out until it timed out.
std::thread SetLater(Flag& f, milliseconds delay, bool signal) {
  return std::thread([&f, delay, signal] {
    // Returns without setting anything, but the thread still exists, so the caller can join it in
    // every case.
    if (delay.count() < 0) return;
    std::this_thread::sleep_for(delay);
    MutexLock lock(&f.mu);
    f.set = true;
    if (signal) f.changed.SignalAll();
  });
}

struct WaitCase {
  const char* name;
  bool set_at_start;
  milliseconds set_after;  // negative: never
  milliseconds timeout;
  bool expect_held;
  milliseconds at_least;  // the wait lasts at least this long
  milliseconds at_most;   // and ends well before this
};

TEST(CondVarTest, WaitForEndsWhenThePredicateHoldsOrAtTheTimeout) {
  // clang-format off
  const WaitCase cases[] = {
      {"set by another thread before the timeout", false, milliseconds(30),  milliseconds(10000), true,  milliseconds(25), milliseconds(5000)},
      {"never set: times out",                     false, milliseconds(-1),  milliseconds(80),    false, milliseconds(80), milliseconds(5000)},
      {"already set: no wait at all",              true,  milliseconds(-1),  milliseconds(10000), true,  milliseconds(0),  milliseconds(5000)},
      {"zero timeout, not set",                    false, milliseconds(-1),  milliseconds(0),     false, milliseconds(0),  milliseconds(5000)},
      {"set after the timeout",                    false, milliseconds(400), milliseconds(50),    false, milliseconds(50), milliseconds(390)},
  };
  // clang-format on
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Flag f;
    if (c.set_at_start) {
      MutexLock lock(&f.mu);
      f.set = true;
    }
    std::thread setter = SetLater(f, c.set_after, /*signal=*/true);
    // The setter's delay may have begun slightly earlier, which is why a delay of 30 ms is only
    // expected to give a wait of at least 25.
    const Clock::time_point began = Clock::now();
    bool held = false;
    {
      // The inner scope lets the lock go before the join; a setter that fires after the timeout
      // still needs it, and joining while holding it would never end.
      MutexLock lock(&f.mu);
      held = f.changed.WaitFor(&f.mu, c.timeout, [&f]() EOC_REQUIRES(f.mu) { return f.set; });
    }
    // Measured before the join, so a setter still asleep does not count: with a 50 ms timeout and
    // a 400 ms delay the wait must stay under 390.
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - began);
    setter.join();
    EXPECT_EQ(held, c.expect_held) << "whether the predicate held when the wait ended";
    EXPECT_GE(waited.count(), c.at_least.count()) << "the wait ended before its time";
    EXPECT_LT(waited.count(), c.at_most.count()) << "the wait went on after it should have ended";
  }
}

TEST(CondVarTest, WaitWithAPredicateReturnsOnlyOnceItHolds) {
  Flag f;
  std::thread stepper([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(milliseconds(5));
      MutexLock lock(&f.mu);
      ++f.count;  // each step wakes the waiter, only the last one satisfies it
      f.changed.SignalAll();
    }
  });
  {
    MutexLock lock(&f.mu);
    // The predicate is tested before the first sleep, so steps made before this thread took the
    // lock are not missed, even if all five are already done.
    f.changed.Wait(&f.mu, [&]() EOC_REQUIRES(f.mu) { return f.count == 5; });
    EXPECT_EQ(f.count, 5) << "the wait returned before its predicate held";
  }
  stepper.join();
}

TEST(CondVarTest, SignalWakesOneWaiterOfMany) {
  Flag f;  // count: tickets given and not yet taken
  constexpr int kWaiters = 4;
  std::vector<std::thread> waiters;
  waiters.reserve(kWaiters);
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      MutexLock lock(&f.mu);
      // A waiter that arrives after a ticket was given finds the count above 0 and takes it
      // without sleeping, so a signal sent while nobody waited loses nothing. One that wakes to a
      // count of 0 waits again.
      f.changed.Wait(&f.mu, [&]() EOC_REQUIRES(f.mu) { return f.count > 0; });
      --f.count;
      ++f.taken;
    });
  }
  for (int i = 0; i < kWaiters; ++i) {
    MutexLock lock(&f.mu);
    ++f.count;
    // One ticket, one wake: four rounds must free all four waiters, or the joins below would hang.
    f.changed.Signal();
  }
  for (std::thread& t : waiters) t.join();
  MutexLock lock(&f.mu);
  EXPECT_EQ(f.taken, kWaiters) << "each ticket wakes one waiter";
  EXPECT_EQ(f.count, 0) << "every ticket taken";
}

}  // namespace
}  // namespace eoc::platform
