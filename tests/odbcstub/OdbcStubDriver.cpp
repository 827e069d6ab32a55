// A stand-in ODBC driver that plays SQL Server for the tests, loaded by
// unixODBC through "DRIVER=<path of this library>;Log=<file>;Script=<file>".
//
// What it proves: the client side of our database layer. It answers
// SQL_DBMS_NAME as "Microsoft SQL Server", so the layer takes its SQL Server
// route, and writes to its log every call that decides what reaches a server:
// each statement as the driver received it (and through which call, wide or
// narrow), each bound parameter with its C and SQL type and value, each
// connection and statement attribute. It answers from a script: the first rule
// whose text occurs in a statement gives its rows, its row count or its error
// (a deadlock 1205, a 3903, ...); a statement no rule matches succeeds with no
// rows and one row affected. A batch of writes (statements each begun by a
// line break, as a batch is sent) gives one row count per statement, each
// reached by SQLMoreResults, as SQL Server does with NOCOUNT off. With
// "NoCount=On" in the connection string it plays a server whose logins run
// with NOCOUNT on (server-wide user options): no statement has a row count
// (SQLRowCount gives -1, a batch no further results) until a statement text
// that begins "SET NOCOUNT OFF" switches the counts on ("SET NOCOUNT ON" off
// again); the SET itself gives no result, as FreeTDS passes over a result
// without count. As a TDS connection, it refuses a statement ("Invalid cursor
// state") while another statement's results or failure are pending, so a
// caller that leaves a handle unfinished is caught.
//
// What it does not prove: anything about a real server. It parses no T-SQL,
// keeps no data and no transaction, and its answers are only what a test
// scripted. Whether SQL Server accepts a statement, what it returns and how
// FreeTDS puts it on the wire are proven elsewhere, or not here.
//
// Script lines: <text to find> TAB <reply>, where the reply is one of
//   rows <column>[:int],...|<value>,...|...   a result ("NULL" is a null)
//   count <n>                                 no result, n rows affected
//   error <native> <sqlstate> <message>       the statement fails
// A rule whose text starts with "once:" answers one statement only.
// The connection string's "NoCount=On" starts it with NOCOUNT on.
// Log lines (UTF-8, a line break in an entry written as \n): "connect <string>", "connattr
// <attribute> <value>", "stmtattr <attribute> <value>", "execW <sql>" or "exec <sql>", "param <n>
// <C type> <SQL type> <value>", "columnsW procedure columns <catalog>.<name>", "error <native>".

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/tds/Utf16.h"

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Rule {
  std::string match;
  std::string reply;
  bool once = false;
  bool used = false;
};

struct Diagnostic {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

struct Env {
  int unused = 0;
};

struct Stmt;

struct Dbc {
  std::string log;
  // As a TDS connection, busy with a statement's results (or its failure)
  // until they are read to the end or the statement is closed or freed.
  const Stmt* busy = nullptr;
  std::vector<Rule> rules;
  std::vector<SQLULEN> pendingAttributes;
  Diagnostic diagnostic;
  bool failed = false;
  bool noCount = false;  // as SET NOCOUNT ON leaves a connection
};

struct Column {
  std::string name;
  bool integer = false;
};

struct Parameter {
  SQLSMALLINT cType = 0;
  SQLSMALLINT sqlType = 0;
  SQLPOINTER value = nullptr;
  SQLLEN* indicator = nullptr;
  SQLSMALLINT direction = SQL_PARAM_INPUT;
};

struct Stmt {
  Dbc* dbc = nullptr;
  std::vector<Parameter> parameters;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // "\x01" stands for null
  size_t next = 0;                             // the row after the current one
  SQLLEN count = 0;
  size_t countsToFollow = 0;  // further row counts of a batch of writes
  Diagnostic diagnostic;
  bool failed = false;
  // One SQLGetData per column and row, in one piece: enough for the tests.
};

const char kNull[] = "\x01";

// One line per entry: a line break is written as \n, a backslash as \\.
void Log(const Dbc& dbc, const std::string& line) {
  if (dbc.log.empty()) return;
  std::string escaped;
  for (char c : line) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  std::ofstream(dbc.log, std::ios::app) << escaped << "\n";
}

std::string Utf8(const SQLWCHAR* text, SQLINTEGER length) {
  if (text == nullptr) return "";
  if (length == SQL_NTS) {
    length = 0;
    while (text[length] != 0) ++length;
  }
  return corvane::tds::Utf8(std::u16string(text, text + length));
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The value of `key` in an ODBC string (letter case as written).
std::string Entry(const std::string& odbc, const std::string& key) {
  for (const std::string& entry : Split(odbc, ';')) {
    if (entry.compare(0, key.size() + 1, key + "=") == 0) return entry.substr(key.size() + 1);
  }
  return "";
}

void ReadScript(Dbc& dbc, const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Rule rule{line.substr(0, tab), line.substr(tab + 1)};
    if (rule.match.rfind("once:", 0) == 0) {
      rule.match = rule.match.substr(5);
      rule.once = true;
    }
    dbc.rules.push_back(rule);
  }
}

const char* CTypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_C_WCHAR:
      return "WCHAR";
    case SQL_C_CHAR:
      return "CHAR";
    case SQL_C_SBIGINT:
      return "SBIGINT";
    case SQL_C_SLONG:
      return "SLONG";
    case SQL_C_DOUBLE:
      return "DOUBLE";
    case SQL_C_TYPE_TIMESTAMP:
      return "TIMESTAMP";
    default:
      return "OTHER";
  }
}

