#include "core/clsOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clsControl.h"
#include "core/clsOption.h"
#include "core/clsRules.h"
#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

// A server whose budget database holds the option row of AccInformation
// (version "V1") and the controlled subsystems added by a test, with options
// read and written through a connection to the budget database (so the
// subsystem tables are those of its current database).
class OptionsServer {
 public:
  OptionsServer() {
    Budget(
        "insert into AccInformation (cSysID, cID, cName, cValue) values "
        "('bm', '03', 'version', 'V1'), ('bm', '04', 'other', 'keep')");
    cnn->Open(server.BudgetConnectionString());
  }

  void Budget(const std::string& sql) { server.Exec(server.BudgetDatabase(), sql); }

  // A subsystem with a rule row of the control account; `ruleId` is SQL
  // ("'R1'", "''" or "NULL"): a non-empty one starts it.
  void AddSubsystem(const std::string& sysId, const std::string& ruleId) {
    Budget("insert into BG_CtrlObject (cSysId, iStyle, bIsStart) values ('" + sysId +
           "', 1, 0);"
           "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values ('" +
           sysId + "', '2052', 'name');" +
           "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values (" +
           ruleId + ", '" + sysId + "', '" + server.CtrlAccountId() + "')");
  }

  void AddVersions(const std::string& values) {
    Budget("insert into BG_CtrlVersion (cVersionCode) values " + values);
  }

  std::shared_ptr<clsOptions> Options() {
    auto options = std::make_shared<clsOptions>();
    EXPECT_TRUE(options->Init(cnn, server.CtrlAccountId()));
    return options;
  }

  Variant StoredVersion() {
    return server.Scalar(server.BudgetDatabase(),
                         "select cValue from AccInformation where cSysID='bm' and cID='03'");
  }
  // The rule ids of the account's rule rows as "GL:R2 NE:R3 ...", by subsystem id.
  std::string RuleIds() {
    std::string ids;
    for (const char* sysId : {"AP", "GL", "NE", "ST"}) {
      Variant id = server.Scalar(server.BudgetDatabase(),
                                 std::string("select cCtrlRuleID from BG_CtrlRuleObjectsDetail "
                                             "where cSysId='") +
                                     sysId + "' and cAccountID='" + server.CtrlAccountId() + "'");
      if (!id.IsEmpty()) ids += std::string(ids.empty() ? "" : " ") + sysId + ":" + id.ToString();
    }
    return ids;
  }
  // The bIsStart flags of BG_CtrlObject as "GL=1 NE=0 ...", by subsystem id.
  std::string StoredFlags() {
    std::string flags;
    for (const char* sysId : {"AP", "GL", "NE", "ST"}) {
      Variant flag = server.Scalar(
          server.BudgetDatabase(),
          std::string("select bIsStart from BG_CtrlObject where cSysId='") + sysId + "'");
      if (!flag.IsEmpty())
        flags += std::string(flags.empty() ? "" : " ") + sysId + "=" + flag.ToString();
    }
    return flags;
  }

  test::TestServer server;
  std::shared_ptr<ado::Connection> cnn = std::make_shared<ado::Connection>();
};

std::shared_ptr<clsOption> MakeOption(const std::string& version, bool startGL, bool startNE) {
  auto option = std::make_shared<clsOption>();
  option->ControlVersion(version);
  option->IsStartGL(startGL);
  option->IsStartNE(startNE);
  return option;
}

TEST(OptionsTest, StartedFlagsOfTheControlledSubsystems) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> subsystems;  // id, rule id as SQL
    bool startGL;
    bool startNE;
  };
  const Case cases[] = {
      {"GL started, NE not", {{"GL", "'R1'"}, {"NE", "''"}}, true, false},
      {"ST started replaces GL", {{"GL", "''"}, {"ST", "'R2'"}}, true, false},
      {"ST not started replaces GL", {{"GL", "'R1'"}, {"ST", "NULL"}}, false, false},
      {"NE started, GL absent", {{"NE", "'R3'"}, {"AP", "'R4'"}}, false, true},
      {"nothing controlled", {}, false, false},
  };
  for (const Case& c : cases) {
    OptionsServer server;
    server.AddVersions("('V1')");
    for (const auto& [sysId, ruleId] : c.subsystems) server.AddSubsystem(sysId, ruleId);
    std::shared_ptr<clsOptions> options = server.Options();
    EXPECT_EQ(options->IsStartGL(), c.startGL) << c.what;
    EXPECT_EQ(options->IsStartNE(), c.startNE) << c.what;
  }
}

