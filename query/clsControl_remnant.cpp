// The available-budget text of an item or subject with its calibers on a date.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/FactDataLookup.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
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

constexpr const char* kSection = "获取可用预算";
constexpr const char* kCrLf = "\r\n";

// Message resource ids, each turned into text by Msg through modGlobal::GetResString; the answer
// is built by concatenating these texts with codes, names and amounts.
constexpr int16_t kMsgNoBudget = 1073;
constexpr int16_t kMsgItem = 1080;
constexpr int16_t kMsgCalibers = 1081;
constexpr int16_t kMsgYear = 1082;
constexpr int16_t kMsgQuarter = 1084;
constexpr int16_t kMsgMonth = 1085;
constexpr int16_t kMsgMoneyGroup = 1102;
constexpr int16_t kMsgForeignGroup = 1103;
constexpr int16_t kMsgQuantityGroup = 1104;
constexpr int16_t kMsgTarget = 1105;
constexpr int16_t kMsgPeriodRemnant = 1108;
constexpr int16_t kMsgCumulativeRemnant = 1109;
constexpr int16_t kMsgBalance = 1110;
constexpr int16_t kMsgNoQueryRight = 1111;
constexpr int16_t kMsgLastBalance = 1122;

std::string Msg(int16_t id) { return modGlobal::GetResString(id); }

// Thousands separators and at most two decimals; as the tests expect, 5449.5 prints as "5,449.5"
// and a whole 200 as "200." with the point kept.
std::string Amount(double value) { return FormatNumberPattern(value, "##,##0.##"); }

// The text of the first element of that name anywhere in the request.
std::string RequestText(const xml::XmlDocument& request, const std::string& name) {
  // "//" finds the element at any depth. A missing element raises kObjectNotSet instead of giving
  // "", so every field read through here is mandatory, while an empty element gives "".
  xml::XmlNode node = request.SelectSingleNode("//" + name);
  if (node.IsNull()) {
    RaisePlatform(errnum::kObjectNotSet, "the available-budget request has no element " + name);
  }
  return node.Text();
}

// The request carried in a line: the general ledger asks by subject (Code),
// the other subsystems by item.
std::shared_ptr<clsVoucherChild> ReadRequest(const xml::XmlDocument& request, bool generalLedger,
                                             std::string& date) {
  // A fresh line carries the code and the six caliber fields; the date goes back through the out
  // parameter, not the line.
  auto line = std::make_shared<clsVoucherChild>();
  const std::string code = RequestText(request, "Code");
  if (generalLedger) {
    line->Code(code);
  } else {
    line->itemCode(code);
  }
  // Dots become dashes, so "2026.03.15" and "2026-03-15" are read alike.
  date = text::Replace(RequestText(request, "Date"), ".", "-");
  line->CaliberKey1(RequestText(request, "CaliberKey1"));
  line->CaliberKey2(RequestText(request, "CaliberKey2"));
  line->CaliberKey3(RequestText(request, "CaliberKey3"));
  line->caliberCode1(RequestText(request, "CaliberCode1"));
  line->caliberCode2(RequestText(request, "CaliberCode2"));
  line->caliberCode3(RequestText(request, "CaliberCode3"));
  if (generalLedger) {
    // Unlike the other fields, cdefine is optional and only the general ledger reads it; its whole
    // XML is kept on the line.
    xml::XmlNode userFields = request.SelectSingleNode("//cdefine");
    if (!userFields.IsNull()) line->CaliberCDefineXml(userFields.Xml());
  }
  return line;
}

std::string Heading(clsControl& control, const clsRule& rule) {
  std::string heading = kCrLf + Msg(kMsgItem) + rule.itemCode() + ")" + rule.ItemName();
  // Type 1 is money, 2 quantity, 3 foreign; any other type leaves out the group part, so the
  // heading is only the item line between line breaks.
  const int16_t type = control.GetRuleTargetGroupType(rule);
  const int16_t group = type == 1   ? kMsgMoneyGroup
                        : type == 2 ? kMsgQuantityGroup
                        : type == 3 ? kMsgForeignGroup
                                    : 0;
  if (group != 0) {
    heading += " " + Msg(group) + control.GetTargetGroupName(rule.TargetGroupCode()) +
               Msg(kMsgTarget) + " ";
  }
  return heading + kCrLf;
}

