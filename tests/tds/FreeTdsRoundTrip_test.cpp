#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementBatch.h"
#include "tests/tds/TdsListener.h"
#include "tests/tds/Utf16.h"

// The real FreeTDS ODBC driver against the stand-in TDS listener: what the
// client side of the driver puts on the wire and reads from it. No server
// runs, so the server's own handling of the text is not proven here.

namespace corvane::tds {
namespace {

constexpr char kChinese[] = "差旅费";  // travel expenses
constexpr char kDatabase[] = "ZKDATA_001_2026";
// Error texts mask the password wherever it occurs: this one occurs in no statement.
constexpr char kPassword[] = "Listener-Pw1";
constexpr SQLULEN kQueryTimeoutSeconds = 60;

TdsReply TextResult(const std::string& column, const std::string& value) {
  TdsReply reply;
  reply.columns = {{column, TdsColumn::Type::NVarChar}};
  reply.rows = {{value}};
  return reply;
}

TdsReply Changed(int64_t rows) {
  TdsReply reply;
  reply.rowCount = rows;
  return reply;
}

TdsReply Failure(int32_t number, uint8_t severity, const std::string& message) {
  TdsReply reply;
  reply.errorNumber = number;
  reply.errorSeverity = severity;
  reply.errorMessage = message;
  return reply;
}

std::basic_string<SQLWCHAR> Wide(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  return std::basic_string<SQLWCHAR>(text.begin(), text.end());
}

std::string FromWide(const SQLWCHAR* text, size_t length) {
  return Utf8(std::u16string(text, text + length));
}

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string* state = nullptr,
                        SQLINTEGER* native = nullptr) {
  SQLCHAR sqlState[6] = {};
  SQLINTEGER nativeError = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, sqlState, &nativeError, message, sizeof message, &length);
  if (state) *state = reinterpret_cast<char*>(sqlState);
  if (native) *native = nativeError;
  return reinterpret_cast<char*>(message);
}

bool Succeeded(SQLRETURN code) { return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO; }

class FreeTdsRoundTripTest : public ::testing::Test {
 protected:
  FreeTdsRoundTripTest() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
  }
  ~FreeTdsRoundTripTest() override {
    for (SQLHDBC connection : connections_) {
      SQLDisconnect(connection);
      SQLFreeHandle(SQL_HANDLE_DBC, connection);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }
  void TearDown() override {
    for (const TdsRequest& request : listener_.Requests(TdsRequest::Kind::Unreadable)) {
      ADD_FAILURE() << "the listener could not read a request: " << request.text;
    }
  }

  // The driver by its path and the listener by its port; no client charset.
  std::string OdbcString() const {
    return std::string("DRIVER=") + CORVANE_TDS_ODBC_DRIVER +
           ";SERVER=127.0.0.1;PORT=" + std::to_string(listener_.Port()) + ";TDS_Version=7.4;";
  }

  SQLHDBC NewConnection() {
    SQLHDBC connection = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection);
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);
    connections_.push_back(connection);
    return connection;
  }

  // Connected through the wide entry point (a Unicode application).
  SQLHDBC ConnectWide() {
    SQLHDBC connection = NewConnection();
    std::basic_string<SQLWCHAR> text =
        Wide(OdbcString() + "UID=u;PWD=" + kPassword + ";DATABASE=" + kDatabase + ";");
    const SQLRETURN code =
        SQLDriverConnectW(connection, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(Succeeded(code)) << Diagnostics(SQL_HANDLE_DBC, connection);
    return connection;
  }

  // Connected through the narrow entry point, `extra` appended to the string.
  SQLHDBC ConnectNarrow(const std::string& extra) {
    SQLHDBC connection = NewConnection();
    std::string text =
        OdbcString() + "UID=u;PWD=" + kPassword + ";DATABASE=" + kDatabase + ";" + extra;
    const SQLRETURN code = SQLDriverConnect(
        connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(Succeeded(code)) << Diagnostics(SQL_HANDLE_DBC, connection);
    return connection;
  }

  // Freed when its connection disconnects.
  SQLHSTMT NewStatement(SQLHDBC connection) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);
    return statement;
  }

  SQLRETURN ExecuteWide(SQLHSTMT statement, const std::string& sql) {
    std::basic_string<SQLWCHAR> text = Wide(sql);
    return SQLExecDirectW(statement, text.data(), static_cast<SQLINTEGER>(text.size()));
  }

  // The text of the last batch the listener received.
  std::string LastBatch() const {
    const std::vector<TdsRequest> batches = listener_.Requests(TdsRequest::Kind::Batch);
    return batches.empty() ? "" : batches.back().text;
  }

  TdsListener listener_;
  SQLHENV environment_ = SQL_NULL_HENV;
  std::vector<SQLHDBC> connections_;
};

