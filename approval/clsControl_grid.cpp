#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "documents/GridXml.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

namespace corvane {

namespace {

constexpr const char* kSection = "clsControl.GetVoucherAuditDetailByPKID";
constexpr const char* kGridName = "超预算审批意见";
constexpr const char* kNothingStored = "false";
constexpr const char* kNoControl = "3";
constexpr const char* kQuantityGroupType = "2";
constexpr double kQuantityGroupTypeNumber = 2;
constexpr const char* kCtrlTypeRatio = "1";
constexpr const char* kDebit = "0";

// The six value columns of one kind of row.
struct ValueColumns {
  const char* budget;
  const char* used;
  const char* ctrlPoint;
  const char* lineValue;
  const char* overBudget;
  const char* overCtrl;
};

// A grid layout: its columns, the value columns of money and of quantity
// rows, and whether it is the general ledger's.
struct Layout {
  bool generalLedger;
  std::vector<GridXml::Column> columns;
  ValueColumns money;
  ValueColumns quantity;
};

// The stored detail's element of that name: the text of its first child
// element of that name; error 5 when there is none.
std::string Element(const xml::XmlNode& detail, const char* name) {
  xml::XmlNode node = detail.SelectSingleNode(name);
  if (node.IsNull()) {
    RaisePlatform(errnum::kInvalidCall, std::string("a stored detail has no ") + name);
  }
  return node.Text();
}

Layout CommonLayout() {
  return {false,
          {{"RowSequence", "序号"},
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
           {"OverCtrlQuantity", "超控制数量或比例"}},
          {"BudgetValue", "UsedFactValue", "ValueCtrlPoint", "VoucherChildValue", "OverBudgetValue",
           "OverCtrlValue"},
          {"BudgetQuantity", "UsedFactQuantity", "QuantityCtrlPoint", "VoucherChildQuantity",
           "OverBudgetQuantity", "OverCtrlQuantity"}};
}

Layout GeneralLedgerLayout() {
  return {true,
          {{"RowSequence", "序号"},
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
           {"QuantityCtrl_Fact_Diff", "超控制数量或比例"}},
          {"BudgetValue", "UsedFactValue", "ValueCtrlPoint", "VoucherChildValue",
           "ValueBudgetFactDiff", "ValueCtrl_Fact_Diff"},
          {"BudgetQuantity", "UsedFactQuantity", "QuantityCtrlPoint", "VoucherChildQuantity",
           "QuantityBudgetFactDiff", "QuantityCtrl_Fact_Diff"}};
}

// The general ledger tells a quantity row by the number, the others by the text.
bool IsQuantityRow(const Layout& layout, const xml::XmlNode& detail) {
  std::string type = Element(detail, "TargetGroupType");
  if (layout.generalLedger) return ParseNumber(type) == kQuantityGroupTypeNumber;
  return type == kQuantityGroupType;
}

// The values of one row. The value columns of the other kind of row hold
// the empty text in the general-ledger layout; in the common layout its two
// over columns hold the empty text and the other four no value at all.
std::vector<Variant> RowOf(const GridXml& grid, const Layout& layout, int32_t rowSequence,
                           const xml::XmlNode& detail) {
  std::vector<Variant> row = grid.NewRow();
  auto set = [&](const char* field, const Variant& value) { row[grid.ColumnIndex(field)] = value; };
  auto copy = [&](const char* field, const char* element) {
    set(field, Variant(Element(detail, element)));
  };
  auto number = [&](const char* field, const char* element) {
    set(field, modGlobal::FormatNumberText(Variant(Element(detail, element))));
  };
  set("RowSequence", Variant(rowSequence));
  if (layout.generalLedger) copy("DisplayRowID", "DisplayRowID");
  copy("RuleName", "RuleName");
  copy("Note", "Note");
  copy("AuditResult", "AuditOpinion");
  copy("AuditOpinion", "AuditOpinion");
  copy("AuditRemark", "AuditRemark");
  copy("ItemCode", "ItemCode");
  copy("ItemName", "ItemName");
  copy("CaliberKeyName1", "CaliberKeyName1");
  copy("CaliberCodeName1", "CaliberCodeName1");
  copy("CaliberKeyName2", "CaliberKeyName2");
  copy("CaliberCodeName2", "CaliberCodeName2");
  copy("CaliberKeyName3", "CaliberKeyName3");
  copy("CaliberCodeName3", "CaliberCodeName3");
  copy("TargetName", "TargetName");
  if (layout.generalLedger) copy("SubjectName", "SubjectName");
  copy("Summary", "Summary");
  if (layout.generalLedger) {
    set("CtrlDirection", Variant(Element(detail, "CtrlDirection") == kDebit ? "借" : "贷"));
  }

  const bool quantity = IsQuantityRow(layout, detail);
  const ValueColumns& other = quantity ? layout.money : layout.quantity;
  if (layout.generalLedger) {
    for (const char* field : {other.budget, other.used, other.ctrlPoint, other.lineValue}) {
      set(field, Variant(""));
    }
  }
  set(other.overBudget, Variant(""));
  set(other.overCtrl, Variant(""));

  const ValueColumns& own = quantity ? layout.quantity : layout.money;
  const bool ratio = Element(detail, "CtrlType") == kCtrlTypeRatio;
  number(own.budget, "BudgetValue");
  number(own.used, "UsedFactValue");
  number(own.ctrlPoint, "CtrlPoint");
  number(own.lineValue, "VoucherChildValue");
  number(own.overBudget, ratio ? "OverBudgetRate" : "OverBudgetValue");
  number(own.overCtrl, ratio ? "OverCtrlRate" : "OverCtrlValue");
  return row;
}

// The stored details the grid looks at: those of the document line whose
// row id is `rowId` (compared with the value of each VoucherChildRowID), or
// every one when `rowId` is blank.
std::vector<xml::XmlNode> SelectDetails(const xml::XmlDocument& stored, const std::string& rowId) {
  std::vector<xml::XmlNode> details = stored.SelectNodes("//Detail");
  const std::string wanted = text::Trim(rowId);
  if (wanted.empty()) return details;
  std::vector<xml::XmlNode> selected;
  for (const xml::XmlNode& detail : details) {
    xml::XmlNode line = detail.SelectSingleNode("VoucherChildRowID");
    if (!line.IsNull() && text::Trim(line.Text()) == wanted) selected.push_back(detail);
  }
  return selected;
}

// The persisted rows inside the grid text.
std::string PersistedRows(const std::string& gridText) {
  static const std::string kOpen = "<W7ColData>";
  size_t begin = gridText.find(kOpen);
  size_t end = gridText.rfind("</W7ColData>");
  if (begin == std::string::npos || end == std::string::npos) return "";
  begin += kOpen.size();
  return gridText.substr(begin, end - begin);
}

}  // namespace

std::string clsControl::GetVoucherAuditDetailByPKID(const std::string& sPKID,
                                                    const std::string& sSysID,
                                                    const std::string& cRowId) {
  try {
    const Layout layout = text::UCase(sSysID) == "GL" ? GeneralLedgerLayout() : CommonLayout();
    GridXml grid(kGridName, layout.columns);

    // The budget service keeps the control account id without its braces.
    const std::string accountID = text::Mid(mCtrlAccountID, 2, text::Len(mCtrlAccountID) - 2);
    std::vector<Variant> args{Variant(accountID), Variant(sSysID), Variant(sPKID), Variant("")};
    GetBudgetService()->Invoke("GetAuditInfoXml", args);
    const std::string storedXml = args[3].ToString();
    if (storedXml == kNothingStored) return "";

    xml::XmlDocument stored;
    if (!stored.LoadXml(storedXml)) {
      RaisePlatform(errnum::kInvalidCall,
                    "the stored audit information is no XML: " + stored.ParseError());
    }
    std::vector<xml::XmlNode> details = SelectDetails(stored, cRowId);
    for (size_t i = 0; i < details.size(); ++i) {
      const xml::XmlNode& detail = details[i];
      const std::string request =
          AuthString(Element(detail, "ItemCode"), Element(detail, "CaliberKey1"),
                     Element(detail, "CaliberCode1"), Element(detail, "CaliberKey2"),
                     Element(detail, "CaliberCode2"), Element(detail, "CaliberKey3"),
                     Element(detail, "CaliberCode3"));
      IniFunction::WriteLog("GetVoucherAuditDetailByPKID", "AuthString",
                            "userid:" + mUserID + "\r\n" + "AuthString:" + request);
      // Asked for every selected detail, shown or not.
      const bool mayQuery = CheckRight(mUserID, request, kAuthorityRightQuery).empty();
      const bool isOver = Variant(Element(detail, "IsOver")).ToBoolean();
      const bool controlled = Element(detail, "CtrlMode") != kNoControl;
      if (!isOver || !controlled || !mayQuery) continue;
      // The row keeps the detail's place in the selection, gaps included.
      grid.AddRow(RowOf(grid, layout, static_cast<int32_t>(i) + 1, detail));
    }
    std::string result = grid.Text();
    IniFunction::WriteLog(kSection, "rsDoc.xml", PersistedRows(result));
    IniFunction::WriteLog(kSection, "strXml", result);
    return result;
  } catch (...) {
    IniFunction::WriteLog(kSection, "Error", ResourceError::Caught());
    return "";
  }
}

}  // namespace corvane
