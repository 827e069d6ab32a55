#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/OdbcConnection.h"
#include "platform/ado/Session.h"

namespace corvane::ado {

// A logical connection to a database server over ODBC (SQL Server, through
// FreeTDS say): one ODBC connection of its own, which gets the T-SQL
// unchanged (text as Unicode, see OdbcConnection::Text); transaction levels
// after the first are "save transaction" points; the collation of each
// database it compares text in is read once. A SQLite server folder
// reached through ODBC is an OdbcSqliteSession. Closing it rolls back the
// levels it left open.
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
  // The batch's text in one exchange, after SET NOCOUNT OFF; each
  // statement's count is one result of the server's (a driver that rolls the
  // counts up leaves fewer: an error). A failed check leaves the batch to the
  // transaction around it, which must roll back.
  std::vector<int64_t> ExecuteBatch(const StatementBatch& batch, const BatchCheck& check) override;
  std::vector<ProcedureParameter> ProcedureParameters(const std::string& name) override;
  RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                          Variant& returnValue) override;

  int32_t BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  int32_t TransactionDepth() const override { return static_cast<int32_t>(undoActions_.size()); }
  void AtRollback(std::function<void()> undo) override;
  void CommandTimeout(int32_t seconds) override;

  // As the collation of `database` (the current one when "") folds text,
  // read the first time it is asked for.
  TextFolding Folding(const std::string& database) override;
  std::string CurrentDatabase() const override { return currentDatabase_; }
  int64_t StatementCount() const override { return statementCount_; }

 private:
  RowSet Run(const std::string& sql, const std::vector<Variant>& parameters = {},
             Variant* returnValue = nullptr);
  void EndLevel(bool commit);
  void Commit(std::vector<std::function<void()>>& undo);
  static void RunUndo(std::vector<std::function<void()>>& undo);
  // Counts a statement of the caller's (not the session's own housekeeping);
  // the tests' fault hook fails it.
  void Count(const std::string& sql);

  std::unique_ptr<OdbcConnection> connection_;
  std::string currentDatabase_;
  // By database name, lower-cased (names compare without regard to case).
  std::map<std::string, TextFolding> foldings_;
  int64_t statementCount_ = 0;
  std::vector<std::vector<std::function<void()>>> undoActions_;  // per open level
};

}  // namespace corvane::ado
