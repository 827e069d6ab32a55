// The budget, actual and remnant of items and calibers on a date, as the
// ControlData document a business subsystem asks for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/FactDataLookup.h"
#include "core/CodePrefix.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "core/clsRules.h"
#include "core/modXml.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "query/BudgetQuery.h"

namespace corvane {

namespace {

// Log section for every trace line here, including the per-row err entry.
constexpr const char* kSection = "GetControlData";
// A rule whose target group has this type fills the quantity columns instead of the money ones.
constexpr int16_t kQuantityGroup = 2;

// "0" for a value that shows no digit ("." or "-."), else "###.##".
std::string Figure(double value) {
  // The pattern drops a leading zero and keeps the point: per the tests, 12 gives "12.", 0.5 gives
  // ".5" and 150.5 gives "150.5".
  const std::string text = FormatNumberPattern(value, "###.##");
  return text == "." || text == "-." ? "0" : text;
}

// Raises kObjectNotSet naming the path. A missing Date or ControlObject escapes GetControlData,
// while a missing row field is caught per row and only that row is dropped.
xml::XmlNode RequiredChild(const xml::XmlNode& parent, const std::string& name) {
  xml::XmlNode node = parent.SelectSingleNode(name);
  if (node.IsNull()) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the control-data request has no element " + parent.NodeName() + "/" + name);
  }
  return node;
}

std::string ChildText(const xml::XmlNode& parent, const std::string& name) {
  return RequiredChild(parent, name).Text();
}

// Quantity columns may be absent from the request; they then read as empty.
std::string OptionalChildText(const xml::XmlNode& parent, const std::string& name) {
  xml::XmlNode node = parent.SelectSingleNode(name);
  return node.IsNull() ? "" : node.Text();
}

// The request row carried in a line. A general-ledger row names its subject
// in Code, or else in ItemCode.
std::shared_ptr<clsVoucherChild> ReadRow(const xml::XmlNode& row) {
  // All seven item and caliber elements are required; a row lacking, say, CaliberCode3 throws here
  // and is skipped.
  auto line = std::make_shared<clsVoucherChild>();
  line->itemCode(ChildText(row, "ItemCode"));
  line->CaliberKey1(ChildText(row, "CaliberKey1"));
  line->CaliberKey2(ChildText(row, "CaliberKey2"));
  line->CaliberKey3(ChildText(row, "CaliberKey3"));
  line->caliberCode1(ChildText(row, "CaliberCode1"));
  line->caliberCode2(ChildText(row, "CaliberCode2"));
  line->caliberCode3(ChildText(row, "CaliberCode3"));
  xml::XmlNode code = row.SelectSingleNode("Code");
  line->Code(code.IsNull() ? line->itemCode() : code.Text());
  return line;
}

// A relation of the rule maps the line's subject.
bool MapsSubject(clsRule& rule, const clsVoucherChild& line) {
  // Under the general ledger a rule is used only when a relation's subject code leads the line's
  // Code; in the tests, a Code of 660101 passes a relation for subject 6601.
  std::shared_ptr<clsRuleRelations> relations = rule.RuleRelations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    if (StartsWithCode(line.Code(), relations->Item(Variant(i))->subjectCode())) return true;
  }
  return false;
}

// Builds the answer rows into one answer document under its root, looking up item and caliber
// names through the control.
class AnswerRows {
 public:
  AnswerRows(clsControl& control, std::shared_ptr<xml::XmlDocument> answer, xml::XmlNode root)
      : control_(control), answer_(std::move(answer)), root_(root) {}

