/*
 * Runs a session's translated statements on handles shared through FolderHandles for the folder.
 * Handle() prefers the folder's open transaction handle and otherwise lazily fetches the session's
 * home handle for its database. Execute serves a single translated statement from the handle's
 * kept reads and keeps fresh results there. RunOne rewrites @name variables into "?" markers,
 * caching each text's split form, and binds values by one walk over the sorted bindings.
 * BeginTrans registers the home as the folder's transaction, so Handle() in sessions sharing
 * handles_ then returns it.
 */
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
// When the cache reaches this size, all of it is dropped rather than one entry evicted.
constexpr size_t kMaxMarkedStatements = 2048;

}  // namespace

OdbcSqliteSession::OdbcSqliteSession(const OdbcSession::Options& options)
    : TranslatedSession(options.database, kSource),
      options_(options),
      handles_(FolderHandles<OdbcSqliteHandle>::ForFolder(options.folder)),
      database_(CurrentDatabase()) {
  // Asked at construction, so a problem with the Initial Catalog shows when the session opens, not
  // at its first statement.
  Handle()->RequireDatabase(database_);
}

OdbcSqliteSession::~OdbcSqliteSession() {
  while (!readCacheScopes_.empty()) EndReadCache();
  // A connection closed inside its transaction leaves nothing of it.
  try {
    // Depth is asked per session, so the loop rolls back only until this session reports no levels
    // of its own.
    const std::shared_ptr<OdbcSqliteHandle> open = handles_->Transaction();
    while (open && open->Depth(this) > 0) open->Rollback(this);
  } catch (const std::exception&) {
    // The handle rolls the whole transaction back when it closes.
  }
}

std::shared_ptr<OdbcSqliteHandle> OdbcSqliteSession::Handle() {
  // An open transaction on the folder wins over the home, so every session sharing handles_ writes
  // into it.
  if (std::shared_ptr<OdbcSqliteHandle> open = handles_->Transaction()) return open;
  Home();
  return home_;
}

OdbcSqliteHandle& OdbcSqliteSession::Home() {
  if (!home_) {
    // The factory opens a handle from options_ only if HomeOf needs a new one for database_.
    home_ = handles_->HomeOf(database_,
                             [this] { return std::make_shared<OdbcSqliteHandle>(options_); });
  }
  return *home_;
}

RowSet OdbcSqliteSession::Execute(const std::string& tsql) {
  std::shared_ptr<const std::vector<SqlStep>> steps = Translate(tsql, CurrentDatabase());
  // Only a translation to exactly one plain statement uses the kept reads; anything else runs
  // uncached.
  if (steps->size() != 1 || steps->front().kind != SqlStep::Kind::Statement) {
    return RunBatch(*steps);
  }
  const std::string& sql = steps->front().sql;
  const std::shared_ptr<OdbcSqliteHandle> handle = Handle();
  // Kept reads are keyed by the translated text, so the same T-SQL under another current database
  // has another key.
  if (const RowSet* kept = handle->KeptRead(sql)) return *kept;
  RowSet rows = RunBatch(*steps);
  handle->KeepRead(sql, rows);
  return rows;
}

std::shared_ptr<const std::vector<SqlStep>> OdbcSqliteSession::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  return Handle()->Translate(tsql, currentDatabase);
}

void OdbcSqliteSession::RequireDatabase(const std::string& name) {
  Handle()->RequireDatabase(name);
}

std::shared_ptr<const SqliteProcedure> OdbcSqliteSession::LoadProcedure(const std::string& database,
                                                                        const std::string& name) {
  const std::shared_ptr<OdbcSqliteHandle> handle = Handle();
  if (std::shared_ptr<const SqliteProcedure> kept = handle->KeptProcedure(database, name)) {
    return kept;
  }
  handle->RequireDatabase(database);
  const std::string notFound = "Could not find stored procedure '" + name + "'.";
  RowSet rows;
  try {
    // The database name is quoted into the text as a schema; the procedure name is bound, not
    // spliced.
    rows = handle->Run("SELECT cName, cParameters, bHasReturnValue, cBody FROM \"" + database +
                           "\".corvane_procedures WHERE cName = ?",
                       {Variant(name)});
  } catch (const Error&) {
    // Any Error here, such as a database without a corvane_procedures table, becomes the not-found
    // message plus that note.
    throw Error(kProviderError, kSource,
                notFound + " The database \"" + database + "\" holds no procedures.");
  }
  if (rows.values.empty()) throw Error(kProviderError, kSource, notFound);
  auto procedure = std::make_shared<const SqliteProcedure>(
      SqliteProcedure::FromRow(database, name, rows.values));
  handle->KeepProcedure(database, name, procedure);
  return procedure;
}

