#include "platform/ado/SqliteError.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/WriteFailure.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

class WriteFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("corvane-write-failure-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = (folder_ / "books.db").string();
    std::ofstream(file_) << "";
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms(0755));
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::string file_;
};

// The cause of a refused write is told by the engine's code, the system's error number and
// the modes of the file and its folder (which also tell it where the process, as root,
// could write anyway); any other failure is none.
TEST_F(WriteFailureTest, SaysWhyAWriteWasRefused) {
  struct Case {
    std::string name;
    int code;
    int systemErrno;
    fs::perms folderMode;
    fs::perms fileMode;
    std::string text;  // "%" stands for the file
  };
  const std::vector<Case> cases = {
      {"read-only folder", SQLITE_READONLY, 0, fs::perms(0555), fs::perms(0444),
       "cannot write: the server folder is read-only (%)"},
      {"read-only file", SQLITE_READONLY, 0, fs::perms(0755), fs::perms(0444),
       "cannot write: % is read-only"},
      {"another user's file", SQLITE_READONLY, 0, fs::perms(0755), fs::perms(0644),
       "no permission to write %"},
      {"no journal in the folder", SQLITE_READONLY_DIRECTORY, 0, fs::perms(0555), fs::perms(0644),
       "cannot write: the server folder is read-only (%)"},
      {"no permission", SQLITE_PERM, 0, fs::perms(0755), fs::perms(0644),
       "no permission to write %"},
      {"journal denied", SQLITE_CANTOPEN, EACCES, fs::perms(0755), fs::perms(0644),
       "no permission to write %"},
      {"write denied", SQLITE_IOERR_WRITE, EACCES, fs::perms(0755), fs::perms(0444),
       "cannot write: % is read-only"},
      {"disk full", SQLITE_FULL, 0, fs::perms(0755), fs::perms(0644),
       "the disk is full (writing %)"},
      {"quota", SQLITE_IOERR_WRITE, EDQUOT, fs::perms(0755), fs::perms(0644),
       "the disk is full (writing %)"},
      {"read error", SQLITE_IOERR_READ, EIO, fs::perms(0755), fs::perms(0644), ""},
      {"file moved", SQLITE_READONLY_DBMOVED, 0, fs::perms(0755), fs::perms(0644), ""},
      {"constraint", SQLITE_CONSTRAINT_UNIQUE, 0, fs::perms(0755), fs::perms(0644), ""},
      {"locked", SQLITE_BUSY, 0, fs::perms(0755), fs::perms(0644), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(file_, c.fileMode);
    fs::permissions(folder_, c.folderMode);
    std::string expected = c.text;
    if (const size_t at = expected.find('%'); at != std::string::npos) {
      expected.replace(at, 1, file_);
    }
    EXPECT_EQ(WriteFailureText(c.code, c.systemErrno, file_), expected);
    fs::permissions(folder_, fs::perms(0755));
  }
}

// A write on a database the engine opened read-only raises the cause with the file and the
// statement, and notes it as the thread's write failure; another failure notes none.
TEST_F(WriteFailureTest, ARefusedWriteIsRaisedAndNoted) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  fs::permissions(file_, fs::perms(0444));
  ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_extended_result_codes(db, 1);
  auto raised = [&](const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return std::string("ran");
    try {
      RaiseSqliteError(db, sql);
    } catch (const Error& error) {
      return error.description();
    }
    return std::string("not raised");
  };

  WriteFailure::Forget();
  EXPECT_EQ(raised("SELECT * FROM missing"),
            "no such table: missing (statement: \"SELECT * FROM "
            "missing\")");
  EXPECT_EQ(WriteFailure::Last(), "");
  EXPECT_EQ(raised("INSERT INTO t VALUES (1)"),
            "cannot write: " + file_ + " is read-only (statement: \"INSERT INTO t VALUES (1)\")");
  EXPECT_EQ(WriteFailure::Last(), "cannot write: " + file_ + " is read-only");
  sqlite3_close(db);
}

}  // namespace
}  // namespace corvane::ado