// "控制口径：(" and "name:value" per caliber with a key, "," between them. A
// first caliber without a key leaves out the opening, not the separator.
std::string CaliberLine(clsControl& control, const clsFactData& record) {
  // The three slots are read side by side; a slot counts only when its key is non-empty, while its
  // code may be empty.
  const std::string keys[3] = {record.CaliberKey1(), record.CaliberKey2(), record.CaliberKey3()};
  const std::string codes[3] = {record.caliberCode1(), record.caliberCode2(),
                                record.caliberCode3()};
  std::string line;
  for (int n = 0; n < 3; ++n) {
    if (keys[n].empty()) continue;
    // Example: a key only in the third slot gives ",Department:Sales east)" with no opening,
    // because only slot 0 writes the caliber message.
    line += n == 0 ? kCrLf + Msg(kMsgCalibers) : std::string(",");
    line +=
        control.GetArchiveTypeName(keys[n]) + ":" + control.GetCaliberValueName(keys[n], codes[n]);
  }
  // With no key in any slot the line stays empty, with no parenthesis at all.
  if (!keys[0].empty() || !keys[1].empty() || !keys[2].empty()) line += ")";
  return line;
}

// Type 1 gives the quarter line, any type below 1 the month line with the index, and every other
// type (2, 3, ...) the year line with no index.
std::string PeriodLine(int16_t periodType, int16_t periodIndex) {
  if (periodType == 1) return kCrLf + std::to_string(periodIndex) + Msg(kMsgQuarter) + kCrLf;
  if (periodType < 1) return kCrLf + std::to_string(periodIndex) + Msg(kMsgMonth) + kCrLf;
  return kCrLf + Msg(kMsgYear) + kCrLf;
}

// One line per period-amount, cumulative and closing record of the group,
// in record order; a closing record also shows the remnant of its last
// period. Every record of the rule is recomputed on the way.
std::string AmountLines(clsControl& control, const std::shared_ptr<clsFactDatas>& records,
                        const std::string& groupKey, int16_t periodIndex,
                        const std::string& ctrlSign) {
  std::string lines;
  const int32_t count = records->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsFactData> record = records->Item(Variant(i));
    // The recalculation runs before the period value is read, so the remnant below comes from
    // recalculated figures; it gets the whole collection, not just this group.
    control.RecalcBalanceFactDatas(record, records);
    if (BudgetQuery::GroupKey(*record) != groupKey) continue;
    const double remnant =
        BudgetQuery::Remnant(*FactDataLookup::PeriodValue(*record, periodIndex), ctrlSign);
    // One character of the target code, taken by text::Mid at 3 with length 1, picks the kind; any
    // kind other than 2, 3 or 4 adds no line.
    const std::string kind = text::Mid(record->TargetCode(), 3, 1);
    if (kind == "2") {
      lines += Msg(kMsgPeriodRemnant) + "：" + Amount(remnant) + kCrLf;
    } else if (kind == "3") {
      lines += Msg(kMsgCumulativeRemnant) + "：" + Amount(remnant) + kCrLf;
    } else if (kind == "4") {
      lines += Msg(kMsgBalance) + "：" + Amount(remnant) + kCrLf;
      // The last period is taken as the count of the record's period values, so the closing
      // remnant is shown both at the asked period and at that last one.
      const int32_t last = record->PeriodValues()->Count();
      const double lastRemnant =
          BudgetQuery::Remnant(*FactDataLookup::PeriodValue(*record, last), ctrlSign);
      lines += Msg(kMsgLastBalance) + "：" + Amount(lastRemnant) + kCrLf;
    }
  }
  return lines;
}

// Whether the user may see every admitted group, each asked with its own
// record.
bool MaySeeGroups(clsControl& control, const std::vector<BudgetQuery::CaliberGroup>& groups,
                  const std::string& userId, const std::string& sSysID) {
  for (const BudgetQuery::CaliberGroup& group : groups) {
    // The authority text comes from the group's record, not from the request, so each group is
    // judged by its own calibers.
    const std::string request = BudgetQuery::RecordAuthString(*group.record);
    IniFunction::WriteLog("GetRemnantBudgetValue", "AuthString",
                          "userid:" + userId + kCrLf + "AuthString:" + request);
    IniFunction::WriteLog(kSection, "SysID", sSysID);
    // CheckRight answers empty text when allowed; any non-empty answer refuses, and the first
    // refusal ends the loop without asking later groups. No groups at all means allowed.
    if (!control.CheckRight(userId, request, clsControl::kAuthorityRightQuery).empty()) {
      return false;
    }
  }
  return true;
}

// One rule's block: the heading and, per admitted group, its caliber and
// period line and its amount lines; empty when no group is admitted. The last
// caliber line (the heading without groups) and amount lines go to the trace.
struct RuleBlock {
  // Kept so the caller can check the query right per group after the text is built.
  std::vector<BudgetQuery::CaliberGroup> groups;
  std::string text;
  std::string caliberLine;
  std::string amountLines;
};

