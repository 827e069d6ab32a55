#include "platform/ado/OdbcSession.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/SqlTokenizer.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/StatementCounter.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

[[noreturn]] void Fail(const std::string& description) {
  throw Error(kCannotOpenDatabase, kSource, description);
}

int RegisterFunctions(sqlite3* db, char**, const sqlite3_api_routines*) {
  return SqliteFunctions::Register(db);
}

// The SQLite ODBC driver runs on the process's SQLite library: every
// connection it opens gets the T-SQL functions the translated statements call.
void RegisterFunctionsForEveryConnection() {
  static std::once_flag once;
  std::call_once(once,
                 [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterFunctions)); });
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

bool ContainsUse(const std::string& tsql) {
  for (const SqlToken& token : SqlTokenizer::Tokenize(tsql)) {
    if (token.kind == SqlToken::Kind::Name && token.IsWord("use")) return true;
  }
  return false;
}

}  // namespace

OdbcSession::OdbcSession(const Options& options) : folder_(options.folder) {
  const std::string database = text::LCase(Trim(options.database));
  if (!folder_.empty()) RegisterFunctionsForEveryConnection();
  connection_ =
      std::make_unique<OdbcConnection>(options.connectionString, options.connectTimeoutSeconds);
  connection_->QueryTimeout(options.commandTimeoutSeconds);
  const std::string dbms = connection_->DbmsName();
  sqlite_ = text::LCase(dbms).rfind("sqlite", 0) == 0;
  if (sqlite_ != !folder_.empty()) {
    Fail(sqlite_
             ? "The ODBC data source is SQLite: name its server folder with Database=<folder>."
             : "The ODBC data source is \"" + dbms + "\", not SQLite: it has no server folder.");
  }
  if (sqlite_) {
    connection_->TypeByDeclaration(true);
    if (database.empty()) Fail("The connection string names no database (Initial Catalog).");
    AttachFolder(folder_, database);
    RequireDatabase(database);
    currentDatabase_ = database;
  } else {
    currentDatabase_ = Run("SELECT DB_NAME()").values.at(0).ToString();
  }
}

OdbcSession::~OdbcSession() {
  try {
    while (!undoActions_.empty()) RollbackTrans();
  } catch (const std::exception&) {
    // Disconnecting rolls the rest back.
  }
}

void OdbcSession::AttachFolder(const std::string& folder, const std::string& first) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".db") continue;
    const std::string name = text::LCase(entry.path().stem().string());
    if (SqliteHandle::IsPlainName(name) && name == entry.path().stem().string()) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  std::stable_partition(names.begin(), names.end(),
                        [&](const std::string& n) { return n == first; });
  if (names.size() > static_cast<size_t>(SqliteHandle::kMaxDatabases)) {
    names.resize(SqliteHandle::kMaxDatabases);
  }
  for (const std::string& name : names) {
    try {
      Run("ATTACH DATABASE " + Quoted(folder + "/" + name + ".db") + " AS \"" + name + "\"");
      // A transaction over several databases is atomic only without WAL.
      const std::string journalMode = "PRAGMA \"" + name + "\".journal_mode";
      if (Run(journalMode).values.at(0).ToString() == "wal") Run(journalMode + "=DELETE");
    } catch (const Error&) {
      // A file that is no database fails only when it is asked for.
      if (name == first) throw;
      continue;
    }
    attached_.insert(name);
  }
}

void OdbcSession::RequireDatabase(const std::string& name) const {
  if (attached_.count(name)) return;
  if (!SqliteHandle::IsPlainName(name)) {
    Fail("The database name \"" + name + "\" is not a plain name (letters, digits and _).");
  }
  Fail("Database \"" + name + "\" does not exist in the server folder \"" + folder_ + "\".");
}

RowSet OdbcSession::Run(const std::string& sql, const std::vector<Variant>& parameters,
                        bool lastResultWins, Variant* returnValue) {
  return connection_->Execute(sql, parameters, lastResultWins, returnValue);
}

void OdbcSession::Count() {
  ++statementCount_;
  StatementCounter::Add(1);
}

