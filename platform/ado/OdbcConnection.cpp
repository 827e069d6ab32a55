#include "platform/ado/OdbcConnection.h"

#include <cstring>
#include <deque>

#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/SqliteStatement.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";
constexpr size_t kMaxStatementShown = 80;

bool Succeeded(SQLRETURN code) { return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO; }

std::string Shown(const std::string& sql) {
  if (sql.size() <= kMaxStatementShown) return sql;
  size_t cut = kMaxStatementShown;
  while (cut > 0 && (static_cast<unsigned char>(sql[cut]) & 0xC0) == 0x80) --cut;
  return sql.substr(0, cut) + "...";
}

// A statement handle freed when it goes out of scope.
class StatementHandle {
 public:
  explicit StatementHandle(SQLHSTMT handle) : handle_(handle) {}
  ~StatementHandle() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  SQLHSTMT get() const { return handle_; }

 private:
  SQLHSTMT handle_;
};

// The bound value of one "?" marker; it lives until the statement has run.
struct BoundValue {
  SQLLEN indicator = 0;
  int64_t whole = 0;
  double number = 0;
  int32_t returned = 0;
  std::string text;
};

}  // namespace

OdbcConnection::OdbcConnection(const std::string& connectionString, int32_t loginTimeoutSeconds)
    : password_(ConnectionString(connectionString).Get("PWD")) {
  if (password_.empty()) password_ = ConnectionString(connectionString).Get("Password");
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
    throw Error(kCannotOpenDatabase, kSource, "The ODBC driver manager could not start.");
  }
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
  SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  SQLSetConnectAttr(connection_, SQL_ATTR_CONNECTION_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  std::string text = connectionString;
  const SQLRETURN code = SQLDriverConnect(
      connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
      static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!Succeeded(code)) {
    std::string state;
    int32_t native = 0;
    std::string message = Diagnostics(SQL_HANDLE_DBC, connection_, state, native);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    if (message.empty()) message = "no reason given";
    throw Error(
        kCannotOpenDatabase, kSource,
        WithoutSecret("Could not connect to \"" +
                      ConnectionString::WithoutPassword(connectionString) + "\": " + message));
  }
}

OdbcConnection::~OdbcConnection() {
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

std::string OdbcConnection::DbmsName() {
  char name[256] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfo(connection_, SQL_DBMS_NAME, name, sizeof name, &length))) {
    Fail(SQL_HANDLE_DBC, connection_, kCannotOpenDatabase, "");
  }
  return name;
}

RowSet OdbcConnection::Execute(const std::string& sql, const std::vector<Variant>& parameters,
                               bool lastResultWins, Variant* returnValue,
                               std::vector<int64_t>* writeCounts) {
  SQLHSTMT raw = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &raw))) {
    Fail(SQL_HANDLE_DBC, connection_, kProviderError, sql);
  }
  StatementHandle statement(raw);
  SQLSetStmtAttr(raw, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0);

  std::deque<BoundValue> bound;  // stable addresses
  SQLUSMALLINT marker = 1;
  if (returnValue) {
    BoundValue& value = bound.emplace_back();
    SQLBindParameter(raw, marker++, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                     &value.returned, 0, &value.indicator);
  }
  for (const Variant& parameter : parameters) {
    BoundValue& value = bound.emplace_back();
    SQLRETURN code = SQL_SUCCESS;
    switch (parameter.type()) {
      case Variant::Type::Empty:
      case Variant::Type::Null:
      case Variant::Type::Object:
        value.indicator = SQL_NULL_DATA;
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                nullptr, 0, &value.indicator);
        break;
      case Variant::Type::Boolean:
      case Variant::Type::Integer:
      case Variant::Type::Long:
        value.whole = parameter.type() == Variant::Type::Boolean ? (parameter.ToBoolean() ? 1 : 0)
                                                                 : parameter.ToLong();
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                &value.whole, 0, nullptr);
        break;
      case Variant::Type::Double:
        value.number = parameter.ToDouble();
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                &value.number, 0, nullptr);
        break;
      case Variant::Type::Date:
      case Variant::Type::String:
        value.text = parameter.type() == Variant::Type::Date ? DateText(parameter.ToDate())
                                                             : parameter.ToString();
        value.indicator = static_cast<SQLLEN>(value.text.size());
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                value.text.size() + 1, 0, value.text.data(),
                                static_cast<SQLLEN>(value.text.size() + 1), &value.indicator);
        break;
    }
    if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, raw, kProviderError, sql);
    ++marker;
  }

  SQLRETURN code = SQLExecDirect(raw, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                 static_cast<SQLINTEGER>(sql.size()));
  if (!Succeeded(code) && code != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, raw, kProviderError, sql);

  RowSet rows;
  while (Succeeded(code) || code == SQL_NO_DATA) {
    // A first write that changed no row ends its execution with SQL_NO_DATA.
    if (code == SQL_NO_DATA && writeCounts) writeCounts->push_back(0);
    if (code != SQL_NO_DATA) {
      SQLSMALLINT width = 0;
      SQLNumResultCols(raw, &width);
      if (width > 0) {
        if (lastResultWins || !rows.hasColumns) {
          rows.values.clear();
          ReadResult(raw, rows);
        } else {
          SQLCloseCursor(raw);
        }
      } else {
        SQLLEN changed = 0;
        if (!Succeeded(SQLRowCount(raw, &changed))) changed = -1;
        if (changed > 0) rows.recordsAffected += changed;
        if (writeCounts) writeCounts->push_back(changed);
      }
    }
    code = SQLMoreResults(raw);
    if (code == SQL_NO_DATA) break;
    if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, raw, kProviderError, sql);
  }
  if (returnValue) {
    const BoundValue& value = bound.front();
    *returnValue = value.indicator == SQL_NULL_DATA ? Variant(int32_t{0}) : Variant(value.returned);
  }
  return rows;
}

