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

bool ReadLocks::Take(sqlite3* db, const std::set<std::string>& databases) {
  db_ = db;
  if ((!begin_ || databases != lockedNames_) && !PrepareFor(databases)) return false;
  if (StepOnce(begin_) != SQLITE_DONE) return false;
  if (TakeLocks()) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool ReadLocks::TakeLocks() {
  for (sqlite3_stmt* lock : locks_) {
    if (StepOnce(lock) != SQLITE_ROW) return false;
  }
  return true;
}

void ReadLocks::Release() {
  if (!commit_) commit_ = PrepareOne("COMMIT");
  if (!commit_ || StepOnce(commit_) != SQLITE_DONE) RaiseSqliteError(db_, "COMMIT");
}

// Preparing reads a database's schema, so it too may find the database locked.
bool ReadLocks::PrepareFor(const std::set<std::string>& databases) {
  Forget();
  begin_ = PrepareOne("BEGIN");
  for (const std::string& name : databases) {
    sqlite3_stmt* lock = PrepareOne("SELECT count(*) FROM \"" + name + "\".sqlite_master");
    if (!lock) break;
    locks_.push_back(lock);
  }
  if (begin_ && locks_.size() == databases.size()) {
    lockedNames_ = databases;
    return true;
  }
  Forget();
  return false;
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
  for (sqlite3_stmt* lock : locks_) sqlite3_finalize(lock);
  locks_.clear();
  lockedNames_.clear();
  sqlite3_finalize(begin_);
  begin_ = nullptr;
  sqlite3_finalize(commit_);
  commit_ = nullptr;
}

}  // namespace corvane::ado
