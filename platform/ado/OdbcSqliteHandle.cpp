#include "platform/ado/OdbcSqliteHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/FolderVfs.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";
constexpr const char* kBatchSavepoint = "corvane_batch";

std::string LevelSavepoint(int32_t level) { return "corvane_level_" + std::to_string(level); }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// The first word of a statement, lower-cased.
std::string FirstWord(const std::string& sql) {
  size_t begin = 0;
  while (begin < sql.size() &&
         (std::isspace(static_cast<unsigned char>(sql[begin])) || sql[begin] == '(')) {
    ++begin;
  }
  size_t end = begin;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return text::LCase(sql.substr(begin, end - begin));
}

// The driver parses a statement again at every run unless it starts with WITH, a form it keeps
// prepared: a SELECT or a write runs behind this empty one, which changes nothing it means.
constexpr const char* kEmptyWith = "WITH corvane_none AS (SELECT 1) ";

// Whether `sql` starts with the word SELECT (not with a parenthesis, which cannot follow a WITH).
bool StartsWithSelect(const std::string& sql) {
  size_t begin = 0;
  while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin]))) ++begin;
  constexpr size_t kLength = 6;
  if (sql.size() - begin <= kLength) return false;
  if (text::LCase(sql.substr(begin, kLength)) != "select") return false;
  const unsigned char next = static_cast<unsigned char>(sql[begin + kLength]);
  return !std::isalnum(next) && next != '_';
}

// An INSERT, UPDATE, DELETE or REPLACE of its own (no WITH of its own before it).
bool IsPlainWrite(const std::string& sql) {
  const std::string word = FirstWord(sql);
  return word == "insert" || word == "update" || word == "delete" || word == "replace";
}

