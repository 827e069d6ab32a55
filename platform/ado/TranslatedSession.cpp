#include "platform/ado/TranslatedSession.h"

#include <cctype>
#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/SqliteError.h"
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

TranslatedSession::TranslatedSession(const std::string& database, const char* source)
    : currentDatabase_(text::LCase(Trim(database))) {
  if (currentDatabase_.empty()) {
    throw Error(kCannotOpenDatabase, source,
                "The connection string names no database (Initial Catalog).");
  }
}

RowSet TranslatedSession::Execute(const std::string& tsql) {
  return RunBatch(*Translate(tsql, currentDatabase_));
}

RowSet TranslatedSession::RunBatch(const std::vector<SqlStep>& steps) {
  return RunAsBatch(IsCompound(steps), [&](Run& run) { RunSteps(steps, run); });
}

std::vector<int64_t> TranslatedSession::ExecuteBatch(const StatementBatch& batch,
                                                     const BatchCheck& check) {
  const std::vector<StatementBatch::Statement>& statements = batch.Statements();
  std::vector<int64_t> counts;
  counts.reserve(statements.size());
  RunAsBatch(statements.size() > 1, [&](Run& run) {
    // Statements of a few shapes mostly take turns: each is translated once.
    std::deque<BatchShape> shapes;
    for (const StatementBatch::Statement& statement : statements) {
      BatchShape& shape = ShapeOf(shapes, *statement.shape, run.currentDatabase);
      const int64_t before = run.recordsAffected;
      if (shape.IsOneStatement()) {
        RunShapedStatement(shape, statement.values, run);
      } else {
        shape.Bind(statement.values);
        run.bindings = &shape.bindings;
        RunSteps(*shape.steps, run);
        // What its steps prepared may have been a read: each shape is prepared again.
        for (BatchShape& kept : shapes) kept.statement.reset();
      }
      counts.push_back(run.recordsAffected - before);
    }
    if (check) check(counts);
  });
  return counts;
}

TranslatedSession::BatchShape& TranslatedSession::ShapeOf(std::deque<BatchShape>& shapes,
                                                          const StatementBatch::Shape& next,
                                                          const std::string& currentDatabase) {
  for (BatchShape& shape : shapes) {
    if (shape.shape == &next && shape.database == currentDatabase) return shape;
  }
  BatchShape& shape = shapes.emplace_back();
  shape.shape = &next;
  shape.database = currentDatabase;
  shape.steps = Translate(next.tsql, currentDatabase);
  return shape;
}

bool TranslatedSession::BatchShape::IsOneStatement() const {
  return corvane::ado::IsOneStatement(*steps);
}

void TranslatedSession::BatchShape::Bind(const std::vector<Variant>& values) {
  // Made when first bound: a driver that binds each statement's values itself needs none.
  if (slots.empty()) {
    for (const std::string& name : shape->names) slots.push_back(&bindings[name]);
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    // Most amounts of a write-back are Null statement after statement.
    const bool bothNull =
        values[i].type() == Variant::Type::Null && slots[i]->type() == Variant::Type::Null;
    if (!bothNull) *slots[i] = values[i];
  }
}

RowSet TranslatedSession::RunAsBatch(bool compound, const std::function<void(Run&)>& body) {
  Run run;
  run.currentDatabase = currentDatabase_;
  const bool savepoint = compound && BeginBatch();
  try {
    body(run);
  } catch (...) {
    currentDatabase_ = run.currentDatabase;
    if (savepoint) EndBatch(false);
    throw;
  }
  currentDatabase_ = run.currentDatabase;
  if (savepoint) EndBatch(true);
  run.result.recordsAffected = run.recordsAffected;
  return std::move(run.result);
}

std::vector<Session::ProcedureParameter> TranslatedSession::ProcedureParameters(
    const std::string& name) {
  std::string database;
  std::string procedureName;
  ResolveProcedure(name, database, procedureName);
  const std::shared_ptr<const SqliteProcedure> procedure = LoadProcedure(database, procedureName);
  std::vector<ProcedureParameter> parameters;
  parameters.push_back({"@RETURN_VALUE", adInteger, adParamReturnValue});
  for (const SqliteProcedure::Parameter& parameter : procedure->Parameters()) {
    parameters.push_back({parameter.name, SqliteProcedure::AdoType(parameter.type), adParamInput});
  }
  return parameters;
}

