#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/Session.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/SqliteStatement.h"
#include "platform/ado/TsqlTranslator.h"

namespace corvane::ado {

class SqliteHandle;

// A logical connection to one database of a SQLite server folder: it shares
// its thread's engine handle for the folder with the other connections and
// keeps its own current database (the Initial Catalog, changed by "use"),
// which qualifies the unqualified names of its statements. Closing it (its
// destructor) rolls back the transaction levels it left open and ends the
// read cache scopes it left open.
class SqliteSession : public Session {
 public:
  // Opens `database` (any letter case) of the server folder `folder`.
  SqliteSession(const std::string& folder, const std::string& database);
  ~SqliteSession() override;

  RowSet Execute(const std::string& tsql) override;
  std::vector<ProcedureParameter> ProcedureParameters(const std::string& name) override;
  RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                          Variant& returnValue) override;

  int32_t BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  int32_t TransactionDepth() const override;
  void AtRollback(std::function<void()> undo) override;

  // Scopes of the handle's read cache; ending one this session has not begun
  // does nothing.
  void BeginReadCache() override;
  void EndReadCache() override;

  std::string CurrentDatabase() const override { return currentDatabase_; }
  int64_t StatementCount() const override { return statementCount_; }

 private:
  // What the steps of one batch or procedure body share while they run.
  struct Run {
    std::string currentDatabase;
    const SqliteStatement::Bindings* bindings = nullptr;
    bool lastResultWins = false;  // a procedure's result is its last rowset
    RowSet result;
    int64_t rowCount = 0;  // @@RowCount of the last statement
    int64_t recordsAffected = 0;
  };

  RowSet RunBatch(const std::vector<SqlStep>& steps);
  std::shared_ptr<const SqliteProcedure> LoadProcedure(const std::string& database,
                                                       const std::string& name);
  RowSet RunProcedure(const std::string& database, const std::string& name,
                      const std::vector<Variant>& arguments, Variant* returnValue);
  void RunSteps(const std::vector<SqlStep>& steps, Run& run);
  void RunStatement(const std::string& sql, Run& run);
  void UseDatabase(const std::string& database, Run& run);
  void SplitProcedureName(const std::string& text, std::string& database, std::string& name) const;

  std::shared_ptr<SqliteHandle> handle_;
  std::string currentDatabase_;
  int64_t statementCount_ = 0;
  int32_t readCacheScopes_ = 0;  // begun by this session and not yet ended
};

}  // namespace corvane::ado
