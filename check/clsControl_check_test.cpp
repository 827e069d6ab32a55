// CheckOverBudget: the early returns, the verdict, the line opinions, the
// write-back of fact data and audit information (together or not at all) and
// the approval-request notices.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

// The verdict texts the check writes come from resources: kPassed for -1 (message 1074), kRigid
// for 0 (1076), kApproval for 1 (1077) and kWarning for 2 (1078); the tests compare them whole.
const std::string kPassed = "通过";
const std::string kRigid = "当前单据超预算，审核未能通过";
const std::string kApproval = "当前单据超预算，需要超预算审批";
const std::string kWarning = "当前单据超预算";
// GetLineItemText's form for item 6601: resource 1080, the item code, ")", the item name, then ";
// ", which is the head of every over-line opinion.
const std::string kItemText = "预算项目：(6601)Travel; ";

// Item 6601 "Travel" of expense claims (NE), controlled by the money group 001
// with one monthly parameter: the January actual may not exceed 100. January
// holds an actual of 10 against a budget of 100. User u1 is told about
// approvals on the portal.
class Scenario {
 public:
  // Target group 001 has type 1, so its opinions use the money-group message; 002 has type 2. The
  // BG_CtrlInfoPass entry sends u1's approval requests to the portal, and Posts counts them.
  Scenario() {
    f_.ControlSubsystem("NE");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Count");
    f_.System("insert into KA_User (cUser_Id, cUser_Name) values ('u1', 'User one')");
    f_.Budget(
        "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cWaitAuditInfo) values "
        "('6601', 'u1', 1, 'please approve')");
  }

  // The money rule with one parameter of `mode`: over when January's actual
  // exceeds `limit` (type 1: a share of the budget, type 2: an amount).
  void MoneyRule(int16_t mode, double limit = 100, int16_t ctrlType = 2) {
    // Worked numbers: January holds an actual of 10, so a line of 150 makes it 160, which exceeds
    // 100 by 60 (over); a line of 50 makes it 60 (not over).
    std::string rule = f_.AddRule({.itemCode = "6601", .name = "Travel cap"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1),
                           .ctrlType = ctrlType,
                           .ctrlPoint = limit,
                           .ctrlMode = mode});
    f_.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}});
  }

  // The quantity rule: over when January's quantity exceeds 5 (3 so far).
  void QuantityRule(int16_t mode) {
    // A controlled quantity of 4 makes 3 + 4 = 7, which exceeds 5 by 2; a quantity of 1 makes 4,
    // which is not over.
    std::string rule = f_.AddRule({.itemCode = "6601", .targetGroup = "002", .name = "Trips"});
    f_.AddParameter(rule,
                    {.targetCode = FactTarget(2, 2, "002"), .ctrlPoint = 5, .ctrlMode = mode});
    f_.AddFactFamily(
        {.itemCode = "6601", .targetGroup = "002", .type = 2, .actual = {3}, .budget = {5}});
  }

  // The date 2026-01-15 puts the single line in January, the period that both rules and fact
  // families fill.
  std::shared_ptr<clsVoucher> Voucher(const std::string& amount, const std::string& pkid = "V1") {
    auto voucher = CheckFixture::NewVoucher("NE", pkid, "2026-01-15");
    CheckFixture::AddLine(voucher, "6601", amount);
    return voucher;
  }

  static std::shared_ptr<clsVoucherChild> FirstLine(clsVoucher& voucher) {
    return voucher.VoucherChilds()->Item(Variant(0));
  }

  // The stored January actual of the money family's period amount.
  double StoredJanuary() const { return f_.StoredFact("6601", FactTarget(2, 1), {}, 1).ToDouble(); }

  // Notices reach the message center only through SendNotices, after compareAndPost has ended
  // without a fault.
  size_t Posts() const { return f_.MessageCenter()->CallsOf("PostMessage").size(); }

  CheckFixture f_;
};

