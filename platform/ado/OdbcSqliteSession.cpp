#include "platform/ado/OdbcSqliteSession.h"

#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/OdbcSqliteHandle.h"
#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";

}  // namespace

OdbcSqliteSession::OdbcSqliteSession(const OdbcSession::Options& options)
    : TranslatedSession(options.database, kSource) {
  handle_ = OdbcSqliteHandle::ForFolder(options);
  handle_->RequireDatabase(CurrentDatabase());
}

OdbcSqliteSession::~OdbcSqliteSession() {
  // A connection closed inside its transaction leaves nothing of it.
  try {
    while (handle_->Depth(this) > 0) handle_->Rollback(this);
  } catch (const std::exception&) {
    // The handle rolls the whole transaction back when it closes.
  }
}

std::shared_ptr<const std::vector<SqlStep>> OdbcSqliteSession::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return std::make_shared<const std::vector<SqlStep>>(handle_->Translate(tsql, currentDatabase));
}

void OdbcSqliteSession::RequireDatabase(const std::string& name) { handle_->RequireDatabase(name); }

std::shared_ptr<const SqliteProcedure> OdbcSqliteSession::LoadProcedure(const std::string& database,
                                                                        const std::string& name) {
  RequireDatabase(database);
  const std::string notFound = "Could not find stored procedure '" + name + "'.";
  RowSet rows;
  try {
    rows = handle_->Run("SELECT cName, cParameters, bHasReturnValue, cBody FROM \"" + database +
                            "\".corvane_procedures WHERE cName = ?",
                        {Variant(name)});
  } catch (const Error&) {
    throw Error(kProviderError, kSource,
                notFound + " The database \"" + database + "\" holds no procedures.");
  }
  if (rows.values.empty()) throw Error(kProviderError, kSource, notFound);
  return std::make_shared<const SqliteProcedure>(
      SqliteProcedure::FromRow(database, name, rows.values));
}

// A procedure's parameters (@name) become "?" markers bound to their values.
RowSet OdbcSqliteSession::RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                                 int64_t& rowCount) {
  if (bindings.empty()) {
    RowSet rows = handle_->RunStatement(sql, {});
    rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
    return rows;
  }
  std::string text;
  std::vector<Variant> values;
  size_t copied = 0;
  for (const SqlToken& token : SqlTokenizer::Tokenize(sql)) {
    if (token.kind != SqlToken::Kind::Variable) continue;
    const auto found = bindings.find(text::LCase(token.text));
    if (found == bindings.end()) {
      throw Error(kProviderError, kSource,
                  "Must declare the scalar variable \"" + token.text + "\".");
    }
    text += sql.substr(copied, token.offset - copied) + "?";
    copied = token.end;
    values.push_back(found->second);
  }
  text += sql.substr(copied);
  RowSet rows = handle_->RunStatement(text, values);
  rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
  return rows;
}

bool OdbcSqliteSession::BeginBatch() { return handle_->BeginBatch(); }

void OdbcSqliteSession::EndBatch(bool succeeded) { handle_->EndBatch(succeeded); }

int32_t OdbcSqliteSession::BeginTrans() { return handle_->Begin(this); }

void OdbcSqliteSession::CommitTrans() { handle_->Commit(this); }

void OdbcSqliteSession::RollbackTrans() { handle_->Rollback(this); }

int32_t OdbcSqliteSession::TransactionDepth() const { return handle_->Depth(this); }

void OdbcSqliteSession::AtRollback(std::function<void()> undo) {
  handle_->AtRollback(std::move(undo));
}

}  // namespace corvane::ado
