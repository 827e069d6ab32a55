/*
 * Tests SqlServerSetup at four levels. The static helpers are checked on plain strings. Create
 * runs over test::OdbcStub, which answers queries with preset rows and logs each call by kind
 * ("exec", "execW", "param", "connattr"), so the statements, their order and the parameter types
 * can be read back. The built host is run through popen to check the init command's exit status
 * and standard error. A real FreeTDS driver is tried against a listener that never answers, and
 * when CORVANE_TEST_SQLSERVER is set, a fixture creates the databases on a real server and posts
 * voucher checks into them.
 */
#include "tools/SqlServerSetup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqlServerLiterals.h"
#include "tests/Drivers.h"
#include "tests/SilentServer.h"
#include "tests/odbcstub/OdbcStub.h"
#include "tools/ServerFolder.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Texts(const std::vector<SqlServerSetup::Batch>& batches) {
  std::vector<std::string> texts;
  // Only the texts are kept, so the cases below compare batches without their line numbers.
  for (const auto& batch : batches) texts.push_back(batch.text);
  return texts;
}

TEST(SqlServerSetupTest, ScriptsSplitIntoBatchesAtLinesHoldingOnlyGo) {
  struct Case {
    std::string script;
    std::vector<std::string> batches;
  };
  const std::vector<Case> cases = {
      {"CREATE TABLE a (c int);\nGO\nCREATE VIEW v AS SELECT c FROM a;\nGO\n",
       {"CREATE TABLE a (c int);\n", "CREATE VIEW v AS SELECT c FROM a;\n"}},
      // Any letter case, blanks and a carriage return around it; no GO after the last.
      {"SELECT 1\n  go \r\nSELECT 2\n\tGo\nSELECT 3", {"SELECT 1\n", "SELECT 2\n", "SELECT 3\n"}},
      // GO inside a line, or followed by more, is no separator.
      {"SELECT 'GO'\nGOTO done\nSELECT 1 GO\nGO;\n",
       {"SELECT 'GO'\nGOTO done\nSELECT 1 GO\nGO;\n"}},
      // Batches of blanks and comments alone are not sent.
      {"-- heading\nGO\n\nGO\n/* note */\nGO\nSELECT 1\nGO\nGO\n", {"SELECT 1\n"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(SqlServerSetup::SplitBatches(c.script)), c.batches) << c.script;
  }
  const auto batches = SqlServerSetup::SplitBatches("SELECT 1\nGO\n\n-- two\nSELECT 2\n");
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].line, 1);
  EXPECT_EQ(batches[1].line, 3) << "where the second batch starts, for error texts";
}

TEST(SqlServerSetupTest, DataSourceNamesAreCheckedBeforeTheyGoIntoALink) {
  for (const char* good : {"sqlserver", "db1.example", "SQL-01", "books_2026"}) {
    EXPECT_TRUE(SqlServerSetup::IsDataSourceName(good)) << good;
  }
  // Each one is empty or holds a character outside letters, digits, "_", "-" and ".".
  for (const char* bad : {"", "a;b", "a=b", "db1 example", "x'y", "{x}", "[x]", "a\"b"}) {
    EXPECT_FALSE(SqlServerSetup::IsDataSourceName(bad)) << bad;
  }
}