TEST(CheckOverBudget, VerdictFollowsTheStrictestModeAndDecidesWhatIsWritten) {
  struct Case {
    const char* name;
    int16_t mode;
    std::string amount;
    bool modifyRate;
    bool updateDatabase;
    int16_t result;
    std::string info;
    double storedJanuary;
    bool auditRow;
    size_t posts;
  };
  // Traced: a verdict is written only when save holds (passed text, warning, IsModifyRate or no
  // over line) and IsUpdateDatabase is on. Audit information is written only when there is also an
  // over line, so "not over" stores 60 with no row. Requests are read only for an approval without
  // IsModifyRate, and they are sent even when IsUpdateDatabase is off.
  const std::vector<Case> cases = {
      {"not over: passed, fact data only", 0, "50", false, true, -1, kPassed, 60, false, 0},
      {"rigid: blocked, nothing written", 0, "150", false, true, 0, kRigid, 10, false, 0},
      {"approval: notices, nothing written", 1, "150", false, true, 1, kApproval, 10, false, 1},
      {"warning: written with audit information", 2, "150", false, true, 2, kWarning, 160, true, 0},
      {"no control: passed, written with audit information", 3, "150", false, true, -1, kPassed,
       160, true, 0},
      {"approval with IsModifyRate: written, no notices", 1, "150", true, true, 1, kApproval, 160,
       true, 0},
      {"rigid with IsModifyRate: written", 0, "150", true, true, 0, kRigid, 160, true, 0},
      {"warning, IsUpdateDatabase off: nothing written", 2, "150", false, false, 2, kWarning, 10,
       false, 0},
      {"approval, IsUpdateDatabase off: notices still sent", 1, "150", false, false, 1, kApproval,
       10, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.MoneyRule(c.mode);
    auto voucher = s.Voucher(c.amount);
    voucher->IsModifyRate(c.modifyRate);
    voucher->IsUpdateDatabase(c.updateDatabase);

    auto control = s.f_.NewControl();
    // CheckOverBudget hands back the same pointer it was given, whatever the verdict.
    EXPECT_EQ(control->CheckOverBudget(voucher), voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_EQ(voucher->ControlResultInfo(), c.info);
    EXPECT_EQ(s.StoredJanuary(), c.storedJanuary);
    EXPECT_EQ(s.f_.AuditRowCount(), c.auditRow ? 1 : 0);
    EXPECT_EQ(s.Posts(), c.posts);
    // MarkOverLine sets OverFlag to waiting (1). ClearFindings leaves OverFlag alone, so a line
    // that is not over keeps the 0 it came with.
    EXPECT_EQ(Scenario::FirstLine(*voucher)->OverFlag(), c.amount == "150" ? 1 : 0)
        << "waiting when over";
  }
}

TEST(CheckOverBudget, EarlyReturnsLeaveTheDocumentAsTheyFindIt) {
  struct Case {
    const char* name;
    std::string sysId;
    bool started;
    bool budgetLink;
    int16_t lineOverFlag;
    int16_t result;  // the document came with 2 and "earlier"
    std::string info;
  };
  // Each case returns before ClearFindings and MarkLines, which is why IsCtrl stays false and the
  // earlier result survives. The exception is an uncontrolled subsystem: it raises message 1001,
  // and the catch turns that into blocked (0) with the error text.
  const std::vector<Case> cases = {
      {"no budget link", "NE", true, false, 0, 2, "earlier"},
      {"subsystem not controlled", "ST", true, true, 0, 0, "子系统不存在"},
      {"subsystem not started", "NE", false, true, 0, -1, kPassed},
      {"every line approved", "NE", true, true, 2, 2, "earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckFixture f;
    f.ControlSubsystem("NE", c.started);
    f.AddItem("6601", "Travel");
    f.AddTargetGroup("001", 1, "Money");
    f.AddParameter(f.AddRule({.itemCode = "6601", .sysIds = {}}),
                   {.targetCode = FactTarget(2, 1), .ctrlPoint = 0});
    f.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}});
    if (!c.budgetLink) f.Account("delete from BG_BudgetAccount");
    auto voucher = CheckFixture::NewVoucher(c.sysId, "V1", "2026-01-15");
    auto line = CheckFixture::AddLine(voucher, "6601", "150");
    // A flag of 2 on the only line makes IsAllLinesApproved true; the document is not audited, so
    // the check returns at once.
    line->OverFlag(c.lineOverFlag);
    voucher->ControlResult(2);
    voucher->ControlResultInfo("earlier");

    f.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_EQ(voucher->ControlResultInfo(), c.info);
    EXPECT_FALSE(line->IsCtrl()) << "lines are not marked";
    EXPECT_EQ(line->OverFlag(), c.lineOverFlag);
    EXPECT_EQ(f.StoredFact("6601", FactTarget(2, 1), {}, 1).ToDouble(), 10);
    EXPECT_EQ(f.AuditRowCount(), 0);
  }
}

