#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/XmlText.h"
#include "core/IniFunction.h"
#include "core/clsControl.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "suite/BudgetService.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kSection = "clsControl.GetVoucherAuditDetailByPKID";
constexpr const char* kAbsent = "<absent>";

// The frame of a grid: the W7ColSet start tag, one ColSet per column (field,
// caption) and the placeholder where the rows go.
std::string Frame(const std::vector<std::pair<const char*, const char*>>& columns) {
  std::string frame =
      R"(<OverDetails><W7ColSet cUserId="" cKey="" iReturnMode="0" cName="超预算审批意见" )"
      R"(isDoubleHead="False" iCols="26" iFixedCols="0" bLock="False"><Data>)";
  for (size_t i = 0; i < columns.size(); ++i) {
    frame += std::string(R"(<ColSet cFld=")") + columns[i].first + R"(" cQryField="" cCaption=")" +
             columns[i].second +
             R"(" cCaptionPar="" bFixed="False" bDisp="True" iColWidth="1200" iAlign="1" )"
             R"(cOrder="" iMergeCols="0" bMustSel="True" bNeedSum="False" iColPos=")" +
             std::to_string(i) + R"("/>)";
  }
  return frame + "</Data></W7ColSet><W7ColData>W7ColData</W7ColData></OverDetails>";
}

const std::string kCommonFrame = Frame({
    {"RowSequence", "序号"},
    {"RuleName", "规则名称"},
    {"Note", "规则说明"},
    {"AuditResult", "行审批结论"},
    {"AuditOpinion", "审批结论"},
    {"AuditRemark", "审批意见"},
    {"ItemCode", "预算项目编码"},
    {"ItemName", "预算项目名称"},
    {"CaliberKeyName1", "口径类型1"},
    {"CaliberCodeName1", "口径值1"},
    {"CaliberKeyName2", "口径类型2"},
    {"CaliberCodeName2", "口径值2"},
    {"CaliberKeyName3", "口径类型3"},
    {"CaliberCodeName3", "口径值3"},
    {"TargetName", "指标"},
    {"BudgetValue", "预算"},
    {"UsedFactValue", "已用预算"},
    {"ValueCtrlPoint", "预算控制点金额或比例"},
    {"Summary", "摘要"},
    {"VoucherChildValue", "金额"},
    {"OverBudgetValue", "超预算金额或比例"},
    {"OverCtrlValue", "超控制金额或比例"},
    {"BudgetQuantity", "预算数量"},
    {"UsedFactQuantity", "已用预算数量"},
    {"QuantityCtrlPoint", "预算控制点数量或比例"},
    {"VoucherChildQuantity", "数量"},
    {"OverBudgetQuantity", "超预算数量或比例"},
    {"OverCtrlQuantity", "超控制数量或比例"},
});

const std::string kGeneralLedgerFrame = Frame({
    {"RowSequence", "序号"},
    {"DisplayRowID", "单据行号"},
    {"RuleName", "规则名称"},
    {"Note", "规则说明"},
    {"AuditResult", "行审批结论"},
    {"AuditOpinion", "审批结论"},
    {"AuditRemark", "审批意见"},
    {"ItemCode", "预算项目编码"},
    {"ItemName", "预算项目名称"},
    {"CaliberKeyName1", "口径类型1"},
    {"CaliberCodeName1", "口径值1"},
    {"CaliberKeyName2", "口径类型2"},
    {"CaliberCodeName2", "口径值2"},
    {"CaliberKeyName3", "口径类型3"},
    {"CaliberCodeName3", "口径值3"},
    {"TargetName", "指标"},
    {"BudgetValue", "预算"},
    {"UsedFactValue", "已用预算"},
    {"ValueCtrlPoint", "预算控制点金额或比例"},
    {"SubjectName", "会计科目"},
    {"Summary", "摘要"},
    {"CtrlDirection", "方向"},
    {"VoucherChildValue", "金额"},
    {"ValueBudgetFactDiff", "超预算金额或比例"},
    {"ValueCtrl_Fact_Diff", "超控制金额或比例"},
    {"BudgetQuantity", "预算数量"},
    {"UsedFactQuantity", "已用预算数量"},
    {"QuantityCtrlPoint", "预算控制点数量或比例"},
    {"VoucherChildQuantity", "数量"},
    {"QuantityBudgetFactDiff", "超预算数量或比例"},
    {"QuantityCtrl_Fact_Diff", "超控制数量或比例"},
});

