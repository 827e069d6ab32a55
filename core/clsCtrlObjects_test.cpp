/*
 * Exercises clsCtrlObjects against a test database server. Each test seeds budget tables with SQL,
 * loads an account with Init, and then checks the held subsystems, their order, flags and XML,
 * what Update writes, and which numbers and messages failures raise. The fixture seeds four
 * subsystems and opens a connection on the account database, so loads find the rows through the
 * name prefix kBudget. ErrorOf turns a raised Error into its number and description.
 */
#include "core/clsCtrlObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/clsCtrlObject.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

// Passed as the budget database name; it must pass the plain-identifier check and names the
// database the fixture seeds.
constexpr const char* kBudget = "zkdata_900_2026";
constexpr const char* kAccount = "ACC-1";

// Subsystems of the budget database, names in the database's language 2052 and in 1033:
//   AP  style 3, rule row only of another account: not loaded
//   GL  style 1, rule R1: started
//   NE  style 2, empty rule id: loaded, not started
//   ST  style 0, Null rule id: loaded, not started
class CtrlObjectsTest : public ::testing::Test {
 protected:
  // The expected names are the 2052 ones, so the tests assume the locale function yields 2052;
  // GL's 1033 row shows only one language is read.
  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(),
                 "insert into BG_CtrlObject (cSysId, iStyle) values "
                 "('AP', 3), ('GL', 1), ('NE', 2), ('ST', 0);"
                 "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values "
                 "('AP', '2052', '应付'), ('GL', '2052', '总账'), ('NE', '2052', '报销'), "
                 "('ST', '2052', '库存'), ('GL', '1033', 'General ledger');"
                 "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
                 "('R9', 'AP', 'ACC-2'), ('R1', 'GL', 'ACC-1'), ('', 'NE', 'ACC-1'), "
                 "(NULL, 'ST', 'ACC-1')");
    cnn_->Open(server_.AccountConnectionString());
  }

  // EXPECT rather than ASSERT, so a false result is reported and the object still returned; a
  // raised error escapes Load and fails the test.
  std::shared_ptr<clsCtrlObjects> Load(const std::string& account = kAccount) {
    auto objects = std::make_shared<clsCtrlObjects>();
    EXPECT_TRUE(objects->Init(cnn_, account, kBudget));
    return objects;
  }

  // The error number of `action`, 0 when it raises none; its description in `description`.
  template <class Action>
  static int32_t ErrorOf(Action action, std::string* description = nullptr) {
    try {
      action();
    } catch (const Error& e) {
      if (description) *description = e.description();
      return e.number();
    }
    return 0;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
};

// Positions 0 to 2 follow the query's ORDER BY cSysId; AP is left out because its only rule row
// belongs to ACC-2.
TEST_F(CtrlObjectsTest, InitLoadsTheSubsystemsWithRuleRowsOfTheAccount) {
  std::shared_ptr<clsCtrlObjects> objects = Load();
  struct Expected {
    const char* sysID;
    const char* sysName;
    bool isStart;
    int16_t style;
  };
  const Expected expected[] = {
      {"GL", "总账", true, 1},
      {"NE", "报销", false, 2},
      {"ST", "库存", false, 0},
  };
  ASSERT_EQ(objects->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    std::shared_ptr<clsCtrlObject> object = objects->Item(Variant(i));
    ASSERT_NE(object, nullptr) << i;
    EXPECT_EQ(object->SysID(), expected[i].sysID);
    EXPECT_EQ(object->SysName(), expected[i].sysName) << expected[i].sysID;
    EXPECT_EQ(object->IsStart(), expected[i].isStart) << expected[i].sysID;
    EXPECT_EQ(object->Style(), expected[i].style) << expected[i].sysID;
  }
  EXPECT_FALSE(objects->IsExists("AP"));
}