// A statement's parameters (@name) become "?" markers bound to their values.
RowSet OdbcSqliteSession::RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                                 int64_t& rowCount) {
  const std::shared_ptr<OdbcSqliteHandle> handle = Handle();
  // A statement that may write is reported to FolderHandles before it runs.
  if (!OdbcSqliteHandle::OnlyReads(sql)) handles_->BeforeWrite(*handle);
  if (bindings.empty()) {
    RowSet rows = handle->RunStatement(sql, {});
    // A read counts the rows it returned; anything else counts the rows it affected.
    rowCount = rows.hasColumns ? static_cast<int64_t>(rows.RowCount()) : rows.recordsAffected;
    return rows;
  }
  // The reference stays valid only until the next MarkedFor call that clears marked_, so it is
  // used at once.
  const Marked& marked = MarkedFor(sql);
  const std::vector<Variant> values = MarkerValues(marked, bindings);
  RowSet rows = handle->RunStatement(marked.text, values);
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
    // Example: "values (@b, @a)" gives text "values (?, ?)", variables [@b, @a] and, after the
    // sort, byKey [(@a,1), (@b,0)]; a repeated name adds one entry per occurrence.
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
    // Order stays -1 when the bindings ran out and is positive when the next name lies past the
    // key; either way the key has no value.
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
    // The smallest missing position wins: for "(@z, @y, @x)" with only @y bound, @z at position 0
    // is named, not @x, which sorts first.
    if (!bindings.count(key)) first = std::min(first, position);
  }
  throw Error(kProviderError, kSource,
              "Must declare the scalar variable \"" + marked.variables.at(first) + "\".");
}

bool OdbcSqliteSession::BeginBatch() { return Handle()->BeginBatch(); }

void OdbcSqliteSession::EndBatch(bool succeeded) { Handle()->EndBatch(succeeded); }

int32_t OdbcSqliteSession::BeginTrans() {
  // A nested BeginTrans joins the open transaction, whichever session began it.
  if (const std::shared_ptr<OdbcSqliteHandle> open = handles_->Transaction()) {
    return open->Begin(this);
  }
  handles_->BeforeWrite(Home());
  // Begin runs before Began registers the handle, so others finding it see it already in a
  // transaction.
  const int32_t depth = home_->Begin(this);
  handles_->Began(home_);
  return depth;
}

void OdbcSqliteSession::CommitTrans() { Handle()->Commit(this); }

void OdbcSqliteSession::RollbackTrans() { Handle()->Rollback(this); }

int32_t OdbcSqliteSession::TransactionDepth() const {
  const std::shared_ptr<OdbcSqliteHandle> open = handles_->Transaction();
  return open ? open->Depth(this) : 0;
}

void OdbcSqliteSession::AtRollback(std::function<void()> undo) {
  Handle()->AtRollback(std::move(undo));
}

void OdbcSqliteSession::WillWrite(const std::string& database) {
  // An empty name means the current database; any other is lower-cased first.
  Handle()->WillWrite(database.empty() ? CurrentDatabase() : text::LCase(database));
}

void OdbcSqliteSession::BeginReadCache() {
  std::shared_ptr<OdbcSqliteHandle> handle = Handle();
  handle->BeginReadCache();
  // Kept so that EndReadCache ends the scope on this handle even if Handle() would later return a
  // transaction's handle.
  readCacheScopes_.push_back(std::move(handle));
}

void OdbcSqliteSession::EndReadCache() {
  // Surplus ends are ignored, as is the destructor's loop once the stack is empty.
  if (readCacheScopes_.empty()) return;
  const std::shared_ptr<OdbcSqliteHandle> handle = std::move(readCacheScopes_.back());
  readCacheScopes_.pop_back();
  handle->EndReadCache();
}

}  // namespace corvane::ado