TEST(CheckOverBudget, NoObjectComesBackAsNoObject) {
  CheckFixture f;
  std::shared_ptr<clsVoucher> none;
  // A null pointer is returned before anything else runs: no log, no lock, no read.
  EXPECT_EQ(f.NewControl()->CheckOverBudget(none), nullptr);
}

TEST(CheckOverBudget, OverLineOpinionsAndAuthority) {
  struct Case {
    const char* name;
    bool money;
    bool quantity;
    std::string refusal;  // the authority service's answer
    std::string opinion;
  };
  const std::string money = kItemText + "金额指标组类型(001)Money指标";
  const std::string quantity = kItemText + "数量指标组类型(002)Count指标";
  // Both rules use approval mode, so any over line gives result 1. Money is over by 60 (150 → 160
  // against 100) and quantity by 2 (3 + 4 against 5). Any non-empty refusal hides the amounts
  // behind the over message. With both parts over, they are joined by "; ".
  const std::vector<Case> cases = {
      {"money, may see", true, false, "", money + "当前超出预算：60.  "},
      {"money, may not see", true, false, "no right", money + "超预算  "},
      {"quantity only, may see", false, true, "", quantity + "当前超出预算：2.  "},
      {"both, may see", true, true, "",
       money + "当前超出预算：60.  ; " + quantity + "当前超出预算：2.  "},
      {"both, may not see", true, true, "no", money + "超预算  ; " + quantity + "超预算  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.MoneyRule(1);
    s.QuantityRule(1);
    s.f_.AuthorityService()->Answer("CheckRight", 3, Variant(c.refusal));
    auto voucher = s.Voucher(c.money ? "150" : "50");
    auto line = Scenario::FirstLine(*voucher);
    // The line's quantity is compared only when IsCtrlQuantity is set. With 1, the quantity stays
    // within 5, so only money can make the line over.
    line->IsCtrlQuantity(true);
    line->FactQuantity(c.quantity ? "4" : "1");

    s.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), 1);
    EXPECT_EQ(line->AuditOpinion(), c.opinion);
    std::shared_ptr<clsOverBudgetDetails> details = line->OverBudgetDetails();
    // One detail exists per compared target, here money and quantity, even when only one of them
    // is over. MarkOverLine passes every detail the same UserCanSee.
    ASSERT_EQ(details->Count(), 2);
    for (int32_t i = 0; i < details->Count(); ++i) {
      EXPECT_EQ(details->Item(Variant(i))->UserCanSee(), c.refusal.empty());
    }
    const auto calls = s.f_.AuthorityService()->CallsOf("CheckRight");
    // CheckRight runs once per over line, not once per over target, and gets the line's AuthString
    // with empty caliber pairs.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0].ToString(), "") << "no user bound";
    EXPECT_EQ(calls[0].args[1].ToString(),
              "<root><key1>Item</key1><code1>6601</code1><key2></key2><code2></code2><key3></key3>"
              "<code3></code3><key4></key4><code4></code4></root>");
    EXPECT_EQ(calls[0].args[2].ToString(), "12");
  }
}