TEST_F(CtrlObjectsTest, SubsystemIdsAreStoredAndLookedUpUpperCased) {
  // 'hr' is stored lower-case in every table; the loaded key and SysID come out upper-cased.
  server_.Exec(
      server_.BudgetDatabase(),
      "insert into BG_CtrlObject (cSysId, iStyle) values ('hr', 5);"
      "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values ('hr', '2052', 'HR');"
      "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
      "('R2', 'hr', 'ACC-1')");
  std::shared_ptr<clsCtrlObjects> objects = Load();
  struct Case {
    Variant index;
    const char* sysID;  // nullptr: no object
  };
  // A string is looked up as a key, so "0" finds nothing; integers of either width are positions,
  // GL 0, HR 1, NE 2, ST 3; position 4, one past the end, gives no object rather than an error.
  const Case cases[] = {
      {Variant("gl"), "GL"},          {Variant("GL"), "GL"},       {Variant("hr"), "HR"},
      {Variant("HR"), "HR"},          {Variant("AP"), nullptr},    {Variant("0"), nullptr},
      {Variant(int32_t{0}), "GL"},    {Variant(int16_t{1}), "HR"}, {Variant(int32_t{3}), "ST"},
      {Variant(int32_t{4}), nullptr},
  };
  ASSERT_EQ(objects->Count(), 4);
  for (const Case& c : cases) {
    std::shared_ptr<clsCtrlObject> object = objects->Item(c.index);
    if (c.sysID == nullptr) {
      EXPECT_EQ(object, nullptr) << TypeName(c.index.type());
    } else {
      ASSERT_NE(object, nullptr) << c.sysID;
      EXPECT_EQ(object->SysID(), c.sysID);
    }
  }
  EXPECT_EQ(objects->Item(Variant("gl")), objects->Item(Variant("GL")));
  EXPECT_TRUE(objects->IsExists("hr"));
  EXPECT_TRUE(objects->IsExists("Ne"));
}

TEST_F(CtrlObjectsTest, NegativePositionRaisesItemMessage) {
  std::shared_ptr<clsCtrlObjects> objects = Load();
  std::string description;
  // Unlike a position past the end, a negative one raises; the description is the 1022 message, a
  // colon and the cause.
  EXPECT_EQ(ErrorOf([&] { objects->Item(Variant(int32_t{-1})); }, &description), 1022);
  EXPECT_EQ(description, modGlobal::GetResString(1022) + ":Subscript out of range");
}

TEST_F(CtrlObjectsTest, TwoRuleRowsOfOneSubsystemGiveOneElement) {
  // GL now has rule rows R1, R5 and an empty one, NE an empty one and R6, so the query yields
  // several rows per subsystem.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R5', 'GL', 'ACC-1'), ('', 'GL', 'ACC-1'), ('R6', 'NE', 'ACC-1')");
  std::shared_ptr<clsCtrlObjects> objects = Load();
  EXPECT_EQ(objects->Count(), 3);
  // A rule id in any of its rows starts a subsystem, whatever order they come in.
  EXPECT_TRUE(objects->Item(Variant("GL"))->IsStart());
  EXPECT_TRUE(objects->Item(Variant("NE"))->IsStart());
}

// No rule row names ACC-9, so nothing is held, position 0 gives no object and GetXml gives only
// the root element.
TEST_F(CtrlObjectsTest, AnAccountWithoutRuleRowsLoadsNothing) {
  std::shared_ptr<clsCtrlObjects> objects = Load("ACC-9");
  EXPECT_EQ(objects->Count(), 0);
  EXPECT_EQ(objects->Item(Variant(int32_t{0})), nullptr);
  EXPECT_EQ(objects->GetXml(true), "<Root></Root>");
}

TEST_F(CtrlObjectsTest, AccountIdWithApostropheIsQuoted) {
  // The account id is stored with a single apostrophe; Init must escape the quote in its WHERE
  // clause to match it.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R7', 'AP', 'O''Brien')");
  std::shared_ptr<clsCtrlObjects> objects = Load("O'Brien");
  ASSERT_EQ(objects->Count(), 1);
  EXPECT_EQ(objects->Item(Variant(int32_t{0}))->SysID(), "AP");
}

