#pragma once

#include <memory>
#include <vector>

namespace corvane::ado {

class Connection;

// Opens a read cache scope on each distinct connection given (null ones are
// skipped) for the object's life, so work that reads the same data many times
// reads it once per connection's engine; a write clears what was kept.
//
//   ReadCacheScope readCache({GetCnn(), GetBudgetCnn()});
class ReadCacheScope {
 public:
  explicit ReadCacheScope(std::vector<std::shared_ptr<Connection>> connections);
  ~ReadCacheScope();
  ReadCacheScope(const ReadCacheScope&) = delete;
  ReadCacheScope& operator=(const ReadCacheScope&) = delete;

 private:
  void EndAll() noexcept;

  std::vector<std::shared_ptr<Connection>> connections_;  // the scopes opened
};

}  // namespace corvane::ado