TEST_F(FreeTdsRoundTripTest, WideCallsCarryChineseBothWays) {
  TdsReply reply;
  reply.columns = {{"name", TdsColumn::Type::NVarChar}, {"id", TdsColumn::Type::Int}};
  reply.rows = {{kChinese, "7"}, {std::nullopt, std::nullopt}};
  listener_.Script("FROM t_note", reply);
  SQLHSTMT statement = NewStatement(ConnectWide());

  const std::string sql =
      std::string("SELECT name, id FROM t_note WHERE name = N'") + kChinese + "'";
  ASSERT_TRUE(Succeeded(ExecuteWide(statement, sql))) << Diagnostics(SQL_HANDLE_STMT, statement);

  const std::vector<TdsRequest> logins = listener_.Requests(TdsRequest::Kind::Login);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].user, "u");
  EXPECT_EQ(logins[0].database, kDatabase);
  const std::vector<TdsRequest> batches = listener_.Requests(TdsRequest::Kind::Batch);
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.back().text, sql);
  EXPECT_EQ(batches.back().wire,
            LittleEndianBytes(u"SELECT name, id FROM t_note WHERE name = N'差旅费'"));

  SQLWCHAR name[64] = {};
  SQLLEN length = 0;
  SQLINTEGER id = 0;
  SQLLEN idLength = 0;
  ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
  ASSERT_EQ(SQLGetData(statement, 1, SQL_C_WCHAR, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_EQ(FromWide(name, static_cast<size_t>(length) / sizeof(SQLWCHAR)), kChinese);
  SQLGetData(statement, 2, SQL_C_SLONG, &id, 0, &idLength);
  EXPECT_EQ(id, 7);
  ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
  SQLGetData(statement, 1, SQL_C_WCHAR, name, sizeof name, &length);
  EXPECT_EQ(length, SQL_NULL_DATA);
  SQLGetData(statement, 2, SQL_C_SLONG, &id, 0, &idLength);
  EXPECT_EQ(idLength, SQL_NULL_DATA);
  EXPECT_EQ(SQLFetch(statement), SQL_NO_DATA);
}

TEST_F(FreeTdsRoundTripTest, AWideTextParameterArrivesAsNVarChar) {
  listener_.Script("UPDATE t_note", Changed(1));
  SQLHSTMT statement = NewStatement(ConnectWide());
  std::basic_string<SQLWCHAR> value = Wide(kChinese);
  SQLLEN length = static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR));
  ASSERT_TRUE(Succeeded(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                         value.size(), 0, value.data(), length, &length)));

  ASSERT_TRUE(Succeeded(ExecuteWide(statement, "UPDATE t_note SET name = ? WHERE id = 7")))
      << Diagnostics(SQL_HANDLE_STMT, statement);
  SQLLEN changed = 0;
  SQLRowCount(statement, &changed);
  EXPECT_EQ(changed, 1);

  const std::vector<TdsRequest> calls = listener_.Requests(TdsRequest::Kind::Rpc);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].procedure, "sp_executesql");
  EXPECT_EQ(calls[0].text, "UPDATE t_note SET name = @P1 WHERE id = 7");
  ASSERT_EQ(calls[0].parameters.size(), 3u) << "the statement, its declarations, @P1";
  EXPECT_EQ(calls[0].parameters[1].value.rfind("@P1 NVARCHAR", 0), 0u)
      << calls[0].parameters[1].value;
  // FreeTDS passes the arguments by position, unnamed.
  const TdsParameter& parameter = calls[0].parameters[2];
  EXPECT_EQ(parameter.typeName, "nvarchar");
  EXPECT_EQ(parameter.value, kChinese);
  EXPECT_EQ(parameter.wire, LittleEndianBytes(u"差旅费"));
}

