#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/RowSet.h"
#include "platform/ado/Session.h"

namespace corvane::ado {

class Recordset;

// A connection to one database of a server, opened with a connection string
// in the provider form ("Provider=SQLOLEDB.1;...;Initial Catalog=<db>;Data
// Source=<server>;"). The server is found by its Data Source (see
// SessionFactory). Connections live in std::shared_ptr and are shared, never
// copied: a connection handed in by a caller is the one used.
//
// Transactions: BeginTrans nests (the levels after the first are savepoints);
// on the embedded engine all connections of one thread to one server share one
// transaction, so what one connection writes inside another's transaction
// commits or rolls back with it. Closing a connection rolls back the levels it
// left open.
//
// A connection belongs to the thread that opened it (the component runs in
// its caller's thread); the engine handle behind it is not locked.
class CORVANE_EXPORT Connection : public Object {
 public:
  Connection();
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens with `connectionString`, or with ConnectionString() when it is "".
  // The user and password arguments are accepted as the platform takes them;
  // the string's own entries are what count. Error 3705 when already open.
  void Open(const std::string& connectionString = "", const std::string& userId = "",
            const std::string& password = "", int32_t options = -1);
  void Close();
  int32_t State() const;

  // Runs a statement or a batch. The result is open when a statement of the
  // batch returned columns (its first such result), else closed.
  std::shared_ptr<Recordset> Execute(const std::string& commandText,
                                     int32_t* recordsAffected = nullptr, int32_t options = -1);
  // Runs `batch`, a batch of writes, as Execute runs its text
  // (StatementBatch::Text); the rows each of its statements changed, in order.
  // What `check` raises on seeing them fails the batch (see
  // Session::ExecuteBatch); a transaction around it rolls it back.
  std::vector<int64_t> ExecuteBatch(const StatementBatch& batch,
                                    const Session::BatchCheck& check = nullptr);

  int32_t BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  // Whether this connection has begun a transaction it has not ended.
  bool InTransaction() const;
  // Runs `undo` if what was just done through this connection is rolled back
  // after all: kept with the transaction open on the engine now (also one of
  // another connection sharing it), until its outermost level commits.
  // Nothing is kept when no transaction is open or the connection is closed.
  // `undo` must not fail; what it raises is dropped.
  void AtRollback(std::function<void()> undo);
  // Says that the open transaction may write `database` (the current one when ""), before it
  // reads it: on a SQLite server another program's write lock on it is then waited out up to
  // the busy timeout, also where the transaction writes what it has read (see
  // Session::WillWrite). Nothing when no transaction is open or the connection is closed.
  void WillWrite(const std::string& database = "");

  // Opens and closes a read cache scope of the engine behind the connection
  // (see Session; ReadCacheScope pairs them). Nothing on a closed connection;
  // closing the connection ends the scopes it left open.
  void BeginReadCache();
  void EndReadCache();

  int32_t CursorLocation() const { return cursorLocation_; }
  void CursorLocation(int32_t value) { cursorLocation_ = value; }
  int32_t ConnectionTimeout() const { return connectionTimeout_; }
  void ConnectionTimeout(int32_t seconds) { connectionTimeout_ = seconds; }
  int32_t CommandTimeout() const { return commandTimeout_; }
  // Reaches an open session's statements too.
  void CommandTimeout(int32_t seconds);
  // The string as given (password included: trace it through
  // corvane::ConnectionString::WithoutPassword).
  const std::string& ConnectionString() const { return connectionString_; }
  void ConnectionString(const std::string& text);

  // The database unqualified names resolve to (Initial Catalog, changed by
  // "use"), lower-cased; "" when closed.
  std::string CurrentDatabase() const;
  // See Session::Folding; ASCII letters only while closed.
  TextFolding Folding(const std::string& database);
  // See Session::PreparesBatchShapes; false while closed.
  bool PreparesBatchShapes() const;
  // Statements run on the engine through this connection since it was created.
  int64_t StatementCount() const;
  // Statements run on the engine by all connections of the process.
  static int64_t TotalStatementCount();

  // The layer's own entry points for Recordset and Command (error 3709 when
  // closed): a batch's result rows, and a stored procedure's parameter list
  // and call (see Session).
  RowSet ExecuteRows(const std::string& commandText);
  std::vector<Session::ProcedureParameter> ProcedureParameters(const std::string& name);
  RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                          Variant& returnValue);

 private:
  Session& OpenSession() const;

  std::unique_ptr<Session> session_;
  std::string connectionString_;
  int32_t cursorLocation_ = adUseServer;
  int32_t connectionTimeout_ = 15;
  int32_t commandTimeout_ = 30;
  int64_t statementCount_ = 0;  // of the sessions already closed
};

}  // namespace corvane::ado
