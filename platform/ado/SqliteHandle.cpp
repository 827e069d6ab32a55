#include "platform/ado/SqliteHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/LibraryPath.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/FolderVfs.h"
#include "platform/ado/SqlLiterals.h"
#include "platform/ado/SqliteError.h"
#include "platform/ado/SqliteFunctions.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.SQLite";
constexpr size_t kMaxCachedStatements = 512;
// The engine's memory for one prepared statement from which it counts as large.
constexpr int kLargeStatementBytes = 32 * 1024;
constexpr size_t kMaxLargeTextsSeen = 4096;
constexpr const char* kBatchSavepoint = "corvane_batch";
constexpr const char* kSettingsFile = "Corvane_Config.INI";
constexpr const char* kSettingsSection = "Config";
constexpr const char* kBusyTimeoutKey = "BusyTimeout";

std::string LevelSavepoint(int32_t level) { return "corvane_level_" + std::to_string(level); }

bool IsLowerPlainName(const std::string& name) {
  if (!SqliteHandle::IsPlainName(name) || name == "main" || name == "temp") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// Only blanks and ";" after the statement.
bool IsBlankTail(const char* tail) {
  for (; tail && *tail; ++tail) {
    if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
  }
  return true;
}

// The engine keeps allocation statistics under a process-wide lock unless told otherwise
// before it starts; nothing here reads them. Set while the library loads, ahead of any use
// of the engine (once the engine has started, the call changes nothing).
[[maybe_unused]] const int kAllocationStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

[[noreturn]] void Fail(const std::string& description) {
  throw Error(kProviderError, kSource, description);
}

// The busy timeout of a handle opened now.
int32_t BusyTimeoutOfAHandle() {
  const int32_t setting = SqliteHandle::BusyTimeoutSettingMs();
  return setting > 0 ? setting : SqliteHandle::kBusyTimeoutMs;
}

}  // namespace

bool SqliteHandle::IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

int32_t SqliteHandle::BusyTimeoutSettingMs() {
  const std::string text =
      IniFile::GetString(FileBesideLibrary(kSettingsFile), kSettingsSection, kBusyTimeoutKey, "");
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > kBusyTimeoutMs) return 0;
  return static_cast<int32_t>(value);
}

SqliteHandle::SqliteHandle(const std::string& folder, const std::string& firstDatabase)
    : folder_(folder), busyTimeoutMs_(BusyTimeoutOfAHandle()), writeLock_(folder) {
  // The handle belongs to one thread, so the engine need not lock it.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const std::string main = MainDatabase(folder_);
  const bool inFolder = main != ":memory:";
  const char* vfs = inFolder ? FolderVfs::For(folder_).Name() : nullptr;
  if (sqlite3_open_v2(main.c_str(), &db_, flags, vfs) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    Fail("Cannot open the database engine: " + message);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    if (inFolder) RequireMainDatabase(db_, main);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    // Sorts, IN lists and common tables of a statement would otherwise each open a
    // temporary file; the system's statements keep them small.
    Exec("PRAGMA temp_store = MEMORY");
    if (SqliteFunctions::Register(db_) != SQLITE_OK) RaiseSqliteError(db_, "");
    // Set once: setting it again would make every prepared statement be prepared again.
    sqlite3_set_authorizer(db_, &SqliteHandle::NoteRead, this);
    // What a commit that failed on a full disk left, once nobody writes.
    if (inFolder && writeLock_.TryTake()) writeLock_.Release(true);
    AttachFolder(firstDatabase);
  } catch (...) {
    readLocks_.Forget();
    sqlite3_close_v2(db_);
    throw;
  }
}