// A deadlock victim's error, then the same connection runs the next statement.
TEST_F(FreeTdsRoundTripTest, AServerErrorSurfacesAndTheConnectionStaysUsable) {
  listener_.Script("UPDATE t_budget", Failure(1205, 13, "Transaction was deadlocked."));
  listener_.Script("SELECT 1", TextResult("one", "1"));
  SQLHSTMT statement = NewStatement(ConnectWide());

  EXPECT_EQ(ExecuteWide(statement, "UPDATE t_budget SET amount = 1"), SQL_ERROR);
  std::string state;
  SQLINTEGER native = 0;
  const std::string message = Diagnostics(SQL_HANDLE_STMT, statement, &state, &native);
  EXPECT_EQ(native, 1205) << message;
  // TDS carries no SQLSTATE, and FreeTDS gives none of its own for 1205:
  // a deadlock is known by its native number, not by 40001.
  EXPECT_EQ(state, "42000") << message;
  EXPECT_NE(message.find("deadlocked"), std::string::npos) << message;

  ASSERT_TRUE(Succeeded(ExecuteWide(statement, "SELECT 1")))
      << Diagnostics(SQL_HANDLE_STMT, statement);
  EXPECT_EQ(SQLFetch(statement), SQL_SUCCESS);
}

// A server that does not answer: the query timeout sends an attention, the
// listener acknowledges it, and the connection goes on.
TEST_F(FreeTdsRoundTripTest, AStatementTimedOutIsCancelledWithAnAttention) {
  TdsReply silence;
  silence.silent = true;
  listener_.Script("WAITFOR", silence);
  listener_.Script("SELECT 1", TextResult("one", "1"));
  SQLHSTMT statement = NewStatement(ConnectWide());
  SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);

  EXPECT_EQ(ExecuteWide(statement, "WAITFOR DELAY '01:00:00'"), SQL_ERROR);
  std::string state;
  const std::string message = Diagnostics(SQL_HANDLE_STMT, statement, &state);
  EXPECT_EQ(state, "HYT00") << message;
  EXPECT_EQ(listener_.Requests(TdsRequest::Kind::Attention).size(), 1u);

  ASSERT_TRUE(Succeeded(ExecuteWide(statement, "SELECT 1")))
      << Diagnostics(SQL_HANDLE_STMT, statement);
  EXPECT_EQ(SQLFetch(statement), SQL_SUCCESS);
}

// What FreeTDS does for an application of narrow calls when the site sets no
// client charset: it takes the bytes as ISO-8859-1, so UTF-8 text is garbled
// on the way out and Chinese read back becomes "?". With ClientCharset=UTF-8
// the same calls carry it. This is why the product must not rely on narrow
// calls: it cannot count on the site's driver settings.
TEST_F(FreeTdsRoundTripTest, NarrowCallsWithoutAClientCharsetGarbleChinese) {
  listener_.Script("SELECT name", TextResult("name", kChinese));
  const std::string sql = std::string("SELECT name FROM t_note WHERE name = N'") + kChinese + "'";
  struct Case {
    std::string clientCharset;
    std::string sent;  // as the listener received it
    std::string read;  // SQL_C_CHAR
  };
  const Case cases[] = {
      {"",
       "SELECT name FROM t_note WHERE name = "
       "N'\u00e5\u00b7\u00ae\u00e6\u0097\u0085\u00e8\u00b4\u00b9'",
       "???"},
      {"ClientCharset=UTF-8;", sql, kChinese},
  };
  for (const Case& c : cases) {
    SQLHSTMT statement = NewStatement(ConnectNarrow(c.clientCharset));
    std::string text = sql;
    ASSERT_TRUE(Succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLINTEGER>(text.size()))))
        << Diagnostics(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(LastBatch(), c.sent) << c.clientCharset;
    char value[64] = {};
    SQLLEN length = 0;
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof value, &length);
    EXPECT_EQ(std::string(value), c.read) << c.clientCharset;
  }
}

