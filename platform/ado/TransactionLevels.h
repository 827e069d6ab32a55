#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane::ado {

// The open transaction levels of one engine connection that several logical
// connections (owners) share, outermost first, each with what to undo when it
// is rolled back. Ending a level ends every level opened after it. Only the
// bookkeeping: the caller runs the engine's BEGIN, SAVEPOINT, COMMIT ...
class TransactionLevels {
 public:
  // Opens a level of `owner`; its depth after.
  int32_t Push(const void* owner);
  // The index of the innermost level of `owner`; -1 when it has none.
  int32_t InnermostOf(const void* owner) const;
  // Levels `owner` has open.
  int32_t Depth(const void* owner) const;
  bool Empty() const { return owners_.empty(); }
  int32_t Count() const { return static_cast<int32_t>(owners_.size()); }

  // Keeps `undo` with the innermost open level (see Session::AtRollback).
  void AtRollback(std::function<void()> undo);
  // Ends the levels from index `level` on: a rollback runs their undo
  // actions, the latest first; a release hands them to the level around.
  void End(int32_t level, bool rolledBack);

 private:
  std::vector<const void*> owners_;
  std::vector<std::vector<std::function<void()>>> undoActions_;  // beside owners_
};

}  // namespace corvane::ado