SqliteHandle::~SqliteHandle() {
  statements_.clear();
  readLocks_.Forget();
  if ((!levels_.Empty() || readTransaction_) && !sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  levels_.End(0, true);
  sqlite3_close_v2(db_);
}

std::string SqliteHandle::PathOf(const std::string& name) const {
  return folder_ + "/" + name + ".db";
}

namespace {

// The permissions of the folder's databases: those of ZKSystem, which every account shares,
// else of the first; 0 when it holds none.
mode_t DatabaseMode(const std::string& folder) {
  struct stat file {};
  if (stat((folder + "/zksystem.db").c_str(), &file) == 0) return file.st_mode & 0777;
  const std::vector<std::string> names = SqliteHandle::DatabaseFiles(folder);
  if (names.empty() || stat((folder + "/" + names.front() + ".db").c_str(), &file) != 0) return 0;
  return file.st_mode & 0777;
}

// Gives the open main file `file` the mode of the folder's files, where this user owns it (its
// maker does; another user may not change it).
void MatchFolderFileMode(int file, const std::string& folder) {
  const mode_t wanted = SqliteHandle::FolderFileMode(folder);
  struct stat main {};
  if (wanted == 0 || fstat(file, &main) != 0 || main.st_uid != geteuid()) return;
  if ((main.st_mode & 0777) != wanted) fchmod(file, wanted);
}

bool IsRegularFile(const std::string& path) {
  struct stat file {};
  return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

}  // namespace

mode_t SqliteHandle::FolderFileMode(const std::string& folder) {
  const mode_t databases = DatabaseMode(folder);
  return databases == 0 ? 0 : databases | S_IRUSR | S_IWUSR;
}

std::string SqliteHandle::MainDatabase(const std::string& folder) {
  const std::string path = folder + "/" + kMainFile;
  int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Nothing writes it: one this user may not write is read.
  if (file < 0 && errno == EACCES) file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file >= 0) {
    MatchFolderFileMode(file, folder);
    close(file);
    return path;
  }
  const int cause = errno;
  if (access(folder.c_str(), W_OK) != 0) return ":memory:";
  // One this user may not even read is served empty by the folder's file layer.
  if (cause == EACCES && IsRegularFile(path)) return path;
  Fail("Cannot open the file \"" + path + "\" of the server folder (" + std::strerror(cause) +
       "): a transaction over several databases is committed through it.");
}

void SqliteHandle::RequireMainDatabase(sqlite3* db, const std::string& path) {
  const int code =
      sqlite3_exec(db, "SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(NoMainDatabaseText(path, sqlite3_errmsg(db)));
}

std::string SqliteHandle::NoMainDatabaseText(const std::string& path, const std::string& cause) {
  return "The file \"" + path + "\" of the server folder holds no database (" + cause +
         "): it is the folder's main file, an empty database made by the first connection. Move "
         "it out of the folder while no process uses the folder; the next connection makes it "
         "anew.";
}

std::vector<std::string> SqliteHandle::DatabaseFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".db" || !entry.is_regular_file(error)) continue;
    const std::string name = path.stem().string();
    if (IsLowerPlainName(name)) names.push_back(name);
  }
  if (error) Fail("Cannot read the server folder \"" + folder + "\": " + error.message());
  std::sort(names.begin(), names.end());
  return names;
}

// Attaches as many of the folder's databases as the engine takes before any transaction
// begins (a database in write-ahead logging is switched out of it only outside one): the one
// asked for, ZKSystem, which every account uses, then the others by name.
void SqliteHandle::AttachFolder(const std::string& firstDatabase) {
  if (!firstDatabase.empty()) RequireDatabase(firstDatabase);
  const std::vector<std::string> names = OpeningOrder(folder_);
  holdsFolder_ = names.size() <= static_cast<size_t>(kMaxDatabases);
  for (const std::string& name : names) {
    if (attached_.size() == static_cast<size_t>(kMaxDatabases)) break;
    // A folder larger than a handle gives each account year a handle of its own, which
    // attaches ZKSystem (first in the opening order) and then only what its connections
    // name, so that it never lets go of one of those for another account year's database.
    if (!holdsFolder_ && name != "zksystem") break;
    if (attached_.count(name)) continue;
    try {
      Attach(name);
    } catch (const Error&) {
      // A file of the folder that is no database gives its error when it is asked for.
    }
  }
}

