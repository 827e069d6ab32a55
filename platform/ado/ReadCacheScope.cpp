#include "platform/ado/ReadCacheScope.h"

#include <algorithm>
#include <utility>

#include "platform/ado/Connection.h"

namespace corvane::ado {

ReadCacheScope::ReadCacheScope(std::vector<std::shared_ptr<Connection>> connections) {
  try {
    for (std::shared_ptr<Connection>& connection : connections) {
      if (!connection || std::count(connections_.begin(), connections_.end(), connection)) {
        continue;
      }
      connection->BeginReadCache();
      connections_.push_back(std::move(connection));
    }
  } catch (...) {
    EndAll();
    throw;
  }
}

ReadCacheScope::~ReadCacheScope() { EndAll(); }

void ReadCacheScope::EndAll() noexcept {
  for (const std::shared_ptr<Connection>& connection : connections_) {
    try {
      connection->EndReadCache();
    } catch (...) {
      // A scope that cannot end ends when its connection closes.
    }
  }
  connections_.clear();
}

}  // namespace corvane::ado
