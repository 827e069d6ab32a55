#include "platform/ado/OdbcConnection.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/Utf16Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/ColumnNames.h"
#include "platform/ado/OdbcBoundRow.h"
#include "platform/ado/SqlServerLiterals.h"
#include "platform/ado/SqliteError.h"
#include "platform/ado/SqliteStatement.h"
#include "platform/ado/WriteFailure.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.ODBC";
constexpr size_t kMaxStatementShown = 80;
// Longer text parameters go as nvarchar(max).
constexpr size_t kMaxWideVarchar = 4000;
constexpr size_t kMaxKeptStatements = 512;
// Values a result may leave unused of the room made for it.
constexpr size_t kSpareValues = 16;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

SQLWCHAR* Wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

std::string Narrow(const SQLWCHAR* text, size_t length) {
  return Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(text), length);
}

// The length of a terminated wide text of at most `capacity` units.
size_t WideLength(const SQLWCHAR* text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return length;
}

bool IsNumber(Variant::Type type) {
  return type == Variant::Type::Boolean || type == Variant::Type::Integer ||
         type == Variant::Type::Long || type == Variant::Type::Double;
}

// Whether a marker bound to a value of `type` stays bound to its buffer from run to run: a
// number's buffer holds its value and a null has none, where a text's buffer is its own.
bool KeepsBinding(Variant::Type type) { return type == Variant::Type::Null || IsNumber(type); }

bool Succeeded(SQLRETURN code) { return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO; }

std::string Shown(const std::string& sql) {
  if (sql.size() <= kMaxStatementShown) return sql;
  size_t cut = kMaxStatementShown;
  while (cut > 0 && (static_cast<unsigned char>(sql[cut]) & 0xC0) == 0x80) --cut;
  return sql.substr(0, cut) + "...";
}

// A statement handle freed when it goes out of scope. Its cursor and
// parameters are dropped first, so a statement that failed halfway leaves no
// pending results that would make the connection's next statement fail with
// "Invalid cursor state".
class StatementHandle {
 public:
  explicit StatementHandle(SQLHSTMT handle) : handle_(handle) {}
  ~StatementHandle() {
    if (handle_ == SQL_NULL_HSTMT) return;
    SQLFreeStmt(handle_, SQL_CLOSE);
    SQLFreeStmt(handle_, SQL_RESET_PARAMS);
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  SQLHSTMT get() const { return handle_; }
  // The handle, no longer freed here.
  SQLHSTMT Release() {
    const SQLHSTMT handle = handle_;
    handle_ = SQL_NULL_HSTMT;
    return handle;
  }

 private:
  SQLHSTMT handle_;
};

SQL_TIMESTAMP_STRUCT Timestamp(double serial) {
  int year, month, day, hour, minute, second;
  DateParts(serial, year, month, day, hour, minute, second);
  SQL_TIMESTAMP_STRUCT stamp = {};
  stamp.year = static_cast<SQLSMALLINT>(year);
  stamp.month = static_cast<SQLUSMALLINT>(month);
  stamp.day = static_cast<SQLUSMALLINT>(day);
  stamp.hour = static_cast<SQLUSMALLINT>(hour);
  stamp.minute = static_cast<SQLUSMALLINT>(minute);
  stamp.second = static_cast<SQLUSMALLINT>(second);
  return stamp;
}

}  // namespace

