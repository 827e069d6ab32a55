// Approve, reject and take back on the fixture databases: the waiting
// document lies in the stand-in NE plug-in's table; what is asserted besides
// the answer is what stays stored (fact data, the plug-in's row) and that no
// transaction is left open. The round trips (approve, reject, take back) run
// over each database driver.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/clsControl.h"
#include "core/clsMoneyAuth.h"
#include "core/clsMoneyAuths.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVouchers.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "suite/SubsystemPlugin.h"
#include "tests/ApprovalScenario.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

using test::ApprovalScenario;
using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

const std::string kLaterThanLogin = "审批日期必须大于等于凭证或单据日期";
const std::string kChangedMeanwhile = "该单据已经被其他人审批或修改";
const std::string kStillWaiting = "该单据的超预算标识为待审状态，不能弃审";
const std::string kAudited = "该单据已经审核，不能弃审";
const std::string kNotFound = "该单据已经被其他人修改或删除";
const std::string kAgreed = ApprovalScenario::Opinion("1", "Agreed", "");

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

// The document as the plug-in's row holds it.
std::shared_ptr<clsVoucher> Stored(ApprovalScenario& a, const std::string& pkid) {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml(a.Row(pkid, "cVoucherXml"));
  return voucher;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Posts(ApprovalScenario& a) {
  return a.Fixture().MessageCenter()->CallsOf("PostMessage").size();
}

// The NE plug-in of the suite's defaults with tricks: it records the remark
// of the first line handed back, and may raise, or store and then answer
// False.
class TrickPlugin : public SubsystemPlugin {
 public:
  TrickPlugin() : SubsystemPlugin("NE") {}

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override {
    const std::string member = text::LCase(name);
    if (member == "setovervoucherflag") {
      std::shared_ptr<clsVouchers> set = args[0].ToObjectOf<clsVouchers>();
      remarks.push_back(LineAt(*set->Item(Variant(0)), 0)->AuditRemark());
      if (error) throw *error;
      Variant answer = SubsystemPlugin::Invoke(name, args, kind);
      return refusal.empty() ? answer : Variant(false);
    }
    if (member == "sharestring" && !refusal.empty()) return Variant(refusal);
    return SubsystemPlugin::Invoke(name, args, kind);
  }

  std::vector<std::string> remarks;
  std::string refusal;
  std::optional<Error> error;
};

std::shared_ptr<TrickPlugin> RegisterTrickPlugin() {
  auto plugin = std::make_shared<TrickPlugin>();
  Registry::Instance().Register(SubsystemPlugin::ProgId("NE"), [plugin] { return plugin; });
  return plugin;
}

// Every refusal and failure answers False with its text, writes nothing and
// leaves no transaction open.
TEST(ApprovalGuards, RefusalsAndFailuresWriteNothing) {
  using Step = std::function<bool(clsControl&)>;
  struct Case {
    const char* name;
    std::function<void(ApprovalScenario&)> setUp;
    std::string user;
    std::string loginDate;
    Step step;
    std::string text;
  };
  const auto waiting = [](ApprovalScenario& a) { a.Waiting("C1", {"150"}); };
  const auto approved = [](ApprovalScenario& a) {
    auto voucher = a.Checked("C1", {"150"});
    LineAt(*voucher, 0)->OverFlag(2);
    voucher->OverFlag(2);
    a.Hold(voucher);
  };
  const auto approve = [](const std::string& xml, const std::string& sysID = "NE") -> Step {
    return [xml, sysID](clsControl& c) { return c.DoOverAudit("C1", xml, sysID); };
  };
  const Step reject = [](clsControl& c) { return c.DoOverCancel("C1", kAgreed, "NE"); };
  const Step takeBack = [](clsControl& c) { return c.DoOverUnAudit("C1", "NE"); };
  const std::vector<Case> cases = {
      {"approval dated before the document", waiting, "boss", "2026-02-09", approve(kAgreed),
       kLaterThanLogin},
      {"rejection dated before the document", waiting, "boss", "2026-02-09", reject,
       kLaterThanLogin},
      {"decided meanwhile in the subsystem",
       [](ApprovalScenario& a) {
         auto voucher = a.Checked("C1", {"150"});
         LineAt(*voucher, 0)->IsUpdateFactData(true);
         LineAt(*voucher, 0)->OverFlag(2);
         voucher->OverFlag(1);
         a.Hold(voucher);
       },
       "boss", "2026-02-28", approve(kAgreed), kChangedMeanwhile},
      {"no money authority", waiting, "clerk", "2026-02-28", approve(kAgreed),
       "没有分录1的超预算金额权限\r\n"},
      {"no user", waiting, "", "2026-02-28", approve(kAgreed), "没有分录1的超预算金额权限\r\n"},
      {"authority below the third line's over amount",
       [](ApprovalScenario& a) {
         a.MoneyAuthority("lead", 5000);
         a.Waiting("C1", {"10", "10", "5090.01"});
       },
       "lead", "2026-02-28", approve(kAgreed), "分录3的超预算金额权限不足，权限金额为：5,000.\r\n"},
      {"two lines beyond the authority of a rejection",
       [](ApprovalScenario& a) {
         a.MoneyAuthority("lead", 30);
         a.Waiting("C1", {"150", "20"});
       },
       "lead", "2026-02-28", reject,
       "分录1的超预算金额权限不足，权限金额为：30.\r\n"
       "分录2的超预算金额权限不足，权限金额为：30.\r\n"},
      {"approving an approved document", approved, "boss", "2026-02-28", approve(kAgreed),
       kChangedMeanwhile},
      {"rejecting an approved document", approved, "boss", "2026-02-28", reject, kChangedMeanwhile},
      {"taking back a waiting document", waiting, "boss", "2026-02-28", takeBack, kStillWaiting},
      {"taking back a document that is neither waiting nor decided",
       [](ApprovalScenario& a) {
         // Its over flags cleared in the subsystem: nothing was decided or posted.
         auto voucher = a.Checked("C1", {"150"});
         LineAt(*voucher, 0)->OverFlag(0);
         a.Hold(voucher);
       },
       "boss", "2026-02-28", takeBack, kChangedMeanwhile},
      {"taking back an audited document",
       [](ApprovalScenario& a) {
         auto voucher = a.Checked("C1", {"150"});
         voucher->VoucherAudited(true);
         LineAt(*voucher, 0)->OverFlag(2);
         voucher->OverFlag(2);
         a.Hold(voucher);
       },
       "boss", "2026-02-28", takeBack, kAudited},
      {"approving an unknown document", waiting, "boss", "2026-02-28",
       [](clsControl& c) { return c.DoOverAudit("C9", kAgreed, "NE"); }, kNotFound},
      {"rejecting an unknown document", waiting, "boss", "2026-02-28",
       [](clsControl& c) { return c.DoOverCancel("C9", kAgreed, "NE"); }, kNotFound},
      {"taking back an unknown document", waiting, "boss", "2026-02-28",
       [](clsControl& c) { return c.DoOverUnAudit("C9", "NE"); }, kNotFound},
      {"opinions that are no XML", waiting, "boss", "2026-02-28", approve("<Opinions><Line>"),
       kNotFound},
      {"opinions naming a row the document lacks", waiting, "boss", "2026-02-28",
       approve(ApprovalScenario::Opinion("7", "Agreed", "")), kNotFound},
      {"a subsystem without plug-in", waiting, "boss", "2026-02-28", approve(kAgreed, "AP"),
       kNotFound},
      {"a subsystem id that is no id", waiting, "boss", "2026-02-28", approve(kAgreed, "NE';--"),
       "the subsystem id \"NE';--\" is not 2 to 4 letters or digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApprovalScenario a;
    c.setUp(a);
    const std::string xml = a.Row("C1", "cVoucherXml");
    const std::string flag = a.Row("C1", "iOverFlag");
    auto control = a.Approver(c.user, c.loginDate);

    EXPECT_FALSE(c.step(*control));

    EXPECT_EQ(control->ShareString(), c.text);
    EXPECT_EQ(a.February(), 50) << "no fact data written";
    EXPECT_EQ(a.Row("C1", "iOverFlag"), flag);
    EXPECT_EQ(a.Row("C1", "cVoucherXml"), xml);
    EXPECT_FALSE(a.Fixture().AccountConnection()->InTransaction());
  }
}

class DoOverAudit : public ::testing::TestWithParam<test::Driver> {};
class DoOverCancel : public ::testing::TestWithParam<test::Driver> {};
class DoOverUnAudit : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, DoOverAudit, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);
INSTANTIATE_TEST_SUITE_P(Drivers, DoOverCancel, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);
INSTANTIATE_TEST_SUITE_P(Drivers, DoOverUnAudit, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// The document is approved, its flags, approver and date reach the plug-in,
// its amount is posted with the whole family following, and the recipients
// are told once per compared target.
TEST_P(DoOverAudit, ApprovesEndToEnd) {
  ApprovalScenario a(GetParam());
  CheckFixture& f = a.Fixture();
  f.AddParameter(a.RuleId(), {.targetCode = FactTarget(3, 1), .ctrlPoint = 500, .ctrlMode = 2});
  f.Budget(
      "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo) values "
      "('6601', 'clerk', 1, 'Travel claim decided')");
  a.Waiting("C1", {"150"});
  const size_t postsBefore = Posts(a);
  auto control = a.Approver("boss");

  EXPECT_TRUE(
      control->DoOverAudit("C1", ApprovalScenario::Opinion("1", "Agreed", "O'Brien's fair"), "NE"))
      << control->ShareString();

  EXPECT_EQ(control->ShareString(), "");
  EXPECT_EQ(a.February(2), 200);
  EXPECT_EQ(a.February(3), 300);
  EXPECT_EQ(a.February(4), 1300);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.Row("C1", "cAuditor"), "Boss");
  EXPECT_EQ(a.Row("C1", "dAuditTime"), "2026-02-28");
  EXPECT_EQ(a.Row("C1", "cAuditRemark"), "O'Brien's fair");
  std::shared_ptr<clsVoucher> stored = Stored(a, "C1");
  EXPECT_EQ(stored->OverFlag(), 2);
  EXPECT_EQ(stored->Auditor(), "Boss");
  EXPECT_EQ(LineAt(*stored, 0)->OverFlag(), 2);
  EXPECT_EQ(LineAt(*stored, 0)->AuditOpinion(), "Agreed");
  EXPECT_EQ(LineAt(*stored, 0)->FactValue(), "150");
  EXPECT_NE(a.Row("C1", "cVoucherXml").find("<AuditRemark>O'Brien's fair</AuditRemark>"),
            std::string::npos);
  EXPECT_EQ(Posts(a) - postsBefore, 2u) << "two compared targets";
  EXPECT_FALSE(f.AccountConnection()->InTransaction());
}

TEST_P(DoOverCancel, RejectsWithoutPosting) {
  ApprovalScenario a(GetParam());
  a.Fixture().Budget(
      "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo) values "
      "('6601', 'clerk', 1, 'Travel claim decided')");
  a.Waiting("C1", {"150"});
  const size_t postsBefore = Posts(a);
  auto control = a.Approver("boss");

  EXPECT_TRUE(control->DoOverCancel("C1", ApprovalScenario::Opinion("1", "Too dear", ""), "NE"))
      << control->ShareString();

  EXPECT_EQ(a.February(), 50);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "3");
  EXPECT_EQ(a.Row("C1", "cAuditor"), "Boss");
  EXPECT_EQ(LineAt(*Stored(a, "C1"), 0)->OverFlag(), 3);
  EXPECT_EQ(LineAt(*Stored(a, "C1"), 0)->AuditOpinion(), "Too dear");
  EXPECT_EQ(Posts(a) - postsBefore, 1u);
}