  // The answer row of a group made from its first record and the request
  // row's figures, appended to the answer.
  xml::XmlNode Make(const clsFactData& record, const xml::XmlNode& requestRow) {
    // Elements are added in a fixed order, 24 per row. The figure columns first hold the request
    // row's text, which ShowRecord replaces wherever it has a figure.
    xml::XmlNode row = answer_->CreateElement("Row");
    Add(row, "ItemCode", record.itemCode());
    Add(row, "ItemName", ItemName(record.itemCode()));
    const std::string keys[3] = {record.CaliberKey1(), record.CaliberKey2(), record.CaliberKey3()};
    const std::string codes[3] = {record.caliberCode1(), record.caliberCode2(),
                                  record.caliberCode3()};
    for (int n = 0; n < 3; ++n) {
      const std::string number = std::to_string(n + 1);
      Add(row, "CaliberKey" + number, keys[n]);
      Add(row, "CaliberKeyName" + number, control_.GetArchiveTypeName(keys[n]));
      Add(row, "CaliberCode" + number, codes[n]);
      Add(row, "CaliberCodeName" + number, control_.GetCaliberValueName(keys[n], codes[n]));
    }
    for (const char* name : {"BudgetValue", "FactValue", "RemnantValue"}) {
      // A request row without these figures throws here, before the row is attached, so no
      // half-made row reaches the answer.
      Add(row, name, ChildText(requestRow, name));
    }
    for (const char* name : {"BudgetQuantity", "FactQuantity", "RemnantQuantity"}) {
      Add(row, name, OptionalChildText(requestRow, name));
    }
    root_.AppendChild(row);
    for (const char* name :
         {"BudgetSumValue", "BudgetYearValue", "FactSumValue", "RemnantSumValue"}) {
      Add(row, name, "");
    }
    return row;
  }

 private:
  std::string ItemName(const std::string& itemCode) {
    // Raises kObjectNotSet when the item code is not among the control's budget items.
    std::shared_ptr<clsBGItem> item = control_.GetBGItems()->Item(Variant(itemCode));
    if (!item) {
      RaisePlatform(errnum::kObjectNotSet, "the budget item " + itemCode + " does not exist");
    }
    return item->ItemName();
  }

  void Add(xml::XmlNode& row, const std::string& name, const std::string& value) {
    modXml::AppendElement(answer_, row, Variant(name), Variant(value));
  }

  clsControl& control_;
  std::shared_ptr<xml::XmlDocument> answer_;
  xml::XmlNode root_;
};

void SetFigure(const xml::XmlNode& row, const std::string& name, double value) {
  // The element must exist; rows from AnswerRows::Make carry every name used here.
  row.SelectSingleNode(name).SetText(Figure(value));
}

// The figures of one record in its group's row: period figures of a period
// amount (money or quantity by the group type), period and year figures of a
// cumulative record; other kinds show nothing.
void ShowRecord(const xml::XmlNode& row, clsFactData& record,
                const std::shared_ptr<clsFactDataPeriodValue>& value, int16_t targetGroupType,
                const std::string& ctrlSign) {
  // Computed from the period value and the rule's control sign. In the money test, a budget sum of
  // 600 and an actual of 150.5 give 449.5.
  const double remnant = BudgetQuery::Remnant(*value, ctrlSign);
  // One character of the target code, taken by text::Mid at position 3, selects the kind; any
  // other character leaves the row's figures as copied.
  const std::string kind = text::Mid(record.TargetCode(), 3, 1);
  if (kind == "2") {
    const bool quantity = targetGroupType == kQuantityGroup;
    SetFigure(row, quantity ? "BudgetQuantity" : "BudgetValue", value->BudgetValue());
    SetFigure(row, quantity ? "FactQuantity" : "FactValue", value->FactValue());
    SetFigure(row, quantity ? "RemnantQuantity" : "RemnantValue", remnant);
  } else if (kind == "3") {
    // The year budget is read from the last period value; the test family's 200, 200, 200 and 300
    // show it as 900.
    const int32_t last = record.PeriodValues()->Count();
    SetFigure(row, "BudgetYearValue", FactDataLookup::PeriodValue(record, last)->BudgetValue());
    SetFigure(row, "BudgetSumValue", value->BudgetValue());
    SetFigure(row, "FactSumValue", value->FactValue());
    SetFigure(row, "RemnantSumValue", remnant);
  }
}