RowSet OdbcSession::Execute(const std::string& tsql) {
  if (sqlite_) return RunSqlite(translator_.Translate(tsql, currentDatabase_));
  Count();
  RowSet rows = Run(tsql);
  if (ContainsUse(tsql)) currentDatabase_ = Run("SELECT DB_NAME()").values.at(0).ToString();
  return rows;
}

RowSet OdbcSession::RunSqlite(const std::vector<SqlStep>& steps) {
  BatchRun run;
  run.currentDatabase = currentDatabase_;
  // Inside a transaction a batch of several steps leaves all or nothing.
  const bool savepoint = !undoActions_.empty() && !steps.empty() &&
                         !(steps.size() == 1 && steps[0].kind == SqlStep::Kind::Statement);
  if (savepoint) Run("SAVEPOINT corvane_batch");
  try {
    RunSteps(steps, run);
  } catch (...) {
    currentDatabase_ = run.currentDatabase;
    if (savepoint) {
      try {
        Run("ROLLBACK TO corvane_batch");
        Run("RELEASE corvane_batch");
      } catch (const Error&) {
        // The failure that got here is the one to report.
      }
    }
    throw;
  }
  currentDatabase_ = run.currentDatabase;
  if (savepoint) Run("RELEASE corvane_batch");
  run.result.recordsAffected = run.recordsAffected;
  return std::move(run.result);
}

void OdbcSession::RunSteps(const std::vector<SqlStep>& steps, BatchRun& run) {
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

// A procedure's parameters (@name) become "?" markers bound to their values.
void OdbcSession::RunStatement(const std::string& sql, BatchRun& run) {
  std::string text = sql;
  std::vector<Variant> values;
  if (run.bindings) {
    text.clear();
    size_t copied = 0;
    for (const SqlToken& token : SqlTokenizer::Tokenize(sql)) {
      if (token.kind != SqlToken::Kind::Variable) continue;
      const auto found = run.bindings->find(text::LCase(token.text));
      if (found == run.bindings->end()) {
        throw Error(kProviderError, kSource,
                    "Must declare the scalar variable \"" + token.text + "\".");
      }
      text += sql.substr(copied, token.offset - copied) + "?";
      copied = token.end;
      values.push_back(found->second);
    }
    text += sql.substr(copied);
  }
  Count();
  RowSet rows = Run(text, values);
  run.rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
  run.recordsAffected += rows.recordsAffected;
  if (rows.hasColumns && (run.lastResultWins || !run.result.hasColumns)) {
    run.result = std::move(rows);
  }
}

SqliteProcedure OdbcSession::LoadProcedure(const std::string& database, const std::string& name) {
  RequireDatabase(database);
  const std::string notFound = "Could not find stored procedure '" + name + "'.";
  RowSet rows;
  try {
    rows = Run("SELECT cName, cParameters, bHasReturnValue, cBody FROM \"" + database +
                   "\".corvane_procedures WHERE cName = ?",
               {Variant(name)});
  } catch (const Error&) {
    throw Error(kProviderError, kSource,
                notFound + " The database \"" + database + "\" holds no procedures.");
  }
  if (rows.values.empty()) throw Error(kProviderError, kSource, notFound);
  return SqliteProcedure::FromRow(database, name, rows.values);
}

RowSet OdbcSession::RunProcedure(const std::string& database, const std::string& name,
                                 const std::vector<Variant>& arguments, Variant* returnValue) {
  const SqliteProcedure procedure = LoadProcedure(database, name);
  const Bindings bindings = procedure.Bind(arguments);
  BatchRun run;
  run.currentDatabase = database;
  run.bindings = &bindings;
  run.lastResultWins = true;
  RunSteps(translator_.Translate(procedure.Body(), database), run);
  if (returnValue) {
    const std::vector<Variant>& values = run.result.values;
    const bool hasValue = procedure.HasReturnValue() && !values.empty();
    *returnValue = hasValue ? values.front() : Variant(int32_t{0});
  }
  run.result.recordsAffected = run.recordsAffected;
  return std::move(run.result);
}

void OdbcSession::SplitProcedureName(const std::string& text, std::string& database,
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
  database = parts.size() >= 3 ? Trim(parts[parts.size() - 3]) : "";
  if (sqlite_) database = database.empty() ? currentDatabase_ : text::LCase(database);
}

std::vector<Session::ProcedureParameter> OdbcSession::ProcedureParameters(const std::string& name) {
  std::string database;
  std::string procedureName;
  SplitProcedureName(name, database, procedureName);
  std::vector<ProcedureParameter> parameters;
  if (sqlite_) {
    parameters.push_back({"@RETURN_VALUE", adInteger, adParamReturnValue});
    const SqliteProcedure procedure = LoadProcedure(database, procedureName);
    for (const SqliteProcedure::Parameter& parameter : procedure.Parameters()) {
      parameters.push_back(
          {parameter.name, SqliteProcedure::AdoType(parameter.type), adParamInput});
    }
    return parameters;
  }
  for (const OdbcConnection::ProcedureColumn& column :
       connection_->ProcedureColumns(database, procedureName)) {
    const int32_t direction =
        column.columnType == SQL_RETURN_VALUE ? adParamReturnValue : adParamInput;
    parameters.push_back({column.name, OdbcConnection::AdoType(column.sqlType), direction});
  }
  if (parameters.empty()) {
    throw Error(kProviderError, kSource, "Could not find stored procedure '" + name + "'.");
  }
  return parameters;
}

RowSet OdbcSession::ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                                     Variant& returnValue) {
  if (!sqlite_) {
    std::string call = "{? = call " + name + "(";
    for (size_t i = 0; i < arguments.size(); ++i) call += i == 0 ? "?" : ",?";
    Count();
    return Run(call + ")}", arguments, false, &returnValue);
  }
  std::string database;
  std::string procedureName;
  SplitProcedureName(name, database, procedureName);
  Run("SAVEPOINT corvane_procedure");
  try {
    RowSet rows = RunProcedure(database, procedureName, arguments, &returnValue);
    Run("RELEASE corvane_procedure");
    return rows;
  } catch (...) {
    try {
      Run("ROLLBACK TO corvane_procedure");
      Run("RELEASE corvane_procedure");
    } catch (const Error&) {
      // The failure that got here is the one to report.
    }
    throw;
  }
}

