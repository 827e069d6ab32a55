// Documents read from their XML and written back out, through a check on the
// fixture databases: what the loader makes of a line decides whether it is
// controlled, and what the check stores must be XML that reads back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/XmlDocument.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CheckFixture;
using test::FactTarget;

// Travel (6601) of expense claims (NE): February's period amount may not
// exceed 160 (in the given control mode); 50 of February's budget of 200 is
// used.
class TravelCap {
 public:
  explicit TravelCap(int16_t mode) {
    f_.ControlSubsystem("NE");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    const std::string rule = f_.AddRule({.itemCode = "6601", .name = "Travel"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlPoint = 160, .ctrlMode = mode});
    f_.AddFactFamily({.itemCode = "6601", .actual = {100, 50}, .budget = {200, 200}});
  }

  // February's stored period amount.
  double StoredFebruary() const {
    return f_.StoredFact("6601", FactTarget(2, 1), {}, 2).ToDouble();
  }

  CheckFixture f_;
};

// A February claim with one Travel line whose elements after the amount are
// `flags`.
std::string ClaimXml(const std::string& amount, const std::string& flags) {
  return "<Voucher><PKID>CLAIM-1</PKID><ControlObject>NE</ControlObject>"
         "<VoucherDate>2026-02-10</VoucherDate><VoucherChilds><VoucherChild><RowID>1</RowID>"
         "<ItemCode>6601</ItemCode><cdefine/><FactValue>" +
         amount + "</FactValue>" + flags + "</VoucherChild></VoucherChilds></Voucher>";
}

TEST(VoucherXmlThroughACheck, ALineIsControlledUnlessItsXmlSaysOtherwise) {
  struct Case {
    const char* flags;
    int16_t result;
    double storedFebruary;
  };
  const std::vector<Case> cases = {
      {"", 0, 50},
      {"<IsCtrlMoney> 1 </IsCtrlMoney>", 0, 50},
      {"<IsCtrlMoney>\n  1\n</IsCtrlMoney><IsCtrlQuantity>0</IsCtrlQuantity>", 0, 50},
      // Said so: no record is admitted for the line's money, so no budget.
      {"<IsCtrlMoney>0</IsCtrlMoney>", 3, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TravelCap cap(0);
    auto voucher = std::make_shared<clsVoucher>();
    ASSERT_TRUE(voucher->LoadXml(ClaimXml("150", c.flags)));

    cap.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    EXPECT_EQ(cap.StoredFebruary(), c.storedFebruary);
  }
}

TEST(VoucherXmlThroughACheck, AnAuditedFlagWrittenAs1IsReadAsAudited) {
  // An audited document compares only the lines that come marked: the
  // unmarked line over the cap passes.
  TravelCap cap(0);
  auto voucher = std::make_shared<clsVoucher>();
  ASSERT_TRUE(voucher->LoadXml(ClaimXml("150", "")));
  voucher->VoucherAudited(true);
  auto reread = std::make_shared<clsVoucher>();
  ASSERT_TRUE(reread->LoadXml(voucher->GetXml()));
  ASSERT_TRUE(reread->VoucherAudited());

  cap.f_.NewControl()->CheckOverBudget(reread);

  EXPECT_EQ(reread->ControlResult(), -1) << "the line came unmarked";
  EXPECT_EQ(cap.StoredFebruary(), 200) << "posted, not compared";
}

TEST(VoucherXmlThroughACheck, AuditInformationXmlCannotCarryBlocksAndWritesNothing) {
  TravelCap cap(2);  // a warning: fact data and audit information are written
  auto voucher = std::make_shared<clsVoucher>();
  ASSERT_TRUE(voucher->LoadXml(ClaimXml("150", "")));
  voucher->VoucherChilds()->Item(Variant(0))->Summary("bell\x07");

  cap.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 0);
  EXPECT_NE(voucher->ControlResultInfo().find("the value of <Summary> holds a character XML "
                                              "cannot carry"),
            std::string::npos)
      << voucher->ControlResultInfo();
  EXPECT_EQ(cap.f_.AuditRowCount(), 0) << "no malformed audit information is stored";
  EXPECT_EQ(cap.StoredFebruary(), 50) << "the write-back went with it";
}

TEST(VoucherXmlThroughACheck, StoredAuditInformationIsXmlWithPlainNumbers) {
  TravelCap cap(2);
  auto voucher = std::make_shared<clsVoucher>();
  ASSERT_TRUE(voucher->LoadXml(ClaimXml("9E+14", "")));
  voucher->Summary("Fair & <expo>");

  cap.f_.NewControl()->CheckOverBudget(voucher);

  ASSERT_EQ(voucher->ControlResult(), 2) << voucher->ControlResultInfo();
  const std::string stored = cap.f_.StoredAuditInfo("NE", "CLAIM-1");
  xml::XmlDocument parsed;
  ASSERT_TRUE(parsed.LoadXml(stored)) << parsed.ParseError();
  EXPECT_EQ(parsed.SelectSingleNode("//VoucherChildValue").Text(), "900000000000000");
  EXPECT_EQ(parsed.SelectSingleNode("//VirtualFactValue").Text(), "900000000000050");
  EXPECT_EQ(stored.find("E+"), std::string::npos) << stored;
}

}  // namespace
}  // namespace corvane