std::vector<std::string> SqliteHandle::OpeningOrder(const std::string& folder) {
  std::vector<std::string> names = DatabaseFiles(folder);
  const auto system = std::find(names.begin(), names.end(), "zksystem");
  if (system != names.end()) std::rotate(names.begin(), system, system + 1);
  return names;
}

bool SqliteHandle::AttachNamedIn(const std::string& message) {
  const std::string name = UnknownDatabaseIn(message);
  if (name.empty() || attached_.count(name)) return false;
  std::error_code error;
  if (!IsLowerPlainName(name) || !std::filesystem::is_regular_file(PathOf(name), error)) {
    return false;
  }
  Attach(name);
  return true;
}

std::string SqliteHandle::UnknownDatabaseIn(const std::string& message) {
  for (const std::string prefix : {"no such table: ", "unknown database "}) {
    const size_t at = message.find(prefix);
    if (at == std::string::npos) continue;
    const size_t begin = at + prefix.size();
    size_t end = begin;
    while (end < message.size() &&
           (std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '_')) {
      ++end;
    }
    // After "no such table: " a database's name is followed by "." (a table's stands alone).
    const bool table = prefix == "no such table: ";
    if (table && (end >= message.size() || message[end] != '.')) continue;
    return text::LCase(message.substr(begin, end - begin));
  }
  return "";
}

void SqliteHandle::Attach(const std::string& name) {
  EndReadTransaction();  // its locks would keep a database from being detached
  if (attached_.size() == static_cast<size_t>(kMaxDatabases)) DetachLeastUsed();
  // The name is a checked plain name; the path goes in as a bound value.
  const std::string sql = "ATTACH DATABASE ?1 AS \"" + name + "\"";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    RaiseSqliteError(db_, sql);
  }
  const std::string path = PathOf(name);
  sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
  const int code = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) RaiseSqliteError(db_, sql);
  try {
    // Write-ahead logging would commit a transaction over several databases
    // per database only (no super-journal). Switched off only where it is on,
    // so opening a server does not wait for another connection's write.
    const std::string journalMode = "PRAGMA \"" + name + "\".journal_mode";
    if (QueryText(journalMode) == "wal") Exec(journalMode + "=DELETE");
  } catch (const Error&) {
    sqlite3_exec(db_, ("DETACH \"" + name + "\"").c_str(), nullptr, nullptr, nullptr);
    throw;
  }
  attached_.insert(name);
  auto free = std::find(attachOrder_.begin(), attachOrder_.end(), "");
  if (free == attachOrder_.end()) free = attachOrder_.insert(free, "");
  *free = name;
  lastUse_[static_cast<size_t>(free - attachOrder_.begin())] = ++prepareCalls_;
}

// The engine refuses to detach a database the open transaction (or a running statement)
// uses, so those stay. What was prepared or kept may name the one detached, and the bits of
// its slot go to the next one attached: all of it is forgotten.
void SqliteHandle::DetachLeastUsed() {
  std::vector<size_t> slots;
  for (size_t i = 0; i < attachOrder_.size(); ++i) {
    if (!attachOrder_[i].empty()) slots.push_back(i);
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [this](size_t a, size_t b) { return lastUse_[a] < lastUse_[b]; });
  for (const size_t slot : slots) {
    const std::string name = attachOrder_[slot];
    const std::string sql = "DETACH \"" + name + "\"";
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) continue;
    attached_.erase(name);
    attachOrder_[slot].clear();
    holdsFolder_ = false;
    statements_.clear();
    lastPrepared_ = nullptr;
    ForgetKept();
    const DatabaseSet others = ~(DatabaseSet{1} << slot);
    scopeDatabases_ &= others;
    scopeRuns_ &= others;
    return;
  }
  Fail("No database can be attached: the " + std::to_string(kMaxDatabases) +
       " databases attached are all in use by the open transaction.");
}

