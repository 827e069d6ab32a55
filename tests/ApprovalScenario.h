#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/CheckFixture.h"

namespace corvane {
class clsControl;
class clsVoucher;
}  // namespace corvane

namespace corvane::test {

// Account 001 of 2026 with expense claims (NE) under control: Travel (6601)
// by Sales, opening actual 1000, January 100 and February 50 against budgets
// of 200, and an approval rule that caps February's period amount at 160. A claim is checked and,
// when it needs approval, kept waiting in the NE plug-in's table (W7_OverVoucher), as the subsystem
// does. Users: boss (Boss, money authority 1000 for 6601) and clerk (Clerk, none).
//
// The component reaches the server through the driver given; the budget database is named
// as `budgetName` says.
//
//   ApprovalScenario a;
//   a.Waiting("C1", {"150"});              // 200 against 160: over by 40
//   auto control = a.Approver("boss");     // InitOverBudget("boss", "2026-02-28")
//   control->DoOverAudit("C1", a.Opinion("1", "Agreed", ""), "NE");
class ApprovalScenario {
 public:
  explicit ApprovalScenario(Driver driver = Driver::Embedded,
                            BudgetName budgetName = BudgetName::Suite);

  CheckFixture& Fixture() { return f_; }
  const std::string& RuleId() const { return rule_; }

  void MoneyAuthority(const std::string& user, double money, const std::string& item = "6601");
  // A February claim of Sales with one line per amount, checked.
  std::shared_ptr<clsVoucher> Checked(const std::string& pkid,
                                      const std::vector<std::string>& amounts,
                                      const std::string& date = "2026-02-10");
  // The same, then kept waiting for approval (the document's OverFlag 1).
  std::shared_ptr<clsVoucher> Waiting(const std::string& pkid,
                                      const std::vector<std::string>& amounts,
                                      const std::string& date = "2026-02-10");
  // Stores a document in the plug-in's table with its OverFlag.
  void Hold(const std::shared_ptr<clsVoucher>& voucher);
  // The same on the server of any fixture (the table of the document's subsystem).
  static void Hold(CheckFixture& f, const std::shared_ptr<clsVoucher>& voucher);

  // The notices of a decision on Travel (6601) go to user clerk, written by the suite's own
  // message centre into the system database's outbox (after the decision's commit).
  void SendNoticesToTheOutbox();

  // A context on the fixture's account connection with InitOverBudget done.
  std::shared_ptr<clsControl> Approver(const std::string& user,
                                       const std::string& loginDate = "2026-02-28");
  // AuditOpinionXml with one line.
  static std::string Opinion(const std::string& rowId, const std::string& opinion,
                             const std::string& remark);

  // Stored state: February of the Travel family (kind 2 period amount, 3
  // cumulative, 4 closing) and the plug-in's row of a document.
  double February(int kind = 2) const;
  std::string Row(const std::string& pkid, const std::string& column);

 private:
  CheckFixture f_;
  std::string rule_;
};

}  // namespace corvane::test