TEST(CheckOverBudget, AModeOutsideTheTableKeepsTheCollectedOpinions) {
  Scenario s;
  // Mode 5 matches no row of DecideVerdict's table. The result therefore stays at the 0 that
  // ClearFindings set, and the info keeps the ":opinion\r" text MarkOverLine appended for each
  // line.
  s.MoneyRule(5);
  auto voucher = s.Voucher("150");
  voucher->VoucherChilds()->Add([] {
    auto second = std::make_shared<clsVoucherChild>();
    second->RowID("2");
    second->itemCode("6601");
    second->FactValue("0");
    return second;
  }());

  s.f_.NewControl()->CheckOverBudget(voucher);

  // Both lines are over: the second sees the first's posting.
  const std::string opinion = kItemText + "金额指标组类型(001)Money指标当前超出预算：60.  ";
  EXPECT_EQ(voucher->ControlResult(), 0) << "as on a new document";
  EXPECT_EQ(voucher->ControlResultInfo(), ":" + opinion + "\r:" + opinion + "\r");
  // The save condition fails here: the info is not the passed text, the result is not warning, and
  // there is an over line. Nothing is written.
  EXPECT_EQ(s.StoredJanuary(), 10) << "not a passing verdict";
}

TEST(CheckOverBudget, ApprovalRequestsGoPerTargetOfEveryLine) {
  Scenario s;
  s.MoneyRule(1);
  s.QuantityRule(2);
  auto voucher = s.Voucher("150");
  auto line = Scenario::FirstLine(*voucher);
  line->IsCtrlQuantity(true);
  // The quantity reaches 3 + 1 = 4, within 5, so only money is over. The strictest mode is then 1,
  // and the verdict is approval.
  line->FactQuantity("1");

  s.f_.NewControl()->CheckOverBudget(voucher);

  ASSERT_EQ(voucher->ControlResult(), 1);
  ASSERT_EQ(line->TargetCodeMoneyItem->Count(), 1);
  ASSERT_EQ(line->TargetCodeQuantityItem->Count(), 1);
  const auto posts = s.f_.MessageCenter()->CallsOf("PostMessage");
  // ReadApprovalRequests reads once per key of each target dictionary. That gives one money key
  // and one quantity key, so two posts for the single line.
  ASSERT_EQ(posts.size(), 2u) << "one per compared target, the line being over or not";
  for (const auto& post : posts) {
    EXPECT_EQ(post.args[0].ToInteger(), 2) << "portal";
    EXPECT_NE(post.args[2].ToString().find("<FuncNo>BM0604</FuncNo>"), std::string::npos)
        << post.args[2].ToString();
    EXPECT_NE(post.args[2].ToString().find("please approve[预算管理]"), std::string::npos);
  }
}

// A request never contradicts the verdict: the notice data of the whole
// document is read before the first request goes out, a Null reads as empty
// or False, and a fault of the notice data blocks the document with nothing
// sent. The fixture's entry for u1 comes first.
TEST(CheckOverBudget, ApprovalRequestsAreReadInFullBeforeAnyIsSent) {
  struct Case {
    const char* name;
    std::string budgetSql;
    std::string systemSql;
    int16_t result;
    size_t posts;
  };
  // Entries with a portal flag and a user each post (2). An entry with a Null user and no portal
  // flag posts nothing (1). A group entry whose roles table is gone faults while requests are
  // read: the catch blocks the document before SendNotices, so even u1's request already read is
  // not sent.
  const std::vector<Case> cases = {
      {"Nulls in an entry",
       "insert into BG_CtrlInfoPass (cItemCode, cTargetCode, cOrganCode, bGroup, cUserID, "
       "bEmail, bNote, bPortal, cWaitAuditInfo) values "
       "('6601', NULL, NULL, NULL, 'u1', NULL, NULL, 1, 'second')",
       "", 1, 2},
      {"a Null text and no channel",
       "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cWaitAuditInfo) values "
       "('6601', NULL, NULL, 'third')",
       "", 1, 1},
      {"the roles cannot be read",
       "insert into BG_CtrlInfoPass (cItemCode, bGroup, cUserID, bPortal, cWaitAuditInfo) values "
       "('6601', 1, 'R1', 1, 'to the role')",
       "drop table KA_Role", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.MoneyRule(1);
    s.f_.Budget(c.budgetSql);
    if (!c.systemSql.empty()) s.f_.System(c.systemSql);
    auto voucher = s.Voucher("150");

    s.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    EXPECT_EQ(s.Posts(), c.posts);
    // Approval without IsModifyRate never saves, so the stored actual and the audit rows stay as
    // they were in every case.
    EXPECT_EQ(s.StoredJanuary(), 10);
    EXPECT_EQ(s.f_.AuditRowCount(), 0);
  }
}

TEST(CheckOverBudget, AFailedWriteBlocksAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string trigger;
    std::string infoStart;
  };
  // Warning mode saves with an over line, so Update and then SaveCtrlAuditInfo run in one
  // transaction. A refusal at either step rolls back both, including the closing family
  // FactTarget(4, 1), and the catch blocks the document.
  const std::vector<Case> cases = {
      {"fact data refused",
       "create trigger refuse before update on BG_CtrlFactDatas begin "
       "select raise(abort, 'fact data refused'); end",
       "更新实际执行数时出错:"},
      {"audit information refused",
       "create trigger refuse before insert on BG_CtrlAuditInfo begin "
       "select raise(abort, 'audit refused'); end",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.MoneyRule(2);
    s.f_.Budget(c.trigger);
    auto voucher = s.Voucher("150");

    s.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), 0);
    EXPECT_EQ(voucher->ControlResultInfo().rfind(c.infoStart, 0), 0u)
        << voucher->ControlResultInfo();
    EXPECT_NE(voucher->ControlResultInfo().find("refused"), std::string::npos);
    EXPECT_EQ(s.StoredJanuary(), 10);
    EXPECT_EQ(s.f_.StoredFact("6601", FactTarget(4, 1), {}, 1).ToDouble(), 10) << "closing";
    EXPECT_EQ(s.f_.AuditRowCount(), 0);
    EXPECT_EQ(s.Posts(), 0u);
  }
}