// Taking an approval back posts the amounts negated; taking a rejection back
// writes nothing. Either way the document waits again with its amounts as
// they were, and no money authority is asked.
TEST_P(DoOverUnAudit, TakesApprovalsAndRejectionsBack) {
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});
  auto boss = a.Approver("boss");
  ASSERT_TRUE(
      boss->DoOverAudit("C1", ApprovalScenario::Opinion("1", "Agreed", "O'Brien's fair"), "NE"))
      << boss->ShareString();
  ASSERT_EQ(a.February(), 200);
  auto clerk = a.Approver("clerk");

  EXPECT_TRUE(clerk->DoOverUnAudit("C1", "NE")) << clerk->ShareString();

  EXPECT_EQ(a.February(2), 50);
  EXPECT_EQ(a.February(3), 150);
  EXPECT_EQ(a.February(4), 1150);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "1");
  EXPECT_EQ(a.Row("C1", "cAuditor"), "");
  EXPECT_EQ(a.Row("C1", "dAuditTime"), "");
  EXPECT_EQ(a.Row("C1", "cAuditRemark"), "") << "the last step had no remark";
  std::shared_ptr<clsVoucher> stored = Stored(a, "C1");
  EXPECT_EQ(LineAt(*stored, 0)->OverFlag(), 1);
  EXPECT_EQ(LineAt(*stored, 0)->AuditOpinion(), "");
  EXPECT_EQ(LineAt(*stored, 0)->FactValue(), "150") << "the stored amount is not negated";

  ASSERT_TRUE(boss->DoOverAudit("C1", kAgreed, "NE")) << boss->ShareString();
  EXPECT_EQ(a.February(), 200) << "approved again, posted again";

  ASSERT_TRUE(boss->DoOverCancel("C2", kAgreed, "NE")) << boss->ShareString();
  EXPECT_TRUE(clerk->DoOverUnAudit("C2", "NE")) << clerk->ShareString();
  EXPECT_EQ(a.February(), 200) << "a rejection taken back writes nothing";
  EXPECT_EQ(a.Row("C2", "iOverFlag"), "1");
}

