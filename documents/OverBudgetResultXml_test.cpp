#include "documents/OverBudgetResultXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

std::shared_ptr<clsVoucher> Header() {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->PKID("V-001");
  voucher->ControlObject("ne");
  voucher->VoucherType("报销单");
  voucher->VoucherFlag("F");
  voucher->VoucherCode("0001");
  voucher->VoucherDate("2026-3-5 10:30");
  voucher->Summary("出差");
  voucher->VoucherAudited(true);
  voucher->OverFlag(1);
  voucher->ControlResult(1);
  voucher->ControlResultInfo("需要审批");
  voucher->Remark1(" r1 ");
  return voucher;
}

std::shared_ptr<clsVoucherChild> Line(const std::string& rowId) {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID(rowId);
  return line;
}

// An amount rule over its budget and its control value, without a summary of
// its own.
std::shared_ptr<clsOverBudgetDetail> AmountDetail() {
  auto d = std::make_shared<clsOverBudgetDetail>();
  d->SequenceNum(1);
  d->RowID("2");
  d->RuleName("差旅费控制");
  d->Note("月度");
  d->itemCode("6601");
  d->ItemName("差旅费");
  d->CaliberKey1("Department");
  d->CaliberKeyName1("部门");
  d->caliberCode1("D01");
  d->CaliberCodeName1("销售部");
  d->BudgetValue(1000);
  d->CtrlBase(1);
  d->CtrlMode(1);
  d->CtrlType(2);
  d->CtrlPointValue("1100");
  d->UsedFactValue(300.5);
  d->subjectCode("6601");
  d->SubjectName("差旅费科目");
  d->Summary("   ");
  d->VoucherChildValue(900);
  d->VirtualFactValue(1200.5);
  d->OverBudgetValue(200.5);
  d->OverCtrlValue(100.5);
  d->IsOver(true);
  d->OverColor("red");
  d->OverMessage("超预算");
  d->TargetCode("02100001");
  d->TargetGroupName("金额");
  d->TargetGroupType("1");
  d->TargetName("发生额");
  return d;
}

// A ratio rule (control value 80% of the budget) under its budget, not under
// control, with an approval of its own and a summary holding markup.
std::shared_ptr<clsOverBudgetDetail> RatioDetail() {
  auto d = std::make_shared<clsOverBudgetDetail>();
  d->SequenceNum(2);
  d->RowID("2");
  d->DisplayRowID("A-2");
  d->AuditResult("true");
  d->AuditOpinion("同意");
  d->RuleName("比例控制");
  d->itemCode("6601");
  d->BudgetValue(1000);
  d->CtrlMode(3);
  d->CtrlType(1);
  d->CtrlPoint("0.8");
  d->CtrlPointValue("800");
  d->CtrlDirection(-1);
  d->Summary(" a<b & c ");
  d->VirtualFactValue(900);
  d->OverCtrlValue(100);
  d->IsOverSub(true);
  d->TargetGroupType("2");
  d->targetType("t");
  d->UserCanSee(true);
  return d;
}

constexpr const char* kHeader =
    "<PKID>V-001</PKID><ControlObject>NE</ControlObject><VoucherType>报销单</VoucherType>"
    "<VoucherFlag>F</VoucherFlag><VoucherCode>0001</VoucherCode>"
    "<VoucherDate>2026-03-05</VoucherDate><Summary>出差</Summary>"
    "<VoucherAudited>1</VoucherAudited><OverFlag>1</OverFlag><Auditor/><AuditTime/>"
    "<ControlResult>1</ControlResult><ControlResultInfo>需要审批</ControlResultInfo>"
    "<Remark1> r1 </Remark1><Remark2/>";

// The line's values, as every detail of the second line repeats them.
constexpr const char* kLineValues =
    "<OverFlag>1</OverFlag><IsCtrl>1</IsCtrl><IsUpdateFactData>0</IsUpdateFactData>"
    "<AuditRemark> ok </AuditRemark><Remark1>word</Remark1><Remark2/><IsCtrlMoney>1</IsCtrlMoney>"
    "<IsCtrlQuantity>0</IsCtrlQuantity>";

TEST(OverBudgetResultXmlTest, ADocumentWithoutLinesGivesTheHeaderAndNoDetails) {
  clsVoucher voucher;
  EXPECT_EQ(OverBudgetResultXml::Write(voucher),
            "<Voucher><PKID/><ControlObject/><VoucherType/><VoucherFlag/><VoucherCode/>"
            "<VoucherDate/><Summary/><VoucherAudited>0</VoucherAudited><OverFlag>0</OverFlag>"
            "<Auditor/><AuditTime/><ControlResult>0</ControlResult><ControlResultInfo/>"
            "<Remark1/><Remark2/><VoucherChilds/></Voucher>");
}

