// The SQL Server route's client side, over the stand-in driver of
// tests/odbcstub: what our layer hands the driver manager (statements,
// parameters, attributes) and how it reads what comes back. A real server's
// behaviour is not tested here.

#include "platform/ado/OdbcConnection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/SqlServerLiterals.h"
#include "tests/SilentServer.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane::ado {
namespace {

TEST(OdbcConnectionTest, TextCrossesAsUnicodeBothWays) {
  test::OdbcStub stub({
      "SELECT cName\trows 名称,cCode|差旅费,5101|Événement 😀,NULL",
      "INSERT\tcount 1",
  });
  OdbcConnection connection(stub.OdbcString(), 5, OdbcConnection::Text::Unicode);
  EXPECT_EQ(connection.DbmsName(), "Microsoft SQL Server");

  connection.Execute("INSERT INTO t (a, b, c, d, e, f) VALUES ('差旅费', ?, ?, ?, ?, ?)",
                     {Variant("报销 'a'"), Variant(int32_t{5}), Variant::Null(),
                      Variant::FromDate(DateSerial(2026, 2, 10, 13, 5, 9)), Variant(1.5)});
  const RowSet rows = connection.Execute("SELECT cName, cCode FROM t WHERE c = N'费'", {});

  EXPECT_EQ(stub.Lines("exec "), std::vector<std::string>{}) << "no narrow call";
  EXPECT_EQ(stub.Lines("execW "),
            (std::vector<std::string>{
                "INSERT INTO t (a, b, c, d, e, f) VALUES (N'差旅费', ?, ?, ?, ?, ?)",
                "SELECT cName, cCode FROM t WHERE c = N'费'"}));
  EXPECT_EQ(stub.Lines("param "), (std::vector<std::string>{
                                      "1 WCHAR WVARCHAR 报销 'a'",
                                      "2 SBIGINT BIGINT 5",
                                      "3 WCHAR WVARCHAR NULL",
                                      "4 TIMESTAMP TIMESTAMP 2026-02-10 13:05:09",
                                      "5 DOUBLE DOUBLE 1.500000",
                                  }));
  ASSERT_EQ(rows.columns->size(), 2u);
  EXPECT_EQ((*rows.columns)[0].name, "名称");
  ASSERT_EQ(rows.values.size(), 4u);
  EXPECT_EQ(rows.values[0], Variant("差旅费"));
  EXPECT_EQ(rows.values[2], Variant("Événement 😀"));
  EXPECT_TRUE(rows.values[3].IsNull());
}

TEST(OdbcConnectionTest, TheServersMessagesComeBackAsUtf8WithTheirNativeError) {
  test::OdbcStub stub({"UPDATE\terror 1205 40001 事务被选作死锁牺牲品。"});
  OdbcConnection connection(stub.OdbcString(), 5, OdbcConnection::Text::Unicode);
  try {
    connection.Execute("UPDATE t SET c = 1", {});
    ADD_FAILURE() << "the statement fails";
  } catch (const Error& error) {
    EXPECT_NE(error.description().find("事务被选作死锁牺牲品"), std::string::npos)
        << error.description();
    EXPECT_NE(error.description().find("deadlock victim"), std::string::npos);
  }
  EXPECT_EQ(connection.LastNativeError(), 1205);
  EXPECT_NO_THROW(connection.Execute("SELECT 1", {})) << "a refused statement spoils nothing";
}

TEST(OdbcConnectionTest, TimeoutsReachTheHandles) {
  test::OdbcStub stub({});
  OdbcConnection connection(stub.OdbcString(), 7, OdbcConnection::Text::Unicode);
  connection.QueryTimeout(42);
  connection.Execute("SELECT 1", {});
  const std::vector<std::string> connection_attributes = stub.Lines("connattr ");
  for (const std::string& expected : {std::to_string(SQL_ATTR_LOGIN_TIMEOUT) + " 7",
                                      std::to_string(SQL_ATTR_CONNECTION_TIMEOUT) + " 7"}) {
    EXPECT_NE(std::find(connection_attributes.begin(), connection_attributes.end(), expected),
              connection_attributes.end())
        << expected;
  }
  EXPECT_EQ(stub.Lines("stmtattr " + std::to_string(SQL_ATTR_QUERY_TIMEOUT) + " "),
            std::vector<std::string>{"42"});
}

// Through the real FreeTDS driver: a server that takes the connection and
// never answers is an error within the login timeout, not a hang.
TEST(OdbcConnectionTest, ASilentServerFailsWithinTheLoginTimeout) {
  const char* freeTds = test::SilentServer::kFreeTdsDriver;
  if (access(freeTds, R_OK) != 0) GTEST_SKIP() << "the FreeTDS driver is not installed";
  test::SilentServer server;
  const std::string odbc = std::string("DRIVER=") + freeTds +
                           ";SERVER=127.0.0.1;PORT=" + std::to_string(server.Port()) +
                           ";TDS_Version=7.4;UID=corvane;PWD=Silent-Secret9";
  const auto start = std::chrono::steady_clock::now();
  std::string text;
  try {
    OdbcConnection connection(odbc, 2, OdbcConnection::Text::Unicode);
    ADD_FAILURE() << "connected to a server that never answered";
  } catch (const Error& error) {
    text = error.description();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_NE(text.find("Could not connect"), std::string::npos) << text;
  EXPECT_EQ(text.find("Silent-Secret9"), std::string::npos) << text;
  EXPECT_LT(waited, std::chrono::seconds(30)) << "a 2 s login timeout, generously bounded";
}

}  // namespace
}  // namespace corvane::ado