OdbcConnection::OdbcConnection(const std::string& connectionString, int32_t loginTimeoutSeconds,
                               Text text)
    : password_(ConnectionString(connectionString).Get("PWD")), text_(text) {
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
  SQLRETURN code = SQL_ERROR;
  if (Unicode()) {
    std::u16string wide = Utf16Text::FromUtf8(connectionString);
    code =
        SQLDriverConnectW(connection_, nullptr, Wide(wide), static_cast<SQLSMALLINT>(wide.size()),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  } else {
    std::string narrow = connectionString;
    code = SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(narrow.data()),
                            static_cast<SQLSMALLINT>(narrow.size()), nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
  }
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
  ForgetStatements();
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

std::string OdbcConnection::DbmsName() {
  SQLSMALLINT length = 0;
  if (Unicode()) {
    SQLWCHAR name[256] = {};
    if (!Succeeded(SQLGetInfoW(connection_, SQL_DBMS_NAME, name, sizeof name, &length))) {
      Fail(SQL_HANDLE_DBC, connection_, kCannotOpenDatabase, "");
    }
    return Narrow(name, WideLength(name, 255));
  }
  char name[256] = {};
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
  SetQueryTimeout(raw);
  return Run(raw, nullptr, sql, parameters, lastResultWins, returnValue, writeCounts);
}

RowSet OdbcConnection::ExecutePrepared(const std::string& sql,
                                       const std::vector<Variant>& parameters,
                                       const std::string& named) {
  const std::string& shown = named.empty() ? sql : named;
  Kept& kept = KeptStatement(sql, shown);
  RowSet rows;
  try {
    rows = Run(kept.handle, &kept, shown, parameters, false, nullptr, nullptr);
  } catch (...) {
    // A failed statement is not run again as it stands: it is freed, cursor and all.
    ForgetStatement(sql);
    throw;
  }
  SQLFreeStmt(kept.handle, SQL_CLOSE);
  return rows;
}

RowSet OdbcConnection::Run(SQLHSTMT raw, Kept* kept, const std::string& sql,
                           const std::vector<Variant>& parameters, bool lastResultWins,
                           Variant* returnValue, std::vector<int64_t>* writeCounts) {
  std::deque<BoundValue> bound;  // stable addresses
  SQLUSMALLINT marker = 1;
  if (returnValue) {
    BoundValue& value = bound.emplace_back();
    SQLBindParameter(raw, marker++, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                     &value.returned, 0, &value.indicator);
  }
  if (kept) {
    BindKept(*kept, sql, parameters);
  } else {
    for (const Variant& parameter : parameters)
      Bind(raw, marker++, parameter, bound.emplace_back(), sql);
  }

  SQLRETURN code = kept ? SQLExecute(raw) : ExecDirect(raw, sql);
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
          ReadResult(raw, rows, kept);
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

void OdbcConnection::Bind(SQLHSTMT raw, SQLUSMALLINT marker, const Variant& parameter,
                          BoundValue& value, const std::string& sql) const {
  SQLRETURN code = SQL_SUCCESS;
  switch (parameter.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Object:
      value.indicator = SQL_NULL_DATA;
      code = Unicode() ? SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                          1, 0, nullptr, 0, &value.indicator)
                       : SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1,
                                          0, nullptr, 0, &value.indicator);
      break;
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Long:
      value.whole = parameter.type() == Variant::Type::Boolean ? (parameter.ToBoolean() ? 1 : 0)
                                                               : parameter.ToLong();
      value.indicator = 0;
      code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                              &value.whole, 0, &value.indicator);
      break;
    case Variant::Type::Double:
      value.number = parameter.ToDouble();
      value.indicator = 0;
      code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                              &value.number, 0, &value.indicator);
      break;
    case Variant::Type::Date:
      if (Unicode()) {
        value.stamp = Timestamp(parameter.ToDate());
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                SQL_TYPE_TIMESTAMP, 19, 0, &value.stamp, 0, nullptr);
        break;
      }
      [[fallthrough]];
    case Variant::Type::String:
      if (Unicode()) {
        value.wide = Utf16Text::FromUtf8(parameter.ToString());
        const size_t units = std::max<size_t>(value.wide.size(), 1);
        value.indicator = static_cast<SQLLEN>(value.wide.size() * sizeof(char16_t));
        code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                units > kMaxWideVarchar ? SQL_WLONGVARCHAR : SQL_WVARCHAR, units, 0,
                                Wide(value.wide), value.indicator, &value.indicator);
        break;
      }
      value.text = parameter.type() == Variant::Type::Date ? DateText(parameter.ToDate())
                                                           : parameter.ToString();
      value.indicator = static_cast<SQLLEN>(value.text.size());
      // The whole room of the text is bound, so that a later text that fits takes its place.
      value.boundText = value.text.data();
      value.boundRoom = value.text.capacity() + 1;
      code = SQLBindParameter(raw, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                              value.boundRoom, 0, value.text.data(),
                              static_cast<SQLLEN>(value.boundRoom), &value.indicator);
      break;
  }
  if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, raw, kProviderError, sql);
}