TEST_F(CtrlObjectsTest, GetXmlListsStartedSubsystemsWithEscapedValues) {
  // GL's name gets the characters &, <, " and >; ST gets rule id R3 and so becomes started, while
  // NE, with its empty id, stays out.
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlObject_Res set cName = 'A&B <\"x\">' where cSysId = 'GL';"
               "update BG_CtrlRuleObjectsDetail set cCtrlRuleID = 'R3' where cSysId = 'ST'");
  std::shared_ptr<clsCtrlObjects> objects = Load();
  const std::string expected =
      "<Root><DataRow SysID=\"GL\" SysName=\"A&amp;B &lt;&quot;x&quot;&gt;\" Style=\"1\"/>"
      "<DataRow SysID=\"ST\" SysName=\"库存\" Style=\"0\"/></Root>";
  // bStart is not read, so both calls give the same text.
  EXPECT_EQ(objects->GetXml(true), expected);
  EXPECT_EQ(objects->GetXml(false), expected);
}

// The flags go into bIsStart; the rule rows, owned by the rule screens, stay
// as they are, so a stopped subsystem still reads as started from them; a
// subsystem without a rule id is started in bIsStart all the same.
TEST_F(CtrlObjectsTest, UpdateWritesEveryFlagAndLeavesTheRuleRows) {
  // All four flags start at 1, and GL also gets a rule row of ACC-2 to show the other account is
  // untouched.
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlObject set bIsStart = 1;"
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R8', 'GL', 'ACC-2')");
  std::shared_ptr<clsCtrlObjects> objects = Load();
  objects->Item(Variant("GL"))->IsStart(false);
  EXPECT_TRUE(objects->Update());
  struct Case {
    const char* sysID;
    int32_t flag;
  };
  // AP is not held for ACC-1, so no statement touches it and it keeps 1; NE and ST were loaded not
  // started and get 0.
  const Case cases[] = {{"AP", 1}, {"GL", 0}, {"NE", 0}, {"ST", 0}};
  for (const Case& c : cases) {
    Variant flag = server_.Scalar(
        server_.BudgetDatabase(),
        std::string("select bIsStart from BG_CtrlObject where cSysId='") + c.sysID + "'");
    EXPECT_EQ(flag.ToLong(), c.flag) << c.sysID;
  }
  EXPECT_EQ(server_.Scalar(server_.BudgetDatabase(),
                           "select cCtrlRuleID from BG_CtrlRuleObjectsDetail "
                           "where cSysId = 'GL' and cAccountID = 'ACC-1'"),
            Variant("R1"));
  // Reloading reads the started state from the rule rows, not from bIsStart, so GL is started
  // again; ACC-2 sees GL started through R8.
  std::shared_ptr<clsCtrlObjects> reloaded = Load();
  EXPECT_TRUE(reloaded->Item(Variant("GL"))->IsStart());
  EXPECT_TRUE(Load("ACC-2")->Item(Variant("GL"))->IsStart());

  reloaded->Item(Variant("NE"))->IsStart(true);
  EXPECT_TRUE(reloaded->Update());
  EXPECT_EQ(server_
                .Scalar(server_.BudgetDatabase(),
                        "select bIsStart from BG_CtrlObject where cSysId = 'NE'")
                .ToLong(),
            1);
}

TEST_F(CtrlObjectsTest, UpdateInsideACallersTransactionRollsBackWithIt) {
  // Update opens no transaction, so its statements join the one begun on the shared connection and
  // the rollback restores GL's 1.
  server_.Exec(server_.BudgetDatabase(), "update BG_CtrlObject set bIsStart = 1");
  std::shared_ptr<clsCtrlObjects> objects = Load();
  objects->Item(Variant("GL"))->IsStart(false);
  cnn_->BeginTrans();
  EXPECT_TRUE(objects->Update());
  cnn_->RollbackTrans();
  EXPECT_EQ(server_
                .Scalar(server_.BudgetDatabase(),
                        "select bIsStart from BG_CtrlObject where cSysId = 'GL'")
                .ToLong(),
            1);
}

