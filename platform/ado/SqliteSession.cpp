/*
 * Runs a session's translated T-SQL on SQLite engine handles that a folder's sessions share
 * through FolderHandles. Each call picks its handle through Handle(): the folder's open
 * transaction handle if there is one, else the session's home handle, looked up once by database
 * and made when the folder has none. Single-statement Execute results go through the handle's read
 * cache, while writes first pass BeforeWrite and run under the handle's write lock in RunLocked. A
 * transaction begins on the home handle and is registered with FolderHandles, so every session of
 * the folder runs on it until it ends.
 */
#include "platform/ado/SqliteSession.h"

#include <utility>

#include "platform/Text.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteProcedure.h"

namespace corvane::ado {

// database_ takes the base's CurrentDatabase() form of `database`, and all home lookups use that
// form.
SqliteSession::SqliteSession(const std::string& folder, const std::string& database)
    : TranslatedSession(database, "Corvane.SQLite"),
      handles_(FolderHandles<SqliteHandle>::ForFolder(folder)),
      database_(CurrentDatabase()) {
  Handle()->RequireDatabase(database_);
}

// Ends read cache scopes newest first, then rolls back only the levels Depth(this) counts for this
// session. Exceptions are swallowed because a destructor must not throw.
SqliteSession::~SqliteSession() {
  while (!readCacheScopes_.empty()) EndReadCache();
  // A connection closed inside its transaction leaves nothing of it.
  try {
    const std::shared_ptr<SqliteHandle> open = handles_->Transaction();
    while (open && open->Depth(this) > 0) open->Rollback(this);
  } catch (const std::exception&) {
    // The handle rolls the whole transaction back when it closes.
  }
}

// Inside a transaction no home is looked for: the transaction's handle serves every statement
// until it ends, and a handle opened meanwhile could meet its locks.
std::shared_ptr<SqliteHandle> SqliteSession::Handle() {
  if (std::shared_ptr<SqliteHandle> open = handles_->Transaction()) return open;
  Home();
  return home_;
}

SqliteHandle& SqliteSession::Home() {
  if (!home_) {
    // The factory makes a new handle on the folder for database_ only when HomeOf calls it. The
    // result is then kept in home_ and never looked up again.
    home_ = handles_->HomeOf(database_, [this] {
      return std::make_shared<SqliteHandle>(handles_->Folder(), database_);
    });
  }
  return *home_;
}

// Only a single plain statement goes through the read cache; any batch or other step kind runs
// through RunBatch without caching. Translation uses CurrentDatabase(), so a "use" earlier in the
// session takes effect.
RowSet SqliteSession::Execute(const std::string& tsql) {
  std::shared_ptr<const std::vector<SqlStep>> steps = Translate(tsql, CurrentDatabase());
  if (steps->size() != 1 || steps->front().kind != SqlStep::Kind::Statement) {
    return RunBatch(*steps);
  }
  const std::string& sql = steps->front().sql;
  const std::shared_ptr<SqliteHandle> handle = Handle();
  if (const RowSet* kept = handle->KeptRead(sql)) {
    // A cached result still goes through the same transaction check that RunOne makes before
    // running.
    handle->CheckTransaction();
    return *kept;
  }
  RowSet rows = RunBatch(*steps);
  // Offers every single-statement result to the handle's cache, keyed by its translated SQL.
  handle->KeepRead(sql, rows);
  return rows;
}

std::shared_ptr<const std::vector<SqlStep>> SqliteSession::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return Handle()->Translate(tsql, currentDatabase);
}

void SqliteSession::RequireDatabase(const std::string& name) { Handle()->RequireDatabase(name); }

// Procedures are kept per handle by database and name. On a miss, Load reads the row and raises
// "Could not find stored procedure" when the row is absent.
std::shared_ptr<const SqliteProcedure> SqliteSession::LoadProcedure(const std::string& database,
                                                                    const std::string& name) {
  const std::shared_ptr<SqliteHandle> handle = Handle();
  if (std::shared_ptr<const SqliteProcedure> kept = handle->KeptProcedure(database, name)) {
    return kept;
  }
  auto procedure =
      std::make_shared<const SqliteProcedure>(SqliteProcedure::Load(*handle, database, name));
  handle->KeepProcedure(database, name, procedure);
  return procedure;
}