// `corvane init` names the budget database after the account it serves
// (ZKBUDGET_001_2026): an administrator of account 001 in 2026 approves and
// rejects without money authority, one of another year is refused for want
// of it.
TEST_P(DoOverAudit, AnAdministratorOfTheAccountAnInitBudgetServesNeedsNoMoneyAuthority) {
  ApprovalScenario a(GetParam(), test::BudgetName::Init);
  a.Fixture().System(
      "insert into KA_User (cUser_Id, cUser_Name) values ('lead', 'Lead'), ('dora', 'Dora');"
      "insert into KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) values "
      "('lead', 'admin', '001', 2026), ('dora', 'admin', '001', 2025)");
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});

  auto dora = a.Approver("dora");
  EXPECT_FALSE(dora->DoOverAudit("C1", kAgreed, "NE"));
  EXPECT_EQ(dora->ShareString(), "没有分录1的超预算金额权限\r\n");

  auto lead = a.Approver("lead");
  EXPECT_TRUE(lead->DoOverAudit("C1", kAgreed, "NE")) << lead->ShareString();
  EXPECT_TRUE(lead->DoOverCancel("C2", kAgreed, "NE")) << lead->ShareString();
  EXPECT_EQ(a.February(), 200);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.Row("C2", "iOverFlag"), "3");
}