TEST_F(CtrlObjectsTest, UpdateFailureRaisesUpdateMessage) {
  std::shared_ptr<clsCtrlObjects> objects = Load();
  server_.Exec(server_.BudgetDatabase(), "drop table BG_CtrlObject");
  EXPECT_EQ(ErrorOf([&] { objects->Update(); }), 1023);
}

TEST_F(CtrlObjectsTest, InitFailures) {
  struct Case {
    const char* name;
    std::function<void(test::TestServer&)> prepare;
    std::string budgetDataBaseName;
    bool withConnection;
    int32_t number;
    std::string descriptionPart;
  };
  // Every case fails with 1020. 'zk;drop' fails the identifier check before any SQL runs; a null
  // connection fails at GetCnn; a dropped table fails the query; a Null iStyle raises 1021 inside,
  // so the 1021 message appears within the 1020 description.
  const Case cases[] = {
      {"database name not an identifier", nullptr, "zk;drop", true, 1020, "plain identifier"},
      {"no connection", nullptr, kBudget, false, 1020, "no connection"},
      {"missing table",
       [](test::TestServer& s) { s.Exec(s.BudgetDatabase(), "drop table BG_CtrlObject_Res"); },
       kBudget, true, 1020, "BG_CtrlObject_Res"},
      {"Null style",
       [](test::TestServer& s) {
         s.Exec(s.BudgetDatabase(), "update BG_CtrlObject set iStyle = NULL where cSysId = 'NE'");
       },
       kBudget, true, 1020, modGlobal::GetResString(1021)},
  };
  for (const Case& c : cases) {
    // Each case gets its own server, so its drops and updates do not reach the fixture's server_.
    test::TestServer server;
    server.Exec(server.BudgetDatabase(),
                "insert into BG_CtrlObject (cSysId, iStyle) values ('GL', 1), ('NE', 2);"
                "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values "
                "('GL', '2052', 'G'), ('NE', '2052', 'N');"
                "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
                "('R1', 'GL', 'ACC-1'), ('R2', 'NE', 'ACC-1')");
    if (c.prepare) c.prepare(server);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(server.AccountConnectionString());
    clsCtrlObjects objects;
    std::string description;
    EXPECT_EQ(
        ErrorOf(
            [&] { objects.Init(c.withConnection ? cnn : nullptr, kAccount, c.budgetDataBaseName); },
            &description),
        c.number)
        << c.name;
    // Every description starts with the 1020 message and a colon, followed by the cause text
    // searched for descriptionPart.
    EXPECT_EQ(description.rfind(modGlobal::GetResString(1020) + ":", 0), 0u) << c.name;
    EXPECT_NE(description.find(c.descriptionPart), std::string::npos)
        << c.name << ": " << description;
  }
}

TEST_F(CtrlObjectsTest, RowsReadBeforeAFailureStayHeld) {
  // Rows come ordered by id, so GL is read and held before NE's Null style fails; ST, after it, is
  // never read.
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlObject set iStyle = NULL where cSysId = 'NE'");
  clsCtrlObjects objects;
  EXPECT_EQ(ErrorOf([&] { objects.Init(cnn_, kAccount, kBudget); }), 1020);
  EXPECT_EQ(objects.Count(), 1);
  EXPECT_TRUE(objects.IsExists("GL"));
}

TEST_F(CtrlObjectsTest, ControlAccountDetailErrorGivesItsOwnMessageAlone) {
  // A view over a table that is missing: the database's complaint names it.
  server_.Exec(server_.BudgetDatabase(),
               "drop table BG_CtrlRuleObjectsDetail;"
               "create view BG_CtrlRuleObjectsDetail as select cCtrlRuleID, cSysId, cAccountID "
               "from BG_CtrlAccount_Detail");
  clsCtrlObjects objects;
  std::string description;
  // The lower-cased database message contains bg_ctrlaccount_detail, so Init raises 1121, and the
  // description is that message alone with no cause appended.
  EXPECT_EQ(ErrorOf([&] { objects.Init(cnn_, kAccount, kBudget); }, &description), 1121);
  EXPECT_EQ(description, modGlobal::GetResString(1121));
}

}  // namespace
}  // namespace corvane
