#include "platform/ado/TransactionLevels.h"

#include <algorithm>
#include <utility>

namespace corvane::ado {

int32_t TransactionLevels::Push(const void* owner) {
  owners_.push_back(owner);
  undoActions_.emplace_back();
  return Depth(owner);
}

int32_t TransactionLevels::InnermostOf(const void* owner) const {
  for (size_t i = owners_.size(); i > 0; --i) {
    if (owners_[i - 1] == owner) return static_cast<int32_t>(i - 1);
  }
  return -1;
}

int32_t TransactionLevels::Depth(const void* owner) const {
  return static_cast<int32_t>(std::count(owners_.begin(), owners_.end(), owner));
}

void TransactionLevels::AtRollback(std::function<void()> undo) {
  if (!undoActions_.empty()) undoActions_.back().push_back(std::move(undo));
}

void TransactionLevels::End(int32_t level, bool rolledBack) {
  const size_t first = static_cast<size_t>(level);
  std::vector<std::function<void()>> ended;
  for (size_t i = first; i < undoActions_.size(); ++i) {
    for (auto& undo : undoActions_[i]) ended.push_back(std::move(undo));
  }
  owners_.resize(first);
  undoActions_.resize(first);
  if (!rolledBack) {
    // What a released savepoint did stands or falls with the level around it.
    if (!undoActions_.empty()) {
      for (auto& undo : ended) undoActions_.back().push_back(std::move(undo));
    }
    return;
  }
  for (auto undo = ended.rbegin(); undo != ended.rend(); ++undo) {
    try {
      (*undo)();
    } catch (...) {
      // An undo only restores memory of its owner; the rollback itself is done.
    }
  }
}

}  // namespace corvane::ado
