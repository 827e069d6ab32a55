#include "platform/ado/SqliteSession.h"

#include <cctype>
#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/SqliteError.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/StatementCounter.h"

namespace corvane::ado {

namespace {

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool IsOneStatement(const std::vector<SqlStep>& steps) {
  return steps.size() == 1 && steps[0].kind == SqlStep::Kind::Statement;
}

// A batch needs a savepoint of its own when it is more than one statement.
bool IsCompound(const std::vector<SqlStep>& steps) {
  return !steps.empty() && !IsOneStatement(steps);
}

}  // namespace

SqliteSession::SqliteSession(const std::string& folder, const std::string& database) {
  const std::string name = text::LCase(Trim(database));
  if (name.empty()) {
    throw Error(kCannotOpenDatabase, "Corvane.SQLite",
                "The connection string names no database (Initial Catalog).");
  }
  handle_ = SqliteHandle::ForFolder(folder, name);
  handle_->RequireDatabase(name);
  currentDatabase_ = name;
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
  std::shared_ptr<const std::vector<SqlStep>> steps = handle_->Translate(tsql, currentDatabase_);
  if (!IsOneStatement(*steps)) return RunBatch(*steps);
  const std::string& sql = steps->front().sql;
  if (const RowSet* kept = handle_->KeptRead(sql)) {
    handle_->CheckTransaction();
    return *kept;
  }
  RowSet rows = RunBatch(*steps);
  handle_->KeepRead(sql, rows);
  return rows;
}

RowSet SqliteSession::RunBatch(const std::vector<SqlStep>& steps) {
  Run run;
  run.currentDatabase = currentDatabase_;
  const bool savepoint = IsCompound(steps) && handle_->BeginBatch();
  try {
    RunSteps(steps, run);
  } catch (...) {
    currentDatabase_ = run.currentDatabase;
    if (savepoint) handle_->EndBatch(false);
    throw;
  }
  currentDatabase_ = run.currentDatabase;
  if (savepoint) handle_->EndBatch(true);
  run.result.recordsAffected = run.recordsAffected;
  return std::move(run.result);
}

std::vector<Session::ProcedureParameter> SqliteSession::ProcedureParameters(
    const std::string& name) {
  std::string database;
  std::string procedureName;
  SplitProcedureName(name, database, procedureName);
  const std::shared_ptr<const SqliteProcedure> procedure = LoadProcedure(database, procedureName);
  std::vector<ProcedureParameter> parameters;
  parameters.push_back({"@RETURN_VALUE", adInteger, adParamReturnValue});
  for (const SqliteProcedure::Parameter& parameter : procedure->Parameters()) {
    parameters.push_back({parameter.name, SqliteProcedure::AdoType(parameter.type), adParamInput});
  }
  return parameters;
}

RowSet SqliteSession::ExecuteProcedure(const std::string& name,
                                       const std::vector<Variant>& arguments,
                                       Variant& returnValue) {
  std::string database;
  std::string procedureName;
  SplitProcedureName(name, database, procedureName);
  const bool savepoint = handle_->BeginBatch();
  try {
    RowSet rows = RunProcedure(database, procedureName, arguments, &returnValue);
    if (savepoint) handle_->EndBatch(true);
    return rows;
  } catch (...) {
    if (savepoint) handle_->EndBatch(false);
    throw;
  }
}

RowSet SqliteSession::RunProcedure(const std::string& database, const std::string& name,
                                   const std::vector<Variant>& arguments, Variant* returnValue) {
  const std::shared_ptr<const SqliteProcedure> procedure = LoadProcedure(database, name);
  const SqliteStatement::Bindings bindings = procedure->Bind(arguments);
  std::shared_ptr<const std::vector<SqlStep>> steps =
      handle_->Translate(procedure->Body(), database);
  Run run;
  run.currentDatabase = database;
  run.bindings = &bindings;
  run.lastResultWins = true;
  RunSteps(*steps, run);
  if (returnValue) {
    const std::vector<Variant>& values = run.result.values;
    const bool hasValue = procedure->HasReturnValue() && !values.empty();
    *returnValue = hasValue ? values.front() : Variant(int32_t{0});
  }
  run.result.recordsAffected = run.recordsAffected;
  return std::move(run.result);
}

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

void SqliteSession::RunSteps(const std::vector<SqlStep>& steps, Run& run) {
  for (const SqlStep& step : steps) {
    switch (step.kind) {
      case SqlStep::Kind::Statement:
        RunStatement(step.sql, run);
        break;
      case SqlStep::Kind::Use:
        UseDatabase(step.database, run);
        break;
      case SqlStep::Kind::Exec: {
        const std::string database = step.database.empty() ? run.currentDatabase : step.database;
        RowSet rows = RunProcedure(database, step.procedure, step.arguments, nullptr);
        run.rowCount = static_cast<int64_t>(rows.RowCount());
        run.recordsAffected += rows.recordsAffected;
        if (rows.hasColumns && (run.lastResultWins || !run.result.hasColumns)) {
          run.result = std::move(rows);
        }
        break;
      }
      case SqlStep::Kind::IfNoRows:
        if (run.rowCount == 0) RunSteps(step.body, run);
        break;
    }
  }
}

void SqliteSession::RunStatement(const std::string& sql, Run& run) {
  static const SqliteStatement::Bindings kNoBindings;
  handle_->CheckTransaction();
  if (StatementCounter::CountAndCheckFault()) {
    RaiseStatementError("The statement failed: a fault was injected for a test.", sql);
  }
  const SqliteHandle::Prepared prepared = handle_->Prepare(sql);
  ++statementCount_;
  RowSet rows = prepared.statement->Run(run.bindings ? *run.bindings : kNoBindings,
                                        prepared.literals, run.rowCount);
  run.recordsAffected += rows.recordsAffected;
  if (rows.hasColumns && (run.lastResultWins || !run.result.hasColumns)) {
    run.result = std::move(rows);
  }
}

void SqliteSession::UseDatabase(const std::string& database, Run& run) {
  const std::string name = text::LCase(database);
  handle_->RequireDatabase(name);
  run.currentDatabase = name;
}

void SqliteSession::SplitProcedureName(const std::string& text, std::string& database,
                                       std::string& name) const {
  std::vector<std::string> parts(1);
  for (char c : Trim(text)) {
    if (c == '.') {
      parts.emplace_back();
    } else if (c != '[' && c != ']') {
      parts.back() += c;
    }
  }
  name = Trim(parts.back());
  database = parts.size() >= 3 ? text::LCase(Trim(parts[parts.size() - 3])) : "";
  if (database.empty()) database = currentDatabase_;
}

int32_t SqliteSession::BeginTrans() { return handle_->Begin(this); }

void SqliteSession::CommitTrans() { handle_->Commit(this); }

void SqliteSession::RollbackTrans() { handle_->Rollback(this); }

int32_t SqliteSession::TransactionDepth() const { return handle_->Depth(this); }

void SqliteSession::AtRollback(std::function<void()> undo) { handle_->AtRollback(std::move(undo)); }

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
