#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/tds/TdsListener.h"
#include "tests/tds/Utf16.h"

// The real FreeTDS ODBC driver against the stand-in TDS listener: what the
// client side of the driver puts on the wire and reads from it. No server
// runs, so the server's own handling of the text is not proven here.

namespace corvane::tds {
namespace {

// Whether the product's ODBC session speaks Unicode to SQL Server (wide calls,
// UTF-16 binding, N'' literals). Until it does, the product-layer tests below
// are skipped; set true once it does.
constexpr bool kProductSpeaksUnicode = false;

constexpr char kChinese[] = "差旅费";  // travel expenses
constexpr char kDatabase[] = "ZKDATA_001_2026";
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
        Wide(OdbcString() + "UID=u;PWD=p;DATABASE=" + kDatabase + ";");
    const SQLRETURN code =
        SQLDriverConnectW(connection, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(Succeeded(code)) << Diagnostics(SQL_HANDLE_DBC, connection);
    return connection;
  }

  // Connected through the narrow entry point, `extra` appended to the string.
  SQLHDBC ConnectNarrow(const std::string& extra) {
    SQLHDBC connection = NewConnection();
    std::string text = OdbcString() + "UID=u;PWD=p;DATABASE=" + kDatabase + ";" + extra;
    const SQLRETURN code = SQLDriverConnect(
        connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(Succeeded(code)) << Diagnostics(SQL_HANDLE_DBC, connection);
    return connection;
  }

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
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

}  // namespace
}  // namespace corvane::tds
