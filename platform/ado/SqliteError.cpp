#include "platform/ado/SqliteError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/FolderVfs.h"
#include "platform/ado/FolderWriteLock.h"
#include "platform/ado/SqlTokenizer.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/WriteFailure.h"

namespace corvane::ado {

namespace {
constexpr const char* kSource = "Corvane.SQLite";
constexpr size_t kMaxWords = 8;
constexpr size_t kMaxLength = 80;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first words of a statement (at most 8 words and 80 characters).
std::string FirstWords(const std::string& sql) {
  std::string words;
  bool truncated = false;
  size_t count = 0;
  size_t i = 0;
  while (true) {
    while (i < sql.size() && IsBlank(sql[i])) ++i;
    if (i == sql.size()) break;
    if (count == kMaxWords) {
      truncated = true;
      break;
    }
    if (!words.empty()) words += ' ';
    while (i < sql.size() && !IsBlank(sql[i])) words += sql[i++];
    ++count;
  }
  if (words.size() > kMaxLength) {
    // Cut on a character boundary of the UTF-8 text.
    size_t cut = kMaxLength;
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
    words.resize(cut);
    truncated = true;
  }
  return truncated ? words + "..." : words;
}

// Whether nobody may write `path`: no write permission for anyone.
bool HasNoWriteBits(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Why `path` (a file, or the folder for a journal) cannot be written: a read-only file
// system or a folder nobody may write makes the whole server folder read-only.
std::string Unwritable(const std::string& path) {
  const int cause = access(path.c_str(), W_OK) == 0 ? 0 : errno;
  const std::string folder =
      IsFolder(path) ? path : std::filesystem::path(path).parent_path().string();
  if (cause == EROFS || HasNoWriteBits(folder)) {
    return "cannot write: the server folder is read-only (" + path + ")";
  }
  if (HasNoWriteBits(path)) return "cannot write: " + path + " is read-only";
  return "no permission to write " + path;
}

bool IsDeniedErrno(int number) { return number == EACCES || number == EPERM || number == EROFS; }

bool IsFullErrno(int number) { return number == ENOSPC || number == EDQUOT; }

// Whether the engine's failure `code` (with the system's error number behind it) is a full disk:
// the file layer of the folder then knows the file whose write failed.
bool IsDiskFull(int code, int systemErrno) {
  return (code & 0xff) == SQLITE_FULL ||
         ((code & 0xff) == SQLITE_IOERR && IsFullErrno(systemErrno));
}

// The words that may stand between a write's first word and the table it writes.
bool IsWriteFiller(const SqlToken& token) {
  for (const char* word :
       {"or", "rollback", "abort", "replace", "fail", "ignore", "into", "from"}) {
    if (token.IsWord(word)) return true;
  }
  return false;
}

// The database (lower-cased) that names the table the first write of SQLite statement `sql`
// writes (INSERT, REPLACE, UPDATE or DELETE, after a WITH too); "" when it names none.
std::string WrittenDatabaseOf(const std::string& sql) {
  std::vector<SqlToken> tokens;
  try {
    tokens = SqlTokenizer::Tokenize(sql);
  } catch (const Error&) {
    return "";
  }
  int depth = 0;
  auto token = tokens.begin();
  for (; token != tokens.end(); ++token) {
    if (token->IsSymbol("(")) ++depth;
    if (token->IsSymbol(")")) --depth;
    if (depth == 0 && (token->IsWord("insert") || token->IsWord("replace") ||
                       token->IsWord("update") || token->IsWord("delete"))) {
      break;
    }
  }
  if (token == tokens.end()) return "";
  while (++token != tokens.end() && IsWriteFiller(*token)) {
  }
  if (token == tokens.end() || token->kind != SqlToken::Kind::Name || token->parts.size() < 2) {
    return "";
  }
  return text::LCase(token->parts.front().text);
}

// The file of the database that `sql` writes when the engine opened it read-only; "" when
// there is none.
std::string ReadOnlyFileWritten(sqlite3* db, const std::string& sql) {
  const std::string database = WrittenDatabaseOf(sql);
  if (database.empty() || sqlite3_db_readonly(db, database.c_str()) != 1) return "";
  const char* file = sqlite3_db_filename(db, database.c_str());
  return file != nullptr ? file : "";
}

// The database file of `folder` that `sql` writes where this process may not write it, else the
// first of the folder that it may not write; "" when it may write them all.
std::string UnwritableFileInFolder(const std::string& folder, const std::string& sql) {
  const std::string written = WrittenDatabaseOf(sql);
  const std::string writtenFile = folder + "/" + written + ".db";
  if (!written.empty() && access(writtenFile.c_str(), W_OK) != 0) return writtenFile;
  std::vector<std::string> databases;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".db") databases.push_back(entry.path().string());
  }
  std::sort(databases.begin(), databases.end());
  for (const std::string& database : databases) {
    if (access(database.c_str(), W_OK) != 0) return database;
  }
  return "";
}

// The first file of the connection's databases (of one open for reading only, with
// `readOnlyOnly`), in the engine's order (main, temp, the attached ones); a database in memory
// has none. A server folder's main file is left out: nothing writes it, and it may be open for
// reading only.
std::string FirstFile(sqlite3* db, bool readOnlyOnly) {
  for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
    const char* file = sqlite3_db_filename(db, name);
    if (file == nullptr || *file == '\0') continue;
    if (std::filesystem::path(file).filename() == SqliteHandle::kMainFile) continue;
    if (!readOnlyOnly || sqlite3_db_readonly(db, name) == 1) return file;
  }
  return "";
}