// A document is decided once: a second decision is refused and leaves the
// first one and its posting in force; a take back reverses exactly what the
// decision posted, and a document decided again after it is posted once.
TEST_P(DoOverAudit, ADocumentIsDecidedOnce) {
  enum class Op { Approve, Reject, TakeBack };
  struct Step {
    Op op;
    bool answer;
    std::string text;  // on False
    double february;
    std::string flag;
  };
  const Step approve{Op::Approve, true, "", 200, "2"};
  const Step reject{Op::Reject, true, "", 50, "3"};
  const Step takeBackApproval{Op::TakeBack, true, "", 50, "1"};
  const Step takeBackRejection{Op::TakeBack, true, "", 50, "1"};
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"approve, reject, take back, approve",
       {approve, {Op::Reject, false, kChangedMeanwhile, 200, "2"}, takeBackApproval, approve}},
      {"approve twice", {approve, {Op::Approve, false, kChangedMeanwhile, 200, "2"}}},
      {"reject, approve, take back, approve",
       {reject, {Op::Approve, false, kChangedMeanwhile, 50, "3"}, takeBackRejection, approve}},
      {"reject twice", {reject, {Op::Reject, false, kChangedMeanwhile, 50, "3"}}},
      {"take back twice",
       {approve, takeBackApproval, {Op::TakeBack, false, kStillWaiting, 50, "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApprovalScenario a(GetParam());
    a.Waiting("C1", {"150"});
    auto boss = a.Approver("boss");
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const Step& step = c.steps[i];
      bool answer = false;
      switch (step.op) {
        case Op::Approve:
          answer = boss->DoOverAudit("C1", kAgreed, "NE");
          break;
        case Op::Reject:
          answer = boss->DoOverCancel("C1", kAgreed, "NE");
          break;
        case Op::TakeBack:
          answer = boss->DoOverUnAudit("C1", "NE");
          break;
      }
      EXPECT_EQ(answer, step.answer) << boss->ShareString();
      if (!step.answer) {
        EXPECT_EQ(boss->ShareString(), step.text);
      }
      EXPECT_EQ(a.February(), step.february);
      EXPECT_EQ(a.Row("C1", "iOverFlag"), step.flag);
      EXPECT_EQ(Stored(a, "C1")->OverFlag(), std::stoi(step.flag));
    }
  }
}

