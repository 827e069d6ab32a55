#include "platform/ado/OdbcSqliteSession.h"

#include <algorithm>
#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/OdbcSqliteHandle.h"
#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";
constexpr size_t kMaxMarkedStatements = 2048;

}  // namespace

OdbcSqliteSession::OdbcSqliteSession(const OdbcSession::Options& options)
    : TranslatedSession(options.database, kSource) {
  handle_ = OdbcSqliteHandle::ForFolder(options);
  handle_->RequireDatabase(CurrentDatabase());
}

OdbcSqliteSession::~OdbcSqliteSession() {
  while (readCacheScopes_ > 0) EndReadCache();
  // A connection closed inside its transaction leaves nothing of it.
  try {
    while (handle_->Depth(this) > 0) handle_->Rollback(this);
  } catch (const std::exception&) {
    // The handle rolls the whole transaction back when it closes.
  }
}

RowSet OdbcSqliteSession::Execute(const std::string& tsql) {
  std::shared_ptr<const std::vector<SqlStep>> steps = Translate(tsql, CurrentDatabase());
  if (steps->size() != 1 || steps->front().kind != SqlStep::Kind::Statement) {
    return RunBatch(*steps);
  }
  const std::string& sql = steps->front().sql;
  if (const RowSet* kept = handle_->KeptRead(sql)) return *kept;
  RowSet rows = RunBatch(*steps);
  handle_->KeepRead(sql, rows);
  return rows;
}

std::shared_ptr<const std::vector<SqlStep>> OdbcSqliteSession::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return handle_->Translate(tsql, currentDatabase);
}

void OdbcSqliteSession::RequireDatabase(const std::string& name) { handle_->RequireDatabase(name); }

std::shared_ptr<const SqliteProcedure> OdbcSqliteSession::LoadProcedure(const std::string& database,
                                                                        const std::string& name) {
  if (std::shared_ptr<const SqliteProcedure> kept = handle_->KeptProcedure(database, name)) {
    return kept;
  }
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
  auto procedure = std::make_shared<const SqliteProcedure>(
      SqliteProcedure::FromRow(database, name, rows.values));
  handle_->KeepProcedure(database, name, procedure);
  return procedure;
}

// A statement's parameters (@name) become "?" markers bound to their values.
RowSet OdbcSqliteSession::RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                                 int64_t& rowCount) {
  if (bindings.empty()) {
    RowSet rows = handle_->RunStatement(sql, {});
    rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
    return rows;
  }
  const Marked& marked = MarkedFor(sql);
  const std::vector<Variant> values = MarkerValues(marked, bindings);
  RowSet rows = handle_->RunStatement(marked.text, values);
  rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
  return rows;
}

// A write-back runs one text for many records: it is taken apart once.
const OdbcSqliteSession::Marked& OdbcSqliteSession::MarkedFor(const std::string& sql) {
  auto found = marked_.find(sql);
  if (found != marked_.end()) return found->second;
  Marked marked;
  size_t copied = 0;
  for (const SqlToken& token : SqlTokenizer::Tokenize(sql)) {
    if (token.kind != SqlToken::Kind::Variable) continue;
    marked.text += sql.substr(copied, token.offset - copied) + "?";
    copied = token.end;
    marked.byKey.emplace_back(text::LCase(token.text), marked.variables.size());
    marked.variables.push_back(token.text);
  }
  marked.text += sql.substr(copied);
  std::sort(marked.byKey.begin(), marked.byKey.end());
  if (marked_.size() >= kMaxMarkedStatements) marked_.clear();
  return marked_.emplace(sql, std::move(marked)).first->second;
}

// The bindings are ordered by name as `byKey` is: each marker's value is found by walking on
// from where the one before was found, not by a search of its own.
std::vector<Variant> OdbcSqliteSession::MarkerValues(const Marked& marked,
                                                     const SqliteStatement::Bindings& bindings) {
  std::vector<Variant> values(marked.variables.size());
  auto binding = bindings.begin();
  for (const auto& [key, position] : marked.byKey) {
    int order = -1;
    while (binding != bindings.end() && (order = binding->first.compare(key)) < 0) ++binding;
    if (order != 0) MissingVariable(marked, bindings);
    values[position] = binding->second;
  }
  return values;
}

// Names the first marker in the statement's order that has no value, as a server would.
void OdbcSqliteSession::MissingVariable(const Marked& marked,
                                        const SqliteStatement::Bindings& bindings) {
  size_t first = marked.variables.size();
  for (const auto& [key, position] : marked.byKey) {
    if (!bindings.count(key)) first = std::min(first, position);
  }
  throw Error(kProviderError, kSource,
              "Must declare the scalar variable \"" + marked.variables.at(first) + "\".");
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

void OdbcSqliteSession::WillWrite(const std::string& database) {
  handle_->WillWrite(database.empty() ? CurrentDatabase() : text::LCase(database));
}

void OdbcSqliteSession::BeginReadCache() {
  handle_->BeginReadCache();
  ++readCacheScopes_;
}

void OdbcSqliteSession::EndReadCache() {
  if (readCacheScopes_ == 0) return;
  --readCacheScopes_;
  handle_->EndReadCache();
}

}  // namespace corvane::ado