TEST(OverBudgetResultXmlTest, EveryDetailOfEveryLineIsWrittenWithItsReadingsAndItsLine) {
  auto voucher = Header();
  voucher->VoucherChilds()->Add(Line("1"));
  auto line = Line("2");
  line->IsCtrl(true);
  line->OverFlag(1);
  line->AuditRemark(" ok ");
  line->Remark1("  word  ");
  line->OverBudgetDetails()->AddItem(AmountDetail());
  line->OverBudgetDetails()->AddItem(RatioDetail());
  voucher->VoucherChilds()->Add(line);

  const std::string expected =
      std::string("<Voucher>") + kHeader +
      "<VoucherChilds><VoucherChildOverDetails/><VoucherChildOverDetails>"
      "<Detail><SequenceNum>1</SequenceNum><VoucherChildRowID>2</VoucherChildRowID>"
      "<DisplayRowID>2</DisplayRowID><AuditResult>False</AuditResult><AuditOpinion/>"
      "<RuleName>差旅费控制</RuleName><Note>月度</Note><ItemCode>6601</ItemCode>"
      "<ItemName>差旅费</ItemName><CaliberKey1>Department</CaliberKey1><CaliberKey2/>"
      "<CaliberKey3/><CaliberKeyName1>部门</CaliberKeyName1><CaliberKeyName2/><CaliberKeyName3/>"
      "<CaliberCode1>D01</CaliberCode1><CaliberCode2/><CaliberCode3/>"
      "<CaliberCodeName1>销售部</CaliberCodeName1><CaliberCodeName2/><CaliberCodeName3/>"
      "<BudgetValue>1000.00</BudgetValue><CtrlBase>1</CtrlBase><CtrlMode>1</CtrlMode>"
      "<CtrlType>2</CtrlType><CtrlPoint>1100.00</CtrlPoint><CtrlPointValue>1100.00</CtrlPointValue>"
      "<UsedFactValue>300.5</UsedFactValue><SubjectCode>6601</SubjectCode>"
      "<SubjectName>差旅费科目</SubjectName><CtrlDirection>0</CtrlDirection><Summary>出差</Summary>"
      "<VoucherChildValue>900.00</VoucherChildValue><VirtualFactValue>1200.5</VirtualFactValue>"
      "<BudgetFactDiff>-200.5</BudgetFactDiff><Ctrl_Fact_Diff>-100.5</Ctrl_Fact_Diff>"
      "<OverBudgetRate>20.05%</OverBudgetRate><OverCtrlRate>9.14%</OverCtrlRate>"
      "<OverBudgetValue>200.5</OverBudgetValue><OverCtrlValue>100.5</OverCtrlValue>"
      "<IsOver>-1</IsOver><IsOverSub>0</IsOverSub><OverColor>red</OverColor>"
      "<OverMessage>超预算</OverMessage><TargetCode>02100001</TargetCode>"
      "<TargetGroupName>金额</TargetGroupName><TargetGroupType>1</TargetGroupType>"
      "<TargetName>发生额</TargetName><TargetType/>" +
      kLineValues +
      "<UserCanSee>0</UserCanSee></Detail>"
      "<Detail><SequenceNum>2</SequenceNum><VoucherChildRowID>2</VoucherChildRowID>"
      "<DisplayRowID>A-2</DisplayRowID><AuditResult>True</AuditResult>"
      "<AuditOpinion>同意</AuditOpinion><RuleName>比例控制</RuleName><Note/>"
      "<ItemCode>6601</ItemCode><ItemName/><CaliberKey1/><CaliberKey2/><CaliberKey3/>"
      "<CaliberKeyName1/><CaliberKeyName2/><CaliberKeyName3/><CaliberCode1/><CaliberCode2/>"
      "<CaliberCode3/><CaliberCodeName1/><CaliberCodeName2/><CaliberCodeName3/>"
      "<BudgetValue>1000.00</BudgetValue><CtrlBase>0</CtrlBase><CtrlMode>3</CtrlMode>"
      "<CtrlType>1</CtrlType><CtrlPoint>80.00%</CtrlPoint><CtrlPointValue>800.00</CtrlPointValue>"
      "<UsedFactValue>0.00</UsedFactValue><SubjectCode/><SubjectName/>"
      "<CtrlDirection>-1</CtrlDirection><Summary> a&lt;b &amp; c </Summary>"
      "<VoucherChildValue>0.00</VoucherChildValue><VirtualFactValue>900.00</VirtualFactValue>"
      "<BudgetFactDiff>10.00%</BudgetFactDiff><Ctrl_Fact_Diff>-12.5%</Ctrl_Fact_Diff>"
      "<OverBudgetRate>0.00</OverBudgetRate><OverCtrlRate>12.5%</OverCtrlRate>"
      "<OverBudgetValue/><OverCtrlValue>100.00</OverCtrlValue>"
      "<IsOver>0</IsOver><IsOverSub>-1</IsOverSub><OverColor/><OverMessage/><TargetCode/>"
      "<TargetGroupName/><TargetGroupType>2</TargetGroupType><TargetName/>"
      "<TargetType>t</TargetType>" +
      kLineValues +
      "<UserCanSee>-1</UserCanSee></Detail>"
      "</VoucherChildOverDetails></VoucherChilds></Voucher>";
  EXPECT_EQ(OverBudgetResultXml::Write(*voucher), expected);
}

