#include "platform/ado/StatementCounter.h"

namespace corvane::ado {

std::atomic<int64_t> StatementCounter::total_{0};
std::atomic<int64_t> StatementCounter::failCountdown_{0};

bool StatementCounter::CountAndCheckFault() {
  Add(1);
  if (failCountdown_.load(std::memory_order_relaxed) <= 0) return false;
  return failCountdown_.fetch_sub(1) == 1;
}

}  // namespace corvane::ado
