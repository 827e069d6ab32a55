#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ado/OdbcConnection.h"
#include "platform/ado/Session.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/TsqlTranslator.h"

namespace corvane::ado {

// A logical connection over ODBC: one ODBC connection of its own. The data
// source says what it is (SQL_DBMS_NAME):
//  - SQL Server gets the T-SQL unchanged; transaction levels after the first
//    are "save transaction" points;
//  - SQLite gets what the embedded driver gets: the database files of a
//    server folder attached under their names, the statements translated with
//    this connection's current database, procedures from each database's
//    corvane_procedures, levels after the first as savepoints.
// Closing it rolls back the levels it left open.
class OdbcSession : public Session {
 public:
  struct Options {
    std::string connectionString;  // ODBC
    std::string folder;            // a SQLite server folder; "" for a server
    std::string database;          // the current database at the start
    int32_t connectTimeoutSeconds = 15;
    int32_t commandTimeoutSeconds = 30;
  };

  explicit OdbcSession(const Options& options);
  ~OdbcSession() override;

  RowSet Execute(const std::string& tsql) override;
  std::vector<ProcedureParameter> ProcedureParameters(const std::string& name) override;
  RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                          Variant& returnValue) override;

  int32_t BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  int32_t TransactionDepth() const override { return static_cast<int32_t>(undoActions_.size()); }
  void AtRollback(std::function<void()> undo) override;

  std::string CurrentDatabase() const override { return currentDatabase_; }
  int64_t StatementCount() const override { return statementCount_; }

 private:
  using Bindings = SqliteStatement::Bindings;
  struct BatchRun {
    std::string currentDatabase;
    const Bindings* bindings = nullptr;
    bool lastResultWins = false;
    RowSet result;
    int64_t rowCount = 0;
    int64_t recordsAffected = 0;
  };

  void AttachFolder(const std::string& folder, const std::string& first);
  void RequireDatabase(const std::string& name) const;
  RowSet RunSqlite(const std::vector<SqlStep>& steps);
  void RunSteps(const std::vector<SqlStep>& steps, BatchRun& run);
  void RunStatement(const std::string& sql, BatchRun& run);
  RowSet RunProcedure(const std::string& database, const std::string& name,
                      const std::vector<Variant>& arguments, Variant* returnValue);
  SqliteProcedure LoadProcedure(const std::string& database, const std::string& name);
  void SplitProcedureName(const std::string& text, std::string& database, std::string& name) const;
  RowSet Run(const std::string& sql, const std::vector<Variant>& parameters = {},
             bool lastResultWins = false, Variant* returnValue = nullptr);
  void EndLevel(bool commit);
  // Counts a statement of the caller's (not the session's own housekeeping).
  void Count();

  std::unique_ptr<OdbcConnection> connection_;
  bool sqlite_ = false;
  std::set<std::string> attached_;
  std::string folder_;
  TsqlTranslator translator_;
  std::string currentDatabase_;
  int64_t statementCount_ = 0;
  std::vector<std::vector<std::function<void()>>> undoActions_;  // per open level
};

}  // namespace corvane::ado