// Whether `word` is INSERT, UPDATE, DELETE or REPLACE in any letter case; the words of a long
// read are looked at without copying them.
bool IsWriteWord(std::string_view word) {
  for (const std::string_view write : {"insert", "update", "delete", "replace"}) {
    if (word.size() == write.size() &&
        std::equal(word.begin(), word.end(), write.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

// Whether a WITH statement writes: a word INSERT, UPDATE, DELETE or REPLACE
// outside quotes.
bool WithWrites(const std::string& sql) {
  size_t at = 0;
  while (at < sql.size()) {
    const char c = sql[at];
    if (c == '\'' || c == '"' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const size_t end = sql.find(close, at + 1);
      if (end == std::string::npos) return false;
      at = end + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = at;
      while (end < sql.size() &&
             (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
        ++end;
      }
      if (IsWriteWord(std::string_view(sql).substr(at, end - at))) return true;
      at = end;
    } else {
      ++at;
    }
  }
  return false;
}

// A SELECT only reads (the functions the handle registers write nothing), and
// so does a WITH that ends in one.
bool IsRead(const std::string& sql) {
  const std::string word = FirstWord(sql);
  return word == "select" || (word == "with" && !WithWrites(sql));
}

// The engine connection the driver opened last on this thread.
thread_local sqlite3* openedByDriver = nullptr;

int RegisterFunctions(sqlite3* db, char**, const sqlite3_api_routines*) {
  openedByDriver = db;
  return SqliteFunctions::Register(db);
}

// The SQLite ODBC driver runs on the process's SQLite library: every
// connection it opens gets the T-SQL functions the translated statements call.
void RegisterFunctionsForEveryConnection() {
  static std::once_flag once;
  std::call_once(once,
                 [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterFunctions)); });
}

// The main database of a folder as the SQLite ODBC driver takes it: ":memory:" as it is, a
// file as a "file:" URI naming the folder's file layer, with the characters other than
// letters, digits and "/._-~" percent-encoded (";" would end an entry of the driver's string:
// it reads no braces).
std::string DriverFileName(const std::string& path, const std::string& folder) {
  if (path == ":memory:") return path;
  std::string uri = "file:";
  for (const char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/._-~", c) != nullptr) {
      uri += c;
    } else {
      constexpr const char* kHex = "0123456789ABCDEF";
      uri += {'%', kHex[byte >> 4], kHex[byte & 0xf]};
    }
  }
  return uri + "?vfs=" + FolderVfs::For(folder).Name();
}

// The driver's busy timeout (its "Timeout", milliseconds) of an ODBC string.
int32_t BusyTimeoutOf(const std::string& connectionString) {
  const long value =
      std::strtol(ConnectionString(connectionString).Get("Timeout").c_str(), nullptr, 10);
  return value > 0 && value <= SqliteHandle::kBusyTimeoutMs ? static_cast<int32_t>(value)
                                                            : SqliteHandle::kBusyTimeoutMs;
}

}  // namespace

OdbcSqliteHandle::OdbcSqliteHandle(const OdbcSession::Options& options)
    : folder_(options.folder),
      busyTimeoutMs_(BusyTimeoutOf(options.connectionString)),
      writeLock_(options.folder) {
  RegisterFunctionsForEveryConnection();
  const std::string main = SqliteHandle::MainDatabase(folder_);
  // The driver stores UTF-8: the narrow calls pass it through unchanged.
  openedByDriver = nullptr;
  connection_ = std::make_unique<OdbcConnection>(
      options.connectionString + "Database=" + DriverFileName(main, folder_) + ";",
      options.connectTimeoutSeconds, OdbcConnection::Text::Utf8);
  engine_ = openedByDriver;
  connection_->QueryTimeout(options.commandTimeoutSeconds);
  const std::string dbms = connection_->DbmsName();
  if (text::LCase(dbms).rfind("sqlite", 0) != 0) {
    throw Error(kCannotOpenDatabase, kSource,
                "The ODBC data source is \"" + dbms + "\", not SQLite: it has no server folder.");
  }
  connection_->TypeByDeclaration(true);
  connection_->CountsResultRows(true);
  connection_->DescribeWriteFailuresIn(folder_);
  if (main != ":memory:") {
    try {
      Run("SELECT count(*) FROM main.sqlite_master");
    } catch (const Error& error) {
      throw Error(kProviderError, kSource,
                  SqliteHandle::NoMainDatabaseText(main, error.description()));
    }
    // What a commit that failed on a full disk left, once nobody writes.
    if (writeLock_.TryTake()) writeLock_.Release(true);
  }
  AttachFolder(text::LCase(options.database));
}

// As the embedded handle attaches when it opens (see SqliteHandle): the database asked for
// (whose failure is raised), ZKSystem, then the others by name, as many as the engine takes.
void OdbcSqliteHandle::AttachFolder(const std::string& firstDatabase) {
  if (!firstDatabase.empty()) RequireDatabase(firstDatabase);
  const std::vector<std::string> names = SqliteHandle::OpeningOrder(folder_);
  holdsFolder_ = names.size() <= static_cast<size_t>(SqliteHandle::kMaxDatabases);
  for (const std::string& name : names) {
    if (attached_.size() == static_cast<size_t>(SqliteHandle::kMaxDatabases)) break;
    // A folder larger than a handle gives each account year a handle of its own, which
    // attaches ZKSystem (first in the opening order) and then only what its connections
    // name, so that it never lets go of one of those for another account year's database.
    if (!holdsFolder_ && name != "zksystem") break;
    if (attached_.count(name)) continue;
    try {
      AttachOrKeepFailure(name);
    } catch (const Error&) {
      // Raised again when it is asked for.
    }
  }
}

OdbcSqliteHandle::~OdbcSqliteHandle() {
  if (levels_.Empty()) return;
  try {
    connection_->Execute("ROLLBACK", {});
  } catch (const Error&) {
    // Disconnecting rolls the rest back.
  }
  levels_.End(0, true);
}

void OdbcSqliteHandle::AttachOrKeepFailure(const std::string& name) {
  try {
    Attach(name);
  } catch (const Error& error) {
    const Error failure(error.number(), error.source(),
                        error.description() + " (while attaching database \"" + name + "\")");
    attachFailures_.insert_or_assign(name, failure);
    throw failure;
  }
  attachFailures_.erase(name);
}

void OdbcSqliteHandle::Attach(const std::string& name) {
  if (attached_.size() == static_cast<size_t>(SqliteHandle::kMaxDatabases)) DetachLeastUsed();
  // The name is a checked plain name; the path is a quoted literal.
  Run("ATTACH DATABASE " + Quoted(PathOf(name)) + " AS \"" + name + "\"");
  // A transaction over several databases is whole only without WAL (no
  // super-journal joins databases in write-ahead logging).
  const std::string journalMode = "PRAGMA \"" + name + "\".journal_mode";
  try {
    if (Run(journalMode).values.at(0).ToString() == "wal") Run(journalMode + "=DELETE");
  } catch (const Error&) {
    connection_->Execute("DETACH \"" + name + "\"", {});
    throw;
  }
  attached_.insert(name);
  lastUse_[name] = ++uses_;
}

// As the embedded handle detaches (see SqliteHandle): the engine refuses a database the open
// transaction uses. A kept statement of the driver that names the one detached fails on it and
// runs again once it is attached again (RunStatement).
void OdbcSqliteHandle::DetachLeastUsed() {
  std::vector<std::string> names(attached_.begin(), attached_.end());
  std::sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
    return lastUse_[a] < lastUse_[b];
  });
  for (const std::string& name : names) {
    try {
      connection_->Execute("DETACH \"" + name + "\"", {});
    } catch (const Error&) {
      continue;
    }
    attached_.erase(name);
    lastUse_.erase(name);
    holdsFolder_ = false;
    ForgetKept();
    return;
  }
  throw Error(kProviderError, kSource,
              "No database can be attached: the " + std::to_string(SqliteHandle::kMaxDatabases) +
                  " databases attached are all in use by the open transaction.");
}