TEST(OptionsTest, VersionIsTheLastRowRead) {
  struct Case {
    const char* rows;  // SQL values, or "" for none
    const char* version;
  };
  const Case cases[] = {
      {"('V1'), ('V2'), ('V3')", "V3"},
      {"('V1'), (NULL)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    OptionsServer server;
    if (*c.rows != '\0') server.AddVersions(c.rows);
    EXPECT_EQ(server.Options()->GetControlOption()->ControlVersion(), c.version) << c.rows;
  }
}

TEST(OptionsTest, WithoutVersionRowsTheSubsystemsAreNotRead) {
  OptionsServer server;
  server.AddSubsystem("GL", "'R1'");
  // Reading the subsystems would fail now.
  server.Budget("drop table BG_CtrlObject_Res");
  std::shared_ptr<clsOption> option = server.Options()->GetControlOption();
  EXPECT_EQ(option->ControlVersion(), "");
  EXPECT_FALSE(option->IsStartGL());
  EXPECT_FALSE(option->IsStartNE());
}

TEST(OptionsTest, OptionIsReadOnceAndTakesTheSavedFlags) {
  OptionsServer server;
  server.AddVersions("('V1')");
  server.AddSubsystem("GL", "'R1'");
  server.AddSubsystem("NE", "'R2'");
  std::shared_ptr<clsOptions> options = server.Options();
  std::shared_ptr<clsOption> option = options->GetControlOption();

  server.Budget("update BG_CtrlVersion set cVersionCode='V7'");
  ASSERT_TRUE(options->UpdateControlOption(MakeOption("V8", false, true)));

  EXPECT_EQ(options->GetControlOption(), option);
  EXPECT_EQ(option->ControlVersion(), "V1");
  EXPECT_FALSE(options->IsStartGL());
  EXPECT_TRUE(options->IsStartNE());
}

TEST(OptionsTest, FailedReadKeepsThePartlyFilledOption) {
  OptionsServer server;
  server.AddVersions("('V9')");
  server.AddSubsystem("GL", "'R1'");
  server.Budget("drop table BG_CtrlRuleObjectsDetail");
  std::shared_ptr<clsOptions> options = server.Options();
  try {
    options->IsStartGL();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 1035);
    // Wrapped once: the flag reader passes the error on unchanged.
    std::string message = "获取控制选项对象时出错:";
    EXPECT_EQ(error.description().rfind(message, 0), 0u) << error.description();
    EXPECT_EQ(error.description().find(message, 1), std::string::npos) << error.description();
  }
  std::shared_ptr<clsOption> option = options->GetControlOption();
  EXPECT_EQ(option->ControlVersion(), "V9");
  EXPECT_FALSE(option->IsStartGL());
}

// The flags go into bIsStart of "GL" and "NE"; "ST", though read as the
// general ledger's flag, keeps its own, and the account's rule rows, which
// the rule screens own, stay as they are.
TEST(OptionsTest, UpdateWritesTheVersionAndTheFlagsOfGLAndNE) {
  OptionsServer server;
  server.AddVersions("('V1')");
  server.AddSubsystem("AP", "'R1'");
  server.AddSubsystem("GL", "'R2'");
  server.AddSubsystem("NE", "'R3'");
  server.AddSubsystem("ST", "'R4'");
  std::shared_ptr<clsOptions> options = server.Options();

  EXPECT_TRUE(options->UpdateControlOption(MakeOption("  it's V2 ", true, true)));
  EXPECT_EQ(server.StoredVersion(), Variant("it's V2"));
  EXPECT_EQ(server.StoredFlags(), "AP=1 GL=1 NE=1 ST=1");

  EXPECT_TRUE(options->UpdateControlOption(MakeOption("V3", false, false)));
  EXPECT_EQ(server.StoredVersion(), Variant("V3"));
  EXPECT_EQ(server.StoredFlags(), "AP=1 GL=0 NE=0 ST=1");
  EXPECT_EQ(server.RuleIds(), "AP:R1 GL:R2 NE:R3 ST:R4");
  EXPECT_EQ(server.server.Scalar(server.server.BudgetDatabase(),
                                 "select cValue from AccInformation where cID='04'"),
            Variant("keep"));
  EXPECT_FALSE(server.cnn->InTransaction());

  EXPECT_TRUE(options->UpdateControlOption(MakeOption("V4", true, true)));
  EXPECT_EQ(server.StoredVersion(), Variant("V4"));
  EXPECT_EQ(server.StoredFlags(), "AP=1 GL=1 NE=1 ST=1");
}