// Through ODBC, another connection holds the server folder's write lock longer
// than the busy timeout: no step can begin its transaction, each answers False
// naming the cause after message 1094, and nothing changes.
TEST(ApprovalOverOdbc, AStepThatCannotBeginNamesTheCause) {
  ApprovalScenario a(test::Driver::OdbcSqlite);
  test::TestServer& server = a.Fixture().Server();
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});
  auto boss = a.Approver("boss");
  ASSERT_TRUE(boss->DoOverAudit("C2", kAgreed, "NE")) << boss->ShareString();
  const std::string mapping = server.Folder() + "=\"odbc:DRIVER=" + test::kSqliteOdbcDriver +
                              ";Database=" + server.Folder() + ";Timeout=200\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  const std::string before = server.Rows();
  auto holder = std::make_shared<ado::Connection>();
  holder->Open(server.AccountConnectionString());
  holder->BeginTrans();

  // A thread of its own: a connection of its own, with the short timeout.
  std::vector<std::string> texts;
  std::thread approver([&] {
    auto control = std::make_shared<clsControl>();
    control->Init(Variant(server.AccountConnectionString()));
    control->InitOverBudget("boss", "2026-02-28");
    const std::vector<std::function<bool()>> steps = {
        [&] { return control->DoOverAudit("C1", kAgreed, "NE"); },
        [&] { return control->DoOverCancel("C1", kAgreed, "NE"); },
        [&] { return control->DoOverUnAudit("C2", "NE"); },
    };
    for (const auto& step : steps) {
      EXPECT_FALSE(step());
      texts.push_back(control->ShareString());
    }
    EXPECT_FALSE(control->GetCnn()->InTransaction());
  });
  approver.join();

  holder->RollbackTrans();
  ASSERT_EQ(texts.size(), 3u);
  for (const std::string& text : texts) {
    EXPECT_EQ(text.rfind(kNotFound + ":", 0), 0u) << text;
    EXPECT_NE(text.find("locked"), std::string::npos) << text;
  }
  EXPECT_EQ(server.Rows(), before);
}

// The approval joins the caller's open transaction: it commits or rolls back
// with it.
TEST_P(DoOverAudit, InsideTheCallersTransaction) {
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  auto control = a.Approver("boss");
  const std::shared_ptr<ado::Connection>& cnn = a.Fixture().AccountConnection();
  cnn->BeginTrans();

  EXPECT_TRUE(control->DoOverAudit("C1", kAgreed, "NE")) << control->ShareString();

  EXPECT_TRUE(cnn->InTransaction()) << "the caller's transaction stays open";
  cnn->RollbackTrans();
  EXPECT_EQ(a.February(), 50);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "1");
}

// The hand-back to the plug-in and the fact-data write commit together or
// not at all.
TEST_P(DoOverAudit, PluginAndFactDataCommitTogether) {
  struct Case {
    const char* name;
    std::function<void(ApprovalScenario&, TrickPlugin&)> trick;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the plug-in stores, then answers False",
       [](ApprovalScenario&, TrickPlugin& p) { p.refusal = "the period is closed"; },
       "the period is closed"},
      {"the plug-in raises a business error",
       [](ApprovalScenario&, TrickPlugin& p) {
         p.error = Error(errnum::kBusiness, "NE", "the claim is being edited");
       },
       "the claim is being edited"},
      {"the plug-in raises another error",
       [](ApprovalScenario&, TrickPlugin& p) { p.error = Error(3021, "NE", "no current record"); },
       kNotFound},
      {"the fact-data write fails after the plug-in stored",
       [](ApprovalScenario& a, TrickPlugin&) {
         a.Fixture().Budget(
             "create trigger LockedFacts before update on BG_CtrlFactDatas "
             "begin select raise(abort, 'the fact data are locked'); end");
       },
       kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApprovalScenario a(GetParam());
    a.Waiting("C1", {"150"});
    std::shared_ptr<TrickPlugin> plugin = RegisterTrickPlugin();
    c.trick(a, *plugin);
    auto control = a.Approver("boss");

    EXPECT_FALSE(control->DoOverAudit("C1", kAgreed, "NE"));

    EXPECT_EQ(control->ShareString(), c.text);
    EXPECT_EQ(a.February(), 50);
    EXPECT_EQ(a.Row("C1", "iOverFlag"), "1");
    EXPECT_EQ(a.Row("C1", "cAuditor"), "");
    EXPECT_FALSE(a.Fixture().AccountConnection()->InTransaction());
  }
}