// Bad names are refused before anything reaches a server: the driver named here does not
// exist, so any other error would mean a connection was tried.
TEST(SqlServerSetupTest, BadNamesAreRefusedBeforeConnecting) {
  // No connection is expected, so the password in the string is never used.
  const SqlServerSetup setup("DRIVER=/nonexistent/driver.so;PWD=secret", CORVANE_SOURCE_DIR);
  struct Case {
    const char* account;
    const char* year;
    const char* dataSource;
    const char* message;
  };
  const Case cases[] = {
      {"0]1", "2026", "sqlserver", "the account is three digits"},
      {"001", "2026;DROP", "sqlserver", "the year is four digits"},
      {"001", "2026", "x;DATABASE=master", "the data source name"},
  };
  for (const Case& c : cases) {
    try {
      setup.Create(c.account, c.year, c.dataSource);
      // Reached only when Create returns, which it must not do for any of these cases.
      ADD_FAILURE() << c.message;
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Case-insensitive, accent-sensitive collations that hold Chinese text, whatever they say of
// kana and width (the component's matching in memory folds as each does); each other one
// with the reason.
TEST(SqlServerSetupTest, CaseInsensitiveAccentSensitiveChineseCollationsAreAccepted) {
  for (const char* good :
       {"Chinese_PRC_CI_AS", "Chinese_PRC_CI_AS_KS_WS", "Chinese_PRC_90_CI_AS",
        "Chinese_PRC_90_CI_AS_KS_WS", "Chinese_PRC_100_CI_AS_SC", "Chinese_PRC_100_CI_AS_KS_WS_SC",
        "Chinese_PRC_100_CI_AS_SC_UTF8", "Chinese_PRC_100_CI_AS_KS_WS_SC_UTF8",
        "Chinese_PRC_Stroke_CI_AS", "Chinese_Taiwan_Stroke_100_CI_AS_KS_WS", "Chinese_PRC_CI_AS_KS",
        "Chinese_PRC_CI_AS_WS", "Latin1_General_100_CI_AS_SC_UTF8",
        "Latin1_General_100_CI_AS_KS_WS_SC_UTF8"}) {
    EXPECT_EQ(SqlServerSetup::CollationRefusal(good), "") << good;
  }
  struct Bad {
    const char* collation;
    const char* reason;
  };
  const Bad bad[] = {
      {"Chinese_PRC_CS_AS", "case-sensitive"},
      {"Chinese_PRC_CS_AS_KS_WS", "case-sensitive"},
      {"Chinese_PRC_100_CS_AS_SC_UTF8", "case-sensitive"},
      {"Chinese_PRC_CI_AI", "accent-insensitive"},
      {"Chinese_PRC_CI_AI_KS_WS", "accent-insensitive"},
      {"Chinese_PRC_BIN", "binary"},
      {"Chinese_PRC_BIN2", "binary"},
      {"Latin1_General_CI_AS", "holds no Chinese text"},
      {"Latin1_General_CI_AS_KS_WS", "holds no Chinese text"},
      {"SQL_Latin1_General_CP1_CI_AS", "holds no Chinese text"},
      {"", "names none"},
  };
  for (const Bad& b : bad) {
    EXPECT_NE(SqlServerSetup::CollationRefusal(b.collation).find(b.reason), std::string::npos)
        << b.collation << ": " << SqlServerSetup::CollationRefusal(b.collation);
  }
}

std::vector<std::string> ScriptBatches(const std::vector<std::string>& scripts) {
  std::vector<std::string> batches;
  for (const std::string& script : scripts) {
    // The scripts are read from the source tree, the same files Create reads through its schema
    // folder.
    std::ifstream in(fs::path(CORVANE_SOURCE_DIR) / "schema/sqlserver" / script);
    std::ostringstream text;
    text << in.rdbuf();
    for (const auto& batch : SqlServerSetup::SplitBatches(text.str())) {
      // Each batch is put into the written form the sent statements are compared in below.
      batches.push_back(ado::SqlServerLiterals::Written(batch.text));
    }
  }
  return batches;
}

// What init --odbc sends, over the stand-in SQL Server driver: the checks, then each
// database with its scripts, the links and the periods; text as Unicode throughout.
TEST(SqlServerSetupTest, InitSendsItsStatementsAsUnicodeInOrder) {
  // The server query answers with a collation, and every DB_ID gets NULL, so no database exists
  // yet and all three are created.
  test::OdbcStub stub({"SERVERPROPERTY\trows c|Chinese_PRC_CI_AS_KS_WS", "DB_ID(\trows id|NULL"});
  SqlServerSetup(stub.OdbcString(), CORVANE_SOURCE_DIR "/schema").Create("001", "2026", "BOOKS");

  // With Unicode text every statement goes through the wide call, so none may show up as a narrow
  // one.
  EXPECT_EQ(stub.Lines("exec "), std::vector<std::string>{}) << "no narrow call";
  const std::vector<std::string> statements = stub.Lines("execW ");
  for (const std::string& sql : statements) {
    // Written leaving a statement unchanged shows its literals were already sent with the N
    // prefix.
    EXPECT_EQ(ado::SqlServerLiterals::Written(sql), sql) << "a literal without N";
  }
  std::vector<std::string> batches;
  for (const auto& scripts : {SqlServerSetup::AccountScripts(), SqlServerSetup::BudgetScripts(),
                              SqlServerSetup::SystemScripts()}) {
    const std::vector<std::string> more = ScriptBatches(scripts);
    batches.insert(batches.end(), more.begin(), more.end());
  }
  std::vector<std::string> sent;
  std::vector<std::string> own;
  for (const std::string& sql : statements) {
    (std::find(batches.begin(), batches.end(), sql + "\n") != batches.end() ||
             std::find(batches.begin(), batches.end(), sql) != batches.end()
         ? sent
         : own)
        .push_back(sql);
  }
  EXPECT_EQ(sent.size(), batches.size()) << "every batch of every script";
  // Fourteen of Create's own: SET, three DB_ID checks, the collation, CREATE and USE for each of
  // the three databases, the two link inserts and the periods insert.
  ASSERT_EQ(own.size(), 14u) << testing::PrintToString(own);
  const std::vector<std::string> expectedStart = {
      "SET ANSI_NULLS ON; SET QUOTED_IDENTIFIER ON;",
      "SELECT DB_ID(?) AS id",
      "SELECT DB_ID(?) AS id",
      "SELECT DB_ID(?) AS id",
      "SELECT CONVERT(nvarchar(128), SERVERPROPERTY(N'Collation')) AS c",
      "CREATE DATABASE [ZKDATA_001_2026]",
      "USE [ZKDATA_001_2026]",
  };
  EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 7), expectedStart);
  // Indexes 7 to 9 are CREATE and USE of the budget database and CREATE of the system database;
  // the link inserts follow at 11 and 12.
  EXPECT_EQ(own[10], "USE [ZKSystem]");
  EXPECT_NE(own[11].find("INSERT INTO [ZKDATA_001_2026].dbo.BG_BudgetAccount"), std::string::npos);
  EXPECT_NE(own[13].find("INSERT INTO [ZKSystem].dbo.KA_period"), std::string::npos);

  const std::vector<std::string> parameters = stub.Lines("param ");
  ASSERT_FALSE(parameters.empty());
  for (const std::string& parameter : parameters) {
    // Every parameter is bound as wide text or as a 64-bit integer, so no text parameter goes
    // narrow.
    EXPECT_TRUE(parameter.find(" WCHAR WVARCHAR ") != std::string::npos ||
                parameter.find(" SBIGINT BIGINT ") != std::string::npos)
        << parameter;
  }
}

// The collation most Chinese sites run: the databases are created with it.
TEST(SqlServerSetupTest, InitRunsThroughUnderChinesePrcCiAs) {
  test::OdbcStub stub({"SERVERPROPERTY\trows c|Chinese_PRC_CI_AS", "DB_ID(\trows id|NULL"});
  SqlServerSetup(stub.OdbcString(), CORVANE_SOURCE_DIR "/schema").Create("001", "2026", "BOOKS");
  std::vector<std::string> created;
  for (const std::string& sql : stub.Lines("execW ")) {
    if (sql.rfind("CREATE DATABASE", 0) == 0) created.push_back(sql);
  }
  // The order is the one Create keeps: account, then budget, then system.
  EXPECT_EQ(created, (std::vector<std::string>{"CREATE DATABASE [ZKDATA_001_2026]",
                                               "CREATE DATABASE [ZKBUDGET_001_2026]",
                                               "CREATE DATABASE [ZKSystem]"}));
}

TEST(SqlServerSetupTest, InitRefusesACollationItCannotWorkWithAndSaysWhy) {
  struct Case {
    const char* collation;
    const char* reason;
  };
  const Case cases[] = {
      {"Chinese_PRC_CS_AS",
       "Chinese_PRC_CS_AS is not one the suite works with: it is "
       "case-sensitive"},
      {"Chinese_PRC_CI_AI",
       "Chinese_PRC_CI_AI is not one the suite works with: it is "
       "accent-insensitive"},
  };
  for (const Case& c : cases) {
    test::OdbcStub stub(
        {std::string("SERVERPROPERTY\trows c|") + c.collation, "DB_ID(\trows id|NULL"});
    try {
      SqlServerSetup(stub.OdbcString(), CORVANE_SOURCE_DIR "/schema")
          .Create("001", "2026", "BOOKS");
      ADD_FAILURE() << c.collation << " refused";
    } catch (const std::runtime_error& error) {
      // The message carries the collation's name and the reason CollationRefusal gives.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    // The collation check comes before any database is created, so no CREATE DATABASE reaches the
    // driver.
    for (const std::string& sql : stub.Lines("execW ")) {
      EXPECT_EQ(sql.find("CREATE DATABASE"), std::string::npos) << "nothing is created";
    }
  }
}

// The login may take what the connection string's Connect Timeout (or Connection Timeout)
// says, 30 s without one.
TEST(SqlServerSetupTest, InitLogsInWithinTheStringsConnectTimeout) {
  struct Case {
    const char* more;
    const char* seconds;
  };
  // No timeout gives the 30-second default; both spellings, Connect Timeout and Connection
  // Timeout, are read.
  const Case cases[] = {{"", "30"}, {"Connect Timeout=2;", "2"}, {"Connection Timeout=45;", "45"}};
  for (const Case& c : cases) {
    test::OdbcStub stub({"SERVERPROPERTY\trows c|Chinese_PRC_CI_AS", "DB_ID(\trows id|NULL"});
    SqlServerSetup(stub.OdbcString() + c.more, CORVANE_SOURCE_DIR "/schema")
        .Create("001", "2026", "BOOKS");
    const std::vector<std::string> attributes = stub.Lines("connattr ");
    // The log line pairs the attribute number with its value, so "<SQL_ATTR_LOGIN_TIMEOUT> 2"
    // shows a 2-second login timeout.
    EXPECT_NE(std::find(attributes.begin(), attributes.end(),
                        std::to_string(SQL_ATTR_LOGIN_TIMEOUT) + " " + c.seconds),
              attributes.end())
        << c.more << testing::PrintToString(attributes);
  }
}

// Through the real FreeTDS driver: a listener that takes the connection and never answers
// ends init within the string's 2 s, not the default 30 s.
TEST(SqlServerSetupTest, InitGivesUpOnASilentServerWithinTheStringsConnectTimeout) {
  if (access(test::SilentServer::kFreeTdsDriver, R_OK) != 0) {
    // The test needs the real driver library; without it there is nothing to connect through.
    GTEST_SKIP() << "the FreeTDS driver is not installed";
  }
  test::SilentServer server;
  const std::string odbc = std::string("DRIVER=") + test::SilentServer::kFreeTdsDriver +
                           ";SERVER=127.0.0.1;PORT=" + std::to_string(server.Port()) +
                           ";TDS_Version=7.4;UID=corvane;PWD=Silent-Secret9;Connect Timeout=2";
  const auto start = std::chrono::steady_clock::now();
  std::string text;
  try {
    SqlServerSetup(odbc, CORVANE_SOURCE_DIR "/schema").Create("001", "2026", "BOOKS");
    ADD_FAILURE() << "init ran through on a server that never answered";
  } catch (const Error& error) {
    text = error.description();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_NE(text.find("Could not connect"), std::string::npos) << text;
  // The error must say the connection failed without carrying the password from the string.
  EXPECT_EQ(text.find("Silent-Secret9"), std::string::npos) << text;
  // Fifteen seconds leaves room for a slow machine yet stays well under the 30-second default.
  EXPECT_LT(waited, std::chrono::seconds(15)) << "a 2 s login timeout, loosely bounded";
}

struct HostRun {
  // Left at -1 when popen fails or the host does not exit normally.
  int status = -1;
  std::string errors;
};

// The built host with `arguments`, its standard error collected.
HostRun RunHost(const std::string& arguments) {
  HostRun run;
  FILE* pipe =
      popen((std::string(CORVANE_HOST) + " " + arguments + " 2>&1 >/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.errors.append(buffer, read);
  const int status = pclose(pipe);
  // The exit code is read only after a normal exit; a signal leaves -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A text as one shell word.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  // Each "'" closes the quote, adds an escaped quote and opens it again, so a'b becomes 'a'\''b'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

TEST(SqlServerSetupTest, InitOdbcRefusesBadArgumentsWithStatus2) {
  // The driver path does not exist, so reaching it would show in the errors as "driver.so".
  const std::string odbc = "--odbc 'DRIVER=/nonexistent/driver.so' ";
  const std::vector<std::string> cases = {
      odbc + "--account '0;1' --year 2026",
      odbc + "--account 001 --year \"2026'\"",
      odbc + "--account 001 --year 2026 --data-source 'x;PWD=y'",
      odbc + "--account 001 --year 2026 --data-source '[x]'",
      odbc + "--account 001 --year 2026 --server /tmp",
      "--server /tmp --account 001 --year 2026 --data-source x",
      "--odbc '' --account 001 --year 2026",
  };
  for (const std::string& arguments : cases) {
    // Every one of these argument sets is expected to end with status 2 and without any attempt to
    // connect.
    const HostRun run = RunHost("init " + arguments);
    EXPECT_EQ(run.status, 2) << arguments << "\n" << run.errors;
    EXPECT_EQ(run.errors.find("driver.so"), std::string::npos)
        << "refused before connecting: " << run.errors;
  }
}

TEST(SqlServerSetupTest, InitOdbcSaysWhyItCannotConnectWithoutThePassword) {
  const HostRun missing = RunHost(
      "init --odbc 'DRIVER=/nonexistent/driver.so;UID=sa;PWD=Secret-4711' --account 001 "
      "--year 2026");
  // Status 1 marks a run that got past its arguments and then failed; the error names the driver
  // but never the password.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("driver.so"), std::string::npos) << missing.errors;
  EXPECT_EQ(missing.errors.find("Secret-4711"), std::string::npos) << missing.errors;

  // A data source that is not SQL Server: the SQLite ODBC driver on a file of its own.
  const fs::path file = fs::temp_directory_path() / ("corvane-init-" + std::to_string(getpid()));
  const HostRun sqlite = RunHost("init --odbc " +
                                 ShellWord(std::string("DRIVER=") + test::kSqliteOdbcDriver +
                                           ";Database=" + file.string() + ";PWD=Secret-4711") +
                                 " --account 001 --year 2026");
  fs::remove(file);
  EXPECT_EQ(sqlite.status, 1);
  EXPECT_NE(sqlite.errors.find("not SQL Server"), std::string::npos) << sqlite.errors;
  EXPECT_EQ(sqlite.errors.find("Secret-4711"), std::string::npos) << sqlite.errors;
}

TEST(SqlServerSetupTest, InitHelpDocumentsTheServerForm) {
  FILE* pipe = popen((std::string(CORVANE_HOST) + " init --help").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) help.append(buffer, read);
  pclose(pipe);
  // Each piece must show up in the help text the host prints.
  for (const char* piece :
       {"--odbc CONNECTION", "--data-source NAME", "schema/sqlserver", "a line holding only GO",
        "is refused", "password never", "Chinese_PRC_CI_AS, Chinese_PRC_CI_AS_KS_WS",
        "_AI collation", "Connect Timeout", "30 seconds without one"}) {
    EXPECT_NE(help.find(piece), std::string::npos) << piece;
  }
}

// ---- against a real SQL Server -------------------------------------------------------

constexpr const char* kDataSource = "CORVANE_TEST";
constexpr const char* kYear = "2026";

// Control object NE, item 5101 with rule T1 on target 12210001 by department, budgets and facts
// for one department; the fact row for 12210001 holds 50 in fPeriod2.
const char* kBudgetData[] = {
    "INSERT INTO BG_CtrlObject (cSysId, iStyle, bIsStart) VALUES ('NE', 0, 1)",
    "INSERT INTO BG_CtrlObject_Res (cSysId, cLocalID, cName) VALUES ('NE', '2052', '报销单')",
    "INSERT INTO BG_Item (cItemCode, cItemName) VALUES ('5101', '差旅费')",
    "INSERT INTO BG_TargetGroup (cGroupCode, iType) VALUES ('001', 1)",
    "INSERT INTO BG_TargetGroup_Res (cGroupCode, cLangID, cGroupName) VALUES ('001', '2052', "
    "'金额')",
    "INSERT INTO BG_Target_res (cTargetCode, cTargetName) VALUES ('12210001', '期间发生额')",
    "INSERT INTO BG_Archive (cKey, cName) VALUES ('Department', '部门')",
    "INSERT INTO BG_ArchiveData (cKey, cItemCode, cItemName) VALUES ('Department', '华东01', "
    "'华东销售部')",
    "INSERT INTO BG_CtrlCaliberGroup (cGroupCode, cKey, cCode) VALUES ('DEPT', 'Department', '')",
    "INSERT INTO BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, cCaliberKey1, "
    "bStartCtrl) VALUES ('T1', '5101', '差旅费控制', '001', 'Department', 1)",
    "INSERT INTO BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, "
    "cCtrlSign, fCtrlPoint, iCtrlMode, cCaliberGroupCode) VALUES ('T1', '1', '12210001', 0, 1, "
    "'>', 1, 0, 'DEPT')",
    "INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
    "iPeriodType, bApproved, fPeriod1, fPeriod2) VALUES "
    "('5101', '11110001', 'Department', '华东01', 0, 1, 0, 200), "
    "('5101', '11210001', 'Department', '华东01', 0, 1, 200, 200), "
    "('5101', '11310001', 'Department', '华东01', 0, 1, 200, 400), "
    "('5101', '11410001', 'Department', '华东01', 0, 1, 200, 400)",
    "INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
    "cPeriod, fPeriod1, fPeriod2) VALUES "
    "('5101', '12110001', 'Department', '华东01', '0', 0, 120), "
    "('5101', '12210001', 'Department', '华东01', '0', 120, 50), "
    "('5101', '12310001', 'Department', '华东01', '0', 120, 170), "
    "('5101', '12410001', 'Department', '华东01', '0', 120, 170)",
};

// A claim dated in February for item 5101 and one department, with `amount` as its fact value and
// `key` as its PKID.
std::shared_ptr<clsVoucher> Claim(const std::string& key, const std::string& amount) {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml("<Voucher><PKID>" + key +
                   "</PKID><ControlObject>NE</ControlObject><VoucherDate>2026-02-10"
                   "</VoucherDate><VoucherChilds><VoucherChild><RowID>1</RowID><ItemCode>5101"
                   "</ItemCode><CaliberKey1>Department</CaliberKey1><CaliberCode1>华东01"
                   "</CaliberCode1><cdefine/><FactValue>" +
                   amount + "</FactValue></VoucherChild></VoucherChilds></Voucher>");
  return voucher;
}

// A SQL Server reached through CORVANE_TEST_SQLSERVER (an ODBC connection string whose
// login may create databases). The account year's databases it created are dropped
// afterwards.
class SqlServerInitTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("CORVANE_TEST_SQLSERVER");
    // Without a server the whole fixture is skipped, and TearDown then finds odbc_ empty and does
    // nothing.
    if (server == nullptr || *server == '\0') {
      GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
    }
    odbc_ = server;
    char account[8];
    // The account comes from the process id, padded to three digits: pid 12345 gives "345", pid 7
    // gives "007".
    std::snprintf(account, sizeof account, "%03d", static_cast<int>(getpid() % 1000));
    account_ = account;
    settings_ = fs::temp_directory_path() / ("corvane-sqlserver-" + std::to_string(getpid()));
    fs::create_directories(settings_);
    // The component's own connection strings name the user ProviderUser, the password the
    // routed ODBC string's.
    user_ = ConnectionString(odbc_).Get("UID");
    // The settings file maps kDataSource to the ODBC string, which is the server name the links
    // written by init carry.
    std::ofstream(settings_ / "Corvane_Config.INI")
        << "[DataSources]\r\n"
        << kDataSource << "=odbc:" << odbc_ << "\r\n[Config]\r\nProviderUser=" << user_ << "\r\n";
    // The component reads its settings from this folder for the rest of the test.
    setenv("CORVANE_CONFIG_DIR", settings_.c_str(), 1);
  }

  void TearDown() override {
    if (odbc_.empty()) return;
    unsetenv("CORVANE_CONFIG_DIR");
    fs::remove_all(settings_);
    // Set only after init succeeded, so databases this run did not make are left alone.
    if (!created_) return;  // another's databases are never dropped
    try {
      ado::OdbcConnection server(odbc_, 30, ado::OdbcConnection::Text::Unicode);
      server.Execute("USE [master]", {});
      for (const std::string& database : {ServerFolder::AccountDatabase(account_, kYear),
                                          ServerFolder::BudgetDatabase(account_, kYear)}) {
        // Connections a pool may still hold are cut off first.
        server.Execute("IF DB_ID(?) IS NOT NULL BEGIN ALTER DATABASE [" + database +
                           "] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [" + database +
                           "] END",
                       {Variant(database)});
      }
      // Only this account's periods for 2026 are removed; the system database itself stays.
      server.Execute("DELETE FROM [ZKSystem].dbo.KA_period WHERE cAcc_Id = ? AND iYear = 2026",
                     {Variant(account_)});
    } catch (const Error& error) {
      // A failed cleanup fails the test and says why, rather than passing in silence.
      ADD_FAILURE() << "cleaning up: " << error.description();
    }
  }

  std::string ConnectionTo(const std::string& database) const {
    // The password is left empty; the data source name routes through the settings file to the
    // ODBC string.
    return "Provider=SQLOLEDB.1;User ID=" + user_ + ";Password=;Initial Catalog=" + database +
           ";Data Source=" + kDataSource;
  }

  double StoredActual() const {
    ado::Connection budget;
    budget.Open(ConnectionTo(ServerFolder::BudgetDatabase(account_, kYear)));
    auto rows = budget.Execute(
        "SELECT fPeriod2 FROM BG_CtrlFactDatas WHERE cItemCode = '5101' AND cTargetCode = "
        "'12210001'");
    // The actual amount posted for target 12210001.
    return rows->Value("fPeriod2").ToDouble();
  }

  std::string odbc_;
  std::string account_;
  std::string user_;
  fs::path settings_;
  bool created_ = false;
};

TEST_F(SqlServerInitTest, InitCreatesTheDatabasesAndACheckPostsIntoThem) {
  const std::string init = "init --odbc " + ShellWord(odbc_) + " --account " + account_ +
                           " --year " + kYear + " --data-source " + kDataSource;
  const HostRun created = RunHost(init);
  ASSERT_EQ(created.status, 0) << created.errors;
  // From here on TearDown drops this run's databases.
  created_ = true;
  const HostRun again = RunHost(init);
  // A second init over the same account and year must fail with status 1 and say the databases are
  // there already.
  EXPECT_EQ(again.status, 1) << "an existing database is not overwritten";
  EXPECT_NE(again.errors.find("already"), std::string::npos) << again.errors;

  {
    ado::Connection budget;
    budget.Open(ConnectionTo(ServerFolder::BudgetDatabase(account_, kYear)));
    for (const char* sql : kBudgetData) budget.Execute(sql);
    // Ties rule T1 and control object NE to this account, using the id Link wrote into both
    // databases.
    budget.Execute(
        "INSERT INTO BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) "
        "VALUES ('T1', 'NE', '" +
        ServerFolder::CtrlAccountId(account_) + "')");
  }

  auto control = std::make_shared<clsControl>();
  // The account database leads the component to the budget database through the link init wrote.
  ASSERT_TRUE(control->Init(Variant(ConnectionTo(ServerFolder::AccountDatabase(account_, kYear)))))
      << control->ShareString();
  auto within = Claim("C-1", "80");
  control->CheckOverBudget(within);
  EXPECT_EQ(within->ControlResult(), -1) << within->ControlResultInfo();
  // The stored 50 plus the claim's 80 gives 130.
  EXPECT_EQ(StoredActual(), 130);

  auto over = Claim("C-2", "300");
  control->CheckOverBudget(over);
  EXPECT_EQ(over->ControlResult(), 0) << over->ControlResultInfo();
  // A claim of 300 is blocked with result 0, and the actual stays at 130.
  EXPECT_EQ(StoredActual(), 130) << "a blocked claim posts nothing";
}

}  // namespace
}  // namespace corvane::tools
