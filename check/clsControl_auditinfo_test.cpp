// The stored over-budget audit information: its text and its row.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/clsControl.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CheckFixture;

// The apostrophe in the PKID exercises SQL escaping, and the ampersand in the code exercises XML
// escaping.
std::shared_ptr<clsVoucher> Document() {
  auto voucher = CheckFixture::NewVoucher("NE", "P'1", "2026-01-15");
  voucher->VoucherType("T");
  voucher->VoucherFlag("F");
  voucher->VoucherCode("C&1");
  return voucher;
}

// RowID and DisplayRowID get the same value, and the line is appended to the document's lines.
std::shared_ptr<clsVoucherChild> Line(clsVoucher& voucher, const std::string& displayRowID) {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID(displayRowID);
  line->DisplayRowID(displayRowID);
  line->IsCtrl(true);
  voucher.VoucherChilds()->Add(line);
  return line;
}

// A money detail compared by amount (control type 2).
std::shared_ptr<clsOverBudgetDetail> MoneyDetail(clsVoucherChild& line, int16_t sequence) {
  // Fields not set here keep their defaults, so CtrlBase, CtrlDirection and VirtualFactValue
  // appear as 0. Group type "1" puts the used value before the budget.
  auto d = std::make_shared<clsOverBudgetDetail>();
  d->SequenceNum(sequence);
  d->RuleName("Cap");
  d->Note("n<1>");
  d->itemCode("6601");
  d->ItemName("Travel");
  d->CaliberKeyName1("部门");
  d->CaliberCodeName1("销售部");
  d->BudgetValue(1000);
  d->UsedFactValue(1250.5);
  d->VoucherChildValue(250.5);
  d->OverBudgetValue(250.5);
  d->OverCtrlValue(-12);
  d->Summary("Taxi & train");
  d->CaliberKey1("Department");
  d->caliberCode1("01");
  d->CtrlPointValue("1000");
  d->IsOver(true);
  d->OverColor("red");
  d->OverMessage("over");
  d->TargetCode("12210001");
  d->TargetGroupName("(001)Money");
  d->TargetGroupType("1");
  d->TargetName("Amount");
  d->targetType("2");
  d->VoucherChildRowID(1);
  d->CtrlMode(1);
  d->CtrlType(2);
  line.OverBudgetDetails()->AddItem(d);
  return d;
}

