#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::ado {

// The statements that open and end a handle's shared read transaction: BEGIN,
// one read per database that takes its shared lock, and COMMIT. Preparing them
// costs about as much as running them, and a check opens such a transaction
// every time, so they stay prepared; the engine prepares a kept statement again
// by itself when a schema changes.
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
  bool Take(sqlite3* db, const std::vector<std::string>& databases);
  // Takes a shared lock on each of `databases` as well, inside the transaction
  // Take began, without waiting: false, with the transaction ended, when any is
  // locked or cannot be read.
  bool Add(const std::vector<std::string>& databases);
  // Commits the read transaction Take began. Raises the engine's error when it fails.
  void Release();
  // Finalizes the kept statements (before their connection closes); the next
  // Take prepares them again.
  void Forget() noexcept;

 private:
  // nullptr when the engine cannot prepare it.
  sqlite3_stmt* PrepareOne(const std::string& sql);
  // The kept statement that takes the shared lock of `database`; nullptr when
  // the engine cannot prepare it (preparing reads the database's schema, so it
  // too may find the database locked).
  sqlite3_stmt* LockOf(const std::string& database);
  bool TakeLocks(const std::vector<std::string>& databases);
  void EndTransaction();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  std::map<std::string, sqlite3_stmt*> locks_;  // by database name
};

}  // namespace corvane::ado
