// End to end: a general-ledger journal through approval, over each database
// driver. Its line takes the item from the subject mapping and the budget's
// caliber from the ledger's department, mapped again at every step.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Variant.h"
#include "tests/ApprovalScenario.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"

namespace corvane {
namespace {

using test::ApprovalScenario;
using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

const CaliberPairs kBudgetDepartment{"BDept", "D01"};
const std::string kAgreed = ApprovalScenario::Opinion("1", "Agreed", "");

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

// The sixteen user-defined caliber fields a ledger line carries, empty.
std::string EmptyUserFields() {
  std::string fields;
  for (int i = 1; i <= 16; ++i) fields += "<cdefine" + std::to_string(i) + "/>";
  return "<cdefine>" + fields + "</cdefine>";
}

// Account 001 of 2026 with the general ledger under control. Subject 6601 is
// item 6601 "Travel", whose rule reads the budget's caliber BDept; the
// ledger's Department 01 stands for BDept D01. February's period amount may
// exceed 100 only with approval; its stored actual is 50. Boss may approve
// 1000 over budget, Clerk nothing.
class LedgerApproval : public ::testing::TestWithParam<test::Driver> {
 protected:
  LedgerApproval() : f_(GetParam()) {
    f_.ControlSubsystem("GL");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddArchive("BDept", "Budget department", {{"D01", "Sales"}});
    const std::string rule =
        f_.AddRule({.itemCode = "6601", .sysIds = {"GL"}, .key1 = "BDept", .name = "Travel"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlPoint = 100, .ctrlMode = 1});
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = kBudgetDepartment,
                      .actual = {10, 50},
                      .budget = {200, 200}});
    f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
    f_.Account("insert into Department (cDepCode) values ('01')");
    f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
    f_.System(
        "insert into KA_User (cUser_Id, cUser_Name) values ('boss', 'Boss'), ('clerk', 'Clerk')");
    f_.Budget(
        "insert into BG_MoneyAuth (cItemCode, cUserCode, bIsGroup, fMoney) values "
        "('6601', 'boss', 0, 1000)");
  }

  // A February journal of 80 on subject 660101 by the ledger's Department
  // 01, checked (it needs approval) and kept waiting in the ledger's table.
  std::shared_ptr<clsVoucher> Waiting(const std::string& pkid) {
    auto journal = CheckFixture::NewVoucher("GL", pkid, "2026-02-20");
    auto line = CheckFixture::AddLine(journal, "", "80", {"Department", "01"});
    line->Code("660101");
    line->CaliberCDefineXml(EmptyUserFields());
    f_.NewControl()->CheckOverBudget(journal);
    EXPECT_EQ(journal->ControlResult(), 1) << journal->ControlResultInfo();
    journal->OverFlag(1);
    ApprovalScenario::Hold(f_, journal);
    return journal;
  }

  std::shared_ptr<clsControl> Approver(const std::string& user) {
    std::shared_ptr<clsControl> control = f_.NewControl();
    control->InitOverBudget(user, "2026-02-28");
    return control;
  }

  std::string Flag(const std::string& pkid) {
    return f_.Server()
        .Scalar(f_.Server().AccountDatabase(),
                "select iOverFlag from W7_OverVoucher where cPKID = '" + pkid + "'")
        .ToString();
  }

  double February() const {
    return f_.StoredFact("6601", FactTarget(2, 1), kBudgetDepartment, 2).ToDouble();
  }

  CheckFixture f_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, LedgerApproval, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// The ledger's id in either letter case takes the ledger's course: the line
// is shown with the budget's caliber, a clerk without money authority is
// refused, the approval posts the journal once and taking it back takes the
// posting off again.
TEST_P(LedgerApproval, ApprovesAndTakesBackAJournalByEitherCaseOfItsId) {
  Waiting("GL-1");
  for (const char* sysID : {"GL", "gl"}) {
    SCOPED_TRACE(sysID);
    auto boss = Approver("boss");
    std::shared_ptr<clsVoucher> shown = boss->GetVoucherByPKID("GL-1", sysID);
    ASSERT_NE(shown, nullptr) << boss->ShareString();
    auto line = LineAt(*shown, 0);
    EXPECT_EQ(line->itemCode(), "6601");
    EXPECT_EQ(line->CaliberKey1(), "BDept");
    EXPECT_EQ(line->caliberCode1(), "D01");
    EXPECT_EQ(line->CaliberName1(), "Sales");
    EXPECT_TRUE(line->IsOver());
    EXPECT_EQ(line->UsedValue(), 50) << "the stored actual before the journal";

    auto clerk = Approver("clerk");
    EXPECT_FALSE(clerk->DoOverAudit("GL-1", kAgreed, sysID));
    EXPECT_EQ(clerk->ShareString(), "没有分录1的超预算金额权限\r\n");
    EXPECT_EQ(February(), 50);
    EXPECT_EQ(Flag("GL-1"), "1");

    ASSERT_TRUE(boss->DoOverAudit("GL-1", kAgreed, sysID)) << boss->ShareString();
    EXPECT_EQ(February(), 130);
    EXPECT_EQ(Flag("GL-1"), "2");

    ASSERT_TRUE(boss->DoOverUnAudit("GL-1", sysID)) << boss->ShareString();
    EXPECT_EQ(February(), 50);
    EXPECT_EQ(Flag("GL-1"), "1");
  }
}

}  // namespace
}  // namespace corvane