void SqliteHandle::NoteUse(DatabaseSet databases) {
  while (databases != 0) {
    const int slot = __builtin_ctz(databases);
    lastUse_[static_cast<size_t>(slot)] = prepareCalls_;
    databases &= databases - 1;
  }
}

std::string SqliteHandle::QueryText(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    RaiseSqliteError(db_, sql);
  }
  std::string text;
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
    text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_ROW && code != SQLITE_DONE) RaiseSqliteError(db_, sql);
  return text;
}

void SqliteHandle::RequireDatabase(const std::string& name) {
  if (attached_.count(name)) {
    const auto slot = std::find(attachOrder_.begin(), attachOrder_.end(), name);
    lastUse_[static_cast<size_t>(slot - attachOrder_.begin())] = ++prepareCalls_;
    return;
  }
  RequireAttachable(folder_, name);
  Attach(name);
}

bool SqliteHandle::HoldsFolderWith(const std::string& name) const {
  return holdsFolder_ &&
         (attached_.count(name) != 0 || attached_.size() < static_cast<size_t>(kMaxDatabases));
}

void SqliteHandle::LetOthersWrite() {
  ForgetKept();
  EndReadTransaction();
}

void SqliteHandle::RequireAttachable(const std::string& folder, const std::string& name) {
  if (!IsLowerPlainName(name)) {
    Fail("The database name \"" + name + "\" is not a plain name (letters, digits and _).");
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(folder + "/" + name + ".db", error)) {
    Fail("Database \"" + name + "\" does not exist in the server folder \"" + folder + "\".");
  }
}

std::shared_ptr<const std::vector<SqlStep>> SqliteHandle::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return translations_.Translate(tsql, currentDatabase);
}

SqliteHandle::Prepared SqliteHandle::Prepare(const std::string& sql) {
  // A batch runs one long text many times over: comparing it with the last one
  // costs less than hashing it.
  if (!lastPrepared_ || sql != lastPreparedSql_) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      PreparedStatement made = PrepareShape(sql);
      if (made.oneOff) return UseOneOff(made);
      found = Keep(sql, std::move(made));
    }
    lastPrepared_ = &found->second;
    lastPreparedSql_ = sql;
  }
  PreparedStatement& prepared = *lastPrepared_;
  prepared.lastUse = ++prepareCalls_;
  StartRun(prepared);
  return Prepared{prepared.statement, prepared.literals, prepared.readOnly};
}

SqliteHandle::Prepared SqliteHandle::UseOneOff(PreparedStatement& prepared) {
  StartRun(prepared);
  return Prepared{std::move(prepared.statement), std::move(prepared.literals), prepared.readOnly};
}

void SqliteHandle::StartRun(const PreparedStatement& prepared) {
  NoteUse(prepared.databases);
  if (!prepared.readOnly) {
    ForgetKept();
    EndReadTransaction();
  } else if (readCacheScopes_ > 0 && levels_.Empty()) {
    scopeRuns_ |= prepared.databases;
    LockForRead(prepared.databases);
  }
}

std::unordered_map<std::string, SqliteHandle::PreparedStatement>::iterator SqliteHandle::Keep(
    const std::string& sql, PreparedStatement prepared) {
  if (statements_.size() >= kMaxCachedStatements) ForgetLeastUsedStatements();
  return statements_.emplace(sql, std::move(prepared)).first;
}

