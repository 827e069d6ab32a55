#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ado/FolderHandles.h"
#include "platform/ado/OdbcSession.h"
#include "platform/ado/TranslatedSession.h"

namespace corvane::ado {

class OdbcSqliteHandle;

// A logical connection to one database of a SQLite server folder through the
// SQLite ODBC driver: what the embedded driver does, on its thread's ODBC
// connections for the folder (OdbcSqliteHandle), which it shares with the other
// connections of the thread to the folder as the embedded driver shares its
// handles (FolderHandles). Procedures come from each
// database's corvane_procedures. Closing it rolls back the levels it left open
// and ends the read cache scopes it left open.
class OdbcSqliteSession : public TranslatedSession {
 public:
  explicit OdbcSqliteSession(const OdbcSession::Options& options);
  ~OdbcSqliteSession() override;

  RowSet Execute(const std::string& tsql) override;

  int32_t BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  int32_t TransactionDepth() const override;
  void AtRollback(std::function<void()> undo) override;
  void WillWrite(const std::string& database) override;

  // Scopes of the handle's read cache; ending one this session has not begun
  // does nothing.
  void BeginReadCache() override;
  void EndReadCache() override;

 protected:
  std::shared_ptr<const std::vector<SqlStep>> Translate(
      const std::string& tsql, const std::string& currentDatabase) override;
  void RequireDatabase(const std::string& name) override;
  std::shared_ptr<const SqliteProcedure> LoadProcedure(const std::string& database,
                                                       const std::string& name) override;
  RowSet RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                int64_t& rowCount) override;
  bool BeginBatch() override;
  void EndBatch(bool succeeded) override;

 private:
  // A statement with its variables (@name) as "?" markers, and their names in order as
  // written; `byKey` pairs each marker's lower-cased name (as the bindings hold them) with
  // its position, in the bindings' order, so that one walk of the bindings finds them all.
  struct Marked {
    std::string text;
    std::vector<std::string> variables;
    std::vector<std::pair<std::string, size_t>> byKey;
  };
  const Marked& MarkedFor(const std::string& sql);
  // The values of `marked`'s markers in order; error naming the first one `bindings` lacks.
  static std::vector<Variant> MarkerValues(const Marked& marked,
                                           const SqliteStatement::Bindings& bindings);
  [[noreturn]] static void MissingVariable(const Marked& marked,
                                           const SqliteStatement::Bindings& bindings);

  // The handle of the open transaction, else the home of the session's database (see
  // SqliteSession).
  std::shared_ptr<OdbcSqliteHandle> Handle();
  OdbcSqliteHandle& Home();

  OdbcSession::Options options_;  // what a home opened for the session connects with
  std::shared_ptr<FolderHandles<OdbcSqliteHandle>> handles_;
  std::string database_;  // the Initial Catalog
  std::shared_ptr<OdbcSqliteHandle> home_;
  std::unordered_map<std::string, Marked> marked_;  // by statement text
  // The handle of each read cache scope this session has begun and not yet ended.
  std::vector<std::shared_ptr<OdbcSqliteHandle>> readCacheScopes_;
};

}  // namespace corvane::ado