// A subsystem that is not controlled cannot be started here; the general
// ledger's flag is also carried by "ST", from which it is read. The flag of a
// subsystem whose rule rows hold no rule id is written as it is.
TEST(OptionsTest, AStartedFlagWithoutARuleRowIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> subsystems;  // id, rule id as SQL
    bool startGL;
    bool startNE;
    const char* refused;  // the subsystem named, "" when saved
  };
  const Case cases[] = {
      {"NE not controlled", {{"GL", "'R1'"}}, true, true, "子系统NE"},
      {"NE stopped", {{"GL", "'R1'"}}, true, false, ""},
      {"GL not controlled", {{"NE", "'R1'"}}, true, true, "子系统GL"},
      {"ST stands for GL", {{"NE", "'R1'"}, {"ST", "'R2'"}}, true, true, ""},
      {"NE without rule id", {{"GL", "'R1'"}, {"NE", "''"}}, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OptionsServer server;
    server.AddVersions("('V1')");
    for (const auto& [sysId, ruleId] : c.subsystems) server.AddSubsystem(sysId, ruleId);
    std::shared_ptr<clsOptions> options = server.Options();
    const bool saved = options->UpdateControlOption(MakeOption("V2", c.startGL, c.startNE));
    EXPECT_EQ(saved, *c.refused == '\0');
    if (!saved) {
      EXPECT_NE(options->ShareString().find(c.refused), std::string::npos)
          << options->ShareString();
    }
    EXPECT_EQ(server.StoredVersion(), Variant(saved ? "V2" : "V1"));
  }
}

TEST(OptionsTest, FailedUpdateRollsBackEverything) {
  struct Case {
    const char* what;
    const char* databaseName;  // before AccInformation
    std::shared_ptr<clsOption> option;
    const char* shareString;
    bool wholeText;  // else the start of it
  };
  const Case cases[] = {
      // The flags fail after GL and NE were written (positions AP, GL, NE, ST).
      {"flag of ST refused", "", MakeOption("V2", false, true), "更新控制对象时出错:", false},
      {"version refused", "zksystem", MakeOption("V2", false, true), "更新控制选项目表时出错",
       true},
      {"no option", "", nullptr, "更新控制选项目表时出错", true},
  };
  for (const Case& c : cases) {
    OptionsServer server;
    server.AddSubsystem("AP", "'R1'");
    server.AddSubsystem("GL", "'R2'");
    server.AddSubsystem("NE", "'R4'");
    server.AddSubsystem("ST", "'R3'");
    server.Budget("update BG_CtrlObject set bIsStart = 1 where cSysId = 'GL'");
    server.Budget(
        "create trigger StLocked before update on BG_CtrlObject when new.cSysId = 'ST' "
        "begin select raise(abort, 'ST is locked'); end");
    auto options = std::make_shared<clsOptions>();
    options->Init(server.cnn, server.server.CtrlAccountId(), c.databaseName);

    EXPECT_FALSE(options->UpdateControlOption(c.option)) << c.what;
    if (c.wholeText) {
      EXPECT_EQ(options->ShareString(), c.shareString) << c.what;
    } else {
      EXPECT_EQ(options->ShareString().rfind(c.shareString, 0), 0u)
          << c.what << ": " << options->ShareString();
    }
    EXPECT_FALSE(server.cnn->InTransaction()) << c.what;
    EXPECT_EQ(server.StoredVersion(), Variant("V1")) << c.what;
    EXPECT_EQ(server.StoredFlags(), "AP=0 GL=1 NE=0 ST=0") << c.what;
  }
}

TEST(OptionsTest, FailedUpdateInsideACallersTransactionLeavesTheCallersWork) {
  OptionsServer server;
  server.AddSubsystem("ST", "'R1'");
  server.Budget(
      "create trigger StLocked before update on BG_CtrlObject "
      "begin select raise(abort, 'locked'); end");
  std::shared_ptr<clsOptions> options = server.Options();

  server.cnn->BeginTrans();
  server.cnn->Execute("update AccInformation set cValue='caller' where cID='04'");
  EXPECT_FALSE(options->UpdateControlOption(MakeOption("V2", true, false)));
  ASSERT_TRUE(server.cnn->InTransaction());
  server.cnn->CommitTrans();

  EXPECT_EQ(server.StoredVersion(), Variant("V1"));
  EXPECT_EQ(server.server.Scalar(server.server.BudgetDatabase(),
                                 "select cValue from AccInformation where cID='04'"),
            Variant("caller"));
}