bool OdbcConnection::TryExecute(const std::string& sql, int32_t nativeError) {
  lastNativeError_ = 0;
  try {
    Execute(sql, {});
    return true;
  } catch (const Error&) {
    if (lastNativeError_ == nativeError) return false;
    throw;
  }
}

void OdbcConnection::ReadResult(SQLHSTMT statement, RowSet& rows) const {
  SQLSMALLINT width = 0;
  SQLNumResultCols(statement, &width);
  auto columns = std::make_shared<RowSet::Columns>(width);
  std::vector<int32_t> types(width);
  for (SQLUSMALLINT i = 0; i < width; ++i) {
    char name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLDescribeCol(statement, i + 1, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength,
                   &type, &size, &digits, &nullable);
    RowSet::Column& column = (*columns)[i];
    column.name = name;
    column.type = AdoType(type);
    if (declaredTypes_) {
      // As the embedded driver reads them: by the declared type when there is one.
      char declared[128] = {};
      SQLSMALLINT declaredLength = 0;
      SQLColAttribute(statement, i + 1, SQL_DESC_TYPE_NAME, declared, sizeof declared,
                      &declaredLength, nullptr);
      const int32_t byDeclaration = SqliteStatement::AdoTypeOfDeclared(declared);
      if (byDeclaration != adVariant) column.type = byDeclaration;
    }
    column.definedSize = IsText(column.type) && size < 0x7fffffff ? static_cast<int32_t>(size) : 0;
    column.attributes = adFldUpdatable | adFldIsNullable | adFldMayBeNull;
    types[i] = column.type;
  }
  rows.hasColumns = true;
  rows.columns = columns;
  while (true) {
    const SQLRETURN code = SQLFetch(statement);
    if (code == SQL_NO_DATA) break;
    if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, statement, kProviderError, "");
    for (SQLUSMALLINT i = 0; i < width; ++i) {
      rows.values.push_back(ReadValue(statement, i + 1, types[i]));
    }
  }
  SQLCloseCursor(statement);
}

Variant OdbcConnection::ReadValue(SQLHSTMT statement, SQLUSMALLINT column, int32_t type) const {
  SQLLEN indicator = 0;
  switch (type) {
    case adBoolean: {
      int64_t value = 0;
      SQLGetData(statement, column, SQL_C_SBIGINT, &value, 0, &indicator);
      if (indicator == SQL_NULL_DATA) return Variant::Null();
      return Variant(value != 0);
    }
    case adInteger:
    case adSmallInt:
    case adUnsignedTinyInt:
    case adBigInt: {
      int64_t value = 0;
      SQLGetData(statement, column, SQL_C_SBIGINT, &value, 0, &indicator);
      if (indicator == SQL_NULL_DATA) return Variant::Null();
      return Variant::FromInt64(value);
    }
    case adDouble:
    case adCurrency:
    case adNumeric: {
      double value = 0;
      SQLGetData(statement, column, SQL_C_DOUBLE, &value, 0, &indicator);
      if (indicator == SQL_NULL_DATA) return Variant::Null();
      return Variant(value);
    }
    case adDBTimeStamp: {
      SQL_TIMESTAMP_STRUCT value = {};
      SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator);
      if (indicator == SQL_NULL_DATA) return Variant::Null();
      return Variant::FromDate(
          DateSerial(value.year, value.month, value.day, value.hour, value.minute, value.second));
    }
    default:
      break;
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const SQLRETURN code =
        SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (code == SQL_NO_DATA) break;
    if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, statement, kProviderError, "");
    if (indicator == SQL_NULL_DATA) return Variant::Null();
    const size_t available = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer)
                                 ? sizeof buffer - 1
                                 : static_cast<size_t>(indicator);
    text.append(buffer, available);
    if (code == SQL_SUCCESS) break;
  }
  return Variant(std::move(text));
}

