/*
 * Tests the control administration against a fixture that holds two or three control accounts on
 * one budget database. The plug-ins are fakes registered under their ProgIDs. Each fake logs every
 * question together with the database of the connection it was initialised with. The tests can
 * therefore assert which started subsystems of which accounts were asked, in what order and with
 * what argument. They also check the messages in ShareString, the bStarted values and document
 * flags in each account database, and that the context's state is unchanged while every plug-in
 * connection ends closed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsCtrlObjects.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"
#include "suite/SuiteDefaults.h"
#include "tests/ApprovalScenario.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The upper-case name is the one the second account is added under. The lower-case names are what
// connections report as their current database, and what the log, the answers_ keys and the direct
// queries use.
constexpr const char* kSecondDatabase = "ZKDATA_002_2026";
constexpr const char* kSecondAccount = "{C0A1B2C3-0002-0000-0000-000000000002}";
constexpr const char* kFirstDb = "zkdata_001_2026";
constexpr const char* kSecondDb = "zkdata_002_2026";

// Two control accounts on one budget database: the fixture's (ZKDATA_001_2026)
// and a second one (ZKDATA_002_2026). GL and NE are started in both, AP is
// controlled but not started in the first. Every plug-in is a fake that
// writes each question it is asked into one log, as "<subsystem> <database
// of its connection> <member>(<argument>)", and answers what answers_ holds
// for "<subsystem> <database>" (False when nothing).
class ControlAdministrationTest : public ::testing::Test {
 protected:
  // AP gets false, so it is controlled but not started in the first account; the second account
  // starts only GL and NE. Each account database gets started rules for 6601 and 6602, so a test
  // can see that only the named item's rule stops.
  ControlAdministrationTest() {
    f_.Server().AddAccount(kSecondDatabase, kSecondAccount);
    f_.ControlSubsystem("GL");
    f_.ControlSubsystem("NE");
    f_.ControlSubsystem("AP", false);
    StartInSecondAccount("GL");
    StartInSecondAccount("NE");
    for (const char* sysID : {"GL", "NE", "AP"}) RegisterPlugin(sysID);
    for (const char* database : {kFirstDb, kSecondDb}) {
      Account(database, "insert into Bg_CtrlRule (cItemCode, bStarted) values ('6601', 1)");
      Account(database, "insert into Bg_CtrlRule (cItemCode, bStarted) values ('6602', 1)");
    }
  }

  ~ControlAdministrationTest() override {
    // Only the ProgIDs collected in extraProgIds_ are unregistered; RegisterPlugin never adds GL
    // or NE to that list.
    for (const std::string& id : extraProgIds_) Registry::Instance().Unregister(id);
  }

  void StartInSecondAccount(const std::string& sysID) {
    // A detail row under the rule id 'started' marks the subsystem as started for kSecondAccount.
    f_.Budget(
        "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
        "('started', " +
        SqlText::Quote(sysID) + ", " + SqlText::Quote(kSecondAccount) + ")");
  }

  void MapSubject(const std::string& account, const std::string& item, const std::string& subject) {
    // Each call adds a row, so mapping the same pair twice stores it twice, as the first test
    // does.
    f_.Budget(
        "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
        "cSubjectCode) values (" +
        SqlText::Quote(item) + ", " + SqlText::Quote(account) + ", " + SqlText::Quote(subject) +
        ")");
  }

  void Account(const std::string& database, const std::string& sql) {
    f_.Server().Exec(database, sql);
  }

  // bStarted of an item's rule in an account database.
  int Started(const std::string& database, const std::string& item) {
    return static_cast<int>(
        f_.Server()
            .Scalar(database,
                    "select bStarted from Bg_CtrlRule where cItemCode = " + SqlText::Quote(item))
            .ToLong());
  }

  void RegisterPlugin(const std::string& sysID) {
    auto fake = std::make_shared<test::FakeComponent>();
    // The connection sits behind a shared pointer, so the Init handler and the question handlers
    // of this one fake all see the connection handed over by the latest Init.
    auto cnn = std::make_shared<std::shared_ptr<ado::Connection>>();
    fake->On("Init", [this, cnn](std::vector<Variant>& args) {
      *cnn = args.at(0).ToObjectOf<ado::Connection>();
      // Every connection given to Init is kept, so ExpectPluginConnectionsClosed can check it
      // afterwards.
      connections_.push_back(*cnn);
      return Variant();
    });
    for (const char* member :
         {"CheckUnhandledForms", "CheckUnhandledByCtrlAccountForms", "ClearOverVoucherFlag"}) {
      std::string name = member;
      fake->On(name, [this, cnn, sysID, name](std::vector<Variant>& args) {
        std::string asked = sysID + " " + (*cnn)->CurrentDatabase();
        log_.push_back(asked + " " + name + "(" + (args.empty() ? "" : args[0].ToString()) + ")");
        // Overwrites the argument, so a test would see it if the caller's own string were passed
        // by reference.
        if (!args.empty()) args[0] = Variant("changed by the plug-in");
        auto answer = answers_.find(asked);
        // A "<subsystem> <database>" pair that answers_ does not list answers False.
        return answer == answers_.end() ? Variant(false) : answer->second;
      });
    }
    std::string progId = "W7" + sysID + "Ctrl.clsCtrl";
    Registry::Instance().Register(progId, [this, fake, sysID] {
      // Records each creation, so a test can tell a subsystem that was never created from one that
      // was created and asked.
      created_.push_back(sysID);
      return fake;
    });
    // GL and NE stay registered; every other ProgID is unregistered by the destructor.
    if (sysID != "GL" && sysID != "NE") extraProgIds_.push_back(progId);
  }

  // The context's state that the administration must leave as it was.
  struct ContextState {
    std::shared_ptr<ado::Connection> cnn;
    std::string database;
    std::string ctrlAccountID;
    std::string budgetDataBaseName;
    std::shared_ptr<clsCtrlObjects> ctrlObjects;
    // The defaulted comparison compares the shared pointers by identity, so equal states mean the
    // very same connection and collection objects.
    bool operator==(const ContextState&) const = default;
  };
  ContextState StateOf(clsControl& control) {
    return {control.GetCnn(), control.GetCnn()->CurrentDatabase(),
            control.ctrlAccountID().ToString(), control.BudgetDataBaseName(),
            control.GetCtrlObjects()};
  }

  // Every connection a plug-in was given must be closed, and none may be the fixture's account
  // connection.
  void ExpectPluginConnectionsClosed() {
    for (const auto& cnn : connections_) {
      EXPECT_EQ(cnn->State(), ado::adStateClosed) << "a connection of the administration's own";
      EXPECT_NE(cnn, f_.AccountConnection());
    }
  }

  test::CheckFixture f_;
  std::vector<std::string> log_;
  std::vector<std::string> created_;
  std::vector<std::shared_ptr<ado::Connection>> connections_;
  std::map<std::string, Variant> answers_;
  std::vector<std::string> extraProgIds_;
};

TEST_F(ControlAdministrationTest, CancelStartItemAsksEveryStartedSubsystemOfEveryAccount) {
  // In the first account item 6601 maps to 6602 and twice to 6601. The general ledger gets one
  // ordered list, 6601 then 6602, and 6602's subject 7702 is left out.
  MapSubject(f_.Server().CtrlAccountId(), "6601", "6602");
  MapSubject(f_.Server().CtrlAccountId(), "6601", "6601");
  MapSubject(f_.Server().CtrlAccountId(), "6601", "6601");
  MapSubject(f_.Server().CtrlAccountId(), "6602", "7702");
  MapSubject(kSecondAccount, "6601", "5501");
  auto control = f_.NewControl();
  ContextState before = StateOf(*control);

  EXPECT_TRUE(control->CancelStartItem("6601"));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "GL zkdata_001_2026 CheckUnhandledForms(<List><Code>6601</Code><Code>6602</"
                      "Code></List>)",
                      "NE zkdata_001_2026 CheckUnhandledForms(6601)",
                      "GL zkdata_002_2026 CheckUnhandledForms(<List><Code>5501</Code></List>)",
                      "NE zkdata_002_2026 CheckUnhandledForms(6601)",
                  }));
  // AP is controlled but not started, so it is never created.
  EXPECT_EQ(created_, (std::vector<std::string>{"GL", "NE", "GL", "NE"}))
      << "a subsystem that is not started is never created";
  EXPECT_TRUE(StateOf(*control) == before) << "the caller's connection and context stay";
  EXPECT_EQ(f_.AccountConnection()->State(), ado::adStateOpen);
  EXPECT_EQ(f_.AccountConnection()->CurrentDatabase(), kFirstDb);
  ExpectPluginConnectionsClosed();
}

TEST_F(ControlAdministrationTest, TheFirstSubsystemWithUnhandledFormsEndsTheSearch) {
  MapSubject(kSecondAccount, "6601", "5501");
  struct Case {
    const char* answering;
    Variant answer;
    bool result;
    size_t asked;
  };
  // The questions go in turn to NE of the first account, then GL and NE of the second. The asked
  // count is therefore the answering subsystem's place, e.g. 2 when GL of the second answers True.
  // The string True counts as True; with Null all 3 are asked and the result is True.
  const std::vector<Case> cases = {
      {"NE zkdata_001_2026", Variant(true), false, 1},  // GL of the first has no subjects
      {"GL zkdata_002_2026", Variant(true), false, 2},
      {"NE zkdata_002_2026", Variant(true), false, 3},
      {"NE zkdata_002_2026", Variant("True"), false, 3},
      {"NE zkdata_002_2026", Variant::Null(), true, 3},  // Null counts as False
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answering);
    log_.clear();
    answers_ = {{c.answering, c.answer}};
    auto control = f_.NewControl();
    EXPECT_EQ(control->CancelStartItem("6601"), c.result);
    EXPECT_EQ(log_.size(), c.asked);
    if (!c.result) {
      std::string sysID = std::string(c.answering).substr(0, 2);
      // The expected text begins with the answering subsystem's id, taken from the first two
      // characters of its key.
      EXPECT_EQ(control->ShareString(), sysID + " subsystem中存在中间状态单据");
    }
  }
}

TEST_F(ControlAdministrationTest, CancelStartItemFailuresEndWithMessage1053) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* described;
  };
  // The spoils build on each other. The second case re-registers a working NE fake over the
  // failing one. The third renames NE in all three budget tables, so the id check refuses N-E
  // before any lookup.
  const std::vector<Case> cases = {
      {"a plug-in that fails",
       [&] {
         answers_.clear();
         auto failing = std::make_shared<test::FakeComponent>();
         failing->Fail("CheckUnhandledForms", 9999, "plug-in broken");
         test::RegisterFake("W7NECtrl.clsCtrl", failing);
       },
       "plug-in broken"},
      {"an answer that is no Boolean",
       [&] {
         RegisterPlugin("NE");
         answers_ = {{"NE zkdata_001_2026", Variant("perhaps")}};
       },
       "Type mismatch"},
      {"a subsystem id that names no plug-in",
       [&] {
         answers_.clear();
         f_.Budget("update BG_CtrlObject set cSysId = 'N-E' where cSysId = 'NE'");
         f_.Budget("update BG_CtrlObject_Res set cSysId = 'N-E' where cSysId = 'NE'");
         f_.Budget("update BG_CtrlRuleObjectsDetail set cSysId = 'N-E' where cSysId = 'NE'");
       },
       "a subsystem id is 2 to 4 letters or digits, not \"N-E\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    auto control = f_.NewControl();
    EXPECT_FALSE(control->CancelStartItem("6601"));
    // Every failure shares one prefix, followed by the caught description.
    EXPECT_THAT(control->ShareString(),
                StartsWith("预算项目取消启动时验证是否存在中间状态单据时出错:"));
    EXPECT_THAT(control->ShareString(), HasSubstr(c.described));
  }
}

TEST_F(ControlAdministrationTest, CancelStartCtrlObjectAsksOneSubsystemOfOneAccount) {
  answers_ = {{"NE zkdata_002_2026", Variant(true)}};
  auto control = f_.NewControl();
  ContextState before = StateOf(*control);

  // Only the named subsystem of the named account is asked, and CheckUnhandledByCtrlAccountForms
  // receives no argument.
  EXPECT_FALSE(control->CancelStartCtrlObject(kSecondAccount, "NE"));
  EXPECT_EQ(control->ShareString(), "NE subsystem中存在中间状态单据");
  EXPECT_EQ(log_,
            (std::vector<std::string>{"NE zkdata_002_2026 CheckUnhandledByCtrlAccountForms()"}));
  EXPECT_TRUE(StateOf(*control) == before);
  ExpectPluginConnectionsClosed();

  struct Case {
    std::string account;
    std::string sysID;
  };
  // Only NE leads to a creation, because the first account's NE is started and answers False. For
  // AP nothing matches, so no plug-in is made.
  const std::vector<Case> answeredTrue = {
      {f_.Server().CtrlAccountId(), "NE"},  // nothing waits there
      {f_.Server().CtrlAccountId(), "AP"},  // not started
      {kSecondAccount, "AP"},               // not controlled there
  };
  for (const Case& c : answeredTrue) {
    log_.clear();
    created_.clear();
    EXPECT_TRUE(control->CancelStartCtrlObject(c.account, c.sysID)) << c.account << " " << c.sysID;
    EXPECT_EQ(created_.size(), c.sysID == "NE" ? 1u : 0u) << c.account << " " << c.sysID;
  }
  EXPECT_TRUE(StateOf(*control) == before);
}

// A claim waits in the second account: however the screen writes the ids,
// the answer is False, and a later answer starts from an empty ShareString.
TEST_F(ControlAdministrationTest, IdsAreReadWithoutRegardToLetterCase) {
  answers_ = {{"NE zkdata_002_2026", Variant(true)}};
  auto control = f_.NewControl();
  // The second account's id in lower case, which AccountPosition must still find.
  const std::string lowerCased = "{c0a1b2c3-0002-0000-0000-000000000002}";
  struct Case {
    std::string account;
    std::string sysID;
  };
  const std::vector<Case> cases = {
      {kSecondAccount, "ne"},
      {lowerCased, "NE"},
      {lowerCased, "Ne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account + " " + c.sysID);
    log_.clear();
    EXPECT_FALSE(control->CancelStartCtrlObject(c.account, c.sysID));
    EXPECT_EQ(control->ShareString(), "NE subsystem中存在中间状态单据");
    EXPECT_EQ(log_,
              (std::vector<std::string>{"NE zkdata_002_2026 CheckUnhandledByCtrlAccountForms()"}));
    // A True answer after a False one must leave ShareString empty.
    EXPECT_TRUE(control->CancelStartCtrlObject(f_.Server().CtrlAccountId(), c.sysID));
    EXPECT_EQ(control->ShareString(), "");
  }

  EXPECT_FALSE(control->CancelStartCtrlObject(kSecondAccount, "NE"));
  answers_.clear();
  // CancelStartItem also clears the message left by the False answer just before it.
  EXPECT_TRUE(control->CancelStartItem("6601"));
  EXPECT_EQ(control->ShareString(), "");
}

// Nothing can be asked about an account that is not a control account: the
// answer may not read as "nothing waits".
TEST_F(ControlAdministrationTest, AnUnknownControlAccountAnswersFalseWithATextInShareString) {
  auto control = f_.NewControl();
  // Neither a made-up id nor an empty one matches a control account, so no plug-in is asked.
  for (const std::string& account : {std::string("none"), std::string("")}) {
    EXPECT_FALSE(control->CancelStartCtrlObject(account, "NE")) << account;
    EXPECT_EQ(control->ShareString(),
              "取消控制对象时验证是否存在中间状态单据时出错:没有找到指定的控制账套");
  }
  EXPECT_TRUE(log_.empty());

  auto failing = std::make_shared<test::FakeComponent>();
  failing->Fail("CheckUnhandledByCtrlAccountForms", 9999, "plug-in broken");
  test::RegisterFake("W7NECtrl.clsCtrl", failing);
  EXPECT_FALSE(control->CancelStartCtrlObject(kSecondAccount, "NE"));
  // The prefix carries its own colon, so the plug-in's description follows it directly.
  EXPECT_EQ(control->ShareString(), "取消控制对象时验证是否存在中间状态单据时出错:plug-in broken");
}

// Without control accounts the context's own account is the one to work on:
// its started subsystems are asked and told on a connection of their own, and
// its database's rules of the item are stopped. CancelStartCtrlObject names
// an account, which is not a control account.
TEST_F(ControlAdministrationTest, WithoutControlAccountsTheContextsOwnAccountIsWorkedOn) {
  // Emptying BG_CtrlAccount leaves GetCtrlAccountConnStrings without entries, so the
  // administration falls back to the context's own account.
  f_.Budget("delete from BG_CtrlAccount");
  MapSubject(f_.Server().CtrlAccountId(), "6601", "6601");
  auto control = f_.NewControl();
  ContextState before = StateOf(*control);
  const std::string subjects = "<List><Code>6601</Code></List>";

  answers_ = {{"NE zkdata_001_2026", Variant(true)}};
  EXPECT_FALSE(control->CancelStartItem("6601"));
  EXPECT_EQ(control->ShareString(), "NE subsystem中存在中间状态单据");
  answers_.clear();
  EXPECT_TRUE(control->CancelStartItem("6601")) << control->ShareString();
  // CancelStartCtrlObject searches only among control accounts, so it finds none even for the
  // context's own account id.
  EXPECT_FALSE(control->CancelStartCtrlObject(f_.Server().CtrlAccountId(), "NE"));
  EXPECT_EQ(control->ShareString(),
            "取消控制对象时验证是否存在中间状态单据时出错:没有找到指定的控制账套");
  EXPECT_TRUE(control->ClearVoucherFlag("6601")) << control->ShareString();
  EXPECT_EQ(control->ShareString(), "");

  // Two CancelStartItem runs and one ClearVoucherFlag run all work on the first database. The
  // first run stops at NE's True answer after GL has been asked.
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "GL zkdata_001_2026 CheckUnhandledForms(" + subjects + ")",
                      "NE zkdata_001_2026 CheckUnhandledForms(6601)",
                      "GL zkdata_001_2026 CheckUnhandledForms(" + subjects + ")",
                      "NE zkdata_001_2026 CheckUnhandledForms(6601)",
                      "GL zkdata_001_2026 ClearOverVoucherFlag(" + subjects + ")",
                      "NE zkdata_001_2026 ClearOverVoucherFlag(6601)",
                  }));
  EXPECT_EQ(Started(kFirstDb, "6601"), 0);
  EXPECT_EQ(Started(kFirstDb, "6602"), 1);
  // Without control accounts the second database is never reached.
  EXPECT_EQ(Started(kSecondDb, "6601"), 1) << "not the context's account";
  EXPECT_TRUE(StateOf(*control) == before);
  ExpectPluginConnectionsClosed();
}

TEST_F(ControlAdministrationTest, ClearVoucherFlagClearsAndStopsTheItemInEveryAccount) {
  MapSubject(f_.Server().CtrlAccountId(), "6601", "6601");
  auto control = f_.NewControl();
  ContextState before = StateOf(*control);

  EXPECT_TRUE(control->ClearVoucherFlag("6601"));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "GL zkdata_001_2026 ClearOverVoucherFlag(<List><Code>6601</Code></List>)",
                      "NE zkdata_001_2026 ClearOverVoucherFlag(6601)",
                      "GL zkdata_002_2026 ClearOverVoucherFlag()",  // told, though without subjects
                      "NE zkdata_002_2026 ClearOverVoucherFlag(6601)",
                  }));
  // Only 6601's rule stops in each database, and 6602 stays started.
  for (const char* database : {kFirstDb, kSecondDb}) {
    EXPECT_EQ(Started(database, "6601"), 0) << database;
    EXPECT_EQ(Started(database, "6602"), 1) << database;
  }
  EXPECT_TRUE(StateOf(*control) == before);
  ExpectPluginConnectionsClosed();

  // The doubled quote in the SQL literal stores the item code 66'03, which ClearVoucherFlag must
  // match exactly.
  Account(kFirstDb, "insert into Bg_CtrlRule (cItemCode, bStarted) values ('66''03', 1)");
  EXPECT_TRUE(control->ClearVoucherFlag("66'03"));
  EXPECT_EQ(Started(kFirstDb, "66'03"), 0);
  EXPECT_EQ(Started(kFirstDb, "6602"), 1);
}

class WithoutControlAccounts : public ::testing::TestWithParam<test::Driver> {};

// Runs each test once for every driver in test::kDrivers, named by test::DriverName.
INSTANTIATE_TEST_SUITE_P(Drivers, WithoutControlAccounts, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// With no control account to switch to, the item's rules of the context's own
// account database are stopped, and only those of that item.
TEST_P(WithoutControlAccounts, ClearVoucherFlagStopsTheRulesOfTheContextsAccount) {
  test::CheckFixture f(GetParam());
  f.Budget("delete from BG_CtrlAccount");
  // The literal '66''01' stores the item code 66'01, next to a rule for 6602 that must stay
  // started.
  f.Account("insert into Bg_CtrlRule (cItemCode, bStarted) values ('66''01', 1), ('6602', 1)");
  auto control = f.NewControl();

  EXPECT_TRUE(control->ClearVoucherFlag("66'01")) << control->ShareString();

  const std::string started = "select bStarted from Bg_CtrlRule where cItemCode = ";
  EXPECT_EQ(f.Server().Scalar(kFirstDb, started + "'66''01'").ToLong(), 0);
  EXPECT_EQ(f.Server().Scalar(kFirstDb, started + "'6602'").ToLong(), 1);
}

// A claim of Travel waits in the context's own account (the subsystem's
// plug-in keeps it): control of Travel may not stop while it waits; once its
// over-budget flags are cleared nothing waits and the rules are stopped.
TEST_P(WithoutControlAccounts, AWaitingClaimOfTheContextsAccountKeepsTheItemStarted) {
  test::ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  test::CheckFixture& f = a.Fixture();
  f.Budget("delete from BG_CtrlAccount");
  f.Account("insert into Bg_CtrlRule (cItemCode, bStarted) values ('6601', 1)");
  auto control = f.NewControl();

  EXPECT_FALSE(control->CancelStartItem("6601"));
  EXPECT_EQ(control->ShareString(), "NE subsystem中存在中间状态单据");
  EXPECT_TRUE(control->CancelStartItem("6602")) << "no claim of that item waits";

  EXPECT_TRUE(control->ClearVoucherFlag("6601")) << control->ShareString();
  // After clearing, the claim's iOverFlag reads 0 and the only rule row is stopped, so the next
  // CancelStartItem finds nothing waiting.
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "0");
  EXPECT_EQ(f.Server().Scalar(kFirstDb, "select bStarted from Bg_CtrlRule").ToLong(), 0);
  EXPECT_TRUE(control->CancelStartItem("6601")) << control->ShareString();
}

// A third account, in which only NE is started and only a rule for 6601 exists.
constexpr const char* kThirdDatabase = "ZKDATA_003_2026";
constexpr const char* kThirdAccount = "{C0A1B2C3-0003-0000-0000-000000000003}";
constexpr const char* kThirdDb = "zkdata_003_2026";

// A third control account, and the default plug-ins working on documents
// stored in every account database: N1 waits with lines of 6601 and 6602, G1
// with a line of subject 660101, mapped to 6601.
class ClearVoucherFlagTest : public ControlAdministrationTest {
 protected:
  ClearVoucherFlagTest() {
    f_.Server().AddAccount(kThirdDatabase, kThirdAccount);
    f_.Budget(
        "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
        "('started', 'NE', " +
        SqlText::Quote(kThirdAccount) + ")");
    Account(kThirdDb, "insert into Bg_CtrlRule (cItemCode, bStarted) values ('6601', 1)");
    // Registered after the base constructor's fakes. Only the first two accounts map 6601 to a
    // subject.
    RegisterSuiteDefaults();
    for (const char* database : {kFirstDb, kSecondDb, kThirdDb}) {
      Store(database, "NE", "N1", {"6601", "6602"});
      Store(database, "GL", "G1", {"6601"});
    }
    MapSubject(f_.Server().CtrlAccountId(), "6601", "6601");
    MapSubject(kSecondAccount, "6601", "6601");
  }

  void Store(const std::string& database, const std::string& sysID, const std::string& pkid,
             const std::vector<std::string>& items) {
    std::string xml = "<Voucher><PKID>" + pkid + "</PKID><ControlObject>" + sysID +
                      "</ControlObject><OverFlag>1</OverFlag><VoucherChilds>";
    for (size_t i = 0; i < items.size(); ++i) {
      xml += "<VoucherChild><RowID>" + std::to_string(i + 1) + "</RowID><Code>" + items[i] +
             "01</Code><ItemCode>" + items[i] +
             "</ItemCode><OverFlag>1</OverFlag><cdefine/></VoucherChild>";
    }
    xml += "</VoucherChilds></Voucher>";
    Account(database, "insert into W7_OverVoucher (cSysID, cPKID, cVoucherXml) values (" +
                          SqlText::Quote(sysID) + ", " + SqlText::Quote(pkid) + ", " +
                          SqlText::Quote(xml) + ")");
  }

  // iOverFlag of a stored document, then the OverFlag of each of its lines.
  std::vector<int> Flags(const std::string& database, const std::string& pkid) {
    std::string where = " from W7_OverVoucher where cPKID = " + SqlText::Quote(pkid);
    // The stored row's iOverFlag comes first, then each line's OverFlag in order; N1 cleared for
    // 6601 reads {1, 0, 1}.
    std::vector<int> flags{
        static_cast<int>(f_.Server().Scalar(database, "select iOverFlag" + where).ToLong())};
    clsVoucher voucher;
    voucher.LoadXml(f_.Server().Scalar(database, "select cVoucherXml" + where).ToString());
    for (int32_t i = 0; i < voucher.VoucherChilds()->Count(); ++i) {
      flags.push_back(voucher.VoucherChilds()->Item(Variant(i))->OverFlag());
    }
    return flags;
  }
};

TEST_F(ClearVoucherFlagTest, EveryAccountsDocumentsAreReleasedAndItsRulesStopped) {
  auto control = f_.NewControl();
  EXPECT_TRUE(control->ClearVoucherFlag("6601")) << control->ShareString();
  for (const char* database : {kFirstDb, kSecondDb, kThirdDb}) {
    SCOPED_TRACE(database);
    // N1 keeps its document flag and its 6602 line flag; only the 6601 line is cleared.
    EXPECT_EQ(Flags(database, "N1"), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Started(database, "6601"), 0);
  }
  EXPECT_EQ(Flags(kFirstDb, "G1"), (std::vector<int>{0, 0}));
  EXPECT_EQ(Flags(kSecondDb, "G1"), (std::vector<int>{0, 0}));
  EXPECT_EQ(Flags(kThirdDb, "G1"), (std::vector<int>{1, 1})) << "GL is not started there";
  EXPECT_EQ(f_.AccountConnection()->CurrentDatabase(), kFirstDb);
}

TEST_F(ClearVoucherFlagTest, AFailingAccountIsRolledBackAndLaterOnesAreNotTouched) {
  // ZZ, started in the second account only, is asked there after GL and NE
  // have cleared their documents, and fails.
  f_.ControlSubsystem("ZZ", false);
  StartInSecondAccount("ZZ");
  auto failing = std::make_shared<test::FakeComponent>();
  failing->Fail("ClearOverVoucherFlag", 9999, "cannot clear");
  test::RegisterFake("W7ZZCtrl.clsCtrl", failing);
  extraProgIds_.push_back("W7ZZCtrl.clsCtrl");
  auto control = f_.NewControl();

  // The message is ClearVoucherFlag's resource text, a colon and the plug-in's description.
  EXPECT_FALSE(control->ClearVoucherFlag("6601"));
  EXPECT_EQ(control->ShareString(), "清除单据超预算标识时出错:cannot clear");
  // The first account was committed before the second began.
  EXPECT_EQ(Flags(kFirstDb, "N1"), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Flags(kFirstDb, "G1"), (std::vector<int>{0, 0}));
  EXPECT_EQ(Started(kFirstDb, "6601"), 0);
  // The second account's writes before the failure are undone.
  EXPECT_EQ(Flags(kSecondDb, "N1"), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Flags(kSecondDb, "G1"), (std::vector<int>{1, 1}));
  EXPECT_EQ(Started(kSecondDb, "6601"), 1);
  // The third is not reached.
  EXPECT_EQ(Flags(kThirdDb, "N1"), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Started(kThirdDb, "6601"), 1);
  // The context's connection stays open, and in its own database, after the failure.
  EXPECT_EQ(f_.AccountConnection()->State(), ado::adStateOpen);
  EXPECT_EQ(f_.AccountConnection()->CurrentDatabase(), kFirstDb);
}

TEST_F(ControlAdministrationTest, IsStartTellsTheContextsControlAccount) {
  StartInSecondAccount("AP");
  auto control = f_.NewControl();
  struct Case {
    std::string sysID;
    bool started;
  };
  // Letter case of the id does not matter. AP is started only in the second account, so it is not
  // started for the context. Unknown and empty ids answer False.
  const std::vector<Case> cases = {
      {"NE", true}, {"ne", true}, {"Gl", true}, {"AP", false}, {"XX", false}, {"", false},
  };
  for (const Case& c : cases) {
    std::string sysID = c.sysID;
    EXPECT_EQ(control->IsStart(sysID), c.started) << c.sysID;
  }

  // Renaming the detail table makes the collection fail, and IsStart must raise its error number
  // 1020 unchanged. The rename is undone before the next checks.
  f_.Budget("alter table BG_CtrlRuleObjectsDetail rename to Gone");
  std::string ne = "NE";
  EXPECT_EQ(test::ErrorNumberOf([&] { control->IsStart(ne); }), 1020)
      << "the collection's error, raised again unchanged";
  f_.Budget("alter table Gone rename to BG_CtrlRuleObjectsDetail");

  // Once the account database has no BG_BudgetAccount row, a clsControl initialised on the account
  // connection has no budget link, and IsStart answers False.
  Account(kFirstDb, "delete from BG_BudgetAccount");
  auto unlinked = std::make_shared<clsControl>();
  ASSERT_TRUE(unlinked->Init(Variant(f_.AccountConnection())));
  EXPECT_FALSE(unlinked->IsStart(ne)) << "no budget link";
}

TEST_F(ControlAdministrationTest, SubjectListOfAnItemInAnAccount) {
  MapSubject(f_.Server().CtrlAccountId(), "6601", "66&02");
  MapSubject(f_.Server().CtrlAccountId(), "6601", "66<01");
  MapSubject(f_.Server().CtrlAccountId(), "66'01", "5501");
  MapSubject(kSecondAccount, "6601", "4401");
  auto control = f_.NewControl();
  struct Case {
    std::string item;
    std::string account;
    std::string list;
  };
  // Codes are XML-escaped in the list. An item code holding quotes and an or clause is taken whole
  // as one code, matches no row and gives an empty string.
  const std::vector<Case> cases = {
      {"6601", f_.Server().CtrlAccountId(),
       "<List><Code>66&amp;02</Code><Code>66&lt;01</Code></List>"},
      {"66'01", f_.Server().CtrlAccountId(), "<List><Code>5501</Code></List>"},
      {"6601", kSecondAccount, "<List><Code>4401</Code></List>"},
      {"7701", f_.Server().CtrlAccountId(), ""},
      {"6601' or ''='", f_.Server().CtrlAccountId(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control->GetItemSubjectListXml(c.item, c.account), c.list) << c.item;
  }

  // With the mapping table gone the query fails, and the error is number 1052 with the
  // subject-list prefix.
  f_.Budget("drop table BG_SubjectContradistinguish_Master");
  Error error = test::ErrorOf([&] { control->GetItemSubjectListXml("6601", kSecondAccount); });
  EXPECT_EQ(error.number(), 1052);
  EXPECT_THAT(error.description(), StartsWith("返回预算项目对应的科目列表时出错:"));
}

}  // namespace
}  // namespace corvane
