#pragma once

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace corvane::ado {

// The statements that open and end a handle's shared read transaction: BEGIN,
// one read per attached database that takes its shared lock, and COMMIT.
// Preparing them costs about as much as running them, and a check opens such a
// transaction every time, so they stay prepared while the handle's attached
// databases stay the same. The engine prepares a kept statement again by
// itself when a schema changes; a database attached or detached needs Forget.
class ReadLocks {
 public:
  ReadLocks() = default;
  ~ReadLocks();
  ReadLocks(const ReadLocks&) = delete;
  ReadLocks& operator=(const ReadLocks&) = delete;

  // Begins a transaction on engine connection `db` (the same one each time,
  // until Forget) and takes a shared lock on each of `databases`, without
  // waiting: false, with no transaction left open, when any is locked or
  // cannot be read.
  bool Take(sqlite3* db, const std::set<std::string>& databases);
  // Commits the read transaction Take began. Raises the engine's error when it fails.
  void Release();
  // Finalizes the kept statements (before their connection closes); the next
  // Take prepares them again.
  void Forget() noexcept;

 private:
  bool PrepareFor(const std::set<std::string>& databases);
  // nullptr when the engine cannot prepare it.
  sqlite3_stmt* PrepareOne(const std::string& sql);
  bool TakeLocks();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  std::vector<sqlite3_stmt*> locks_;  // one per database, in the order of lockedNames_
  std::set<std::string> lockedNames_;
};

}  // namespace corvane::ado