// The words for a database another connection kept locked, the file the folder's layer noted;
// "" unless this thread holds the folder's write lock, which every writer of ours takes: only
// then is the lock another program's (elsewhere it may be a commit of ours, and a read that
// gives up on it wrote nothing).
std::string AnotherProgramsLock() {
  const std::string& file = FolderVfs::LastRefusedLock();
  if (!FolderWriteLock::HeldByThisThread() || file.empty()) return "";
  return "the database is locked by another program (" + file + ")";
}

}  // namespace

std::string WriteFailureText(int code, int systemErrno, const std::string& file) {
  switch (code & 0xff) {
    case SQLITE_READONLY:
      // A database file replaced under the connection is no matter of the storage.
      return code == SQLITE_READONLY_DBMOVED ? "" : Unwritable(file);
    case SQLITE_PERM:
      return Unwritable(file);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
      // Without the system's reason, one that denies writing the file is taken.
      const int cause = systemErrno != 0                  ? systemErrno
                        : access(file.c_str(), W_OK) == 0 ? 0
                                                          : errno;
      if (IsDeniedErrno(cause)) return Unwritable(file);
      if (IsFullErrno(cause)) return "the disk is full (writing " + file + ")";
      return "";
    }
    case SQLITE_FULL:
      return "the disk is full (writing " + file + ")";
    default:
      return "";
  }
}

std::string WriteFailureOf(sqlite3* db, const std::string& sql) {
  const int code = sqlite3_extended_errcode(db);
  if ((code & 0xff) == SQLITE_BUSY) return AnotherProgramsLock();
  std::string file;
  if ((code & 0xff) == SQLITE_READONLY) {
    file = ReadOnlyFileWritten(db, sql);
    if (file.empty()) file = FirstFile(db, true);
  }
  if (IsDiskFull(code, sqlite3_system_errno(db))) file = FolderVfs::LastFailedWrite();
  if (file.empty()) {
    file = std::filesystem::path(FirstFile(db, false)).parent_path().string();
  }
  if (file.empty()) return "";
  return WriteFailureText(code, sqlite3_system_errno(db), file);
}

std::string WriteFailureInFolder(int code, const std::string& folder, const std::string& sql) {
  if ((code & 0xff) == SQLITE_BUSY) return AnotherProgramsLock();
  std::string file = (code & 0xff) == SQLITE_READONLY ? UnwritableFileInFolder(folder, sql) : "";
  if (IsDiskFull(code, 0)) file = FolderVfs::LastFailedWrite();
  return WriteFailureText(code, 0, file.empty() ? folder : file);
}

void RaiseStatementError(const std::string& description, const std::string& sql) {
  std::string text = description;
  if (!sql.empty()) text += " (statement: \"" + FirstWords(sql) + "\")";
  throw Error(kProviderError, kSource, text);
}

void RaiseSqliteError(sqlite3* db, const std::string& sql) {
  if (db == nullptr) RaiseStatementError("out of memory", sql);
  const std::string writeFailure = WriteFailureOf(db, sql);
  if (writeFailure.empty()) RaiseStatementError(sqlite3_errmsg(db), sql);
  WriteFailure::Note(writeFailure);
  RaiseStatementError(writeFailure, sql);
}

}  // namespace corvane::ado
