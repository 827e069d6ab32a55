// End to end: general-ledger documents whose lines take their item and sign
// from the subject mappings. Each case shows a line that must be controlled
// (or a document that must be refused) although the mapping data around it is
// unusual; the verdict and the stored fact data are asserted, over each
// database driver.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Variant.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

const std::string kPassed = "通过";
const std::string kOverWarning = "当前单据超预算";
const std::string kGLDriverPrefix = "给单据填充预算金额和超预算金额时出错（总账）:";

constexpr int16_t kDebit = 0;
constexpr int16_t kCredit = 1;

// One ledger line: account code, direction and amount.
struct LedgerLine {
  std::string code;
  int16_t direction;
  std::string amount;
};

// Account 001 of 2026, general ledger under control. Item 6601 "Travel" has a
// started money rule whose February period amount may not exceed 100
// (warning only); February's stored actual is 50. With `byDepartment` the
// rule, the fact data and the lines carry the department: the ledger's
// Department 01 stands for the budget's BDept D01.
class Ledger {
 public:
  explicit Ledger(test::Driver driver, bool byDepartment = false)
      : byDepartment_(byDepartment), f_(driver) {
    f_.ControlSubsystem("GL");
    f_.AddItem("6601", "Travel");
    f_.AddItem("6699", "Other expenses");
    f_.AddTargetGroup("001", 1, "Money");
    rule_ = f_.AddRule({.itemCode = "6601",
                        .sysIds = {"GL"},
                        .key1 = byDepartment ? "BDept" : "",
                        .name = "Travel"});
    f_.AddParameter(rule_, {.targetCode = FactTarget(2, 1), .ctrlPoint = 100, .ctrlMode = 2});
    f_.AddFactFamily(
        {.itemCode = "6601", .calibers = Budgeted(), .actual = {10, 50}, .budget = {200, 200}});
    if (byDepartment) {
      f_.Account("insert into Department (cDepCode) values ('01')");
      f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
    }
  }

  // A February journal of the given lines, none of them with an item yet.
  std::shared_ptr<clsVoucher> Journal(const std::vector<LedgerLine>& lines) const {
    auto voucher = CheckFixture::NewVoucher("GL", "GL-2", "2026-02-20");
    for (const LedgerLine& wanted : lines) {
      auto line =
          CheckFixture::AddLine(voucher, "", wanted.amount,
                                byDepartment_ ? CaliberPairs{"Department", "01"} : CaliberPairs{});
      line->Code(wanted.code);
      line->Direction(wanted.direction);
    }
    return voucher;
  }

  std::shared_ptr<clsVoucher> Check(const std::vector<LedgerLine>& lines) {
    auto voucher = Journal(lines);
    f_.NewControl()->CheckOverBudget(voucher);
    return voucher;
  }

  // February's stored period amount of Travel.
  double StoredFebruary() const {
    return f_.StoredFact("6601", FactTarget(2, 1), Budgeted(), 2).ToDouble();
  }

  CaliberPairs Budgeted() const {
    return byDepartment_ ? CaliberPairs{"BDept", "D01"} : CaliberPairs{};
  }

  bool byDepartment_;
  CheckFixture f_;
  std::string rule_;
};

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

class CheckOverBudgetLedger : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, CheckOverBudgetLedger, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// Another control account maps the subject's leading code 66 to a greater
// item; only this account's mapping to 6601 may give the line its item.
TEST_P(CheckOverBudgetLedger, MappingsOfOtherControlAccountsNeverApply) {
  Ledger l(GetParam());
  l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
  l.f_.Budget(
      "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup, "
      "cSubjectCode, iCtrlDirection, cCalcOperator) values ('6699', 'another account', '001', "
      "'66', 0, '+')");

  auto voucher = l.Check({{"660101", kDebit, "80"}});

  EXPECT_EQ(LineAt(*voucher, 0)->itemCode(), "6601");
  EXPECT_EQ(voucher->ControlResult(), 2) << voucher->ControlResultInfo();
  EXPECT_EQ(voucher->ControlResultInfo(), kOverWarning);
  EXPECT_EQ(l.StoredFebruary(), 130);
  EXPECT_EQ(l.f_.AuditRowCount(), 1);
}

