#include "platform/ado/SqliteSession.h"

#include <utility>

#include "platform/Text.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteProcedure.h"

namespace corvane::ado {

SqliteSession::SqliteSession(const std::string& folder, const std::string& database)
    : TranslatedSession(database, "Corvane.SQLite") {
  handle_ = SqliteHandle::ForFolder(folder, CurrentDatabase());
  handle_->RequireDatabase(CurrentDatabase());
}

SqliteSession::~SqliteSession() {
  while (readCacheScopes_ > 0) EndReadCache();
  // A connection closed inside its transaction leaves nothing of it.
  try {
    while (handle_->Depth(this) > 0) handle_->Rollback(this);
  } catch (const std::exception&) {
    // The handle rolls the whole transaction back when it closes.
  }
}

RowSet SqliteSession::Execute(const std::string& tsql) {
  std::shared_ptr<const std::vector<SqlStep>> steps = Translate(tsql, CurrentDatabase());
  if (steps->size() != 1 || steps->front().kind != SqlStep::Kind::Statement) {
    return RunBatch(*steps);
  }
  const std::string& sql = steps->front().sql;
  if (const RowSet* kept = handle_->KeptRead(sql)) {
    handle_->CheckTransaction();
    return *kept;
  }
  RowSet rows = RunBatch(*steps);
  handle_->KeepRead(sql, rows);
  return rows;
}

std::shared_ptr<const std::vector<SqlStep>> SqliteSession::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return handle_->Translate(tsql, currentDatabase);
}

void SqliteSession::RequireDatabase(const std::string& name) { handle_->RequireDatabase(name); }

std::shared_ptr<const SqliteProcedure> SqliteSession::LoadProcedure(const std::string& database,
                                                                    const std::string& name) {
  if (std::shared_ptr<const SqliteProcedure> kept = handle_->KeptProcedure(database, name)) {
    return kept;
  }
  auto procedure =
      std::make_shared<const SqliteProcedure>(SqliteProcedure::Load(*handle_, database, name));
  handle_->KeepProcedure(database, name, procedure);
  return procedure;
}

RowSet SqliteSession::RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                             int64_t& rowCount) {
  handle_->CheckTransaction();
  const SqliteHandle::Prepared prepared = handle_->Prepare(sql);
  return RunLocked(prepared.readOnly,
                   [&] { return prepared.statement->Run(bindings, prepared.literals, rowCount); });
}

RowSet SqliteSession::RunLocked(bool readOnly, const std::function<RowSet()>& run) {
  if (!handle_->TakeWriteLockFor(readOnly)) return run();
  try {
    RowSet rows = run();
    handle_->ReleaseWriteLock(false);
    return rows;
  } catch (...) {
    handle_->ReleaseWriteLock(true);
    throw;
  }
}

RowSet SqliteSession::RunShaped(const std::string& sql, BatchShape& shape,
                                const std::vector<Variant>& values, int64_t& rowCount) {
  handle_->CheckTransaction();
  // Prepared once for the batch (see BatchShape): its statements are writes, so what the
  // handle settles before a write (see SqliteHandle::Prepare) stays settled from one to
  // the next.
  if (!shape.statement) {
    SqliteHandle::Prepared prepared = handle_->Prepare(sql);
    shape.statement = std::move(prepared.statement);
    shape.literals = std::move(prepared.literals);
  }
  return RunLocked(false, [&] {
    return shape.statement->Run(shape.shape->names, values, shape.literals, rowCount);
  });
}

bool SqliteSession::BeginBatch() { return handle_->BeginBatch(); }

void SqliteSession::EndBatch(bool succeeded) { handle_->EndBatch(succeeded); }

int32_t SqliteSession::BeginTrans() { return handle_->Begin(this); }

void SqliteSession::CommitTrans() { handle_->Commit(this); }

void SqliteSession::RollbackTrans() { handle_->Rollback(this); }

int32_t SqliteSession::TransactionDepth() const { return handle_->Depth(this); }

void SqliteSession::AtRollback(std::function<void()> undo) { handle_->AtRollback(std::move(undo)); }

void SqliteSession::WillWrite(const std::string& database) {
  handle_->WillWrite(database.empty() ? CurrentDatabase() : text::LCase(database));
}

void SqliteSession::BeginReadCache() {
  handle_->BeginReadCache();
  ++readCacheScopes_;
}

void SqliteSession::EndReadCache() {
  if (readCacheScopes_ == 0) return;
  --readCacheScopes_;
  handle_->EndReadCache();
}

}  // namespace corvane::ado