// The rows of one rule for a request row: one per admitted caliber group that
// the user may see, each asked with the group's own record.
void AddRuleRows(clsControl& control, AnswerRows& rows, const std::shared_ptr<clsRule>& rule,
                 const std::shared_ptr<clsFactDatas>& records, const xml::XmlNode& requestRow,
                 const std::string& date, const std::string& userId) {
  // All records of the rule are taken to share the first record's period type; the caller has
  // already made sure a first record exists.
  const int16_t periodIndex =
      BudgetQuery::PeriodIndex(control, records->Item(Variant(0))->PeriodType(), date);
  const int16_t targetGroupType = control.GetRuleTargetGroupType(*rule);
  const std::string ctrlSign = BudgetQuery::FirstCtrlSign(rule);
  for (const BudgetQuery::CaliberGroup& group :
       BudgetQuery::AdmittedGroups(control, rule, *records)) {
    control.RecalcBalanceFactDatas(group.record, records);
    // The right is asked with the group's own record, not the rule's first, so a refused D01 group
    // is left out while D0 stays.
    const std::string authString = BudgetQuery::RecordAuthString(*group.record);
    IniFunction::WriteLog(kSection, "AuthString",
                          "userid:" + userId + "\r\n" + "AuthString:" + authString);
    if (!control.CheckRight(userId, authString, clsControl::kAuthorityRightQuery).empty()) {
      continue;
    }
    xml::XmlNode row;
    // Every record of the group writes into one row. Its first record makes the row and names its
    // item and calibers; period and cumulative records then fill their own columns.
    for (int32_t r = 0; r < records->Count(); ++r) {
      std::shared_ptr<clsFactData> record = records->Item(Variant(r));
      if (BudgetQuery::GroupKey(*record) != group.key) continue;
      std::shared_ptr<clsFactDataPeriodValue> value =
          FactDataLookup::PeriodValue(*record, periodIndex);
      if (row.IsNull()) row = rows.Make(*record, requestRow);
      ShowRecord(row, *record, value, targetGroupType, ctrlSign);
    }
  }
}

}  // namespace

std::string clsControl::GetControlData(const std::string& strXml) {
  IniFunction::WriteLog(kSection, "xml", strXml);
  xml::XmlDocument request;
  request.LoadXml(strXml);
  xml::XmlNode requestRoot = request.DocumentElement();
  // An unparsable request leaves no document element, and this raises kObjectNotSet.
  if (requestRoot.IsNull()) {
    RaisePlatform(errnum::kObjectNotSet, "the control-data request is no XML document");
  }
  const std::string date = ChildText(requestRoot, "Date");
  const std::string controlObject = ChildText(requestRoot, "ControlObject");
  // GL in any letter case selects the general ledger; Date and ControlObject are echoed back
  // exactly as given.
  const bool generalLedger = text::UCase(controlObject) == "GL";

  auto answer = std::make_shared<xml::XmlDocument>();
  xml::XmlNode root = answer->AppendChild(answer->CreateElement("ControlData"));
  modXml::AppendElement(answer, root, Variant("Date"), Variant(date));
  modXml::AppendElement(answer, root, Variant("ControlObject"), Variant(controlObject));
  AnswerRows rows(*this, answer, root);

  for (const xml::XmlNode& requestRow : requestRoot.SelectNodes("Row")) {
    try {
      std::shared_ptr<clsVoucherChild> line = ReadRow(requestRow);
      std::shared_ptr<clsRules> rules =
          BudgetQuery::LoadRules(*this, line, generalLedger, controlObject);
      // No rules ends the whole call with an empty string, discarding rows already built for
      // earlier request rows.
      if (!rules) return "";
      // A caliber key given without its code gives no rows for this request row.
      if (BudgetQuery::HasIncompleteCaliber(*line)) continue;
      const int32_t count = rules->Count();
      for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<clsRule> rule = rules->Item(Variant(i));
        if (!BudgetQuery::Covers(*rule, *line)) continue;
        if (generalLedger && !MapsSubject(*rule, *line)) continue;
        std::shared_ptr<clsFactDatas> records =
            BudgetQuery::RuleRecords(*this, line, rule, generalLedger);
        // A rule with no records adds nothing; AddRuleRows needs a first record.
        if (!records || records->Count() == 0) continue;
        AddRuleRows(*this, rows, rule, records, requestRow, date, mUserID);
      }
    } catch (...) {
      // The error is logged and the next request row is read; rows this request row already
      // appended stay in the answer.
      IniFunction::WriteLog(kSection, "err", ResourceError::Caught());
    }
  }

  const std::string result = answer->Xml();
  IniFunction::WriteLog(kSection, "xmlResult", result);
  return result;
}

}  // namespace corvane