// A kept statement keeps its markers bound to its own values: a number or a null of the same
// type as at the last run only has its value replaced, anything else is bound again.
void OdbcConnection::BindKept(Kept& kept, const std::string& sql,
                              const std::vector<Variant>& parameters) const {
  if (kept.bound.size() != parameters.size()) {
    SQLFreeStmt(kept.handle, SQL_RESET_PARAMS);
    kept.bound = std::vector<BoundValue>(parameters.size());
    kept.boundTypes.assign(parameters.size(), Variant::Type::Object);
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    const Variant& parameter = parameters[i];
    BoundValue& value = kept.bound[i];
    const Variant::Type type = parameter.type();
    // A number's marker takes a Null through its indicator: amounts of a write-back are Null
    // or not from one statement to the next.
    if (type == Variant::Type::Null && IsNumber(kept.boundTypes[i])) {
      value.indicator = SQL_NULL_DATA;
      continue;
    }
    if (type == kept.boundTypes[i] && KeepsBinding(type)) {
      if (type == Variant::Type::Double) {
        value.number = parameter.ToDouble();
        value.indicator = 0;
      } else if (type != Variant::Type::Null) {
        value.whole =
            type == Variant::Type::Boolean ? (parameter.ToBoolean() ? 1 : 0) : parameter.ToLong();
        value.indicator = 0;
      }
      continue;
    }
    if (type == Variant::Type::String && kept.boundTypes[i] == type && Refilled(value, parameter)) {
      continue;
    }
    // Object marks a marker not bound yet, so a failed bind is made again at the next run.
    kept.boundTypes[i] = Variant::Type::Object;
    Bind(kept.handle, static_cast<SQLUSMALLINT>(i + 1), parameter, value, sql);
    kept.boundTypes[i] = type;
  }
}

// A text marker stays bound to its buffer while the next text fits in the room bound.
bool OdbcConnection::Refilled(BoundValue& value, const Variant& parameter) const {
  if (Unicode()) return false;
  const std::string& text = parameter.ToString();
  if (text.size() + 1 > value.boundRoom) return false;
  value.text.assign(text);
  if (value.text.data() != value.boundText) return false;
  value.indicator = static_cast<SQLLEN>(value.text.size());
  return true;
}

OdbcConnection::Kept& OdbcConnection::KeptStatement(const std::string& sql,
                                                    const std::string& shown) {
  Kept* kept = RecentStatement(sql);
  if (!kept) {
    auto found = kept_.find(sql);
    if (found == kept_.end()) {
      SQLHSTMT raw = SQL_NULL_HSTMT;
      if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &raw))) {
        Fail(SQL_HANDLE_DBC, connection_, kProviderError, shown);
      }
      StatementHandle statement(raw);
      if (!Succeeded(Prepare(raw, sql))) Fail(SQL_HANDLE_STMT, raw, kProviderError, shown);
      if (kept_.size() >= kMaxKeptStatements) ForgetLeastUsedStatements();
      Kept fresh;
      fresh.handle = statement.Release();
      found = kept_.emplace(sql, std::move(fresh)).first;
    }
    kept = &found->second;
    RememberRecent(found->first, *kept);
  }
  kept->lastUse = ++keptUses_;
  if (kept->queryTimeout != queryTimeout_) {
    SetQueryTimeout(kept->handle);
    kept->queryTimeout = queryTimeout_;
  }
  return *kept;
}

OdbcConnection::Kept* OdbcConnection::RecentStatement(const std::string& sql) const {
  for (const auto& [text, kept] : recent_) {
    if (text && *text == sql) return kept;
  }
  return nullptr;
}

void OdbcConnection::RememberRecent(const std::string& sql, Kept& kept) {
  recent_[1] = recent_[0];
  recent_[0] = {&sql, &kept};
}

void OdbcConnection::ForgetStatement(const std::string& sql) {
  const auto found = kept_.find(sql);
  if (found == kept_.end()) return;
  StatementHandle freed(found->second.handle);
  recent_ = {};
  kept_.erase(found);
}

void OdbcConnection::ForgetStatements() {
  for (const auto& [sql, kept] : kept_) StatementHandle freed(kept.handle);
  recent_ = {};
  kept_.clear();
}

// Keeps the more recently used half, so that the statements every line of a document runs
// stay prepared while texts used once come and go.
void OdbcConnection::ForgetLeastUsedStatements() {
  std::vector<uint64_t> uses;
  uses.reserve(kept_.size());
  for (const auto& entry : kept_) uses.push_back(entry.second.lastUse);
  auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
  std::nth_element(uses.begin(), middle, uses.end());
  const uint64_t oldestKept = *middle;
  recent_ = {};
  std::erase_if(kept_, [oldestKept](const auto& entry) {
    if (entry.second.lastUse >= oldestKept) return false;
    StatementHandle freed(entry.second.handle);
    return true;
  });
}

void OdbcConnection::SetQueryTimeout(SQLHSTMT statement) const {
  SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0);
}

SQLRETURN OdbcConnection::Prepare(SQLHSTMT statement, const std::string& sql) const {
  if (Unicode()) {
    std::u16string wide = Utf16Text::FromUtf8(SqlServerLiterals::Written(sql));
    return SQLPrepareW(statement, Wide(wide), static_cast<SQLINTEGER>(wide.size()));
  }
  return SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                    static_cast<SQLINTEGER>(sql.size()));
}