std::vector<OdbcConnection::ProcedureColumn> OdbcConnection::ProcedureColumns(
    const std::string& catalog, const std::string& name) {
  SQLHSTMT raw = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection_, &raw);
  StatementHandle statement(raw);
  std::string catalogText = catalog;
  std::string nameText = name;
  const SQLRETURN code = SQLProcedureColumns(
      raw, catalogText.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(catalogText.data()),
      catalogText.empty() ? 0 : SQL_NTS, nullptr, 0, reinterpret_cast<SQLCHAR*>(nameText.data()),
      SQL_NTS, nullptr, 0);
  if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, raw, kProviderError, "");
  std::vector<ProcedureColumn> columns;
  while (Succeeded(SQLFetch(raw))) {
    char columnName[256] = {};
    SQLLEN indicator = 0;
    SQLSMALLINT columnType = 0;
    SQLSMALLINT dataType = 0;
    SQLGetData(raw, 4, SQL_C_CHAR, columnName, sizeof columnName, &indicator);
    SQLGetData(raw, 5, SQL_C_SSHORT, &columnType, 0, &indicator);
    SQLGetData(raw, 6, SQL_C_SSHORT, &dataType, 0, &indicator);
    columns.push_back({columnName, dataType, columnType});
  }
  return columns;
}

int32_t OdbcConnection::AdoType(int16_t sqlType) {
  switch (sqlType) {
    case SQL_BIT:
      return adBoolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return adInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return adDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return adNumeric;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return adDBTimeStamp;
    case SQL_CHAR:
      return adChar;
    case SQL_VARCHAR:
      return adVarChar;
    case SQL_LONGVARCHAR:
      return adLongVarChar;
    case SQL_WCHAR:
      return adWChar;
    case SQL_WLONGVARCHAR:
      return adLongVarWChar;
    default:
      return adVarWChar;
  }
}

bool OdbcConnection::IsText(int32_t type) {
  return type == adChar || type == adVarChar || type == adWChar || type == adVarWChar;
}

std::string OdbcConnection::Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle,
                                        std::string& state, int32_t& native) const {
  std::string text;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR sqlState[6] = {};
    SQLINTEGER nativeCode = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetDiagRec(handleType, handle, record, sqlState, &nativeCode, message,
                                 sizeof message, &length))) {
      break;
    }
    if (state.empty()) {
      state = reinterpret_cast<const char*>(sqlState);
      native = nativeCode;
    }
    if (!text.empty()) text += " ";
    text += reinterpret_cast<const char*>(message);
  }
  return text;
}

void OdbcConnection::Fail(SQLSMALLINT handleType, SQLHANDLE handle, int32_t number,
                          const std::string& sql) const {
  std::string state;
  int32_t native = 0;
  std::string text = Diagnostics(handleType, handle, state, native);
  lastNativeError_ = native;
  if (text.empty()) text = "The data source gave no reason.";
  if (state == "HYT00" || state == "HYT01") text = "Timeout expired: " + text;
  if (state == "40001") text = "The transaction was chosen as a deadlock victim: " + text;
  if (!sql.empty()) text += " (statement: \"" + Shown(sql) + "\")";
  throw Error(number, kSource, WithoutSecret(text));
}

std::string OdbcConnection::WithoutSecret(std::string text) const {
  if (password_.empty()) return text;
  for (size_t at = text.find(password_); at != std::string::npos;
       at = text.find(password_, at + 3)) {
    text.replace(at, password_.size(), "***");
  }
  return text;
}

}  // namespace corvane::ado