// The caller may hold a transaction open on the connection it handed to Init:
// the check's writes become part of it, and a failing check takes back only
// its own.
TEST(CheckOverBudget, WritesJoinTheCallersOpenTransaction) {
  struct Case {
    const char* name;
    bool auditRefused;
    bool callerCommits;
    double storedJanuary;
    int64_t auditRows;
  };
  // RunInTransaction nests in the caller's open transaction. The check's postings therefore commit
  // or roll back with it, and a failing audit insert undoes only the check's postings, so
  // Department row 99 survives the caller's commit.
  const std::vector<Case> cases = {
      {"caller commits", false, true, 160, 1},
      {"caller rolls back", false, false, 10, 0},
      {"check fails, caller commits its own work", true, true, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.MoneyRule(2);
    if (c.auditRefused) {
      s.f_.Budget(
          "create trigger refuse before insert on BG_CtrlAuditInfo begin "
          "select raise(abort, 'refused'); end");
    }
    auto control = s.f_.NewControl();
    const std::shared_ptr<ado::Connection>& cnn = s.f_.AccountConnection();
    cnn->BeginTrans();
    cnn->Execute("insert into Department (cDepCode, cDepName) values ('99', 'Caller')");
    auto voucher = s.Voucher("150");

    control->CheckOverBudget(voucher);
    // The check must leave the caller's transaction open, neither committing it nor rolling it
    // back.
    EXPECT_TRUE(cnn->InTransaction()) << "the caller's transaction stays open";
    if (c.callerCommits) {
      cnn->CommitTrans();
    } else {
      cnn->RollbackTrans();
    }

    EXPECT_EQ(voucher->ControlResult(), c.auditRefused ? 0 : 2);
    EXPECT_EQ(s.StoredJanuary(), c.storedJanuary);
    EXPECT_EQ(s.f_.AuditRowCount(), c.auditRows);
    EXPECT_EQ(s.f_.Server()
                  .Scalar(s.f_.Server().AccountDatabase(),
                          "select count(*) from Department where cDepCode = '99'")
                  .ToLong(),
              c.callerCommits ? 1 : 0);
  }
}

TEST(CheckOverBudget, ARecheckDecidesAfreshFromTheDatabase) {
  Scenario s;
  // Control type 1 with a limit of 1.0: over when January's actual exceeds the budget, 160 against
  // 100.
  s.MoneyRule(1, 1.0, 1);  // over when the actual exceeds the budget
  auto voucher = s.Voucher("150");
  auto control = s.f_.NewControl();

  control->CheckOverBudget(voucher);
  auto line = Scenario::FirstLine(*voucher);
  // An approval verdict is not saved, so the first check posts nothing. The 160 seen at the end
  // comes only from the passing second check.
  ASSERT_EQ(voucher->ControlResult(), 1);
  ASSERT_TRUE(line->IsOver());
  ASSERT_EQ(line->CtrlMode(), 1);

  // Raising January's budget to 1000 makes 160 within it, so the second check passes and posts.
  s.f_.Budget("update BG_BudgetDatas set fPeriod1 = 1000 where cTargetCode = '11210001'");
  control->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1);
  EXPECT_EQ(voucher->ControlResultInfo(), kPassed);
  EXPECT_FALSE(line->IsOver());
  EXPECT_FALSE(line->isOverValue);
  EXPECT_EQ(line->OverValue(), 0);
  // ClearFindings at the start of the second check wiped the first check's opinion, details, over
  // values and target dictionaries. What is left here comes from the second comparison alone.
  EXPECT_EQ(line->AuditOpinion(), "") << "no over-by opinion of the first check";
  EXPECT_EQ(line->BudgetValue(), 1000);
  EXPECT_EQ(line->OverFlag(), 1) << "the approval state is the caller's";
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 1) << "the first check's detail is gone";
  EXPECT_FALSE(line->OverBudgetDetails()->Item(Variant(0))->IsOver());
  EXPECT_EQ(line->FactDatasOfValue()->Count(), 1);
  EXPECT_EQ(line->TargetCodeMoneyItem->Count(), 1);
  EXPECT_EQ(s.StoredJanuary(), 160) << "posted once";
}