// The remark reaches the plug-in with its apostrophes doubled; the stand-in
// stores it as written.
TEST_P(DoOverAudit, RemarkReachesThePluginDoubled) {
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  std::shared_ptr<TrickPlugin> plugin = RegisterTrickPlugin();
  auto control = a.Approver("boss");

  ASSERT_TRUE(control->DoOverAudit("C1", ApprovalScenario::Opinion("1", "Agreed", "O'Brien"), "NE"))
      << control->ShareString();

  EXPECT_EQ(plugin->remarks, std::vector<std::string>{"O''Brien"});
  EXPECT_EQ(a.Row("C1", "cAuditRemark"), "O'Brien");
  EXPECT_NE(a.Row("C1", "cVoucherXml").find("<AuditRemark>O'Brien</AuditRemark>"),
            std::string::npos);
}

// Once committed the decision stands: a failing notice is reported in
// ShareString but the answer stays True.
TEST_P(DoOverAudit, ANoticeFailureAfterTheCommitKeepsTheApproval) {
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  a.Fixture().Budget("drop table BG_CtrlInfoPass");
  auto control = a.Approver("boss");

  EXPECT_TRUE(control->DoOverAudit("C1", kAgreed, "NE"));

  EXPECT_NE(control->ShareString(), "");
  EXPECT_EQ(a.February(), 200);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
}

// Money authority: 0 sets no limit; an administrator needs none; a line over
// only in quantity is approved without one, but rejecting it needs one.
TEST(ApprovalMoneyAuthority, LimitsAdministratorsAndQuantities) {
  {
    SCOPED_TRACE("authority 0");
    ApprovalScenario a;
    a.MoneyAuthority("lead", 0);
    a.Waiting("C1", {"5000"});
    auto control = a.Approver("lead");
    EXPECT_TRUE(control->DoOverAudit("C1", kAgreed, "NE")) << control->ShareString();
  }
  {
    SCOPED_TRACE("administrator through a role of the budget account's year");
    ApprovalScenario a;
    a.Fixture().System(
        "insert into KA_Group (cGroup_Id) values ('admins');"
        "insert into KA_Role (cGroup_Id, cUser_Id) values ('admins', 'clerk');"
        "insert into KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) values "
        "('admins', 'admin', '900', 2026)");
    a.Waiting("C1", {"150"});
    a.Waiting("C2", {"150"});
    auto control = a.Approver("clerk");
    EXPECT_TRUE(control->DoOverAudit("C1", kAgreed, "NE")) << control->ShareString();
    EXPECT_TRUE(control->DoOverCancel("C2", kAgreed, "NE")) << control->ShareString();
  }
  {
    SCOPED_TRACE("over only in quantity");
    ApprovalScenario a;
    CheckFixture& f = a.Fixture();
    f.AddTargetGroup("002", 2, "Trips");
    std::string trips = f.AddRule(
        {.itemCode = "6601", .targetGroup = "002", .key1 = "Department", .name = "Trips"});
    f.AddParameter(trips, {.targetCode = FactTarget(2, 2, "002"), .ctrlPoint = 4, .ctrlMode = 1});
    f.AddFactFamily({.itemCode = "6601",
                     .targetGroup = "002",
                     .type = 2,
                     .calibers = {"Department", "01"},
                     .actual = {2, 3},
                     .budget = {4, 4}});
    for (const char* pkid : {"C1", "C2"}) {
      auto voucher = CheckFixture::NewVoucher("NE", pkid, "2026-02-10");
      auto line = CheckFixture::AddLine(voucher, "6601", "10", {"Department", "01"});
      line->IsCtrlQuantity(true);
      line->FactQuantity("2");
      f.NewControl()->CheckOverBudget(voucher);
      ASSERT_EQ(voucher->ControlResult(), 1);
      ASSERT_FALSE(line->isOverValue);
      voucher->OverFlag(1);
      a.Hold(voucher);
    }
    auto control = a.Approver("clerk");
    EXPECT_TRUE(control->DoOverAudit("C1", kAgreed, "NE")) << control->ShareString();
    EXPECT_FALSE(control->DoOverCancel("C2", kAgreed, "NE"));
    EXPECT_EQ(control->ShareString(), "没有分录1的超预算金额权限\r\n");
  }
}