// A text parameter bound narrow goes out as varchar, in the server's code
// page; a Latin-1 server's cannot hold Chinese, so FreeTDS refuses the call
// before it is sent, whatever the client charset.
TEST_F(FreeTdsRoundTripTest, ANarrowChineseParameterCannotReachALatin1Server) {
  for (const std::string clientCharset : {"", "ClientCharset=UTF-8;"}) {
    SQLHSTMT statement = NewStatement(ConnectNarrow(clientCharset));
    std::string value = kChinese;
    SQLLEN length = static_cast<SQLLEN>(value.size());
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, value.size(), 0,
                     value.data(), length, &length);
    std::string sql = "UPDATE t_note SET name = ? WHERE id = 7";
    EXPECT_EQ(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()),
                            static_cast<SQLINTEGER>(sql.size())),
              SQL_ERROR);
    const std::string message = Diagnostics(SQL_HANDLE_STMT, statement);
    EXPECT_NE(message.find("Error converting characters into server's character set"),
              std::string::npos)
        << clientCharset << ": " << message;
  }
  EXPECT_TRUE(listener_.Requests(TdsRequest::Kind::Rpc).empty());
}

// The product's own database layer over the same driver and listener: a
// connection whose Data Source is routed to the listener, with no client
// charset in the ODBC string.
class ProductOverFreeTdsTest : public FreeTdsRoundTripTest {
 protected:
  void SetUp() override {
    listener_.Script("DB_NAME()", TextResult("", kDatabase));
    const std::string mapping = "TDSLISTENER=\"odbc:" + OdbcString() + "\"";
    setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CORVANE_DATA_SOURCES");
    FreeTdsRoundTripTest::TearDown();
  }

  std::shared_ptr<ado::Connection> Open() {
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(std::string("Provider=SQLOLEDB.1;User ID=u;Password=") + kPassword +
                     ";Initial Catalog=" + kDatabase + ";Data Source=TDSLISTENER");
    return connection;
  }
};

TEST_F(ProductOverFreeTdsTest, AChineseLiteralReachesTheServerAsAnNLiteral) {
  listener_.Script("INSERT INTO t_note", Changed(1));
  auto connection = Open();
  int32_t changed = 0;
  connection->Execute(std::string("INSERT INTO t_note (name) VALUES ('") + kChinese + "')",
                      &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(LastBatch(), std::string("INSERT INTO t_note (name) VALUES (N'") + kChinese + "')");
  const std::vector<TdsRequest> batches = listener_.Requests(TdsRequest::Kind::Batch);
  ASSERT_FALSE(batches.empty());
  EXPECT_NE(batches.back().wire.find(LittleEndianBytes(u"N'差旅费'")), std::string::npos);
}

TEST_F(ProductOverFreeTdsTest, AChineseNVarCharValueIsReadAsUtf8) {
  listener_.Script("SELECT name", TextResult("name", kChinese));
  auto connection = Open();
  auto rows = connection->Execute("SELECT name FROM t_note");
  ASSERT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(rows->Value("name").ToString(), kChinese);
}

TEST_F(ProductOverFreeTdsTest, AChineseProcedureArgumentArrivesAsNVarChar) {
  TdsReply done;
  done.returnStatus = 5;
  listener_.Script("p_note_add", done);
  auto connection = Open();
  Variant returnValue;
  connection->ExecuteProcedure("p_note_add", {Variant(kChinese)}, returnValue);
  EXPECT_EQ(returnValue.ToLong(), 5);
  const std::vector<TdsRequest> calls = listener_.Requests(TdsRequest::Kind::Rpc);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].procedure, "p_note_add");
  ASSERT_EQ(calls[0].parameters.size(), 1u);
  EXPECT_EQ(calls[0].parameters[0].typeName, "nvarchar");
  EXPECT_EQ(calls[0].parameters[0].value, kChinese);
  EXPECT_EQ(calls[0].parameters[0].wire, LittleEndianBytes(u"差旅费"));
}

