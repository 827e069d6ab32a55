#include "tests/ApprovalScenario.h"

#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "suite/MessageCenter.h"

namespace corvane::test {
namespace {

const CaliberPairs kSales{"Department", "01"};

}  // namespace

ApprovalScenario::ApprovalScenario(Driver driver, BudgetName budgetName) : f_(driver, budgetName) {
  f_.ControlSubsystem("NE");
  f_.AddItem("6601", "Travel");
  f_.AddTargetGroup("001", 1, "Money");
  f_.AddArchive("Department", "Department", {{"01", "Sales"}});
  f_.AddFactFamily({.itemCode = "6601",
                    .calibers = kSales,
                    .actual = {100, 50},
                    .openingActual = 1000,
                    .budget = {200, 200},
                    .openingBudget = 1000});
  rule_ = f_.AddRule({.itemCode = "6601", .key1 = "Department", .name = "Travel"});
  f_.AddParameter(rule_, {.targetCode = FactTarget(2, 1), .ctrlPoint = 160, .ctrlMode = 1});
  // The opening actual of the year is the general ledger's, as stored (1000).
  f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .ctrlDataType = 1});
  f_.GLPlugin()->On("GetFactData", [](std::vector<Variant>&) {
    return Variant(
        "<DataTable><Period1><FactValue TargetCode='1211'>1000</FactValue></Period1>"
        "</DataTable>");
  });
  f_.System(
      "insert into KA_User (cUser_Id, cUser_Name) values ('boss', 'Boss'), ('clerk', 'Clerk')");
  MoneyAuthority("boss", 1000);
}

void ApprovalScenario::MoneyAuthority(const std::string& user, double money,
                                      const std::string& item) {
  f_.Budget("insert into BG_MoneyAuth (cItemCode, cUserCode, bIsGroup, fMoney) values (" +
            SqlText::Quote(item) + ", " + SqlText::Quote(user) + ", 0, " + NumberText(money) + ")");
}

std::shared_ptr<clsVoucher> ApprovalScenario::Checked(const std::string& pkid,
                                                      const std::vector<std::string>& amounts,
                                                      const std::string& date) {
  auto voucher = CheckFixture::NewVoucher("NE", pkid, date);
  for (const std::string& amount : amounts) CheckFixture::AddLine(voucher, "6601", amount, kSales);
  f_.NewControl()->CheckOverBudget(voucher);
  return voucher;
}

std::shared_ptr<clsVoucher> ApprovalScenario::Waiting(const std::string& pkid,
                                                      const std::vector<std::string>& amounts,
                                                      const std::string& date) {
  std::shared_ptr<clsVoucher> voucher = Checked(pkid, amounts, date);
  voucher->OverFlag(1);
  Hold(voucher);
  return voucher;
}

void ApprovalScenario::Hold(const std::shared_ptr<clsVoucher>& voucher) { Hold(f_, voucher); }

void ApprovalScenario::SendNoticesToTheOutbox() {
  f_.Budget(
      "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo) "
      "values ('6601', 'clerk', 1, 'Travel claim decided')");
  const std::string outbox = f_.Server().ConnectionString(f_.Server().SystemDatabase());
  Registry::Instance().Register(clsControl::kMessageCenterProgId,
                                [outbox] { return std::make_shared<MessageCenter>(outbox); });
}

void ApprovalScenario::Hold(CheckFixture& f, const std::shared_ptr<clsVoucher>& voucher) {
  // The document XML writes the audited flag as "1" but reads only "True" back.
  const std::string xml =
      text::Replace(voucher->GetXml(), "<VoucherAudited>1<", "<VoucherAudited>True<");
  f.Account("insert into W7_OverVoucher (cSysID, cPKID, cVoucherXml, iOverFlag) values (" +
            SqlText::Quote(voucher->ControlObject()) + ", " + SqlText::Quote(voucher->PKID()) +
            ", " + SqlText::Quote(xml) + ", " + std::to_string(voucher->OverFlag()) + ")");
}

std::shared_ptr<clsControl> ApprovalScenario::Approver(const std::string& user,
                                                       const std::string& loginDate) {
  std::shared_ptr<clsControl> control = f_.NewControl();
  control->InitOverBudget(user, loginDate);
  return control;
}

std::string ApprovalScenario::Opinion(const std::string& rowId, const std::string& opinion,
                                      const std::string& remark) {
  return "<Opinions><Line><RowID>" + rowId + "</RowID><AuditOpinion>" + opinion +
         "</AuditOpinion><AuditRemark>" + remark + "</AuditRemark></Line></Opinions>";
}

double ApprovalScenario::February(int kind) const {
  return f_.StoredFact("6601", FactTarget(kind, 1), kSales, 2).ToDouble();
}

std::string ApprovalScenario::Row(const std::string& pkid, const std::string& column) {
  Variant value = f_.Server().Scalar(
      f_.Server().AccountDatabase(),
      "select " + column + " from W7_OverVoucher where cPKID = " + SqlText::Quote(pkid));
  return value.IsEmpty() ? "(no row)" : value.ToString();
}

}  // namespace corvane::test