// A text with literals is held as an entry of its own that shares its shape's statement
// and keeps the literal values, so it is not taken apart again. Where the engine takes no
// parameter in place of a literal, the text is prepared as it stands (and an error is
// reported on the text as written).
SqliteHandle::PreparedStatement SqliteHandle::PrepareShape(const std::string& sql) {
  ParameterizedSql shape = SqlLiterals::Parameterize(sql);
  if (shape.values.empty()) return PrepareNew(sql);
  PreparedStatement text;
  auto found = statements_.find(shape.text);
  if (found != statements_.end()) {
    found->second.lastUse = ++prepareCalls_;  // as recent as the texts of its shape
    text = found->second;
  } else {
    try {
      text = PrepareNew(shape.text);
    } catch (const Error&) {
      return PrepareNew(sql);
    }
    text.lastUse = ++prepareCalls_;
    if (!text.oneOff) Keep(shape.text, text);
  }
  text.literals = std::move(shape.values);
  return text;
}

SqliteHandle::PreparedStatement SqliteHandle::PrepareNew(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  auto prepare = [&] {
    return sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &statement, &tail);
  };
  preparedReads_ = 0;
  preparedReadsOthers_ = false;
  int code = prepare();
  // A name the engine does not know may belong to a database of the folder not attached yet,
  // one at a time; a statement can name no more than the engine attaches.
  for (int attached = 0;
       code != SQLITE_OK && attached < kMaxDatabases && AttachNamedIn(sqlite3_errmsg(db_));
       ++attached) {
    preparedReads_ = 0;
    preparedReadsOthers_ = false;
    code = prepare();
  }
  if (code != SQLITE_OK) RaiseSqliteError(db_, sql);
  if (!statement || !IsBlankTail(tail)) {
    sqlite3_finalize(statement);
    RaiseStatementError(statement ? "One statement was expected." : "The statement is empty.", sql);
  }
  const bool readOnly = sqlite3_stmt_readonly(statement) != 0;
  const bool keepable = readOnly && KeptReads::IsRepeatable(sql);
  const bool oneOff = IsFirstOfLarge(statement, sql);
  auto prepared = std::make_shared<SqliteStatement>(statement, sql);
  PreparedStatement made{prepared, readOnly, keepable, 0, {}, oneOff, preparedReads_};
  made.lasting = keepable && preparedReads_ != 0 && !preparedReadsOthers_;
  return made;
}

int SqliteHandle::NoteRead(void* handle, int action, const char*, const char*, const char* database,
                           const char*) {
  if (action != SQLITE_READ || !database) return SQLITE_OK;
  SqliteHandle& self = *static_cast<SqliteHandle*>(handle);
  for (size_t i = 0; i < self.attachOrder_.size(); ++i) {
    if (self.attachOrder_[i] == database) {
      self.preparedReads_ |= DatabaseSet{1} << i;
      return SQLITE_OK;
    }
  }
  self.preparedReadsOthers_ = true;
  return SQLITE_OK;
}

// A large statement (a long list of codes read once) holds much of the engine's memory
// while it stays prepared, and most such texts never come again: one is kept only when
// its text comes a second time.
bool SqliteHandle::IsFirstOfLarge(sqlite3_stmt* statement, const std::string& sql) {
  if (sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_MEMUSED, 0) < kLargeStatementBytes) {
    return false;
  }
  if (largeTextsSeen_.size() >= kMaxLargeTextsSeen) largeTextsSeen_.clear();
  return largeTextsSeen_.insert(std::hash<std::string>{}(sql)).second;
}

// Keeps the more recently used half, so that the statements every line of a long document
// runs stay prepared while texts used once (literal codes) come and go.
void SqliteHandle::ForgetLeastUsedStatements() {
  std::vector<uint64_t> uses;
  uses.reserve(statements_.size());
  for (const auto& entry : statements_) uses.push_back(entry.second.lastUse);
  auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
  std::nth_element(uses.begin(), middle, uses.end());
  const uint64_t oldestKept = *middle;
  lastPrepared_ = nullptr;
  std::erase_if(statements_,
                [oldestKept](const auto& entry) { return entry.second.lastUse < oldestKept; });
}

void SqliteHandle::BeginReadCache() { ++readCacheScopes_; }

