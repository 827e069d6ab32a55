#pragma once

#include <atomic>
#include <cstdint>

namespace corvane::ado {

// The process-wide count of statements the drivers have run on their engines
// (for the benchmarks and the cost reports), and the tests' fault hook: told
// to fail the Nth statement from now, the driver raises an error in place of
// running it.
class StatementCounter {
 public:
  static void Add(int64_t count) { total_.fetch_add(count, std::memory_order_relaxed); }
  static int64_t Total() { return total_.load(std::memory_order_relaxed); }

  // For tests only: the `n`th statement run from now fails (0: none does).
  static void FailNth(int64_t n) { failCountdown_.store(n); }
  // Counts one statement about to run; whether it is the one to fail.
  static bool CountAndCheckFault();

 private:
  static std::atomic<int64_t> total_;
  static std::atomic<int64_t> failCountdown_;
};

}  // namespace corvane::ado