int32_t OdbcSession::BeginTrans() {
  const std::string level = std::to_string(undoActions_.size() + 1);
  if (sqlite_) {
    Run("SAVEPOINT corvane_level_" + level);
  } else {
    Run(undoActions_.empty() ? "BEGIN TRANSACTION" : "SAVE TRANSACTION corvane_level_" + level);
  }
  undoActions_.emplace_back();
  return static_cast<int32_t>(undoActions_.size());
}

void OdbcSession::CommitTrans() { EndLevel(true); }

void OdbcSession::RollbackTrans() { EndLevel(false); }

void OdbcSession::EndLevel(bool commit) {
  if (undoActions_.empty()) RaiseAdo(kNoTransaction, kSource);
  const std::string level = "corvane_level_" + std::to_string(undoActions_.size());
  std::vector<std::function<void()>> undo = std::move(undoActions_.back());
  undoActions_.pop_back();
  if (commit) {
    if (sqlite_) {
      Run("RELEASE " + level);
    } else if (undoActions_.empty()) {
      Run("COMMIT TRANSACTION");
    }
    if (!undoActions_.empty()) {
      for (auto& action : undo) undoActions_.back().push_back(std::move(action));
    }
    return;
  }
  if (sqlite_) {
    Run("ROLLBACK TO " + level);
    Run("RELEASE " + level);
  } else {
    Run(undoActions_.empty() ? "ROLLBACK TRANSACTION" : "ROLLBACK TRANSACTION " + level);
  }
  for (auto action = undo.rbegin(); action != undo.rend(); ++action) (*action)();
}

void OdbcSession::AtRollback(std::function<void()> undo) {
  if (!undoActions_.empty()) undoActions_.back().push_back(std::move(undo));
}

}  // namespace corvane::ado