// A context checks again by what another writer changed since its last check,
// however much of it the last check read.
TEST(CheckOverBudget, ASecondCheckGoesByWhatChangedSinceTheFirst) {
  struct Case {
    const char* what;
    bool system;  // the change is to the system database, else to the budget database
    const char* sql;
    int16_t result;
  };
  // IsUpdateDatabase is off, so neither check writes. Each change must still show: the read cache
  // and the mCheck* reads last for one check only and are cleared when it ends. Mode 0 blocks, a
  // limit of 1000 passes, a stopped rule yields no budget (3), and a missing period ends blocked.
  const Case cases[] = {
      {"the parameter made rigid", false, "update BG_CtrlRulesDetail set iCtrlMode = 0", 0},
      {"the limit raised", false, "update BG_CtrlRulesDetail set fCtrlPoint = 1000", -1},
      {"the rule stopped", false, "update BG_CtrlRulesMaster set bStartCtrl = 0", 3},
      {"the document date's period removed", true, "delete from KA_period where iId = 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.MoneyRule(1);
    auto control = s.f_.NewControl();
    auto first = s.Voucher("150");
    first->IsUpdateDatabase(false);
    control->CheckOverBudget(first);
    ASSERT_EQ(first->ControlResult(), 1);

    c.system ? s.f_.System(c.sql) : s.f_.Budget(c.sql);
    auto second = s.Voucher("150");
    second->IsUpdateDatabase(false);
    control->CheckOverBudget(second);
    EXPECT_EQ(second->ControlResult(), c.result) << second->ControlResultInfo();
  }
}

TEST(CheckOverBudget, AVerdictOfNoBudgetBroughtInIsNotKept) {
  Scenario s;
  s.MoneyRule(0);
  auto voucher = s.Voucher("50");
  // ClearFindings resets the result to 0 before comparing, so DecideVerdict never sees the 3 the
  // document brought. The 50 line (60 ≤ 100) then passes.
  voucher->ControlResult(3);
  voucher->ControlResultInfo("没有预算");

  s.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1);
  EXPECT_EQ(voucher->ControlResultInfo(), kPassed);
}