TEST(AuditInfoXml, OneDetailInFull) {
  auto voucher = Document();
  MoneyDetail(*Line(*voucher, "1"), 1);

  // The ampersand and angle brackets are escaped, while the apostrophe in the PKID is left as it
  // is.
  EXPECT_EQ(
      clsControl::AuditInfoXml(voucher),
      "<Voucher><PKID>P'1</PKID><ControlObject>NE</ControlObject><VoucherType>T</VoucherType>"
      "<VoucherFlag>F</VoucherFlag><VoucherCode>C&amp;1</VoucherCode>"
      "<VoucherDate>2026-01-15</VoucherDate><VoucherChilds><VoucherChildOverDetails><Detail>"
      "<iSequenceNum>1</iSequenceNum><DisplayRowID>1</DisplayRowID><AuditOpinion></AuditOpinion>"
      "<AuditRemark></AuditRemark><RuleName>Cap</RuleName><Note>n&lt;1&gt;</Note>"
      "<ItemCode>6601</ItemCode><ItemName>Travel</ItemName><CaliberKeyName1>部门</CaliberKeyName1>"
      "<CaliberCodeName1>销售部</CaliberCodeName1><CaliberKeyName2></CaliberKeyName2>"
      "<CaliberCodeName2></CaliberCodeName2><CaliberKeyName3></CaliberKeyName3>"
      "<CaliberCodeName3></CaliberCodeName3><UsedFactValue>1250.5</UsedFactValue>"
      "<BudgetValue>1000</BudgetValue><VoucherChildValue>250.5</VoucherChildValue>"
      "<OverBudgetValue>250.5</OverBudgetValue><OverCtrlValue>-12</OverCtrlValue>"
      "<SubjectName></SubjectName><Summary>Taxi &amp; train</Summary>"
      "<CaliberKey1>Department</CaliberKey1><CaliberKey2></CaliberKey2><CaliberKey3></CaliberKey3>"
      "<CaliberCode1>01</CaliberCode1><CaliberCode2></CaliberCode2><CaliberCode3></CaliberCode3>"
      "<CtrlBase>0</CtrlBase><CtrlPoint>1000</CtrlPoint><CtrlPointValue>1000</CtrlPointValue>"
      "<SubjectCode></SubjectCode><VirtualFactValue>0</VirtualFactValue><IsOver>True</IsOver>"
      "<IsOverSub>False</IsOverSub><OverColor>red</OverColor><OverMessage>over</OverMessage>"
      "<TargetCode>12210001</TargetCode><TargetGroupName>(001)Money</TargetGroupName>"
      "<TargetGroupType>1</TargetGroupType><TargetName>Amount</TargetName>"
      "<TargetType>2</TargetType><OverFlag>2</OverFlag><IsCtrl>True</IsCtrl>"
      "<IsUpdateFactData>False</IsUpdateFactData><Remark1></Remark1><Remark2></Remark2>"
      "<IsCtrlMoney>True</IsCtrlMoney><IsCtrlQuantity>False</IsCtrlQuantity>"
      "<CtrlDirection>0</CtrlDirection><VoucherChildRowID>1</VoucherChildRowID>"
      "<CtrlMode>1</CtrlMode><CtrlType>2</CtrlType><OverBudgetValue>250.5</OverBudgetValue>"
      "<OverCtrlValue>-12</OverCtrlValue></Detail></VoucherChildOverDetails></VoucherChilds>"
      "</Voucher>");
}

TEST(AuditInfoXml, EveryLineAndDetailInOrder) {
  auto empty = Document();
  // A document without lines still gets an empty VoucherChilds element.
  EXPECT_NE(clsControl::AuditInfoXml(empty).find("<VoucherChilds></VoucherChilds></Voucher>"),
            std::string::npos);

  auto voucher = Document();
  auto first = Line(*voucher, "1");
  auto ratioDetail = MoneyDetail(*first, 1);
  // Switching to control type 1 moves the rates into place of the early over values.
  ratioDetail->CtrlType(1);  // a ratio of the budget
  ratioDetail->CtrlPoint("1.25");
  MoneyDetail(*first, 2)->TargetGroupType("2");
  Line(*voucher, "2");
  MoneyDetail(*Line(*voucher, "3"), 1)->Note("third");

  const std::string xml = clsControl::AuditInfoXml(voucher);

  const size_t one = xml.find("<iSequenceNum>1</iSequenceNum>");
  const size_t two = xml.find("<iSequenceNum>2</iSequenceNum>");
  // The detail on line "3" is numbered 3, which shows that numbering continues across lines.
  const size_t three = xml.find("<iSequenceNum>3</iSequenceNum><DisplayRowID>3</DisplayRowID>");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(three, std::string::npos) << "numbered through the document";
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_NE(xml.find("</Detail></VoucherChildOverDetails><VoucherChildOverDetails>"
                     "</VoucherChildOverDetails><VoucherChildOverDetails><Detail>"),
            std::string::npos)
      << "a line without details";

  const std::string ratio = xml.substr(one, two - one);
  // The expected 25.05% equals OverBudgetValue 250.5 divided by BudgetValue 1000.
  EXPECT_NE(ratio.find("<VoucherChildValue>250.5</VoucherChildValue><OverBudgetRate>25.05%"
                       "</OverBudgetRate><OverCtrlRate>"),
            std::string::npos)
      << ratio;
  // Even a ratio detail ends with the over values.
  EXPECT_NE(ratio.find("<CtrlType>1</CtrlType><OverBudgetValue>250.5</OverBudgetValue>"),
            std::string::npos);
  const std::string quantity = xml.substr(two, three - two);
  EXPECT_NE(quantity.find("<BudgetValue>1000</BudgetValue><UsedFactValue>1250.5</UsedFactValue>"),
            std::string::npos)
      << "quantity: budget first";
}