RuleBlock MakeRuleBlock(clsControl& control, const std::shared_ptr<clsRule>& rule,
                        const std::shared_ptr<clsFactDatas>& records, const std::string& date) {
  // The period type comes from the first record only; the caller skips empty record sets, so index
  // 0 exists.
  const int16_t periodType = records->Item(Variant(0))->PeriodType();
  const int16_t periodIndex = BudgetQuery::PeriodIndex(control, periodType, date);
  const std::string heading = Heading(control, *rule);
  RuleBlock block;
  block.groups = BudgetQuery::AdmittedGroups(control, rule, *records);
  // Starting from the heading lets the trace show the heading when no group is admitted.
  block.caliberLine = heading;
  // A rule whose groups are all refused admission adds no text, not even its heading.
  if (!block.groups.empty()) block.text = heading;
  // One control sign per rule, shared by all its groups.
  const std::string ctrlSign = BudgetQuery::FirstCtrlSign(rule);
  for (const BudgetQuery::CaliberGroup& group : block.groups) {
    block.caliberLine = CaliberLine(control, *group.record) + PeriodLine(periodType, periodIndex);
    // Each group rescans the whole record set, so with two groups every record is recalculated
    // twice.
    block.amountLines = AmountLines(control, records, group.key, periodIndex, ctrlSign);
    block.text += block.caliberLine + block.amountLines;
  }
  return block;
}

}  // namespace

std::string clsControl::GetRemnantBudgetValue(const std::string& strXml,
                                              const std::string& sSysID) {
  IniFunction::WriteLog(kSection, "XML", strXml);
  IniFunction::WriteLog(kSection, "SysID", sSysID);
  try {
    // UCase makes "gl" and "GL" both select the subject path.
    const bool generalLedger = text::UCase(sSysID) == "GL";
    xml::XmlDocument request;
    request.LoadXml(strXml);
    std::string date;
    std::shared_ptr<clsVoucherChild> line = ReadRequest(request, generalLedger, date);

    std::shared_ptr<clsRules> rules = BudgetQuery::LoadRules(*this, line, generalLedger, sSysID);
    // A missing rule set or an incomplete caliber, such as a key without code, answers the
    // no-budget text before any records are read.
    if (!rules || BudgetQuery::HasIncompleteCaliber(*line)) return Msg(kMsgNoBudget);

    std::string result;
    const int32_t count = rules->Count();
    for (int32_t i = 0; i < count; ++i) {
      std::shared_ptr<clsRule> rule = rules->Item(Variant(i));
      if (!BudgetQuery::Covers(*rule, *line)) continue;
      std::shared_ptr<clsFactDatas> records =
          BudgetQuery::RuleRecords(*this, line, rule, generalLedger);
      // Null and empty record sets are skipped here, which also keeps MakeRuleBlock's read of the
      // first record in range.
      if (!records || records->Count() == 0) continue;
      const RuleBlock block = MakeRuleBlock(*this, rule, records, date);
      // Rights are checked only after the block is built, so a refused rule has already
      // recalculated its records.
      if (MaySeeGroups(*this, block.groups, mUserID, sSysID)) {
        result += block.text;
        IniFunction::WriteLog(kSection, "strItem", block.caliberLine);
        IniFunction::WriteLog(kSection, "strMsg", block.amountLines);
        IniFunction::WriteLog(kSection, "returnString1", result);
      } else {
        // A refusal replaces everything gathered from earlier rules, while later allowed rules
        // append after the message; with two rules the output depends on which of them is refused.
        result = Msg(kMsgNoQueryRight);
      }
    }

    IniFunction::WriteLog(kSection, "returnString2", result);
    // An empty or whitespace-only result answers the no-budget text.
    const std::string trimmed = text::Trim(result);
    const std::string answer = trimmed.empty() ? Msg(kMsgNoBudget) : trimmed;
    IniFunction::WriteLog(kSection, "returnString3", result);
    IniFunction::WriteLog(kSection, "GetRemnantBudgetValue", "end");
    // The fact data is dropped before answering, so no records of this query remain on the
    // control.
    mFactDatas = nullptr;
    return answer;
  } catch (...) {
    // Any exception becomes the current resource error; a kBusiness error answers with its
    // description as text, any other is logged and raised again.
    const Error error = ResourceError::Current();
    IniFunction::WriteLog(kSection, "err", error.description());
    if (error.number() == errnum::kBusiness) return error.description();
    throw error;
  }
}

}  // namespace corvane