RowSet SqliteSession::RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                             int64_t& rowCount) {
  const std::shared_ptr<SqliteHandle> handle = Handle();
  handle->CheckTransaction();
  const SqliteHandle::Prepared prepared = handle->Prepare(sql);
  // Prepare reports whether the statement is read-only, and only a possible write triggers
  // BeforeWrite.
  if (!prepared.readOnly) handles_->BeforeWrite(*handle);
  return RunLocked(*handle, prepared.readOnly,
                   [&] { return prepared.statement->Run(bindings, prepared.literals, rowCount); });
}

RowSet SqliteSession::RunLocked(SqliteHandle& handle, bool readOnly,
                                const std::function<RowSet()>& run) {
  // When the handle declines the lock, the statement runs with no lock to release.
  // ReleaseWriteLock(true) marks a failed run, and the bare throw passes the original exception
  // on.
  if (!handle.TakeWriteLockFor(readOnly)) return run();
  try {
    RowSet rows = run();
    handle.ReleaseWriteLock(false);
    return rows;
  } catch (...) {
    handle.ReleaseWriteLock(true);
    throw;
  }
}

RowSet SqliteSession::RunShaped(const std::string& sql, BatchShape& shape,
                                const std::vector<Variant>& values, int64_t& rowCount) {
  const std::shared_ptr<SqliteHandle> handle = Handle();
  handle->CheckTransaction();
  // Prepared once for the batch (see BatchShape): its statements are writes, so what the
  // handles settle before a write (see SqliteHandle::Prepare, FolderHandles::BeforeWrite)
  // stays settled from one to the next.
  if (!shape.statement) {
    SqliteHandle::Prepared prepared = handle->Prepare(sql);
    handles_->BeforeWrite(*handle);
    shape.statement = std::move(prepared.statement);
    shape.literals = std::move(prepared.literals);
  }
  return RunLocked(*handle, false, [&] {
    return shape.statement->Run(shape.shape->names, values, shape.literals, rowCount);
  });
}

bool SqliteSession::BeginBatch() { return Handle()->BeginBatch(); }

void SqliteSession::EndBatch(bool succeeded) { Handle()->EndBatch(succeeded); }

int32_t SqliteSession::BeginTrans() {
  // A nested BeginTrans deepens the open transaction, even one begun by another session. Began
  // runs only after Begin succeeds, so a failed Begin registers no transaction.
  if (const std::shared_ptr<SqliteHandle> open = handles_->Transaction()) return open->Begin(this);
  handles_->BeforeWrite(Home());
  const int32_t depth = home_->Begin(this);
  handles_->Began(home_);
  return depth;
}

// With no transaction open, Handle() falls back to the home handle, so the handle's Commit or
// Rollback deals with that case.
void SqliteSession::CommitTrans() { Handle()->Commit(this); }

void SqliteSession::RollbackTrans() { Handle()->Rollback(this); }

// Reads the transaction handle directly, because Handle() is non-const and may create the home.
// The result is 0 when no transaction is open.
int32_t SqliteSession::TransactionDepth() const {
  const std::shared_ptr<SqliteHandle> open = handles_->Transaction();
  return open ? open->Depth(this) : 0;
}

void SqliteSession::AtRollback(std::function<void()> undo) {
  Handle()->AtRollback(std::move(undo));
}

void SqliteSession::WillWrite(const std::string& database) {
  // An empty name means the current database; any other name is lower-cased.
  Handle()->WillWrite(database.empty() ? CurrentDatabase() : text::LCase(database));
}

void SqliteSession::BeginReadCache() {
  std::shared_ptr<SqliteHandle> handle = Handle();
  handle->BeginReadCache();
  // Keeps the handle so EndReadCache ends the scope on the same handle, even if Handle() would
  // return a different one by then.
  readCacheScopes_.push_back(std::move(handle));
}

void SqliteSession::EndReadCache() {
  // With no scope begun by this session, the call does nothing.
  if (readCacheScopes_.empty()) return;
  const std::shared_ptr<SqliteHandle> handle = std::move(readCacheScopes_.back());
  readCacheScopes_.pop_back();
  handle->EndReadCache();
}

}  // namespace corvane::ado