const char* SqlTypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_WVARCHAR:
      return "WVARCHAR";
    case SQL_WLONGVARCHAR:
      return "WLONGVARCHAR";
    case SQL_VARCHAR:
      return "VARCHAR";
    case SQL_BIGINT:
      return "BIGINT";
    case SQL_INTEGER:
      return "INTEGER";
    case SQL_DOUBLE:
      return "DOUBLE";
    case SQL_TYPE_TIMESTAMP:
      return "TIMESTAMP";
    default:
      return "OTHER";
  }
}

std::string ParameterValue(const Parameter& p) {
  if (p.direction != SQL_PARAM_INPUT) return "(output)";
  if (p.indicator && *p.indicator == SQL_NULL_DATA) return "NULL";
  switch (p.cType) {
    case SQL_C_WCHAR:
      return Utf8(static_cast<const SQLWCHAR*>(p.value),
                  p.indicator ? static_cast<SQLINTEGER>(*p.indicator / 2) : SQL_NTS);
    case SQL_C_CHAR:
      return p.indicator ? std::string(static_cast<const char*>(p.value), *p.indicator)
                         : std::string(static_cast<const char*>(p.value));
    case SQL_C_SBIGINT:
      return std::to_string(*static_cast<const int64_t*>(p.value));
    case SQL_C_DOUBLE:
      return std::to_string(*static_cast<const double*>(p.value));
    case SQL_C_TYPE_TIMESTAMP: {
      const auto* t = static_cast<const SQL_TIMESTAMP_STRUCT*>(p.value);
      char text[64];
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", t->year, t->month, t->day,
                    t->hour, t->minute, t->second);
      return text;
    }
    default:
      return "?";
  }
}

void Reply(Stmt& stmt, const std::string& reply) {
  if (reply.rfind("count ", 0) == 0) {
    stmt.count = std::stol(reply.substr(6));
    return;
  }
  if (reply.rfind("rows ", 0) == 0) {
    const std::vector<std::string> parts = Split(reply.substr(5), '|');
    for (const std::string& name : Split(parts[0], ',')) {
      const size_t colon = name.find(':');
      stmt.columns.push_back({name.substr(0, colon), colon != std::string::npos});
    }
    for (size_t i = 1; i < parts.size(); ++i) {
      std::vector<std::string> row = Split(parts[i], ',');
      for (std::string& value : row) {
        if (value == "NULL") value = kNull;
      }
      stmt.rows.push_back(row);
    }
    stmt.count = -1;
    return;
  }
  // error <native> <state> <message>
  const size_t first = reply.find(' ');
  const size_t second = reply.find(' ', first + 1);
  const size_t third = reply.find(' ', second + 1);
  stmt.diagnostic.native = std::stoi(reply.substr(first + 1, second - first - 1));
  stmt.diagnostic.state = reply.substr(second + 1, third - second - 1);
  stmt.diagnostic.message = reply.substr(third + 1);
  stmt.failed = true;
}