// A stored Detail element: a money detail over its budget, under approval
// control, of line 1, changed by `changes` (a value kAbsent leaves the
// element out).
std::string Detail(const Fields& changes = {}) {
  Fields fields = {
      {"iSequenceNum", "1"},
      {"DisplayRowID", "1"},
      {"AuditOpinion", "同意"},
      {"AuditRemark", "ok"},
      {"RuleName", "差旅费控制"},
      {"Note", "月度"},
      {"ItemCode", "6601"},
      {"ItemName", "差旅费"},
      {"CaliberKeyName1", "部门"},
      {"CaliberCodeName1", "销售部"},
      {"CaliberKeyName2", ""},
      {"CaliberCodeName2", ""},
      {"CaliberKeyName3", ""},
      {"CaliberCodeName3", ""},
      {"UsedFactValue", "300.5"},
      {"BudgetValue", "1000"},
      {"VoucherChildValue", "900"},
      {"OverBudgetValue", "-200.5"},
      {"OverCtrlValue", "-100.5"},
      {"SubjectName", "管理费用"},
      {"Summary", "出差"},
      {"CaliberKey1", "Dept"},
      {"CaliberKey2", ""},
      {"CaliberKey3", ""},
      {"CaliberCode1", "D1"},
      {"CaliberCode2", ""},
      {"CaliberCode3", ""},
      {"CtrlBase", "0"},
      {"CtrlPoint", "1100"},
      {"CtrlPointValue", "1100"},
      {"IsOver", "True"},
      {"TargetGroupType", "1"},
      {"TargetName", "发生额"},
      {"CtrlDirection", "0"},
      {"VoucherChildRowID", "1"},
      {"CtrlMode", "1"},
      {"CtrlType", "2"},
  };
  for (const auto& change : changes) {
    bool found = false;
    for (auto& field : fields) {
      if (field.first == change.first) {
        field.second = change.second;
        found = true;
      }
    }
    if (!found) fields.push_back(change);
  }
  std::string xml = "<Detail>";
  for (const auto& [name, value] : fields) {
    if (value != kAbsent) xml += XmlText::Element(name, value);
  }
  return xml + "</Detail>";
}

// The stored audit information of a document with lines of the details given.
std::string Stored(const std::vector<std::vector<std::string>>& lines) {
  std::string xml = "<Voucher><PKID>V1</PKID><ControlObject>NE</ControlObject><VoucherChilds>";
  for (const auto& details : lines) {
    xml += "<VoucherChildOverDetails>";
    for (const std::string& detail : details) xml += detail;
    xml += "</VoucherChildOverDetails>";
  }
  return xml + "</VoucherChilds></Voucher> ";
}

// Five details: a money one of line 1 (row 1), one not over, one of a rule
// without control, one on an item the user may not query, and a quantity
// detail of a ratio rule on line 2 (row 5).
std::string FiveDetails(const Fields& quantityChanges = {}) {
  Fields quantity = {
      {"RuleName", "数量控制"},     {"ItemCode", "6602"},       {"ItemName", "办公用品"},
      {"TargetName", "数量"},       {"TargetGroupType", "2"},   {"CtrlType", "1"},
      {"BudgetValue", "50"},        {"UsedFactValue", "10"},    {"CtrlPoint", "80%"},
      {"VoucherChildValue", "45"},  {"OverBudgetRate", "-10%"}, {"OverCtrlRate", "-37.5%"},
      {"OverBudgetValue", kAbsent}, {"OverCtrlValue", kAbsent}, {"CtrlDirection", "1"},
      {"DisplayRowID", "A-2"},      {"VoucherChildRowID", "2"}, {"SubjectName", "办公费"},
  };
  quantity.insert(quantity.end(), quantityChanges.begin(), quantityChanges.end());
  return Stored(
      {{Detail(), Detail({{"RuleName", "not over"}, {"IsOver", "False"}})},
       {Detail({{"RuleName", "no control"}, {"CtrlMode", "3"}, {"VoucherChildRowID", "2"}}),
        Detail({{"RuleName", "hidden"}, {"ItemCode", "6609"}, {"VoucherChildRowID", "2"}}),
        Detail(quantity)}});
}

