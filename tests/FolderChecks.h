#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

// What a killed commit left in a server folder, as the kill tests look at it. Header only, so
// that every test binary can use it.
namespace corvane::test {

// Whether every database file of `folder` passes the engine's integrity check, read straight
// from the files: only once the database layer has resolved what a killed commit left (a
// connection to one file alone does not find the folder's super-journal).
inline bool IntegrityOk(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".db") continue;
    sqlite3* db = nullptr;
    sqlite3_open_v2(entry.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "pragma integrity_check", -1, &check, nullptr);
    const bool ok =
        sqlite3_step(check) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_close(db);
    if (!ok) return false;
  }
  return true;
}

// Whether `folder` holds a super-journal of a commit over several of its databases.
inline bool HoldsASuperJournal(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".corvane-main-mj", 0) == 0) return true;
  }
  return false;
}

}  // namespace corvane::test