// How many statements a text holds when it is a batch: each statement begun by
// a line break; 1 for any other text.
size_t StatementsOfBatch(const std::string& sql) {
  if (sql.rfind("\r\n", 0) != 0) return 1;
  size_t statements = 0;
  for (size_t at = sql.find("\r\n"); at != std::string::npos; at = sql.find("\r\n", at + 2)) {
    ++statements;
  }
  return statements;
}

// A SET NOCOUNT that begins `sql`, applied to `dbc`; the text after it.
std::string AfterSetNoCount(Dbc& dbc, const std::string& sql) {
  for (const bool on : {true, false}) {
    const std::string set = on ? "SET NOCOUNT ON" : "SET NOCOUNT OFF";
    if (sql.rfind(set, 0) != 0) continue;
    dbc.noCount = on;
    return sql.substr(set.size());
  }
  return sql;
}

// Runs `text` as the script says, logged after `logPrefix`.
SQLRETURN Execute(Stmt& stmt, const std::string& text, const std::string& logPrefix) {
  Dbc& dbc = *stmt.dbc;
  stmt.columns.clear();
  stmt.rows.clear();
  stmt.next = 0;
  stmt.count = 1;
  stmt.failed = false;
  Log(dbc, logPrefix + text);
  if (dbc.busy != nullptr && dbc.busy != &stmt) {
    stmt.diagnostic = {"24000", 0, "[stub] Invalid cursor state"};
    stmt.failed = true;
    Log(dbc, "error 24000");
    return SQL_ERROR;
  }
  for (size_t i = 0; i < stmt.parameters.size(); ++i) {
    const Parameter& p = stmt.parameters[i];
    if (p.cType == 0) continue;
    Log(dbc, "param " + std::to_string(i + 1) + " " + CTypeName(p.cType) + " " +
                 SqlTypeName(p.sqlType) + " " + ParameterValue(p));
    if (p.direction != SQL_PARAM_INPUT && p.cType == SQL_C_SLONG) {
      *static_cast<SQLINTEGER*>(p.value) = 0;
      if (p.indicator) *p.indicator = sizeof(SQLINTEGER);
    }
  }
  const std::string sql = AfterSetNoCount(dbc, text);
  for (Rule& rule : dbc.rules) {
    if (rule.used || sql.find(rule.match) == std::string::npos) continue;
    rule.used = rule.once;
    Reply(stmt, rule.reply);
    break;
  }
  dbc.busy = &stmt;
  if (stmt.failed) {
    Log(dbc, "error " + std::to_string(stmt.diagnostic.native));
    return SQL_ERROR;
  }
  if ((dbc.noCount || sql.empty()) && stmt.columns.empty()) {
    stmt.count = -1;
    stmt.countsToFollow = 0;
    return SQL_SUCCESS;
  }
  stmt.countsToFollow = stmt.columns.empty() ? StatementsOfBatch(sql) - 1 : 0;
  return SQL_SUCCESS;
}