// The fixture's fakes answer: the budget service hands out stored_, the
// authority service refuses item 6609. The trace log is switched on in a
// folder of the test's own.
class ApprovalGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-approval-grid-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("CORVANE_CONFIG_DIR", folder_.c_str(), 1);
    IniFile::WriteString((folder_ / IniFunction::kSwitchFileName).string(), "Config", "WriteLog",
                         "True");
    f_.BudgetService()->On("GetAuditInfoXml", [this](std::vector<Variant>& args) {
      args.at(3) = Variant(stored_);
      return Variant();
    });
    f_.AuthorityService()->On("CheckRight", [](std::vector<Variant>& args) {
      bool refused = args.at(1).ToString().find("<code1>6609</code1>") != std::string::npos;
      args.at(3) = Variant(refused ? "no right" : "");
      return Variant();
    });
    control_ = f_.NewControl();
    control_->UserID("u1");
  }
  void TearDown() override {
    unsetenv("CORVANE_CONFIG_DIR");
    fs::remove_all(folder_);
  }

  std::string Logged(const std::string& key) const {
    return IniFile::GetString((folder_ / IniFunction::kLogFileName).string(), kSection, key,
                              "<none>");
  }

  static std::string RowsXml(const std::string& grid) {
    xml::XmlDocument doc;
    EXPECT_TRUE(doc.LoadXml(grid)) << doc.ParseError();
    return doc.SelectSingleNode("/OverDetails/W7ColData/xml/rs:data").Xml();
  }

  static std::vector<xml::XmlNode> Rows(const std::string& grid) {
    auto doc = std::make_shared<xml::XmlDocument>();
    EXPECT_TRUE(doc->LoadXml(grid)) << doc->ParseError();
    return doc->SelectNodes("/OverDetails/W7ColData/xml/rs:data/z:row");
  }

  static std::vector<std::string> Sequences(const std::string& grid) {
    std::vector<std::string> sequences;
    for (const xml::XmlNode& row : Rows(grid)) {
      sequences.push_back(row.GetAttribute("RowSequence"));
    }
    return sequences;
  }

  // The grid text with the persisted rows replaced by the frame's placeholder.
  static std::string FrameOf(const std::string& grid) {
    size_t start = grid.find("<W7ColData>");
    size_t end = grid.find("</W7ColData>");
    if (start == std::string::npos || end == std::string::npos) return grid;
    return grid.substr(0, start) + "<W7ColData>W7ColData" + grid.substr(end);
  }

  test::CheckFixture f_;
  std::shared_ptr<clsControl> control_;
  std::string stored_ = "false";
  fs::path folder_;
};

TEST_F(ApprovalGridTest, CommonLayoutHas28ColumnsAndLeavesTheOtherKindWithoutValue) {
  stored_ = FiveDetails();
  std::string grid = control_->GetVoucherAuditDetailByPKID("V1", "NE", "");

  EXPECT_EQ(FrameOf(grid), kCommonFrame);
  // A money row has no value at all in the quantity figures and the empty text
  // in the quantity over columns; a quantity row the other way round. Rows
  // keep the detail's place: 2 to 4 were left out.
  EXPECT_EQ(
      RowsXml(grid),
      R"(<rs:data>)"
      R"(<z:row RowSequence="1" RuleName="差旅费控制" Note="月度" AuditResult="同意" )"
      R"(AuditOpinion="同意" AuditRemark="ok" ItemCode="6601" ItemName="差旅费" )"
      R"(CaliberKeyName1="部门" CaliberCodeName1="销售部" CaliberKeyName2="" CaliberCodeName2="" )"
      R"(CaliberKeyName3="" CaliberCodeName3="" TargetName="发生额" BudgetValue="1000.00" )"
      R"(UsedFactValue="300.5" ValueCtrlPoint="1100.00" Summary="出差" )"
      R"(VoucherChildValue="900.00" OverBudgetValue="-200.5" OverCtrlValue="-100.5" )"
      R"(OverBudgetQuantity="" OverCtrlQuantity=""/>)"
      R"(<z:row RowSequence="5" RuleName="数量控制" Note="月度" AuditResult="同意" )"
      R"(AuditOpinion="同意" AuditRemark="ok" ItemCode="6602" ItemName="办公用品" )"
      R"(CaliberKeyName1="部门" CaliberCodeName1="销售部" CaliberKeyName2="" CaliberCodeName2="" )"
      R"(CaliberKeyName3="" CaliberCodeName3="" TargetName="数量" Summary="出差" )"
      R"(OverBudgetValue="" OverCtrlValue="" BudgetQuantity="50.00" UsedFactQuantity="10.00" )"
      R"(QuantityCtrlPoint="80.00%" VoucherChildQuantity="45.00" OverBudgetQuantity="-10.00%" )"
      R"(OverCtrlQuantity="-37.5%"/>)"
      R"(</rs:data>)");

  auto doc = std::make_shared<xml::XmlDocument>();
  ASSERT_TRUE(doc->LoadXml(grid));
  std::vector<xml::XmlNode> fields =
      doc->SelectNodes("/OverDetails/W7ColData/xml/s:Schema/s:ElementType/s:AttributeType");
  ASSERT_EQ(fields.size(), 28u);
  EXPECT_EQ(fields[27].GetAttribute("name"), "OverCtrlQuantity");
  EXPECT_EQ(fields[0].SelectSingleNode("s:datatype").GetAttribute("rs:dbtype"), "variant");

  // The budget service gets the control account id without its braces.
  auto asked = f_.BudgetService()->CallsOf("GetAuditInfoXml");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args[0].ToString(), "C0A1B2C3-0001-0000-0000-000000000001");
  EXPECT_EQ(asked[0].args[1].ToString(), "NE");
  EXPECT_EQ(asked[0].args[2].ToString(), "V1");
  // Every detail costs a question, the left-out ones too.
  auto rights = f_.AuthorityService()->CallsOf("CheckRight");
  ASSERT_EQ(rights.size(), 5u);
  EXPECT_EQ(rights[0].args[0].ToString(), "u1");
  EXPECT_EQ(rights[0].args[1].ToString(),
            clsControl::AuthString("6601", "Dept", "D1", "", "", "", ""));
  EXPECT_EQ(rights[0].args[2].ToString(), "12");
  EXPECT_EQ(Logged("strXml"), grid);
}