// Subject 6601 counts debits as they stand and takes credits off: a credit
// line is posted by its own mapping, so the debit after it stays within 100.
TEST_P(CheckOverBudgetLedger, ASubjectMappedInBothDirectionsControlsLinesOfEither) {
  Ledger l(GetParam());
  l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .direction = kDebit});
  l.f_.AddSubjectMapping(
      {.itemCode = "6601", .subjectCode = "6601", .direction = kCredit, .calcOperator = "-"});

  auto voucher = l.Check({{"660101", kCredit, "30"}, {"660102", kDebit, "80"}});

  auto credit = LineAt(*voucher, 0);
  EXPECT_EQ(credit->DefaultCalcOperator(), "-");
  EXPECT_EQ(credit->CalcedFactValue(), "-30");
  EXPECT_EQ(LineAt(*voucher, 1)->CalcedFactValue(), "80");
  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();
  EXPECT_EQ(voucher->ControlResultInfo(), kPassed);
  EXPECT_EQ(l.StoredFebruary(), 100) << "50 - 30 + 80";
  EXPECT_EQ(l.f_.AuditRowCount(), 0);
}

// A sign operator other than "+", "-" or none refuses the document with the
// mapping named, instead of posting the line multiplied by a stray number
// (or not at all) while still comparing it.
TEST_P(CheckOverBudgetLedger, AMappingsSignIsPlusMinusOrNone) {
  struct Case {
    std::string sign;
    int16_t result;
    std::string info;
    double storedFebruary;
  };
  const auto refused = [](const std::string& sign) {
    return kGLDriverPrefix +
           "the subject mapping of subject 6601 (target group 001, direction 0) has the sign "
           "operator \"" +
           sign + "\"; only \"+\", \"-\" or none is allowed";
  };
  const std::vector<Case> cases = {
      {"*", 0, refused("*"), 50}, {"2", 0, refused("2"), 50}, {"+-", 0, refused("+-"), 50},
      {"", 2, kOverWarning, 130}, {" - ", -1, kPassed, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sign '" + c.sign + "'");
    Ledger l(GetParam());
    l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .calcOperator = c.sign});

    auto voucher = l.Check({{"660101", kDebit, "80"}});

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_EQ(voucher->ControlResultInfo(), c.info);
    EXPECT_EQ(l.StoredFebruary(), c.storedFebruary);
    EXPECT_EQ(l.f_.AuditRowCount(), c.result == 2 ? 1 : 0);
  }
}

// Where the budget data holds several master rows that the suite's schema
// allows once (a rule per item and target group, a caliber mapping per
// account and key), the check refuses the document instead of going by
// whichever row comes first.
TEST_P(CheckOverBudgetLedger, SeveralMasterRowsWhereOneIsAllowedRefuseTheDocument) {
  struct Case {
    std::string name;
    bool byDepartment;
    std::function<void(Ledger&)> addRows;
    int16_t result;
    std::string infoStart;  // after the driver's prefix
    double storedFebruary;
  };
  const std::string secondRule =
      "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, bStartCtrl) "
      "values ('R9', '6601', 'Second travel rule', '001', ";
  const std::vector<Case> cases = {
      {"one row each", false, [](Ledger&) {}, 2, "", 130},
      {"one row each, by department", true, [](Ledger&) {}, 2, "", 130},
      {"a second started rule", false,
       [&](Ledger& l) {
         l.f_.Budget(secondRule + "1)");
         l.f_.Budget(
             "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
             "('R9', 'GL', '" +
             l.f_.Server().CtrlAccountId() + "')");
         l.f_.AddParameter("R9", {.targetCode = FactTarget(2, 1), .ctrlPoint = 1000});
       },
       0,
       "向控制规则对象集合中增加对象时出错:BG_CtrlRulesMaster holds more than one rule of item "
       "6601 and target group 001",
       50},
      {"a second rule, not started", false,
       [&](Ledger& l) {
         l.f_.Budget(secondRule + "0)");
         l.f_.AddParameter("R9", {.targetCode = FactTarget(2, 1), .ctrlPoint = 1000});
       },
       0,
       "GetRst:Subquery returned more than 1 value: BG_CtrlRulesMaster holds 2 rules of item "
       "6601 and target group 001, where one is allowed",
       50},
      {"a second mapping of the caliber key", true,
       [](Ledger& l) {
         l.f_.AddCaliberMapping("department", "BDept", {{"01", "D99"}});
       },
       0,
       "Subquery returned more than 1 value: BG_CtrlContradistinguish_Master holds 2 mappings "
       "of archive key Department for the control account, where one is allowed",
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ledger l(GetParam(), c.byDepartment);
    l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
    c.addRows(l);

    auto voucher = l.Check({{"660101", kDebit, "80"}});

    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    if (c.result == 0) {
      EXPECT_EQ(voucher->ControlResultInfo().rfind(kGLDriverPrefix + c.infoStart, 0), 0u)
          << voucher->ControlResultInfo();
    }
    EXPECT_EQ(l.StoredFebruary(), c.storedFebruary);
    EXPECT_EQ(l.f_.AuditRowCount(), c.result == 2 ? 1 : 0);
  }
}

// Subject 6601 maps debits to Travel and credits to the greater item 6699,
// which has a rule of its own (February: 50 stored, up to 100). Each line
// takes the item of its own direction and is controlled by that item's rule.
TEST_P(CheckOverBudgetLedger, EachDirectionTakesTheItemItsMappingNames) {
  Ledger l(GetParam());
  std::string other = l.f_.AddRule({.itemCode = "6699", .sysIds = {"GL"}, .name = "Other"});
  l.f_.AddParameter(other, {.targetCode = FactTarget(2, 1), .ctrlPoint = 100, .ctrlMode = 2});
  l.f_.AddFactFamily({.itemCode = "6699", .actual = {10, 50}, .budget = {200, 200}});
  l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .direction = kDebit});
  l.f_.AddSubjectMapping({.itemCode = "6699", .subjectCode = "6601", .direction = kCredit});

  auto voucher = l.Check({{"660101", kDebit, "80"}, {"660102", kCredit, "70"}});

  EXPECT_EQ(LineAt(*voucher, 0)->itemCode(), "6601");
  EXPECT_EQ(LineAt(*voucher, 1)->itemCode(), "6699");
  EXPECT_EQ(voucher->ControlResult(), 2) << voucher->ControlResultInfo();
  EXPECT_TRUE(LineAt(*voucher, 0)->IsOver());
  EXPECT_TRUE(LineAt(*voucher, 1)->IsOver());
  EXPECT_EQ(l.StoredFebruary(), 130);
  EXPECT_EQ(l.f_.StoredFact("6699", FactTarget(2, 1), {}, 2).ToDouble(), 120);
}

