#pragma once

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Variant.h"
#include "platform/ado/RowSet.h"

namespace corvane::ado {

// One connection of the ODBC driver manager: its environment and connection
// handles, statements run directly with positional "?" parameters, results
// materialized. Failures raise corvane::Error with the data source's own text;
// the password of the connection string never appears in one (it is replaced
// wherever the driver repeats it). Not thread-safe.
class OdbcConnection {
 public:
  // How text crosses the driver. Utf8: the narrow calls, bytes as they are
  // (the SQLite ODBC driver stores UTF-8). Unicode, for SQL Server: statements,
  // text parameters, results and messages cross as UTF-16 through the wide
  // calls, whatever the driver's client charset, every text literal gets its N
  // and dates go as timestamps, never as text a language setting could read
  // day-first.
  enum class Text { Utf8, Unicode };

  // Connects with `connectionString` (an ODBC string: "DSN=..." or
  // "DRIVER=...;..."); gives up after `loginTimeoutSeconds`, which also
  // bounds every other request of the connection that is not a statement.
  OdbcConnection(const std::string& connectionString, int32_t loginTimeoutSeconds, Text text);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // What the data source says it is (SQL_DBMS_NAME): "SQLite",
  // "Microsoft SQL Server", ...
  std::string DbmsName();
  // The native error of the latest failure raised (0 when none had one).
  int32_t LastNativeError() const { return lastNativeError_; }

  // Seconds a statement may run before it is cancelled (0: no limit).
  void QueryTimeout(int32_t seconds) { queryTimeout_ = seconds; }

  // Runs `sql` with `parameters` for its "?" markers. The result is the first
  // result of the batch with columns, or its last with `lastResultWins`.
  // With `returnValue`, the first marker is the procedure's return value
  // ("{? = call ...}"), read into it. With `writeCounts`, the row count of
  // each result without columns is appended to it in order (0 for a write
  // that changed no row, -1 where the data source does not tell).
  RowSet Execute(const std::string& sql, const std::vector<Variant>& parameters,
                 bool lastResultWins = false, Variant* returnValue = nullptr,
                 std::vector<int64_t>* writeCounts = nullptr);

  // Runs `sql` without parameters; false when the data source refuses it with
  // native error `nativeError` (any other failure raises as Execute does).
  bool TryExecute(const std::string& sql, int32_t nativeError);

  // The parameters of procedure `name` of `catalog` as the data source lists
  // them: the return value first.
  struct ProcedureColumn {
    std::string name;
    int16_t sqlType = 0;
    int16_t columnType = 0;  // SQL_PARAM_INPUT, SQL_RETURN_VALUE, ...
  };
  std::vector<ProcedureColumn> ProcedureColumns(const std::string& catalog,
                                                const std::string& name);

  // Columns typed by their declared type names, as the embedded driver types
  // them (a SQLite data source).
  void TypeByDeclaration(bool on) { declaredTypes_ = on; }
  // A SQLite data source on server folder `folder`: a failure whose native error is the
  // engine's code of a write the storage refused (read-only, no permission, disk full) is
  // described as such (WriteFailureInFolder) and noted as the thread's WriteFailure.
  void DescribeWriteFailuresIn(const std::string& folder) { sqliteFolder_ = folder; }
  // Whether the data source counts a result's rows once it has run (SQL_DIAG_CURSOR_ROW_COUNT,
  // as the SQLite ODBC driver does): room for them is then made at once, and a result of
  // several rows is read with its columns bound (see OdbcBoundRow).
  void CountsResultRows(bool on) { countsResultRows_ = on; }

  // Execute on a statement kept prepared by its text for the next run of the same text:
  // its cursor is closed and its parameters dropped after each run and bound anew at the
  // next; a run that fails frees it. Its columns are described at its first run, as the
  // SQLite ODBC driver describes a prepared statement once. A failure names the statement
  // `named` when one is given (the caller's text of a statement it ran in another form).
  RowSet ExecutePrepared(const std::string& sql, const std::vector<Variant>& parameters,
                         const std::string& named = "");
  // Frees the statements kept.
  void ForgetStatements();

  // The platform's data type (DataTypeEnum) of an ODBC SQL type.
  static int32_t AdoType(int16_t sqlType);

