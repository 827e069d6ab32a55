#include "platform/ado/ReadLocks.h"

#include "platform/ado/SqliteError.h"

namespace corvane::ado {

namespace {

// Runs a kept statement once and makes it ready for the next time; the
// engine's result code of the run.
int StepOnce(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  sqlite3_reset(statement);
  return code;
}

}  // namespace

ReadLocks::~ReadLocks() { Forget(); }

bool ReadLocks::Take(sqlite3* db, const std::vector<std::string>& databases) {
  if (db != db_) Forget();
  db_ = db;
  if (!begin_) begin_ = PrepareOne("BEGIN");
  if (!begin_ || StepOnce(begin_) != SQLITE_DONE) return false;
  return Add(databases);
}

bool ReadLocks::Add(const std::vector<std::string>& databases) {
  // The engine may have ended the transaction itself after an I/O error.
  if (!sqlite3_get_autocommit(db_) && TakeLocks(databases)) return true;
  EndTransaction();
  return false;
}

bool ReadLocks::TakeLocks(const std::vector<std::string>& databases) {
  for (const std::string& database : databases) {
    sqlite3_stmt* lock = LockOf(database);
    if (!lock || StepOnce(lock) != SQLITE_ROW) return false;
  }
  return true;
}

void ReadLocks::EndTransaction() {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReadLocks::Release() {
  if (!commit_) commit_ = PrepareOne("COMMIT");
  if (!commit_ || StepOnce(commit_) != SQLITE_DONE) RaiseSqliteError(db_, "COMMIT");
}

sqlite3_stmt* ReadLocks::LockOf(const std::string& database) {
  auto found = locks_.find(database);
  if (found != locks_.end()) return found->second;
  sqlite3_stmt* lock = PrepareOne("SELECT count(*) FROM \"" + database + "\".sqlite_master");
  if (lock) locks_.emplace(database, lock);
  return lock;
}

sqlite3_stmt* ReadLocks::PrepareOne(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

void ReadLocks::Forget() noexcept {
  for (const auto& [database, lock] : locks_) sqlite3_finalize(lock);
  locks_.clear();
  sqlite3_finalize(begin_);
  begin_ = nullptr;
  sqlite3_finalize(commit_);
  commit_ = nullptr;
}

}  // namespace corvane::ado