// Another control account enables a rigid rule of Travel's second money group
// (February: 50 stored, up to 10) for the ledger; this account maps the
// subject in that group too but has not enabled the rule, so only the
// warning rule of group 001 controls the line.
TEST_P(CheckOverBudgetLedger, RulesEnabledInOtherControlAccountsNeverApply) {
  Ledger l(GetParam());
  l.f_.AddTargetGroup("002", 1, "Money 2");
  std::string foreign =
      l.f_.AddRule({.itemCode = "6601", .targetGroup = "002", .sysIds = {}, .name = "Foreign"});
  l.f_.Budget("insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values ('" +
              foreign + "', 'GL', 'another account')");
  l.f_.AddParameter(foreign, {.targetCode = FactTarget(2, 1, "002"), .ctrlPoint = 10});
  l.f_.AddFactFamily(
      {.itemCode = "6601", .targetGroup = "002", .actual = {10, 50}, .budget = {200, 200}});
  l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
  l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .targetGroup = "002"});

  auto voucher = l.Check({{"660101", kDebit, "80"}});

  EXPECT_EQ(voucher->ControlResult(), 2) << voucher->ControlResultInfo();
  EXPECT_EQ(voucher->ControlResultInfo(), kOverWarning);
  EXPECT_EQ(l.StoredFebruary(), 130);
  EXPECT_EQ(l.f_.StoredFact("6601", FactTarget(2, 1, "002"), {}, 2).ToDouble(), 50);
}

// A mapping row of subject 6601 whose direction is Null (the column allows it)
// counts as a debit mapping, as its rule relation does: a debit line of 150
// takes Travel and needs approval (50 + 150 against 100), a credit line is
// mapped by nothing and passes without an item.
TEST_P(CheckOverBudgetLedger, AMappingWithoutDirectionMapsDebitLines) {
  struct Case {
    std::string name;
    int16_t direction;
    std::string itemCode;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {"debit", kDebit, "6601", 1},
      {"credit", kCredit, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ledger l(GetParam());
    l.f_.Budget("update BG_CtrlRulesDetail set iCtrlMode = 1");
    l.f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
    l.f_.Budget("update BG_SubjectContradistinguish_Master set iCtrlDirection = null");

    auto voucher = l.Check({{"660101", c.direction, "150"}});

    EXPECT_EQ(LineAt(*voucher, 0)->itemCode(), c.itemCode);
    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    EXPECT_EQ(l.StoredFebruary(), 50) << "neither posted";
  }
}

}  // namespace
}  // namespace corvane