void SqliteHandle::EndReadCache() {
  if (readCacheScopes_ == 0) return;
  if (--readCacheScopes_ > 0) return;
  kept_.EndScope();
  EndReadTransaction();
  // A scope whose statements read nothing says nothing of what the next one reads.
  if (scopeRuns_ != 0) scopeDatabases_ = scopeRuns_;
  scopeRuns_ = 0;
}

// Takes the shared locks a read needs without waiting: a reader that waited for
// one lock while holding others could deadlock with a writer committing over
// several databases. The first read of a scope locks the databases the scope's
// reads have used before together with its own; a later read that uses another
// one adds its lock. What it reads then is as consistent as the rest: no writer
// can commit to a database while it stays locked, so the ones locked before are
// as they were. When a database is locked, the reads go on one statement at a
// time, as outside a scope.
void SqliteHandle::LockForRead(DatabaseSet databases) {
  const DatabaseSet wanted =
      readTransaction_ ? databases & ~lockedDatabases_ : databases | scopeDatabases_;
  if (wanted == 0) return;
  if (!readTransaction_) stampedDatabases_ = 0;
  sqlite3_busy_timeout(db_, 0);
  const bool locked =
      readTransaction_ ? readLocks_.Add(NamesOf(wanted)) : readLocks_.Take(db_, NamesOf(wanted));
  sqlite3_busy_timeout(db_, busyTimeoutMs_);
  readTransaction_ = locked;
  lockedDatabases_ = locked ? lockedDatabases_ | wanted : 0;
  if (!locked) stampedDatabases_ = 0;
}

std::vector<std::string> SqliteHandle::NamesOf(DatabaseSet databases) const {
  std::vector<std::string> names;
  for (size_t i = 0; i < attachOrder_.size(); ++i) {
    if (databases & (DatabaseSet{1} << i)) names.push_back(attachOrder_[i]);
  }
  return names;
}

void SqliteHandle::EndReadTransaction() {
  if (!readTransaction_) return;
  readTransaction_ = false;
  lockedDatabases_ = 0;
  stampedDatabases_ = 0;
  // The engine may have ended it itself after an I/O error; nothing was written in it.
  if (!sqlite3_get_autocommit(db_)) readLocks_.Release();
}

const RowSet* SqliteHandle::KeptRead(const std::string& sql) {
  if (const RowSet* kept = kept_.Read(sql)) return kept;
  // Also inside a transaction: its first write forgets the lasting reads, so one that is
  // left was kept before it and shows what its databases held then.
  if (readCacheScopes_ == 0) return nullptr;
  const LastingReads::Read* lasting = lasting_.Find(sql);
  if (!lasting) return nullptr;
  if (StillAsRead(*lasting)) return &lasting->rows;
  lasting_.Drop(sql);
  return nullptr;
}

// A database the scope's statements lock anyway is locked first, so that what
// is served and what runs show it as it stood at one moment. Another one is
// not locked: an unchanged stamp shows the result is what the database holds
// now, as a statement run on its own would show it.
bool SqliteHandle::StillAsRead(const LastingReads::Read& read) {
  if (levels_.Empty()) {
    LockScopeDatabasesOf(read);
  } else {
    LockInTransaction(read);
  }
  LastingReads::Stamp now;
  for (const LastingReads::DatabaseStamp& stamp : read.stamps) {
    if (!CurrentStamp(stamp.first, now) || now != stamp.second) return false;
  }
  return true;
}

// The folder's write lock keeps every writer of ours out of a transaction's databases, not
// another program: a database is locked before its stamp is looked at, as a statement that
// reads it would lock it (its write lock too where the transaction may write it), so that what
// is served stays what it holds until the transaction ends.
void SqliteHandle::LockInTransaction(const LastingReads::Read& read) {
  for (const LastingReads::DatabaseStamp& stamp : read.stamps) {
    const std::string& name = attachOrder_[static_cast<size_t>(stamp.first)];
    if (sqlite3_txn_state(db_, name.c_str()) == SQLITE_TXN_NONE) {
      Exec("SELECT 1 FROM \"" + name + "\".sqlite_master LIMIT 1");
    }
  }
}