SQLRETURN PutWide(const std::string& text, SQLPOINTER buffer, SQLLEN bytes, SQLLEN* length) {
  const std::u16string wide = corvane::tds::Utf16(text);
  if (length) *length = static_cast<SQLLEN>(wide.size() * 2);
  if (buffer == nullptr || bytes < 2) return SQL_SUCCESS_WITH_INFO;
  const size_t units = std::min(wide.size(), static_cast<size_t>(bytes / 2 - 1));
  std::memcpy(buffer, wide.data(), units * 2);
  static_cast<SQLWCHAR*>(buffer)[units] = 0;
  return units < wide.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN PutNarrow(const std::string& text, SQLPOINTER buffer, SQLLEN bytes, SQLLEN* length) {
  if (length) *length = static_cast<SQLLEN>(text.size());
  if (buffer == nullptr || bytes < 1) return SQL_SUCCESS_WITH_INFO;
  const size_t count = std::min(text.size(), static_cast<size_t>(bytes - 1));
  std::memcpy(buffer, text.data(), count);
  static_cast<char*>(buffer)[count] = 0;
  return count < text.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN GetInfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bytes, SQLSMALLINT* length,
                  bool wide) {
  std::string text;
  switch (type) {
    case SQL_DBMS_NAME:
      text = "Microsoft SQL Server";
      break;
    case SQL_DBMS_VER:
      text = "16.00.0000";
      break;
    case SQL_DRIVER_ODBC_VER:
      text = "03.52";
      break;
    case SQL_DRIVER_NAME:
      text = "libcorvane_odbcstub.so";
      break;
    default:
      if (value && bytes >= 4) std::memset(value, 0, 4);
      return SQL_SUCCESS;
  }
  SQLLEN written = 0;
  const SQLRETURN code =
      wide ? PutWide(text, value, bytes, &written) : PutNarrow(text, value, bytes, &written);
  if (length) *length = static_cast<SQLSMALLINT>(written);
  return code;
}

SQLRETURN DiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                  Diagnostic& diagnostic) {
  if (record != 1 || handle == nullptr) return SQL_NO_DATA;
  bool failed = false;
  if (handleType == SQL_HANDLE_STMT) {
    failed = static_cast<Stmt*>(handle)->failed;
    diagnostic = static_cast<Stmt*>(handle)->diagnostic;
  } else if (handleType == SQL_HANDLE_DBC) {
    failed = static_cast<Dbc*>(handle)->failed;
    diagnostic = static_cast<Dbc*>(handle)->diagnostic;
  }
  return failed ? SQL_SUCCESS : SQL_NO_DATA;
}

SQLRETURN Connect(Dbc& dbc, const std::string& odbc) {
  dbc.log = Entry(odbc, "Log");
  dbc.noCount = Entry(odbc, "NoCount") == "On";
  ReadScript(dbc, Entry(odbc, "Script"));
  Log(dbc, "connect " + odbc);
  for (size_t i = 0; i + 1 < dbc.pendingAttributes.size(); i += 2) {
    Log(dbc, "connattr " + std::to_string(dbc.pendingAttributes[i]) + " " +
                 std::to_string(dbc.pendingAttributes[i + 1]));
  }
  return SQL_SUCCESS;
}

void SetConnectAttr(Dbc& dbc, SQLINTEGER attribute, SQLPOINTER value) {
  const SQLULEN number = reinterpret_cast<SQLULEN>(value);
  if (dbc.log.empty()) {
    dbc.pendingAttributes.push_back(static_cast<SQLULEN>(attribute));
    dbc.pendingAttributes.push_back(number);
    return;
  }
  Log(dbc, "connattr " + std::to_string(attribute) + " " + std::to_string(number));
}

void Release(Stmt& stmt) {
  stmt.rows.clear();
  stmt.columns.clear();
  if (stmt.dbc->busy == &stmt) stmt.dbc->busy = nullptr;
}

}  // namespace

STUB_EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  switch (type) {
    case SQL_HANDLE_ENV:
      *output = new Env;
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
      *output = new Dbc;
      return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
      Stmt* stmt = new Stmt;
      stmt->dbc = static_cast<Dbc*>(input);
      *output = stmt;
      return SQL_SUCCESS;
    }
    default:
      return SQL_ERROR;
  }
}

STUB_EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_ENV) delete static_cast<Env*>(handle);
  if (type == SQL_HANDLE_DBC) delete static_cast<Dbc*>(handle);
  if (type == SQL_HANDLE_STMT) {
    Release(*static_cast<Stmt*>(handle));
    delete static_cast<Stmt*>(handle);
  }
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                        SQLINTEGER) {
  SetConnectAttr(*static_cast<Dbc*>(dbc), attribute, value);
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                         SQLINTEGER) {
  SetConnectAttr(*static_cast<Dbc*>(dbc), attribute, value);
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER value, SQLINTEGER,
                                        SQLINTEGER*) {
  if (value) *static_cast<SQLULEN*>(value) = 0;
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLDriverConnectW(SQLHDBC dbc, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength,
                                        SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
  return Connect(*static_cast<Dbc*>(dbc), Utf8(in, inLength));
}

STUB_EXPORT SQLRETURN SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                       SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
  const char* text = reinterpret_cast<const char*>(in);
  return Connect(*static_cast<Dbc*>(dbc),
                 inLength == SQL_NTS ? std::string(text) : std::string(text, inLength));
}