SQLRETURN OdbcConnection::ExecDirect(SQLHSTMT statement, const std::string& sql) const {
  if (Unicode()) {
    std::u16string wide = Utf16Text::FromUtf8(SqlServerLiterals::Written(sql));
    return SQLExecDirectW(statement, Wide(wide), static_cast<SQLINTEGER>(wide.size()));
  }
  return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                       static_cast<SQLINTEGER>(sql.size()));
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

void OdbcConnection::ReadResult(SQLHSTMT statement, RowSet& rows, Kept* kept) const {
  // A statement kept prepared keeps the columns the driver described for it.
  if (!kept) {
    ReadRows(statement, Describe(statement), rows);
  } else {
    if (!kept->result) kept->result = std::make_shared<const Result>(Describe(statement));
    // Room for as many values as the last run read, given back when far fewer came.
    rows.values.reserve(kept->lastValueCount);
    ReadRows(statement, *kept->result, rows);
    if (rows.values.capacity() > 2 * rows.values.size() + kSpareValues) rows.values.shrink_to_fit();
    kept->lastValueCount = rows.values.size();
  }
}

OdbcConnection::Result OdbcConnection::Describe(SQLHSTMT statement) const {
  SQLSMALLINT width = 0;
  SQLNumResultCols(statement, &width);
  auto columns = std::make_shared<RowSet::Columns>(width);
  std::vector<int32_t> types(width);
  for (SQLUSMALLINT i = 0; i < width; ++i) {
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    RowSet::Column& column = (*columns)[i];
    column.name = ColumnName(statement, i + 1, type, size);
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
  return Result{columns, std::make_shared<const ColumnNames>(*columns), types};
}

void OdbcConnection::ReadRows(SQLHSTMT statement, const Result& result, RowSet& rows) const {
  const std::vector<int32_t>& types = result.types;
  const SQLUSMALLINT width = static_cast<SQLUSMALLINT>(types.size());
  rows.hasColumns = true;
  rows.columns = result.columns;
  rows.names = result.names;
  const SQLLEN counted = countsResultRows_ ? CountedRows(statement) : 0;
  if (counted > 0) rows.values.reserve(rows.values.size() + static_cast<size_t>(counted) * width);
  // Binding pays for itself from the second row on.
  if (counted > 1 && !Unicode()) {
    ReadBoundRows(statement, types, rows);
  } else {
    while (Fetched(statement)) {
      for (SQLUSMALLINT i = 0; i < width; ++i) {
        rows.values.push_back(ReadValue(statement, i + 1, types[i]));
      }
    }
  }
  SQLCloseCursor(statement);
}

void OdbcConnection::ReadBoundRows(SQLHSTMT statement, const std::vector<int32_t>& types,
                                   RowSet& rows) const {
  const OdbcBoundRow bound(statement, types);
  while (Fetched(statement)) {
    for (size_t i = 0; i < types.size(); ++i) {
      Variant& value = rows.values.emplace_back();
      if (!bound.Value(i, value)) {
        value = ReadValue(statement, static_cast<SQLUSMALLINT>(i + 1), types[i]);
      }
    }
  }
}

bool OdbcConnection::Fetched(SQLHSTMT statement) const {
  const SQLRETURN code = SQLFetch(statement);
  if (code == SQL_NO_DATA) return false;
  // A bound text cut short is read again whole: its warning is no failure.
  if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, statement, kProviderError, "");
  return true;
}

SQLLEN OdbcConnection::CountedRows(SQLHSTMT statement) const {
  SQLLEN count = 0;
  if (!Succeeded(SQLGetDiagField(SQL_HANDLE_STMT, statement, 0, SQL_DIAG_CURSOR_ROW_COUNT, &count,
                                 0, nullptr))) {
    return 0;
  }
  return count;
}

std::string OdbcConnection::ColumnName(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT& type,
                                       SQLULEN& size) const {
  SQLSMALLINT length = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  if (Unicode()) {
    SQLWCHAR name[256] = {};
    SQLDescribeColW(statement, column, name, 256, &length, &type, &size, &digits, &nullable);
    return Narrow(name, WideLength(name, 255));
  }
  char name[256] = {};
  SQLDescribeCol(statement, column, reinterpret_cast<SQLCHAR*>(name), sizeof name, &length, &type,
                 &size, &digits, &nullable);
  return name;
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
  return Unicode() ? ReadWideText(statement, column) : ReadText(statement, column);
}