TEST_F(ApprovalGridTest, GeneralLedgerLayoutHas31ColumnsAndFillsEveryOne) {
  stored_ = FiveDetails();
  std::string grid = control_->GetVoucherAuditDetailByPKID("V1", "GL", "");

  EXPECT_EQ(FrameOf(grid), kGeneralLedgerFrame);
  EXPECT_EQ(
      RowsXml(grid),
      R"(<rs:data>)"
      R"(<z:row RowSequence="1" DisplayRowID="1" RuleName="差旅费控制" Note="月度" )"
      R"(AuditResult="同意" AuditOpinion="同意" AuditRemark="ok" ItemCode="6601" )"
      R"(ItemName="差旅费" CaliberKeyName1="部门" CaliberCodeName1="销售部" CaliberKeyName2="" )"
      R"(CaliberCodeName2="" CaliberKeyName3="" CaliberCodeName3="" TargetName="发生额" )"
      R"(BudgetValue="1000.00" UsedFactValue="300.5" ValueCtrlPoint="1100.00" )"
      R"(SubjectName="管理费用" Summary="出差" CtrlDirection="借" VoucherChildValue="900.00" )"
      R"(ValueBudgetFactDiff="-200.5" ValueCtrl_Fact_Diff="-100.5" BudgetQuantity="" )"
      R"(UsedFactQuantity="" QuantityCtrlPoint="" VoucherChildQuantity="" )"
      R"(QuantityBudgetFactDiff="" QuantityCtrl_Fact_Diff=""/>)"
      R"(<z:row RowSequence="5" DisplayRowID="A-2" RuleName="数量控制" Note="月度" )"
      R"(AuditResult="同意" AuditOpinion="同意" AuditRemark="ok" ItemCode="6602" )"
      R"(ItemName="办公用品" CaliberKeyName1="部门" CaliberCodeName1="销售部" CaliberKeyName2="" )"
      R"(CaliberCodeName2="" CaliberKeyName3="" CaliberCodeName3="" TargetName="数量" )"
      R"(BudgetValue="" UsedFactValue="" ValueCtrlPoint="" SubjectName="办公费" Summary="出差" )"
      R"(CtrlDirection="贷" VoucherChildValue="" ValueBudgetFactDiff="" ValueCtrl_Fact_Diff="" )"
      R"(BudgetQuantity="50.00" UsedFactQuantity="10.00" QuantityCtrlPoint="80.00%" )"
      R"(VoucherChildQuantity="45.00" QuantityBudgetFactDiff="-10.00%" )"
      R"(QuantityCtrl_Fact_Diff="-37.5%"/>)"
      R"(</rs:data>)");
}

