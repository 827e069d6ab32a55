#pragma once

#include <sqlite3.h>

#include <string>

// Whether another connection could commit a write to the database file `path`
// now (the file is made when missing): a reader's shared lock keeps it from
// committing. Header only, so that every test binary can use it.
namespace corvane::test {

inline bool CanCommitTo(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const int code = sqlite3_exec(
      db, "BEGIN; CREATE TABLE IF NOT EXISTS T_Probe (x); INSERT INTO T_Probe VALUES (1); COMMIT",
      nullptr, nullptr, nullptr);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return code == SQLITE_OK;
}

}  // namespace corvane::test