// A counted batch begins with SET NOCOUNT OFF, whose DONE has no count:
// FreeTDS passes over it, so the counts are the writes' own, one each.
TEST_F(ProductOverFreeTdsTest, ABatchBegunBySetNoCountOffGivesOneCountPerWrite) {
  TdsReply counts;
  counts.statementCounts = {-1, 1, 0, 2};
  listener_.Script("SET NOCOUNT OFF", counts);
  auto connection = Open();
  ado::StatementBatch batch;
  batch.Add("UPDATE t_budget SET amount = 1 WHERE id = @id", {{"@id", Variant(int32_t{1})}});
  batch.Add("UPDATE t_budget SET amount = 1 WHERE id = @id", {{"@id", Variant(int32_t{2})}});
  batch.Add("UPDATE t_budget SET amount = 2", {});
  EXPECT_EQ(connection->ExecuteBatch(batch), (std::vector<int64_t>{1, 0, 2}));
  EXPECT_EQ(LastBatch().rfind("SET NOCOUNT OFF\r\nUPDATE t_budget SET amount = 1 WHERE id = 1", 0),
            0u)
      << LastBatch();
}

// Each database's collation is read by its name, a literal like any other:
// the budget database's folds its codes, the account database's its own.
TEST_F(ProductOverFreeTdsTest, EachDatabasesCollationIsReadByItsName) {
  listener_.Script("DATABASEPROPERTYEX(N'ZKBUDGET_001_2026'",
                   TextResult("collation", "Chinese_PRC_CI_AS"));
  listener_.Script(std::string("DATABASEPROPERTYEX(N'") + kDatabase + "'",
                   TextResult("collation", "Chinese_PRC_CI_AS_KS_WS"));
  auto connection = Open();
  EXPECT_EQ(connection->Folding("ZKBUDGET_001_2026").Fold("Ａｶヽ01 "), "aかゝ01");
  EXPECT_EQ(connection->Folding("").Fold("Ａｶヽ01 "), "ａｶヽ01");
  EXPECT_EQ(LastBatch(), std::string("SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(N'") +
                             kDatabase + "', N'Collation')) AS collation");
}

TEST_F(ProductOverFreeTdsTest, ADeadlockIsAnErrorAndTheConnectionGoesOn) {
  listener_.Script("UPDATE t_budget", Failure(1205, 13, "Transaction was deadlocked."));
  TdsReply one;
  one.columns = {{"one", TdsColumn::Type::Int}};
  one.rows = {{"1"}};
  listener_.Script("SELECT 1", one);
  auto connection = Open();
  std::string message;
  try {
    connection->Execute("UPDATE t_budget SET amount = 1");
  } catch (const Error& error) {
    message = error.description();
  }
  EXPECT_NE(message.find("deadlocked"), std::string::npos) << message;
  // Known by its number: FreeTDS gives the state 42000, not 40001.
  EXPECT_EQ(message.rfind("The transaction was chosen as a deadlock victim", 0), 0u) << message;
  EXPECT_EQ(connection->Execute("SELECT 1 AS one")->Value("one").ToLong(), 1);
}

}  // namespace
}  // namespace corvane::tds