TEST_F(ApprovalGridTest, QuantityRowsAndDirectionByLayout) {
  struct Case {
    const char* sysID;
    Fields changes;
    const char* filledField;  // a field the row fills
    const char* direction;    // CtrlDirection shown; "" where the layout has none
  };
  const std::vector<Case> cases = {
      // The ledger reads the type as a number, the others compare the text.
      {"GL", {{"TargetGroupType", "2.0"}}, "BudgetQuantity", "借"},
      {"NE", {{"TargetGroupType", "2.0"}}, "BudgetValue", ""},
      // A subsystem id is read in any letter case.
      {"gl", {{"TargetGroupType", "2"}}, "BudgetQuantity", "借"},
      {"GL", {{"CtrlDirection", "x"}}, "BudgetValue", "贷"},
      {"GL", {{"CtrlDirection", "00"}}, "BudgetValue", "贷"},
      // A ratio rule shows its rates in the over columns.
      {"NE",
       {{"CtrlType", "1"}, {"OverBudgetRate", "12.5%"}, {"OverCtrlRate", ".5%"}},
       "OverBudgetValue",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sysID) + " " + c.changes[0].first + "=" + c.changes[0].second);
    stored_ = Stored({{Detail(c.changes)}});
    std::string grid = control_->GetVoucherAuditDetailByPKID("V1", c.sysID, "");
    std::vector<xml::XmlNode> rows = Rows(grid);
    ASSERT_EQ(rows.size(), 1u) << grid;
    EXPECT_NE(rows[0].GetAttribute(c.filledField), "");
    EXPECT_EQ(rows[0].GetAttribute("CtrlDirection"), c.direction);
  }
  stored_ = Stored({{Detail({{"CtrlType", "1"},
                             {"OverBudgetRate", "12.5%"},
                             {"OverCtrlRate", ".5%"},
                             {"OverBudgetValue", kAbsent}})}});
  std::vector<xml::XmlNode> rows = Rows(control_->GetVoucherAuditDetailByPKID("V1", "NE", ""));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetAttribute("OverBudgetValue"), "12.5%");
  EXPECT_EQ(rows[0].GetAttribute("OverCtrlValue"), "0.5%");
}

TEST_F(ApprovalGridTest, ARowIdKeepsTheDetailsOfThatLine) {
  stored_ = FiveDetails();
  struct Case {
    const char* rowId;
    std::vector<std::string> sequences;
    size_t asked;
  };
  const std::vector<Case> cases = {
      {"", {"1", "5"}, 5}, {"   ", {"1", "5"}, 5}, {"2", {"3"}, 3},  // the quantity detail is the
                                                                     // third of line 2
      {" 2 ", {"3"}, 3},   {"1", {"1"}, 2},        {"9", {}, 0},    {"1' or '1'='1", {}, 0},
      {"*", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("rowId '") + c.rowId + "'");
    size_t before = f_.AuthorityService()->CallsOf("CheckRight").size();
    std::string grid = control_->GetVoucherAuditDetailByPKID("V1", "NE", c.rowId);
    EXPECT_EQ(Sequences(grid), c.sequences);
    EXPECT_EQ(f_.AuthorityService()->CallsOf("CheckRight").size() - before, c.asked);
    EXPECT_EQ(FrameOf(grid), kCommonFrame);
  }
}

TEST_F(ApprovalGridTest, NothingStoredOrNothingShownStillFollowsTheRules) {
  // Nothing stored: "" without a trace entry.
  stored_ = "false";
  EXPECT_EQ(control_->GetVoucherAuditDetailByPKID("V1", "NE", ""), "");
  EXPECT_EQ(Logged("Error"), "<none>");

  // Stored, but no detail or none shown: the whole frame and rows without a row.
  for (const std::string& stored :
       {Stored({}), Stored({{}}), Stored({{Detail({{"IsOver", "False"}})}}),
        Stored({{Detail({{"IsOver", "0"}})}})}) {
    stored_ = stored;
    std::string grid = control_->GetVoucherAuditDetailByPKID("V1", "GL", "");
    EXPECT_EQ(FrameOf(grid), kGeneralLedgerFrame) << stored;
    EXPECT_EQ(RowsXml(grid), "<rs:data/>") << stored;
  }
}