RowSet TranslatedSession::ExecuteProcedure(const std::string& name,
                                           const std::vector<Variant>& arguments,
                                           Variant& returnValue) {
  std::string database;
  std::string procedureName;
  ResolveProcedure(name, database, procedureName);
  const bool savepoint = BeginBatch();
  try {
    RowSet rows = RunProcedure(database, procedureName, arguments, &returnValue);
    if (savepoint) EndBatch(true);
    return rows;
  } catch (...) {
    if (savepoint) EndBatch(false);
    throw;
  }
}

RowSet TranslatedSession::RunProcedure(const std::string& database, const std::string& name,
                                       const std::vector<Variant>& arguments,
                                       Variant* returnValue) {
  const std::shared_ptr<const SqliteProcedure> procedure = LoadProcedure(database, name);
  const SqliteStatement::Bindings bindings = procedure->Bind(arguments);
  std::shared_ptr<const std::vector<SqlStep>> steps = Translate(procedure->Body(), database);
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

void TranslatedSession::RunSteps(const std::vector<SqlStep>& steps, Run& run) {
  for (const SqlStep& step : steps) {
    switch (step.kind) {
      case SqlStep::Kind::Statement:
        RunStatement(step.sql, run);
        break;
      case SqlStep::Kind::Use: {
        const std::string name = text::LCase(step.database);
        RequireDatabase(name);
        run.currentDatabase = name;
        break;
      }
      case SqlStep::Kind::Exec: {
        const std::string database = step.database.empty() ? run.currentDatabase : step.database;
        RowSet rows = RunProcedure(database, step.procedure, step.arguments, nullptr);
        run.rowCount = static_cast<int64_t>(rows.RowCount());
        Keep(std::move(rows), run);
        break;
      }
      case SqlStep::Kind::IfNoRows:
        if (run.rowCount == 0) RunSteps(step.body, run);
        break;
    }
  }
}

void TranslatedSession::RunStatement(const std::string& sql, Run& run) {
  static const SqliteStatement::Bindings kNoBindings;
  CountStatement(sql);
  Keep(RunOne(sql, run.bindings ? *run.bindings : kNoBindings, run.rowCount), run);
}

void TranslatedSession::RunShapedStatement(BatchShape& shape, const std::vector<Variant>& values,
                                           Run& run) {
  const std::string& sql = shape.steps->front().sql;
  CountStatement(sql);
  Keep(RunShaped(sql, shape, values, run.rowCount), run);
}

void TranslatedSession::CountStatement(const std::string& sql) {
  if (StatementCounter::CountAndCheckFault()) {
    RaiseStatementError("The statement failed: a fault was injected for a test.", sql);
  }
  ++statementCount_;
}

RowSet TranslatedSession::RunShaped(const std::string& sql, BatchShape& shape,
                                    const std::vector<Variant>& values, int64_t& rowCount) {
  shape.Bind(values);
  return RunOne(sql, shape.bindings, rowCount);
}

void TranslatedSession::Keep(RowSet&& rows, Run& run) {
  run.recordsAffected += rows.recordsAffected;
  if (rows.hasColumns && (run.lastResultWins || !run.result.hasColumns)) {
    run.result = std::move(rows);
  }
}

void TranslatedSession::SplitProcedureName(const std::string& text, std::string& database,
                                           std::string& name) {
  std::vector<std::string> parts(1);
  for (char c : Trim(text)) {
    if (c == '.') {
      parts.emplace_back();
    } else if (c != '[' && c != ']') {
      parts.back() += c;
    }
  }
  name = Trim(parts.back());
  database = parts.size() >= 3 ? Trim(parts[parts.size() - 3]) : "";
}

void TranslatedSession::ResolveProcedure(const std::string& text, std::string& database,
                                         std::string& name) const {
  SplitProcedureName(text, database, name);
  database = database.empty() ? currentDatabase_ : text::LCase(database);
}

}  // namespace corvane::ado
