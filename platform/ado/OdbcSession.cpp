#include "platform/ado/OdbcSession.h"

#include <utility>

#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/SqlTokenizer.h"
#include "platform/ado/StatementCounter.h"
#include "platform/ado/TranslatedSession.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";
// "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."
constexpr int32_t kNoTransactionOnServer = 3903;

bool ContainsUse(const std::string& tsql) {
  for (const SqlToken& token : SqlTokenizer::Tokenize(tsql)) {
    if (token.kind == SqlToken::Kind::Name && token.IsWord("use")) return true;
  }
  return false;
}

}  // namespace

OdbcSession::OdbcSession(const Options& options) {
  connection_ = std::make_unique<OdbcConnection>(
      options.connectionString, options.connectTimeoutSeconds, OdbcConnection::Text::Unicode);
  connection_->QueryTimeout(options.commandTimeoutSeconds);
  if (text::LCase(connection_->DbmsName()).rfind("sqlite", 0) == 0) {
    throw Error(kCannotOpenDatabase, kSource,
                "The ODBC data source is SQLite: name its server folder with Database=<folder>.");
  }
  currentDatabase_ = Run("SELECT DB_NAME()").values.at(0).ToString();
}

TextFolding OdbcSession::Folding(const std::string& database) {
  const std::string name = database.empty() ? currentDatabase_ : database;
  const std::string key = text::LCase(name);
  auto found = foldings_.find(key);
  if (found != foldings_.end()) return found->second;
  // The name goes as a literal, whatever it holds; a database the login
  // cannot see has no collation (Null): then letter case alone folds.
  const RowSet collation = Run("SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(" +
                               SqlText::Quote(name) + ", 'Collation')) AS collation");
  const bool named = !collation.values.empty() && !collation.values.front().IsNull();
  const TextFolding folding =
      TextFolding::OfCollation(named ? collation.values.front().ToString() : "");
  foldings_.emplace(key, folding);
  return folding;
}

OdbcSession::~OdbcSession() {
  try {
    while (!undoActions_.empty()) RollbackTrans();
  } catch (const std::exception&) {
    // Disconnecting rolls the rest back.
  }
}

RowSet OdbcSession::Run(const std::string& sql, const std::vector<Variant>& parameters,
                        Variant* returnValue) {
  return connection_->Execute(sql, parameters, false, returnValue);
}

void OdbcSession::Count(const std::string& sql) {
  if (StatementCounter::CountAndCheckFault()) {
    throw Error(
        kProviderError, kSource,
        "The statement failed: a fault was injected for a test. (statement: \"" + sql + "\")");
  }
  ++statementCount_;
}

RowSet OdbcSession::Execute(const std::string& tsql) {
  Count(tsql);
  RowSet rows = Run(tsql);
  if (ContainsUse(tsql)) currentDatabase_ = Run("SELECT DB_NAME()").values.at(0).ToString();
  return rows;
}

std::vector<int64_t> OdbcSession::ExecuteBatch(const StatementBatch& batch,
                                               const BatchCheck& check) {
  // A login may run with NOCOUNT on (the server's user options): the batch
  // switches the counts on for itself.
  const std::string tsql = "SET NOCOUNT OFF" + batch.Text();
  Count(tsql);
  std::vector<int64_t> counts;
  counts.reserve(batch.Statements().size());
  connection_->Execute(tsql, {}, false, nullptr, &counts);
  if (counts.size() != batch.Statements().size()) {
    throw Error(kProviderError, kSource,
                "The server reported " + std::to_string(counts.size()) + " row counts for the " +
                    std::to_string(batch.Statements().size()) +
                    " statements of a batch, so its writes cannot be counted.");
  }
  if (check) check(counts);
  return counts;
}

std::vector<Session::ProcedureParameter> OdbcSession::ProcedureParameters(const std::string& name) {
  std::string database;
  std::string procedureName;
  TranslatedSession::SplitProcedureName(name, database, procedureName);
  std::vector<ProcedureParameter> parameters;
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
  std::string call = "{? = call " + name + "(";
  for (size_t i = 0; i < arguments.size(); ++i) call += i == 0 ? "?" : ",?";
  call += ")}";
  Count(call);
  return Run(call, arguments, &returnValue);
}

int32_t OdbcSession::BeginTrans() {
  const std::string level = std::to_string(undoActions_.size() + 1);
  Run(undoActions_.empty() ? "BEGIN TRANSACTION" : "SAVE TRANSACTION corvane_level_" + level);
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
  if (commit && !undoActions_.empty()) {
    for (auto& action : undo) undoActions_.back().push_back(std::move(action));
    return;
  }
  if (commit) {
    Commit(undo);
    return;
  }
  // The server ends a transaction itself after a deadlock or an error that
  // aborts it: then there is nothing left to roll back, and what was undone
  // on the server must still be undone here.
  try {
    Run(undoActions_.empty() ? "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"
                             : "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION " + level);
  } catch (const Error&) {
    RunUndo(undo);
    if (connection_->LastNativeError() == kNoTransactionOnServer) return;
    throw;
  }
  RunUndo(undo);
}

// A commit the server refuses has committed nothing: what is left of the
// transaction is rolled back and the undo actions run before the error goes on.
void OdbcSession::Commit(std::vector<std::function<void()>>& undo) {
  try {
    Run("COMMIT TRANSACTION");
  } catch (const Error&) {
    try {
      Run("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    } catch (const Error&) {
      // The commit's failure is the one to report.
    }
    RunUndo(undo);
    throw;
  }
}

void OdbcSession::RunUndo(std::vector<std::function<void()>>& undo) {
  for (auto action = undo.rbegin(); action != undo.rend(); ++action) (*action)();
}

void OdbcSession::CommandTimeout(int32_t seconds) { connection_->QueryTimeout(seconds); }

void OdbcSession::AtRollback(std::function<void()> undo) {
  if (!undoActions_.empty()) undoActions_.back().push_back(std::move(undo));
}

}  // namespace corvane::ado