STUB_EXPORT SQLRETURN SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

STUB_EXPORT SQLRETURN SQLGetInfoW(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bytes,
                                  SQLSMALLINT* length) {
  return GetInfo(type, value, bytes, length, true);
}

STUB_EXPORT SQLRETURN SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bytes,
                                 SQLSMALLINT* length) {
  return GetInfo(type, value, bytes, length, false);
}

STUB_EXPORT SQLRETURN SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER) {
  Log(*static_cast<Stmt*>(stmt)->dbc, "stmtattr " + std::to_string(attribute) + " " +
                                          std::to_string(reinterpret_cast<SQLULEN>(value)));
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                      SQLINTEGER length) {
  return SQLSetStmtAttr(stmt, attribute, value, length);
}

// The driver manager asks for the implicit descriptors; any handle will do.
STUB_EXPORT SQLRETURN SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER, SQLPOINTER value, SQLINTEGER,
                                     SQLINTEGER*) {
  if (value) *static_cast<SQLPOINTER*>(value) = stmt;
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT direction,
                                       SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN, SQLSMALLINT,
                                       SQLPOINTER value, SQLLEN, SQLLEN* indicator) {
  Stmt& stmt = *static_cast<Stmt*>(handle);
  if (stmt.parameters.size() < number) stmt.parameters.resize(number);
  stmt.parameters[number - 1] = {cType, sqlType, value, indicator, direction};
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
  return Execute(*static_cast<Stmt*>(stmt), Utf8(text, length), "execW ");
}

STUB_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  const char* sql = reinterpret_cast<const char*>(text);
  return Execute(*static_cast<Stmt*>(stmt),
                 length == SQL_NTS ? std::string(sql) : std::string(sql, length), "exec ");
}

// A procedure's parameter list is answered by the rules as the text
// "procedure columns <catalog>.<name>" (logged after "columnsW ").
STUB_EXPORT SQLRETURN SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog,
                                           SQLSMALLINT catalogLength, SQLWCHAR*, SQLSMALLINT,
                                           SQLWCHAR* name, SQLSMALLINT nameLength, SQLWCHAR*,
                                           SQLSMALLINT) {
  return Execute(*static_cast<Stmt*>(stmt),
                 "procedure columns " + Utf8(catalog, catalogLength) + "." + Utf8(name, nameLength),
                 "columnsW ");
}

