// The platform's lock and condition variable, annotated for Clang's
// thread-safety analysis: a member declared EOC_GUARDED_BY(mu_) may only be
// touched while mu_ is held, and the Clang build (EOC_THREAD_SAFETY) fails
// where it is not. std::mutex carries no such annotations.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "eoc/thread_safety.h"

namespace eoc::platform {

class CondVar;

class EOC_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() EOC_ACQUIRE() { mu_.lock(); }
  void Unlock() EOC_RELEASE() { mu_.unlock(); }
  // Tells the analysis that the caller holds the lock where it cannot see
  // it taken (a callback run under it); checks nothing at run time.
  void AssertHeld() EOC_ASSERT_CAPABILITY(this) {}

  // For the standard's lock holders (std::unique_lock<Mutex>), where a lock
  // is taken on a condition; the analysis does not follow those.
  void lock() EOC_ACQUIRE() { mu_.lock(); }
  void unlock() EOC_RELEASE() { mu_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds a Mutex for its scope.
class EOC_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) EOC_ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() EOC_RELEASE() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mu_;
};

// A condition variable, waited on while holding a Mutex, which each wait
// names: the analysis then checks that the caller holds it. A predicate reads
// guarded state, so a lambda given here is declared EOC_REQUIRES of the same
// Mutex: `changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { ... })`. Every
// wait on one CondVar names the same Mutex.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases the lock while waiting, holds it again on return; may wake
  // without a signal.
  void Wait(Mutex* mu) EOC_REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();  // still held, by the caller
  }
  // Waits until `done()` holds.
  template <typename Predicate>
  void Wait(Mutex* mu, Predicate done) EOC_REQUIRES(mu) {
    while (!Called(done)) Wait(mu);
  }
  // Waits until `done()` holds or `timeout` has passed; whether it holds.
  template <typename Rep, typename Period, typename Predicate>
  bool WaitFor(Mutex* mu, std::chrono::duration<Rep, Period> timeout, Predicate done)
      EOC_REQUIRES(mu) {
    return WaitUntil(mu, std::chrono::steady_clock::now() + timeout, std::move(done));
  }
  template <typename Clock, typename Duration, typename Predicate>
  bool WaitUntil(Mutex* mu, std::chrono::time_point<Clock, Duration> deadline, Predicate done)
      EOC_REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->mu_, std::adopt_lock);
    bool held = Called(done);
    while (!held && cv_.wait_until(lock, deadline) != std::cv_status::timeout) held = Called(done);
    if (!held) held = Called(done);  // one last look, at the deadline
    lock.release();
    return held;
  }

  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  // The predicate runs under the lock, which the analysis cannot follow into
  // this template: what it checks is the caller's wait and the predicate's
  // own EOC_REQUIRES.
  template <typename Predicate>
  static bool Called(Predicate& done) EOC_NO_THREAD_SAFETY_ANALYSIS {
    return done();
  }

  std::condition_variable cv_;
};

}  // namespace eoc::platform