void SqliteHandle::LockScopeDatabasesOf(const LastingReads::Read& read) {
  DatabaseSet databases = 0;
  for (const LastingReads::DatabaseStamp& stamp : read.stamps) {
    databases |= DatabaseSet{1} << stamp.first;
  }
  const DatabaseSet lockFirst = databases & scopeDatabases_ & ~lockedDatabases_;
  if (lockFirst != 0) LockForRead(lockFirst);
}

bool SqliteHandle::CurrentStamp(int database, LastingReads::Stamp& stamp) {
  const DatabaseSet bit = DatabaseSet{1} << database;
  if (stampedDatabases_ & bit) {
    stamp = lockedStamps_[database];
    return true;
  }
  // The header's page size and file format versions, then its change counter
  // and page count. A commit in write-ahead logging leaves the counter
  // as it was, so only a file in rollback-journal format has a stamp.
  constexpr int kStampOffset = 16;
  constexpr unsigned char kRollbackJournal = 1;
  sqlite3_file* file = nullptr;
  const std::string& name = attachOrder_[static_cast<size_t>(database)];
  if (sqlite3_file_control(db_, name.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      !file || !file->pMethods ||
      file->pMethods->xRead(file, stamp.data(), static_cast<int>(stamp.size()), kStampOffset) !=
          SQLITE_OK ||
      stamp[2] != kRollbackJournal || stamp[3] != kRollbackJournal) {
    return false;
  }
  // While it stays locked no other handle can commit to it.
  if (lockedDatabases_ & bit) {
    lockedStamps_[database] = stamp;
    stampedDatabases_ |= bit;
  }
  return true;
}

void SqliteHandle::KeepRead(const std::string& sql, const RowSet& rows) {
  if (readCacheScopes_ == 0) return;
  auto prepared = statements_.find(sql);
  if (prepared == statements_.end() || !prepared->second.keepable) return;
  kept_.KeepRead(sql, rows);
  if (prepared->second.lasting) KeepLasting(sql, rows, prepared->second.databases);
}

// Only a result read under the scope's locks: their stamps, taken now, are
// those of what it read.
void SqliteHandle::KeepLasting(const std::string& sql, const RowSet& rows, DatabaseSet databases) {
  if (!levels_.Empty() || !readTransaction_ || (databases & ~lockedDatabases_) != 0 ||
      rows.values.size() > LastingReads::kMaxValues) {
    return;
  }
  std::vector<LastingReads::DatabaseStamp> stamps;
  for (size_t i = 0; i < attachOrder_.size(); ++i) {
    if (!(databases & (DatabaseSet{1} << i))) continue;
    const int database = static_cast<int>(i);
    stamps.emplace_back(database, LastingReads::Stamp{});
    if (!CurrentStamp(database, stamps.back().second)) return;
  }
  lasting_.Keep(sql, rows, std::move(stamps));
}

std::shared_ptr<const SqliteProcedure> SqliteHandle::KeptProcedure(const std::string& database,
                                                                   const std::string& name) const {
  return kept_.Procedure(database, name);
}

void SqliteHandle::KeepProcedure(const std::string& database, const std::string& name,
                                 std::shared_ptr<const SqliteProcedure> procedure) {
  if (readCacheScopes_ == 0) return;
  kept_.KeepProcedure(database, name, std::move(procedure));
}

void SqliteHandle::ForgetKept() {
  kept_.Forget();
  lasting_.Forget();
}

int32_t SqliteHandle::Depth(const void* owner) const { return levels_.Depth(owner); }

bool SqliteHandle::EngineEndedTransaction() const {
  return !levels_.Empty() && sqlite3_get_autocommit(db_);
}

void SqliteHandle::CheckTransaction() const {
  if (EngineEndedTransaction()) {
    Fail(
        "The transaction was rolled back by the database engine after an earlier error; roll "
        "it back before running more statements.");
  }
}

int32_t SqliteHandle::Begin(const void* owner) {
  CheckTransaction();
  EndReadTransaction();
  if (levels_.Empty()) {
    writeLock_.Take(busyTimeoutMs_);
    try {
      Exec("BEGIN");
    } catch (const Error&) {
      writeLock_.Release();
      throw;
    }
    commitFailed_ = false;
  } else {
    Exec("SAVEPOINT " + LevelSavepoint(levels_.Count()));
  }
  return levels_.Push(owner);
}

void SqliteHandle::Commit(const void* owner) {
  const int32_t level = levels_.InnermostOf(owner);
  if (level < 0) RaiseAdo(kNoTransaction, kSource);
  if (EngineEndedTransaction()) {
    levels_.End(level, true);
    EndWriteTransaction(true);
    Fail("The transaction was rolled back by the database engine after an earlier error.");
  }
  try {
    Exec(level == 0 ? "COMMIT" : "RELEASE " + LevelSavepoint(level));
  } catch (const Error&) {
    // A commit the engine could not make (a full disk) it may have rolled back itself;
    // otherwise the caller rolls it back.
    commitFailed_ = commitFailed_ || level == 0;
    if (level == 0 && sqlite3_get_autocommit(db_)) {
      levels_.End(level, true);
      EndWriteTransaction(true);
    }
    throw;
  }
  levels_.End(level, false);
  EndWriteTransaction(false);
}

void SqliteHandle::Rollback(const void* owner) {
  const int32_t level = levels_.InnermostOf(owner);
  if (level < 0) RaiseAdo(kNoTransaction, kSource);
  // What was read after a write of the levels rolled back is no longer there.
  ForgetKept();
  const bool engineEnded = EngineEndedTransaction();
  if (!engineEnded) {
    if (level == 0) {
      Exec("ROLLBACK");
    } else {
      const std::string savepoint = LevelSavepoint(level);
      Exec("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    }
  }
  levels_.End(level, true);
  EndWriteTransaction(engineEnded || commitFailed_);
}

void SqliteHandle::EndWriteTransaction(bool failed) {
  if (!levels_.Empty()) return;
  for (const std::string& name : writtenWithRead_) FolderVfs::WriteLockWithRead(db_, name, false);
  writtenWithRead_.clear();
  writeLock_.Release(failed);
}

void SqliteHandle::WillWrite(const std::string& name) {
  if (levels_.Empty() || !attached_.count(name)) return;
  FolderVfs::WriteLockWithRead(db_, name, true);
  writtenWithRead_.push_back(name);
}

bool SqliteHandle::TakeWriteLockFor(bool readOnly) {
  if (readOnly || !levels_.Empty() || writeLock_.Held()) return false;
  writeLock_.Take(busyTimeoutMs_);
  return true;
}

void SqliteHandle::ReleaseWriteLock(bool failed) { EndWriteTransaction(failed); }

void SqliteHandle::AtRollback(std::function<void()> undo) { levels_.AtRollback(std::move(undo)); }

bool SqliteHandle::BeginBatch() {
  if (!InTransaction()) return false;
  CheckTransaction();
  Exec(std::string("SAVEPOINT ") + kBatchSavepoint);
  return true;
}

void SqliteHandle::EndBatch(bool succeeded) {
  if (!succeeded) ForgetKept();  // as a rollback
  if (EngineEndedTransaction()) return;
  const std::string savepoint = kBatchSavepoint;
  Exec(succeeded ? "RELEASE " + savepoint : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
}

void SqliteHandle::Exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    RaiseSqliteError(db_, sql);
  }
}

}  // namespace corvane::ado