TEST_F(ApprovalGridTest, AnyFailureGivesTheEmptyTextAndATrace) {
  struct Case {
    const char* name;
    std::string stored;
    const char* sysID;
    const char* described;  // a piece of the traced description
  };
  const std::vector<Case> cases = {
      {"stored text that is no XML", "<Voucher><Detail>", "NE", "no XML"},
      {"stored text without an element", " ", "NE", "no XML"},
      {"a row without its budget", Stored({{Detail({{"BudgetValue", kAbsent}})}}), "NE",
       "BudgetValue"},
      {"a detail without its item", Stored({{Detail({{"ItemCode", kAbsent}})}}), "NE", "ItemCode"},
      {"an over flag that is no Boolean", Stored({{Detail({{"IsOver", "maybe"}})}}), "NE",
       "Type mismatch"},
      {"a ledger type that is no number", Stored({{Detail({{"TargetGroupType", "x"}})}}), "GL",
       "Type mismatch"},
      // Refused where the stored text is read, before any row is built.
      {"a character XML cannot carry",
       text::Replace(Stored({{Detail({{"Note", "NOTE"}})}}), "NOTE", "&#1;"), "NE",
       "a character XML cannot carry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored_ = c.stored;
    EXPECT_EQ(control_->GetVoucherAuditDetailByPKID("V1", c.sysID, ""), "");
    EXPECT_THAT(Logged("Error"), ::testing::HasSubstr(c.described));
    EXPECT_EQ(control_->ShareString(), "") << "the grid leaves ShareString alone";
  }

  // A detail without an element the layout reads is fine when it is no row.
  stored_ = Stored({{Detail({{"IsOver", "False"}, {"BudgetValue", kAbsent}})}});
  EXPECT_NE(control_->GetVoucherAuditDetailByPKID("V1", "NE", ""), "");

  // A failing service, and a context without a control account id.
  stored_ = FiveDetails();
  f_.AuthorityService()->Fail("CheckRight", 9999, "authority down");
  EXPECT_EQ(control_->GetVoucherAuditDetailByPKID("V1", "NE", ""), "");
  EXPECT_EQ(Logged("Error"), "authority down");
  auto budgetOnly = std::make_shared<clsControl>();
  budgetOnly->InitBudget(f_.Server().BudgetConnectionString());
  EXPECT_EQ(budgetOnly->GetVoucherAuditDetailByPKID("V1", "NE", ""), "");
}

// What a check stores is what the grid shows: the stored audit information
// written from the document, read back through the suite's budget service.
TEST_F(ApprovalGridTest, TheStoredAuditInformationOfACheckIsShown) {
  Registry::Instance().Register(clsControl::kBudgetServiceClassId,
                                [] { return std::make_shared<BudgetService>(); });
  auto voucher = test::CheckFixture::NewVoucher("NE", "V'1", "2026-01-15");
  auto line = test::CheckFixture::AddLine(voucher, "6601", "900");
  auto detail = std::make_shared<clsOverBudgetDetail>();
  detail->SequenceNum(1);
  detail->RuleName("R & D <travel>");
  detail->itemCode("6601");
  detail->TargetGroupType("1");
  detail->CtrlType(2);
  detail->CtrlMode(1);
  detail->BudgetValue(1000);
  detail->UsedFactValue(300.5);
  detail->CtrlPointValue("1100");
  detail->VoucherChildValue(900);
  detail->OverBudgetValue(-200.5);
  detail->OverCtrlValue(-100.5);
  detail->IsOver(true);
  line->OverBudgetDetails()->AddItem(detail);
  auto control = f_.NewControl();
  control->SaveCtrlAuditInfo(voucher);

  std::vector<xml::XmlNode> rows = Rows(control->GetVoucherAuditDetailByPKID("V'1", "NE", ""));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetAttribute("RowSequence"), "1");
  EXPECT_EQ(rows[0].GetAttribute("RuleName"), "R & D <travel>");
  EXPECT_EQ(rows[0].GetAttribute("BudgetValue"), "1000.00");
  EXPECT_EQ(rows[0].GetAttribute("ValueCtrlPoint"), "1100.00");
  EXPECT_EQ(rows[0].GetAttribute("OverCtrlValue"), "-100.5");
  EXPECT_EQ(control->GetVoucherAuditDetailByPKID("V2", "NE", ""), "");
}

}  // namespace
}  // namespace corvane