class OptionsOnTheAccountConnection : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, OptionsOnTheAccountConnection,
                         ::testing::ValuesIn(test::kDrivers), test::DriverName);

// Stopped through the options on the account connection, the expense
// subsystem keeps its rule set-up: the account's rule rows and the rule
// enabled for it stay as the rule screens left them.
TEST_P(OptionsOnTheAccountConnection, StoppingASubsystemLeavesItsRuleSetUp) {
  test::CheckFixture f(GetParam());
  f.ControlSubsystem("NE");
  f.ControlSubsystem("GL");
  f.AddItem("6601", "Travel");
  f.AddTargetGroup("001", 1, "Money");
  std::string rule = f.AddRule({.itemCode = "6601"});
  f.AddParameter(rule, {.targetCode = test::FactTarget(2, 1), .ctrlPoint = 10});
  f.AddFactFamily({.itemCode = "6601", .actual = {0, 0, 0}, .budget = {100, 100, 100}});
  f.Budget("insert into BG_CtrlVersion (cVersionCode) values ('V1')");
  std::shared_ptr<clsControl> control = f.NewControl();
  auto options = std::make_shared<clsOptions>();
  ASSERT_TRUE(options->Init(f.AccountConnection(), f.Server().CtrlAccountId(),
                            control->BudgetDataBaseName()));

  const std::string ruleRows =
      "select count(*) from BG_CtrlRuleObjectsDetail where cSysId = 'NE' and cCtrlRuleID <> ''";
  ASSERT_EQ(f.BudgetScalar(ruleRows).ToLong(), 2);

  ASSERT_TRUE(options->UpdateControlOption(MakeOption("V1", true, false)))
      << options->ShareString();

  EXPECT_EQ(f.BudgetScalar("select bIsStart from BG_CtrlObject where cSysId = 'NE'").ToLong(), 0);
  EXPECT_EQ(f.BudgetScalar(ruleRows).ToLong(), 2);
  std::shared_ptr<clsControl> after = f.NewControl();
  after->GetRules()->GetItems("6601", "NE");
  EXPECT_EQ(after->GetRules()->Count(), 1);
}

TEST(OptionsTest, ConnectionStringIsOpenedOnFirstUseAndAfterClosing) {
  OptionsServer server;
  server.AddVersions("('V5')");
  server.AddSubsystem("NE", "'R1'");
  auto options = std::make_shared<clsOptions>();
  ASSERT_TRUE(options->InitConnString(server.server.BudgetConnectionString(),
                                      server.server.CtrlAccountId()));

  EXPECT_EQ(options->GetControlOption()->ControlVersion(), "V5");
  EXPECT_TRUE(options->IsStartNE());
  options->CloseConnection();
  EXPECT_TRUE(options->UpdateControlOption(MakeOption("V6", false, false)));
  EXPECT_EQ(server.StoredVersion(), Variant("V6"));
  EXPECT_EQ(server.StoredFlags(), "NE=0");
  options->CloseConnection();
  options->CloseConnection();
}

TEST(OptionsTest, CloseConnectionClosesAHandedInConnection) {
  OptionsServer server;
  std::shared_ptr<clsOptions> options = server.Options();
  options->CloseConnection();
  EXPECT_EQ(server.cnn->State(), ado::adStateClosed);
}

TEST(OptionsTest, DatabaseNameThatIsNoIdentifierIsRefused) {
  OptionsServer server;
  server.AddVersions("('V1')");
  const std::string name = "zkdata_900_2026..AccInformation set cValue='x' --";
  auto options = std::make_shared<clsOptions>();
  EXPECT_FALSE(options->Init(server.cnn, server.server.CtrlAccountId(), name));
  EXPECT_NE(options->ShareString().find(name), std::string::npos) << options->ShareString();

  EXPECT_FALSE(options->UpdateControlOption(MakeOption("V2", false, false)));
  EXPECT_NE(options->ShareString().find(name), std::string::npos) << options->ShareString();
  EXPECT_FALSE(server.cnn->InTransaction());
  EXPECT_EQ(server.StoredVersion(), Variant("V1"));
  try {
    options->GetControlOption();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 1035);
  }
}

}  // namespace
}  // namespace corvane