TEST(AuditInfoXml, NumbersArePlainDecimalTextAlsoWhenLarge) {
  auto voucher = Document();
  auto detail = MoneyDetail(*Line(*voucher, "1"), 1);
  detail->BudgetValue(1e15);
  detail->UsedFactValue(2.5e-7);
  detail->VoucherChildValue(3e15);
  detail->VirtualFactValue(3e15);
  detail->OverBudgetValue(2e15);
  detail->OverCtrlValue(-1e20);
  // Exponent text in the control point is rewritten like the numeric values.
  detail->CtrlPointValue("1.1E+15");

  const std::string xml = clsControl::AuditInfoXml(voucher);

  for (const char* element :
       {"<BudgetValue>1000000000000000</BudgetValue>", "<UsedFactValue>0.00000025</UsedFactValue>",
        "<VoucherChildValue>3000000000000000</VoucherChildValue>",
        "<VirtualFactValue>3000000000000000</VirtualFactValue>",
        "<OverBudgetValue>2000000000000000</OverBudgetValue>",
        "<OverCtrlValue>-100000000000000000000</OverCtrlValue>",
        "<CtrlPoint>1100000000000000</CtrlPoint>",
        "<CtrlPointValue>1100000000000000</CtrlPointValue>"}) {
    EXPECT_NE(xml.find(element), std::string::npos) << element;
  }
  // No value may fall back to exponent notation.
  EXPECT_EQ(xml.find("E+"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("E-"), std::string::npos) << xml;
}

class SaveCtrlAuditInfoTest : public ::testing::Test {
 protected:
  std::string Stored(const std::string& pkid) const { return f_.StoredAuditInfo("NE", pkid); }

  CheckFixture f_;
  // Declared after f_, so it is built from an already constructed fixture.
  std::shared_ptr<clsControl> control_ = f_.NewControl();
};

TEST_F(SaveCtrlAuditInfoTest, ReplacesTheDocumentsRow) {
  auto other = CheckFixture::NewVoucher("NE", "OTHER", "2026-01-15");
  // A second document's row shows that the delete removes only the matching PKID.
  control_->SaveCtrlAuditInfo(other);
  auto voucher = Document();
  auto detail = MoneyDetail(*Line(*voucher, "1"), 1);
  detail->Summary("it's & <more>");

  control_->SaveCtrlAuditInfo(voucher);
  // The stored text is the built XML plus the trailing space from the insert.
  EXPECT_EQ(Stored("P'1"), clsControl::AuditInfoXml(voucher) + " ");
  EXPECT_NE(Stored("P'1").find("<Summary>it's &amp; &lt;more&gt;</Summary>"), std::string::npos);

  detail->Summary("second");
  control_->SaveCtrlAuditInfo(voucher);
  EXPECT_EQ(Stored("P'1"), clsControl::AuditInfoXml(voucher) + " ");
  // Saving the same document again replaces its row instead of adding one.
  EXPECT_EQ(f_.AuditRowCount(), 2) << "one row per document";
  EXPECT_NE(Stored("OTHER"), "");
}

TEST_F(SaveCtrlAuditInfoTest, AFailedInsertKeepsTheStoredRow) {
  auto voucher = Document();
  control_->SaveCtrlAuditInfo(voucher);
  const std::string before = Stored("P'1");
  // The trigger aborts every insert. The delete that ran before it is rolled back with the
  // transaction, so the earlier row stays.
  f_.Budget(
      "create trigger refuse before insert on BG_CtrlAuditInfo begin "
      "select raise(abort, 'refused'); end");
  MoneyDetail(*Line(*voucher, "1"), 1);

  EXPECT_THROW(control_->SaveCtrlAuditInfo(voucher), Error);

  // The row still holds the XML of the earlier save, without the detail added afterwards.
  EXPECT_EQ(Stored("P'1"), before);
}

}  // namespace
}  // namespace corvane
