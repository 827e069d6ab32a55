#include "check/BudgetApprovals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "tests/TestServer.h"
#include "tests/odbcstub/CollationCases.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane {

namespace {

constexpr const char* kTarget = "11211001";

// Lines' calibers against records not yet approved of every shape the test
// treats apart: the answer read once for the document is the procedure's.
TEST(BudgetApprovalsTest, AnswersWhatTheProcedureAnswers) {
  test::TestServer server;
  struct Stored {
    const char* pairs;  // six SQL literals
    int approved;
  };
  const std::vector<Stored> stored = {
      {"'Dept', 'D1', '', '', '', ''", 0},       {"'dept', 'd2', 'Proj', 'P', '', ''", 0},
      {"'Proj', NULL, 'Dept', 'D3', '', ''", 0}, {"'Dept', 'D4', '', '', '', ''", 1},
      {"'Area', '', 'Dept', 'D5', '', ''", 0},   {"'Dept', 'D6''x', '', '', '', ''", 0},
  };
  for (const Stored& row : stored) {
    server.Exec(server.BudgetDatabase(),
                "insert into BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, "
                "cCaliberCode1, cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3, "
                "bApproved) values ('6601', '" +
                    std::string(kTarget) + "', " + row.pairs + ", " + std::to_string(row.approved) +
                    ")");
  }
  struct Line {
    std::string keys[3];
    std::string codes[3];
  };
  const std::vector<Line> lines = {
      {{"Dept", "", ""}, {"D12", "", ""}},
      {{"DEPT", "Proj", ""}, {"D2", "p9", ""}},
      {{"Dept", "Proj", ""}, {"D2", "Q", ""}},
      {{"Dept", "Proj", ""}, {"D3", "", ""}},
      {{"Dept", "", ""}, {"D4", "", ""}},
      {{"Dept", "Area", ""}, {"D5", "A", ""}},
      {{"Dept", "", ""}, {"D6'x", "", ""}},
      {{"Other", "", ""}, {"D1", "", ""}},
      {{"", "", ""}, {"", "", ""}},
  };
  auto account = std::make_shared<ado::Connection>();
  account->Open(server.AccountConnectionString());
  BudgetApprovals approvals(account, server.BudgetDatabase());
  for (const Line& line : lines) {
    SCOPED_TRACE(line.keys[0] + "=" + line.codes[0] + " " + line.keys[1] + "=" + line.codes[1]);
    account->Execute("use " + server.BudgetDatabase());
    ado::Command command;
    command.ActiveConnection(account);
    command.CommandType(ado::adCmdStoredProc);
    command.CommandText("BG_CheckApproveForBGCtrl");
    const Variant arguments[10] = {Variant("6601"),       Variant(kTarget),
                                   Variant(line.keys[0]), Variant(line.codes[0]),
                                   Variant(line.keys[1]), Variant(line.codes[1]),
                                   Variant(line.keys[2]), Variant(line.codes[2]),
                                   Variant(int16_t{0}),   Variant(int16_t{2})};
    for (int32_t i = 0; i < 10; ++i) command.Parameters().Item(i + 1).Value(arguments[i]);
    command.Execute();
    const Variant count = command.Parameters().Item(0).Value();
    account->Execute("use " + server.AccountDatabase());
    const bool procedure = !count.IsNull() && count.ToDouble() > 0;

    EXPECT_EQ(approvals.AnyNotApproved("6601", kTarget, line.keys, line.codes), procedure);
  }
  // A target without records not approved answers no, and each target is read once.
  const int64_t before = account->StatementCount();
  EXPECT_FALSE(approvals.AnyNotApproved("6601", "11211002", lines[0].keys, lines[0].codes));
  EXPECT_FALSE(approvals.AnyNotApproved("6601", "11211002", lines[1].keys, lines[1].codes));
  EXPECT_EQ(account->StatementCount(), before + 1);
}

// Item and target are kept apart: an apostrophe in either never makes two
// targets one.
TEST(BudgetApprovalsTest, EachItemAndTargetIsReadForItself) {
  test::TestServer server;
  server.Exec(server.BudgetDatabase(),
              "insert into BG_BudgetDatas (cItemCode, cTargetCode, bApproved) values "
              "('A', 'B''C', 0)");
  auto account = std::make_shared<ado::Connection>();
  account->Open(server.AccountConnectionString());
  BudgetApprovals approvals(account, server.BudgetDatabase());
  const std::string none[3];
  EXPECT_FALSE(approvals.AnyNotApproved("A'B", "C", none, none));
  EXPECT_TRUE(approvals.AnyNotApproved("A", "B'C", none, none));
}

// An account connection to the stand-in SQL Server driver with `stub`'s script.
std::shared_ptr<ado::Connection> AccountThrough(const test::OdbcStub& stub) {
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  auto account = std::make_shared<ado::Connection>();
  account->Open("Provider=SQLOLEDB.1;Initial Catalog=ZKDATA_001_2026;Data Source=STUB");
  unsetenv("CORVANE_DATA_SOURCES");
  return account;
}

// On SQL Server a case-insensitive collation folds every letter, not only
// ASCII ones: a record the procedure would find is found in memory too.
TEST(BudgetApprovalsTest, OnSqlServerLettersBeyondAsciiFoldAsTheCollationDoes) {
  test::OdbcStub stub(
      {"..BG_BudgetDatas where\trows cCaliberKey1,cCaliberCode1,cCaliberKey2,"
       "cCaliberCode2,cCaliberKey3,cCaliberCode3|Département,ÉST01,,,,"});
  BudgetApprovals approvals(AccountThrough(stub), "ZKBUDGET_001_2026");
  const std::string keys[3] = {"DÉPARTEMENT", "", ""};
  const std::string codes[3] = {"ést01", "", ""};
  const std::string otherCodes[3] = {"est01", "", ""};
  EXPECT_TRUE(approvals.AnyNotApproved("6601", kTarget, keys, codes));
  EXPECT_FALSE(approvals.AnyNotApproved("6601", kTarget, keys, otherCodes));
}

// The records not yet approved are matched to a line in memory, as the
// budget database's collation compares codes, whatever the account
// database's: under Chinese_PRC_CI_AS full-width and half-width forms and
// both kana scripts are one code too, under Chinese_PRC_CI_AS_KS_WS letter
// case alone folds; accents never do.
TEST(BudgetApprovalsTest, OnSqlServerCodesMatchAsTheDatabasesCollationComparesThem) {
  std::vector<test::CollationCase> cases = test::CollationCases();
  cases.push_back({"华东01", "华东01", true, true});
  cases.push_back({"华东01", "华东02", false, false});
  for (const bool widthAndKana : {true, false}) {
    const std::string collation = test::CaseCollation(widthAndKana);
    for (const test::CollationCase& c : cases) {
      SCOPED_TRACE(collation + ": " + c.stored + " / " + c.line);
      test::OdbcStub stub({"..BG_BudgetDatas where\trows cCaliberKey1,cCaliberCode1,cCaliberKey2,"
                           "cCaliberCode2,cCaliberKey3,cCaliberCode3|Dept," +
                           c.stored + ",,,,"},
                          "ZKDATA_001_2026", test::AccountCollation(widthAndKana),
                          {{"ZKBUDGET_001_2026", collation}});
      BudgetApprovals approvals(AccountThrough(stub), "ZKBUDGET_001_2026");
      const std::string keys[3] = {"DEPT", "", ""};
      const std::string codes[3] = {c.line, "", ""};
      EXPECT_EQ(approvals.AnyNotApproved("6601", kTarget, keys, codes),
                widthAndKana ? c.insensitive : c.sensitive);
    }
  }
}

}  // namespace

}  // namespace corvane