void OdbcSqliteHandle::RequireDatabase(const std::string& name) {
  if (attached_.count(name)) {
    lastUse_[name] = ++uses_;
    return;
  }
  SqliteHandle::RequireAttachable(folder_, name);
  // Its read locks would keep a database from being detached.
  EndReadTransaction();
  AttachOrKeepFailure(name);
}

bool OdbcSqliteHandle::HoldsFolderWith(const std::string& name) const {
  return holdsFolder_ && (attached_.count(name) != 0 ||
                          attached_.size() < static_cast<size_t>(SqliteHandle::kMaxDatabases));
}

bool OdbcSqliteHandle::OnlyReads(const std::string& sql) { return IsRead(sql); }

void OdbcSqliteHandle::LetOthersWrite() {
  ForgetKept();
  EndReadTransaction();
}

std::shared_ptr<const std::vector<SqlStep>> OdbcSqliteHandle::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return translations_.Translate(tsql, currentDatabase);
}

RowSet OdbcSqliteHandle::Run(const std::string& sql, const std::vector<Variant>& parameters) {
  if (StartsWithSelect(sql)) return connection_->ExecutePrepared(kEmptyWith + sql, parameters, sql);
  return connection_->ExecutePrepared(sql, parameters);
}

RowSet OdbcSqliteHandle::RunStatement(const std::string& sql,
                                      const std::vector<Variant>& parameters) {
  BeforeStatement(sql);
  // The databases a statement names are attached one at a time; it can name no more than the
  // engine attaches.
  for (int attached = 0;; ++attached) {
    try {
      return RunLocked(sql, parameters);
    } catch (const Error& error) {
      const std::string database = FailedDatabaseIn(error);
      if (database.empty() || attached == SqliteHandle::kMaxDatabases) throw;
      RequireDatabase(database);
    }
  }
}