// A second approver on the same context is judged by their own authority,
// not by what was read for the first.
TEST(ApprovalUser, ASwitchOfUserDropsWhatWasReadForTheFirst) {
  ApprovalScenario a;
  a.MoneyAuthority("clerk", 10);
  a.Fixture().System(
      "insert into KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) values "
      "('boss', 'admin', '900', 2026)");
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});
  a.Waiting("C3", {"150"});
  auto control = a.Approver("boss");
  ASSERT_TRUE(control->DoOverAudit("C1", kAgreed, "NE")) << control->ShareString();
  std::shared_ptr<clsMoneyAuths> bossAuthority = control->GetMoneyAuths();

  control->InitOverBudget("clerk", "2026-02-28");
  EXPECT_FALSE(control->DoOverAudit("C2", kAgreed, "NE"));
  EXPECT_EQ(control->ShareString(), "分录1的超预算金额权限不足，权限金额为：10.\r\n");

  // Bound without InitOverBudget: still neither the administrator flag nor
  // the authority of the one before.
  control->InitOverBudget("boss", "2026-02-28");
  control->UserID("clerk");
  EXPECT_NE(control->GetMoneyAuths(), bossAuthority);
  EXPECT_EQ(control->GetMoneyAuths()->Item(Variant("6601"))->Money(), 10);
  EXPECT_FALSE(control->DoOverCancel("C3", kAgreed, "NE"));
  EXPECT_EQ(control->ShareString(), "分录1的超预算金额权限不足，权限金额为：10.\r\n");
  EXPECT_EQ(a.Row("C3", "iOverFlag"), "1");
}

// Every row a varied run leaves stored (fact data, audit information, the
// plug-in's documents) is the same over each driver, and so are the notices:
// documents checked to each verdict (one checked again), one approved with a
// remark that needs doubling, one rejected, one taken back.
TEST(EveryDriver, StoresTheSameRows) {
  std::vector<std::string> stored;
  for (test::Driver driver : test::kDrivers) {
    ApprovalScenario a(driver);
    CheckFixture& f = a.Fixture();
    f.AddParameter(a.RuleId(), {.targetCode = FactTarget(3, 1), .ctrlPoint = 300, .ctrlMode = 2});
    f.Budget(
        "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo, cWaitAuditInfo) "
        "values ('6601', 'clerk', 1, 'Travel claim decided', 'Travel claim waits')");
    a.Checked("P1", {"30", "0.25"});
    a.Waiting("C1", {"150", "12.5"});
    a.Waiting("C2", {"90"}, "2026-02-11");
    a.Waiting("C3", {"75"});
    auto boss = a.Approver("boss");
    ASSERT_TRUE(
        boss->DoOverAudit("C1", ApprovalScenario::Opinion("1", "Agreed", "O'Brien's 展会"), "NE"))
        << boss->ShareString();
    ASSERT_TRUE(boss->DoOverCancel("C2", kAgreed, "NE")) << boss->ShareString();
    ASSERT_TRUE(boss->DoOverAudit("C3", kAgreed, "NE")) << boss->ShareString();
    ASSERT_TRUE(boss->DoOverUnAudit("C3", "NE")) << boss->ShareString();
    a.Checked("P1", {"40"});                        // checked again: the first check's postings go
    a.Checked("W1", {"150", "7.5"}, "2026-03-10");  // over the running total: a warning
    EXPECT_EQ(f.AuditRowCount(), 1);
    // Where the server lies and when the fixture was laid out differ by nature.
    const std::string rows =
        std::regex_replace(text::Replace(f.Server().Rows(), f.Server().Folder(), "<server>"),
                           std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), "<time>");
    stored.push_back(rows + "notices: " + std::to_string(Posts(a)));
  }
  const std::vector<std::string> embedded = Lines(stored[0]);
  const std::vector<std::string> odbc = Lines(stored[1]);
  ASSERT_GT(embedded.size(), 100u);
  for (size_t i = 0; i < std::max(embedded.size(), odbc.size()); ++i) {
    const std::string left = i < embedded.size() ? embedded[i] : "(none)";
    const std::string right = i < odbc.size() ? odbc[i] : "(none)";
    ASSERT_EQ(left, right) << "row " << i;
  }
}

}  // namespace
}  // namespace corvane
