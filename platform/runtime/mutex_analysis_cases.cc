// Uses of Mutex, MutexLock and CondVar for mutex_analysis_check.cmake: each
// is compiled alone (-DCASE_name) with Clang's thread-safety analysis as
// errors; the check says which must compile and which must be refused.
#include <chrono>

#include "platform/runtime/mutex.h"

namespace {

using eoc::platform::CondVar;
using eoc::platform::Mutex;
using eoc::platform::MutexLock;

struct S {
  Mutex mu;
  CondVar changed;
  int value EOC_GUARDED_BY(mu) = 0;
  void Callback() EOC_REQUIRES(mu) { ++value; }
};

// The macro given to the compiler picks one body, so each build judges a single use of the lock.
// The bodies are there to be analysed, not run.
[[maybe_unused]] int Case(S& s) {
#if defined(CASE_reads_under_a_lock)
  MutexLock lock(&s.mu);
  return s.value;
#elif defined(CASE_reads_without_the_lock)
  return s.value;
#elif defined(CASE_writes_after_the_lock_ended)
  { MutexLock lock(&s.mu); }
  // The lock's scope closed on the line above, so the analysis sees this write as made without it.
  s.value = 1;
  return 0;
#elif defined(CASE_locks_and_unlocks_by_hand)
  s.mu.Lock();
  s.value = 2;
  s.mu.Unlock();
  return 0;
#elif defined(CASE_unlocks_what_it_does_not_hold)
  s.mu.Unlock();
  return 0;
#elif defined(CASE_calls_what_requires_the_lock)
  s.Callback();
  return 0;
#elif defined(CASE_asserts_it_holds_the_lock)
  // Takes no lock; it only makes the analysis treat the mutex as held from here on.
  s.mu.AssertHeld();
  return s.value;
#elif defined(CASE_waits_without_the_lock)
  s.changed.Wait(&s.mu);
  return 0;
#elif defined(CASE_waits_with_a_predicate)
  MutexLock lock(&s.mu);
  // The analysis treats a lambda as a function of its own, so it must state the lock it needs even
  // though the enclosing scope holds it.
  s.changed.Wait(&s.mu, [&s]() EOC_REQUIRES(s.mu) { return s.value > 0; });
  return s.value;
#elif defined(CASE_predicate_without_requires)
  MutexLock lock(&s.mu);
  s.changed.Wait(&s.mu, [&s] { return s.value > 0; });
  return 0;
#elif defined(CASE_waits_with_a_timeout)
  MutexLock lock(&s.mu);
  const auto more = [&s]() EOC_REQUIRES(s.mu) { return s.value > 0; };
  return s.changed.WaitFor(&s.mu, std::chrono::milliseconds(1), more) ? s.value : 0;
#elif defined(CASE_times_out_without_the_lock)
  // The predicate touches no guarded state, leaving WaitFor's own requirement as the only thing to
  // judge.
  return s.changed.WaitFor(&s.mu, std::chrono::milliseconds(1), [] { return true; }) ? 1 : 0;
#else
#error "no case chosen"
#endif
}

}  // namespace