// A write outside transactions holds the folder's write lock while it runs, as a transaction
// does (see FolderWriteLock).
RowSet OdbcSqliteHandle::RunLocked(const std::string& sql, const std::vector<Variant>& parameters) {
  if (IsRead(sql) || !levels_.Empty() || writeLock_.Held()) return RunOfCaller(sql, parameters);
  writeLock_.Take(busyTimeoutMs_);
  try {
    RowSet rows = RunOfCaller(sql, parameters);
    EndWriteTransaction(false);
    return rows;
  } catch (const Error&) {
    EndWriteTransaction(true);
    throw;
  }
}

// Behind the empty WITH the driver does not count the rows a write changed: its count is the
// engine's changes().
RowSet OdbcSqliteHandle::RunOfCaller(const std::string& sql,
                                     const std::vector<Variant>& parameters) {
  if (!IsPlainWrite(sql)) return Run(sql, parameters);
  RowSet rows = connection_->ExecutePrepared(kEmptyWith + sql, parameters, sql);
  rows.recordsAffected = static_cast<int64_t>(Run("SELECT changes()").values.at(0).ToDouble());
  return rows;
}

void OdbcSqliteHandle::BeforeStatement(const std::string& sql) {
  if (!IsRead(sql)) {
    ForgetKept();
    EndReadTransaction();
  } else if (readCacheScopes_ > 0 && levels_.Empty() && !readTransaction_) {
    BeginReadTransaction();
  }
}

void OdbcSqliteHandle::BeginReadCache() { ++readCacheScopes_; }

void OdbcSqliteHandle::EndReadCache() {
  if (readCacheScopes_ == 0) return;
  if (--readCacheScopes_ > 0) return;
  kept_.EndScope();
  EndReadTransaction();
}

// As the embedded handle reads in a scope: a reader that waited for one lock
// while holding others could deadlock with a writer committing over several
// databases, so it does not wait.
void OdbcSqliteHandle::BeginReadTransaction() {
  Run("PRAGMA busy_timeout = 0");
  bool begun = false;
  try {
    Run("BEGIN");
    begun = true;
    // One statement reads every database: one exchange with the driver, not one each. Naming
    // a database takes its shared lock; reading one row of its schema is enough.
    std::string touchAll;
    for (const std::string& name : attached_) {
      touchAll += (touchAll.empty() ? "SELECT " : ", ") + std::string("(SELECT 1 FROM \"") + name +
                  "\".sqlite_master LIMIT 1)";
    }
    if (!touchAll.empty()) Run(touchAll);
    readTransaction_ = true;
  } catch (const Error&) {
    try {
      if (begun) Run("ROLLBACK");
    } catch (const Error&) {
      // Nothing was read.
    }
  }
  Run("PRAGMA busy_timeout = " + std::to_string(busyTimeoutMs_));
}

void OdbcSqliteHandle::EndReadTransaction() {
  if (!readTransaction_) return;
  readTransaction_ = false;
  try {
    Run("COMMIT");
  } catch (const Error&) {
    // The engine ended it itself; nothing was written in it.
  }
}

const RowSet* OdbcSqliteHandle::KeptRead(const std::string& sql) const { return kept_.Read(sql); }

void OdbcSqliteHandle::KeepRead(const std::string& sql, const RowSet& rows) {
  if (readCacheScopes_ == 0 || !IsRead(sql) || !KeptReads::IsRepeatable(sql)) return;
  kept_.KeepRead(sql, rows);
}

std::shared_ptr<const SqliteProcedure> OdbcSqliteHandle::KeptProcedure(
    const std::string& database, const std::string& name) const {
  return kept_.Procedure(database, name);
}

void OdbcSqliteHandle::KeepProcedure(const std::string& database, const std::string& name,
                                     std::shared_ptr<const SqliteProcedure> procedure) {
  if (readCacheScopes_ == 0) return;
  kept_.KeepProcedure(database, name, std::move(procedure));
}