 private:
  [[noreturn]] void Fail(SQLSMALLINT handleType, SQLHANDLE handle, int32_t number,
                         const std::string& sql) const;
  // The data source's messages; `state` and `native` become those of the first.
  std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, std::string& state,
                          int32_t& native) const;
  bool DiagnosticRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                        std::string& state, SQLINTEGER& native, std::string& message) const;
  std::string WithoutSecret(std::string text) const;
  // The columns of a result, their names' positions and the platform's data type of each.
  struct Result {
    std::shared_ptr<const RowSet::Columns> columns;
    std::shared_ptr<const ColumnNames> names;
    std::vector<int32_t> types;
  };
  // The value bound to one "?" marker; it lives until the statement has run.
  struct BoundValue {
    SQLLEN indicator = 0;
    int64_t whole = 0;
    double number = 0;
    int32_t returned = 0;
    std::string text;
    const char* boundText = nullptr;  // the buffer a text was bound with, and its room
    size_t boundRoom = 0;
    std::u16string wide;
    SQL_TIMESTAMP_STRUCT stamp = {};
  };
  struct Kept {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    int32_t queryTimeout = -1;             // as last set on the handle
    uint64_t lastUse = 0;                  // counted in runs of kept statements
    std::shared_ptr<const Result> result;  // as described at its first run with columns
    size_t lastValueCount = 0;             // values read at its last run
    // Its markers' values and the type each was bound for (Object: not bound).
    std::vector<BoundValue> bound;
    std::vector<Variant::Type> boundTypes;
  };

  // Runs `sql` on statement `raw`: the kept statement `kept` prepared with it (then `sql`
  // only names it in a failure), or (nullptr) a handle of its own.
  RowSet Run(SQLHSTMT raw, Kept* kept, const std::string& sql,
             const std::vector<Variant>& parameters, bool lastResultWins, Variant* returnValue,
             std::vector<int64_t>* writeCounts);
  // Binds `parameter` to marker `marker` of `raw` in `value`.
  void Bind(SQLHSTMT raw, SQLUSMALLINT marker, const Variant& parameter, BoundValue& value,
            const std::string& sql) const;
  void BindKept(Kept& kept, const std::string& sql, const std::vector<Variant>& parameters) const;
  // Puts text `parameter` in the buffer `value` is bound with; false when it must be bound anew.
  bool Refilled(BoundValue& value, const Variant& parameter) const;
  // The kept statement of `sql`, prepared when it is not kept yet.
  Kept& KeptStatement(const std::string& sql, const std::string& shown);
  void ForgetStatement(const std::string& sql);
  // The kept statement of `sql` among the recent ones; nullptr when it is not one of them.
  Kept* RecentStatement(const std::string& sql) const;
  void RememberRecent(const std::string& sql, Kept& kept);
  void ForgetLeastUsedStatements();
  void SetQueryTimeout(SQLHSTMT statement) const;
  SQLRETURN Prepare(SQLHSTMT statement, const std::string& sql) const;
  void ReadResult(SQLHSTMT statement, RowSet& rows, Kept* kept) const;
  Result Describe(SQLHSTMT statement) const;
  void ReadRows(SQLHSTMT statement, const Result& result, RowSet& rows) const;
  // The rows the data source counted in the result of `statement` (0 when it does not tell).
  SQLLEN CountedRows(SQLHSTMT statement) const;
  // ReadRows with the columns bound: a row in one fetch.
  void ReadBoundRows(SQLHSTMT statement, const std::vector<int32_t>& types, RowSet& rows) const;
  // Fetches the next row of `statement`; false after the last.
  bool Fetched(SQLHSTMT statement) const;
  std::string ColumnName(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT& type,
                         SQLULEN& size) const;
  Variant ReadValue(SQLHSTMT statement, SQLUSMALLINT column, int32_t type) const;
  Variant ReadText(SQLHSTMT statement, SQLUSMALLINT column) const;
  Variant ReadWideText(SQLHSTMT statement, SQLUSMALLINT column) const;
  SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& sql) const;
  bool Unicode() const { return text_ == Text::Unicode; }
  static bool IsText(int32_t type);

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  std::string password_;
  Text text_;
  int32_t queryTimeout_ = 0;
  bool declaredTypes_ = false;
  std::string sqliteFolder_;
  bool countsResultRows_ = false;
  std::unordered_map<std::string, Kept> kept_;  // by statement text
  // The entries of kept_ used last (a text and its statement), found without hashing a long
  // text again while a batch alternates between a write and the read of its row count.
  std::array<std::pair<const std::string*, Kept*>, 2> recent_ = {};
  uint64_t keptUses_ = 0;
  mutable int32_t lastNativeError_ = 0;  // of the latest failure
};

}  // namespace corvane::ado