TEST(OverBudgetResultXmlTest, TheHeaderIsTheDocumentXmlHeader) {
  auto voucher = Header();
  voucher->VoucherDate("2026/12/31");
  voucher->AuditTime("45000.75");
  voucher->Auditor("审 & 核");
  voucher->Remark2("<r2>");
  auto headerOf = [](const std::string& text) {
    return text.substr(0, text.find("<VoucherChilds"));
  };
  EXPECT_EQ(headerOf(OverBudgetResultXml::Write(*voucher)), headerOf(voucher->GetXml()));
}

TEST(OverBudgetResultXmlTest, ADetailWithoutASummaryOfItsOwnShowsTheDocumentSummary) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "出差"}, {"   ", "出差"}, {" a ", " a "}, {"b", "b"}};
  for (const auto& [own, shown] : cases) {
    auto voucher = Header();
    auto line = Line("1");
    auto detail = AmountDetail();
    detail->Summary(own);
    line->OverBudgetDetails()->AddItem(detail);
    voucher->VoucherChilds()->Add(line);
    auto doc = std::make_shared<xml::XmlDocument>();
    ASSERT_TRUE(doc->LoadXml(OverBudgetResultXml::Write(*voucher)));
    EXPECT_EQ(doc->SelectSingleNode("//Detail/Summary").Text(), shown) << "\"" << own << "\"";
  }
}

TEST(OverBudgetResultXmlTest, ADetailWithoutBudgetOrControlValueShowsTheWordsForIt) {
  auto voucher = Header();
  auto line = Line("1");
  auto detail = AmountDetail();
  detail->BudgetValue(0);
  detail->CtrlPointValue("0");
  detail->OverBudgetValue(0);
  line->OverBudgetDetails()->AddItem(detail);
  voucher->VoucherChilds()->Add(line);
  auto doc = std::make_shared<xml::XmlDocument>();
  ASSERT_TRUE(doc->LoadXml(OverBudgetResultXml::Write(*voucher)));
  EXPECT_EQ(doc->SelectSingleNode("//BudgetFactDiff").Text(), "无预算");
  EXPECT_EQ(doc->SelectSingleNode("//OverBudgetRate").Text(), "无预算");
  EXPECT_EQ(doc->SelectSingleNode("//OverCtrlRate").Text(), "无预算");
  EXPECT_EQ(doc->SelectSingleNode("//Ctrl_Fact_Diff").Text(), "0.00") << "the empty reading shown";
  EXPECT_EQ(doc->SelectSingleNode("//OverBudgetValue").Text(), "");
}

TEST(OverBudgetResultXmlTest, NumbersArePlainDecimalTextAlsoWhenLarge) {
  auto voucher = Header();
  auto line = Line("1");
  auto detail = AmountDetail();
  detail->BudgetValue(1e15);
  detail->CtrlPointValue("1.1E+15");
  detail->UsedFactValue(2.5e-7);
  detail->VoucherChildValue(3e15);
  detail->VirtualFactValue(3e15);
  detail->OverBudgetValue(2e15);
  detail->OverCtrlValue(1.9e15);
  line->OverBudgetDetails()->AddItem(detail);
  voucher->VoucherChilds()->Add(line);
  const std::string text = OverBudgetResultXml::Write(*voucher);
  auto doc = std::make_shared<xml::XmlDocument>();
  ASSERT_TRUE(doc->LoadXml(text));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BudgetValue", "1000000000000000.00"},       {"CtrlPoint", "1100000000000000.00"},
      {"CtrlPointValue", "1100000000000000.00"},    {"UsedFactValue", "0.00000025"},
      {"VoucherChildValue", "3000000000000000.00"}, {"VirtualFactValue", "3000000000000000.00"},
      {"BudgetFactDiff", "-2000000000000000.00"},   {"Ctrl_Fact_Diff", "-1900000000000000.00"},
      {"OverBudgetValue", "2000000000000000.00"},   {"OverCtrlValue", "1900000000000000.00"},
  };
  for (const auto& [element, value] : expected) {
    EXPECT_EQ(doc->SelectSingleNode("//Detail/" + element).Text(), value) << element;
  }
  EXPECT_EQ(text.find("E+"), std::string::npos) << text;
  EXPECT_EQ(text.find("E-"), std::string::npos) << text;
}

TEST(OverBudgetResultXmlTest, AnEmptyControlValueFailsTheWholeText) {
  auto voucher = Header();
  auto line = Line("1");
  auto detail = AmountDetail();
  detail->CtrlPointValue("");
  line->OverBudgetDetails()->AddItem(detail);
  voucher->VoucherChilds()->Add(line);
  EXPECT_EQ(test::ErrorOf([&] { OverBudgetResultXml::Write(*voucher); }).number(),
            errnum::kTypeMismatch);
  EXPECT_EQ(detail->CtrlPointValue(), "") << "the document is not changed";
}

}  // namespace
}  // namespace corvane