void OdbcSqliteHandle::ForgetKept() { kept_.Forget(); }

// SQLite names an unknown database as the prefix of the table it looks for: one of the
// folder's that is not attached (never yet, or detached since), or one whose attach failed.
std::string OdbcSqliteHandle::FailedDatabaseIn(const Error& failure) const {
  const std::string text = text::LCase(failure.description());
  for (const auto& [name, attachFailure] : attachFailures_) {
    if (text.find(" " + name + ".") != std::string::npos) return name;
  }
  const std::string unknown = SqliteHandle::UnknownDatabaseIn(failure.description());
  std::error_code error;
  if (unknown.empty() || attached_.count(unknown) || !SqliteHandle::IsPlainName(unknown) ||
      !std::filesystem::is_regular_file(PathOf(unknown), error)) {
    return "";
  }
  return unknown;
}

int32_t OdbcSqliteHandle::Begin(const void* owner) {
  if (levels_.Empty()) {
    EndReadTransaction();
    writeLock_.Take(busyTimeoutMs_);
    try {
      Run("BEGIN");
    } catch (const Error&) {
      writeLock_.Release();
      throw;
    }
    commitFailed_ = false;
  } else {
    Run("SAVEPOINT " + LevelSavepoint(levels_.Count()));
  }
  return levels_.Push(owner);
}

void OdbcSqliteHandle::Commit(const void* owner) {
  const int32_t level = levels_.InnermostOf(owner);
  if (level < 0) RaiseAdo(kNoTransaction, kSource);
  try {
    Run(level == 0 ? "COMMIT" : "RELEASE " + LevelSavepoint(level));
  } catch (const Error&) {
    commitFailed_ = commitFailed_ || level == 0;
    throw;
  }
  levels_.End(level, false);
  EndWriteTransaction(false);
}

void OdbcSqliteHandle::Rollback(const void* owner) {
  const int32_t level = levels_.InnermostOf(owner);
  if (level < 0) RaiseAdo(kNoTransaction, kSource);
  ForgetKept();
  try {
    if (level == 0) {
      Run("ROLLBACK");
    } else {
      const std::string savepoint = LevelSavepoint(level);
      Run("ROLLBACK TO " + savepoint);
      Run("RELEASE " + savepoint);
    }
  } catch (const Error&) {
    levels_.End(level, true);
    // A transaction the engine already ended after an error is rolled back.
    if (level == 0) {
      EndWriteTransaction(true);
      return;
    }
    throw;
  }
  levels_.End(level, true);
  EndWriteTransaction(commitFailed_);
}

void OdbcSqliteHandle::EndWriteTransaction(bool failed) {
  if (!levels_.Empty()) return;
  for (const std::string& name : writtenWithRead_) {
    FolderVfs::WriteLockWithRead(engine_, name, false);
  }
  writtenWithRead_.clear();
  writeLock_.Release(failed);
}

void OdbcSqliteHandle::WillWrite(const std::string& name) {
  if (levels_.Empty() || engine_ == nullptr || !attached_.count(name)) return;
  FolderVfs::WriteLockWithRead(engine_, name, true);
  writtenWithRead_.push_back(name);
}

bool OdbcSqliteHandle::BeginBatch() {
  if (levels_.Empty()) return false;
  Run(std::string("SAVEPOINT ") + kBatchSavepoint);
  return true;
}

void OdbcSqliteHandle::EndBatch(bool succeeded) {
  const std::string savepoint = kBatchSavepoint;
  if (succeeded) {
    Run("RELEASE " + savepoint);
    return;
  }
  ForgetKept();
  try {
    Run("ROLLBACK TO " + savepoint);
    Run("RELEASE " + savepoint);
  } catch (const Error&) {
    // The failure that got here is the one to report.
  }
}

}  // namespace corvane::ado