Variant OdbcConnection::ReadWideText(SQLHSTMT statement, SQLUSMALLINT column) const {
  std::u16string text;
  SQLWCHAR buffer[2048];
  const SQLLEN bytes = sizeof buffer;
  SQLLEN indicator = 0;
  while (true) {
    const SQLRETURN code = SQLGetData(statement, column, SQL_C_WCHAR, buffer, bytes, &indicator);
    if (code == SQL_NO_DATA) break;
    if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, statement, kProviderError, "");
    if (indicator == SQL_NULL_DATA) return Variant::Null();
    // A part that did not fit ends in its terminator.
    const size_t units = indicator == SQL_NO_TOTAL || indicator >= bytes
                             ? std::size(buffer) - 1
                             : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
    text.append(reinterpret_cast<const char16_t*>(buffer), units);
    if (code == SQL_SUCCESS) break;
  }
  return Variant(Utf16Text::ToUtf8(text));
}

Variant OdbcConnection::ReadText(SQLHSTMT statement, SQLUSMALLINT column) const {
  SQLLEN indicator = 0;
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
  SQLRETURN code = SQL_ERROR;
  if (Unicode()) {
    std::u16string catalogText = Utf16Text::FromUtf8(catalog);
    std::u16string nameText = Utf16Text::FromUtf8(name);
    code = SQLProcedureColumnsW(raw, catalog.empty() ? nullptr : Wide(catalogText),
                                catalog.empty() ? 0 : SQL_NTS, nullptr, 0, Wide(nameText), SQL_NTS,
                                nullptr, 0);
  } else {
    std::string catalogText = catalog;
    std::string nameText = name;
    code = SQLProcedureColumns(
        raw, catalogText.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(catalogText.data()),
        catalogText.empty() ? 0 : SQL_NTS, nullptr, 0, reinterpret_cast<SQLCHAR*>(nameText.data()),
        SQL_NTS, nullptr, 0);
  }
  if (!Succeeded(code)) Fail(SQL_HANDLE_STMT, raw, kProviderError, "");
  std::vector<ProcedureColumn> columns;
  while (Succeeded(SQLFetch(raw))) {
    SQLLEN indicator = 0;
    SQLSMALLINT columnType = 0;
    SQLSMALLINT dataType = 0;
    const std::string columnName = ReadValue(raw, 4, adVarWChar).ToString();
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
    std::string recordState;
    std::string message;
    SQLINTEGER nativeCode = 0;
    if (!DiagnosticRecord(handleType, handle, record, recordState, nativeCode, message)) break;
    if (state.empty()) {
      state = recordState;
      native = nativeCode;
    }
    if (!text.empty()) text += " ";
    text += message;
  }
  return text;
}

bool OdbcConnection::DiagnosticRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                      std::string& state, SQLINTEGER& native,
                                      std::string& message) const {
  SQLSMALLINT length = 0;
  if (Unicode()) {
    SQLWCHAR wideState[6] = {};
    SQLWCHAR wideMessage[1024] = {};
    if (!Succeeded(SQLGetDiagRecW(handleType, handle, record, wideState, &native, wideMessage,
                                  std::size(wideMessage), &length))) {
      return false;
    }
    state = Narrow(wideState, WideLength(wideState, 5));
    message = Narrow(wideMessage, WideLength(wideMessage, std::size(wideMessage) - 1));
    return true;
  }
  SQLCHAR narrowState[6] = {};
  SQLCHAR narrowMessage[1024] = {};
  if (!Succeeded(SQLGetDiagRec(handleType, handle, record, narrowState, &native, narrowMessage,
                               sizeof narrowMessage, &length))) {
    return false;
  }
  state = reinterpret_cast<const char*>(narrowState);
  message = reinterpret_cast<const char*>(narrowMessage);
  return true;
}

void OdbcConnection::Fail(SQLSMALLINT handleType, SQLHANDLE handle, int32_t number,
                          const std::string& sql) const {
  std::string state;
  int32_t native = 0;
  std::string text = Diagnostics(handleType, handle, state, native);
  lastNativeError_ = native;
  if (text.empty()) text = "The data source gave no reason.";
  const std::string refusedWrite =
      sqliteFolder_.empty() ? "" : WriteFailureInFolder(native, sqliteFolder_, sql);
  if (!refusedWrite.empty()) {
    WriteFailure::Note(refusedWrite);
    text = refusedWrite;
  }
  if (state == "HYT00" || state == "HYT01") text = "Timeout expired: " + text;
  // FreeTDS reports a deadlock as 42000: TDS carries the number, not the state.
  if (state == "40001" || native == 1205) {
    text = "The transaction was chosen as a deadlock victim: " + text;
  }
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