STUB_EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  *count = static_cast<SQLSMALLINT>(static_cast<Stmt*>(stmt)->columns.size());
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name,
                                      SQLSMALLINT units, SQLSMALLINT* nameLength, SQLSMALLINT* type,
                                      SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  const Column& column = static_cast<Stmt*>(handle)->columns.at(number - 1);
  SQLLEN bytes = 0;
  PutWide(column.name, name, units * 2, &bytes);
  if (nameLength) *nameLength = static_cast<SQLSMALLINT>(bytes / 2);
  if (type) *type = column.integer ? SQL_INTEGER : SQL_WVARCHAR;
  if (size) *size = column.integer ? 10 : 100;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLFetch(SQLHSTMT handle) {
  Stmt& stmt = *static_cast<Stmt*>(handle);
  if (stmt.next >= stmt.rows.size()) return SQL_NO_DATA;
  ++stmt.next;
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType,
                                 SQLPOINTER value, SQLLEN bytes, SQLLEN* indicator) {
  Stmt& stmt = *static_cast<Stmt*>(handle);
  const std::string& text = stmt.rows.at(stmt.next - 1).at(number - 1);
  if (text == kNull) {
    *indicator = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  switch (cType) {
    case SQL_C_WCHAR:
      return PutWide(text, value, bytes, indicator);
    case SQL_C_CHAR:
      return PutNarrow(text, value, bytes, indicator);
    case SQL_C_SBIGINT:
      *static_cast<int64_t*>(value) = std::stoll(text);
      break;
    case SQL_C_SSHORT:
      *static_cast<SQLSMALLINT*>(value) = static_cast<SQLSMALLINT>(std::stoi(text));
      break;
    case SQL_C_DOUBLE:
      *static_cast<double*>(value) = std::stod(text);
      break;
    default:
      return SQL_ERROR;
  }
  if (indicator) *indicator = 8;
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
  *count = static_cast<Stmt*>(stmt)->count;
  return SQL_SUCCESS;
}

// A batch of writes has a row count per statement; any other statement one
// result, so asking for the next reads the results to the end.
STUB_EXPORT SQLRETURN SQLMoreResults(SQLHSTMT handle) {
  Stmt& stmt = *static_cast<Stmt*>(handle);
  if (stmt.countsToFollow > 0) {
    --stmt.countsToFollow;
    return SQL_SUCCESS;
  }
  Release(stmt);
  return SQL_NO_DATA;
}

STUB_EXPORT SQLRETURN SQLCloseCursor(SQLHSTMT handle) {
  Release(*static_cast<Stmt*>(handle));
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  Stmt& stmt = *static_cast<Stmt*>(handle);
  if (option == SQL_CLOSE) Release(stmt);
  if (option == SQL_RESET_PARAMS) stmt.parameters.clear();
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLCancel(SQLHSTMT) { return SQL_SUCCESS; }

STUB_EXPORT SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                     SQLWCHAR* state, SQLINTEGER* native, SQLWCHAR* message,
                                     SQLSMALLINT units, SQLSMALLINT* length) {
  Diagnostic diagnostic;
  const SQLRETURN code = DiagRec(handleType, handle, record, diagnostic);
  if (code != SQL_SUCCESS) return code;
  PutWide(diagnostic.state, state, 12, nullptr);
  if (native) *native = diagnostic.native;
  SQLLEN bytes = 0;
  PutWide(diagnostic.message, message, units * 2, &bytes);
  if (length) *length = static_cast<SQLSMALLINT>(bytes / 2);
  return SQL_SUCCESS;
}

STUB_EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                    SQLCHAR* state, SQLINTEGER* native, SQLCHAR* message,
                                    SQLSMALLINT bytes, SQLSMALLINT* length) {
  Diagnostic diagnostic;
  const SQLRETURN code = DiagRec(handleType, handle, record, diagnostic);
  if (code != SQL_SUCCESS) return code;
  PutNarrow(diagnostic.state, state, 6, nullptr);
  if (native) *native = diagnostic.native;
  SQLLEN written = 0;
  PutNarrow(diagnostic.message, message, bytes, &written);
  if (length) *length = static_cast<SQLSMALLINT>(written);
  return SQL_SUCCESS;
}

// The driver manager reads a failure through the record functions only when
// the field function is there too; the count is what it asks for.
STUB_EXPORT SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                      SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT,
                                      SQLSMALLINT*) {
  Diagnostic diagnostic;
  const bool failed = DiagRec(handleType, handle, 1, diagnostic) == SQL_SUCCESS;
  if (record == 0 && field == SQL_DIAG_NUMBER) {
    *static_cast<SQLINTEGER*>(value) = failed ? 1 : 0;
    return SQL_SUCCESS;
  }
  if (record != 1 || !failed) return SQL_NO_DATA;
  if (field == SQL_DIAG_NATIVE) {
    *static_cast<SQLINTEGER*>(value) = diagnostic.native;
    return SQL_SUCCESS;
  }
  if (field == SQL_DIAG_ROW_NUMBER || field == SQL_DIAG_COLUMN_NUMBER) {
    *static_cast<SQLLEN*>(value) = 0;
    return SQL_SUCCESS;
  }
  return SQL_NO_DATA;
}

STUB_EXPORT SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                       SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT bytes,
                                       SQLSMALLINT* length) {
  return SQLGetDiagField(handleType, handle, record, field, value, bytes, length);
}