// Once a check met a controlled line, the context keeps asking the budget
// database whether the budget is approved, also for audited documents that
// come without marked lines.
TEST(CheckOverBudget, TheControlledLineFlagStaysWithTheContext) {
  Scenario s;
  std::string rule = s.f_.AddRule({.itemCode = "6601"});
  s.f_.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlPoint = 1000});
  // The budget of 6601 is left unapproved, and only a check of a context that has met a controlled
  // line asks about that.
  s.f_.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}, .approved = false});
  s.f_.AddItem("6602", "Office");
  std::string other = s.f_.AddRule({.itemCode = "6602"});
  s.f_.AddParameter(other, {.targetCode = FactTarget(2, 1), .ctrlPoint = 1000});
  s.f_.AddFactFamily({.itemCode = "6602", .actual = {10}, .budget = {100}});
  auto control = s.f_.NewControl();
  auto audited = [] {
    auto voucher = CheckFixture::NewVoucher("NE", "A1", "2026-01-15");
    CheckFixture::AddLine(voucher, "6601", "5");
    voucher->VoucherAudited(true);
    return voucher;
  };

  auto first = audited();
  control->CheckOverBudget(first);
  // An audited document keeps its lines' IsCtrl, which is false here. MarkLines reports no mark,
  // so mHasCtrlLine stays unset.
  EXPECT_EQ(first->ControlResult(), -1) << "no controlled line yet: no approval test";

  auto marked = CheckFixture::NewVoucher("NE", "V2", "2026-01-15");
  CheckFixture::AddLine(marked, "6602", "5");
  // The unaudited V2 has its line marked by MarkLines, and mHasCtrlLine is set for the rest of
  // this control's life.
  control->CheckOverBudget(marked);
  ASSERT_EQ(marked->ControlResult(), -1);

  auto second = audited();
  control->CheckOverBudget(second);
  // The same audited document now meets 6601's unapproved budget. The error is caught, and the
  // document is blocked with its text.
  EXPECT_EQ(second->ControlResult(), 0);
  EXPECT_EQ(second->ControlResultInfo(),
            "给单据填充预算金额和超预算金额时出错:该单据相关的预算数据没有进行审批");
}

TEST(CheckOverBudget, AuthStringWritesEveryElementEscaped) {
  // Key1 is always "Item" and code1 is the item code. Each caliber pair moves up one index, so
  // caliber 1 fills key2 and code2.
  EXPECT_EQ(clsControl::AuthString("6601", "Department", "01", "", "", "", ""),
            "<root><key1>Item</key1><code1>6601</code1><key2>Department</key2><code2>01</code2>"
            "<key3></key3><code3></code3><key4></key4><code4></code4></root>");
  // XmlText::Element escapes &, < and >, but leaves single and double quotes as they are.
  EXPECT_EQ(clsControl::AuthString("A&B", "k1", "<1>", "k2", "c'2", "k3", "c\"3"),
            "<root><key1>Item</key1><code1>A&amp;B</code1><key2>k1</key2><code2>&lt;1&gt;</code2>"
            "<key3>k2</key3><code3>c'2</code3><key4>k3</key4><code4>c\"3</code4></root>");
}

TEST(CheckOverBudget, LineItemTextNamesTheItemOrFails) {
  Scenario s;
  auto control = s.f_.NewControl();
  auto line = std::make_shared<clsVoucherChild>();
  line->itemCode("6601");
  EXPECT_EQ(control->GetLineItemText(line), kItemText);
  line->itemCode("6699");
  // An unknown item raises kObjectNotSet, and the code names the item code in the description.
  try {
    control->GetLineItemText(line);
    ADD_FAILURE() << "no error for an item that does not exist";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kObjectNotSet);
    EXPECT_NE(e.description().find("6699"), std::string::npos);
  }
}

TEST(CheckOverBudget, AllLinesApprovedOnlyWhenEveryLineIs) {
  struct Case {
    std::vector<int16_t> flags;
    bool approved;
  };
  // The loop never runs without lines, so an empty document counts as approved. Any flag other
  // than 2 (approved) makes the answer false, wherever the line stands.
  const std::vector<Case> cases = {
      {{}, true}, {{2}, true}, {{2, 2, 2}, true}, {{2, 1, 2}, false}, {{0}, false}, {{3, 2}, false},
  };
  clsControl control;
  for (const Case& c : cases) {
    auto voucher = CheckFixture::NewVoucher("NE", "V1", "2026-01-15");
    for (int16_t flag : c.flags) CheckFixture::AddLine(voucher, "6601", "1")->OverFlag(flag);
    EXPECT_EQ(control.IsAllLinesApproved(voucher), c.approved) << c.flags.size() << " lines";
  }
}

}  // namespace
}  // namespace corvane
