// Posting one document line into the fact data of one rule, the budget
// approval test, and the line's values and comparisons for that rule.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/BudgetApprovals.h"
#include "check/FactDataLookup.h"
#include "check/LineFamilies.h"
#include "core/IniFunction.h"
#include "core/MathFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/modGlobal.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "platform/Dictionary.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"

namespace corvane {

namespace {

constexpr int16_t kNoBudget = 1073;
constexpr int16_t kBudgetNotApproved = 1100;
constexpr int16_t kQuantityGroup = 2;
constexpr int16_t kOverFlagApproved = 2;
constexpr const char* kApprovalProcedure = "BG_CheckApproveForBGCtrl";

// The caliber pairs a line is posted and compared under.
struct CaliberPairs {
  std::string key[3];
  std::string code[3];
};

// The budget target a period-amount record draws on: its code with "1"
// (budget) as second character.
std::string ApprovalTargetCode(const std::string& targetCode) {
  return text::Left(targetCode, 1) + "1" + text::Right(targetCode, 6);
}

// Without a relation the line carries its budget calibers itself; they are
// shown on the line with their names (pairs with an empty key keep what
// they showed).
CaliberPairs LineCalibers(clsControl& control, clsVoucherChild& line) {
  CaliberPairs pairs{{line.CaliberKey1(), line.CaliberKey2(), line.CaliberKey3()},
                     {line.caliberCode1(), line.caliberCode2(), line.caliberCode3()}};
  std::string* keys[3] = {&line.ShowCaliberKey1, &line.ShowCaliberKey2, &line.ShowCaliberKey3};
  std::string* keyNames[3] = {&line.ShowCaliberKey1Name, &line.ShowCaliberKey2Name,
                              &line.ShowCaliberKey3Name};
  std::string* codes[3] = {&line.ShowCaliberCode1, &line.ShowCaliberCode2, &line.ShowCaliberCode3};
  std::string* codeNames[3] = {&line.ShowCaliberCode1Name, &line.ShowCaliberCode2Name,
                               &line.ShowCaliberCode3Name};
  for (int n = 0; n < 3; ++n) {
    if (pairs.key[n].empty()) continue;
    *keys[n] = pairs.key[n];
    *keyNames[n] = control.GetArchiveTypeName(pairs.key[n]);
    *codes[n] = pairs.code[n];
    *codeNames[n] = control.GetCaliberValueName(pairs.key[n], pairs.code[n]);
  }
  return pairs;
}

// With a relation the general-ledger mapping has shown the budget calibers.
CaliberPairs ShownCalibers(const clsVoucherChild& line) {
  return CaliberPairs{{line.ShowCaliberKey1, line.ShowCaliberKey2, line.ShowCaliberKey3},
                      {line.ShowCaliberCode1, line.ShowCaliberCode2, line.ShowCaliberCode3}};
}

// Records in the order of the collection they were chosen from.
using Records = std::vector<std::shared_ptr<clsFactData>>;

// What FilterFactDatas chooses from the line's side, without building a
// collection for it: the records of the group type and item whose calibers
// the pairs cover.
Records SelectRecords(clsControl& control, const clsFactDatas& side,
                      const std::string& targetGroupType, const std::string& itemCode,
                      const CaliberPairs& c) {
  Records records;
  for (int32_t i = 0; i < side.Count(); ++i) {
    std::shared_ptr<clsFactData> record = side.Item(Variant(i));
    if (text::Mid(record->TargetCode(), 4, 1) == targetGroupType &&
        record->itemCode() == itemCode &&
        control.CompareCalibers(record, c.key[0], c.code[0], c.key[1], c.code[1], c.key[2],
                                c.code[2])) {
      records.push_back(record);
    }
  }
  return records;
}

// The largest period (0 month .. 3 year) among the rule's parameters.
int16_t LargestParameterPeriod(clsRule& rule) {
  std::shared_ptr<clsParameters> parameters = rule.Parameters();
  int16_t largest = 0;
  for (int32_t i = 0; i < parameters->Count(); ++i) {
    largest = std::max(largest, parameters->Item(Variant(i))->Period());
  }
  return largest;
}

// The account database a connection is switched back to after the budget
// database: the Initial Catalog of its connection string, or (a string
// without one) the database it is on now.
std::string AccountDatabaseName(const ado::Connection& cnn) {
  const std::string lower = text::LCase(cnn.ConnectionString());
  const std::string entry = "initial catalog=";
  const size_t at = lower.find(entry);
  const size_t end = at == std::string::npos ? at : lower.find(';', at + entry.size());
  std::string name = end == std::string::npos
                         ? cnn.CurrentDatabase()
                         : lower.substr(at + entry.size(), end - at - entry.size());
  name = text::Trim(name);
  modGlobal::RequireDatabaseName(name);
  return name;
}

bool IsPositive(const Variant& value) {
  return !value.IsNull() && !value.IsEmpty() && value.ToDouble() > 0;
}

// Asks the budget database whether the budget behind `record` under the
// call's calibers is approved. The procedure is reached through the account
// connection switched to the budget database; every way out of here switches
// it back first. Error 9999 (message 1100) when it is not approved.
void TestBudgetApproved(clsControl& control, ado::Command& command, const clsFactData& record,
                        const CaliberPairs& calibers, int16_t maxPeriod, int16_t periodIndex) {
  std::shared_ptr<ado::Connection> cnn = control.GetCnn();
  const std::string accountDatabase = AccountDatabaseName(*cnn);
  cnn->Execute("use " + control.BudgetDataBaseName());
  Variant notApproved;
  try {
    if (!command.ActiveConnection()) {
      command.CommandType(ado::adCmdStoredProc);
      command.ActiveConnection(cnn);
      command.CommandText(kApprovalProcedure);
    }
    const Variant values[10] = {
        Variant(record.itemCode()), Variant(ApprovalTargetCode(record.TargetCode())),
        Variant(calibers.key[0]),   Variant(calibers.code[0]),
        Variant(calibers.key[1]),   Variant(calibers.code[1]),
        Variant(calibers.key[2]),   Variant(calibers.code[2]),
        Variant(maxPeriod),         Variant(periodIndex)};
    for (int32_t i = 1; i <= 10; ++i) {
      command.Parameters().Item(i).Value(values[i - 1]);
      IniFunction::WriteLog(kApprovalProcedure, "adocomm.Parameters(" + std::to_string(i) + ")",
                            values[i - 1].ToString());
    }
    command.Execute();
    notApproved = command.Parameters().Item(0).Value();
    IniFunction::WriteLog(kApprovalProcedure, "TempCount",
                          modGlobal::NullToStr(notApproved).ToString());
  } catch (...) {
    cnn->Execute("use " + accountDatabase);
    throw;
  }
  cnn->Execute("use " + accountDatabase);
  if (IsPositive(notApproved)) {
    ResourceError::RaiseBusiness(modGlobal::GetResString(kBudgetNotApproved));
  }
}

// Adds the line's signed amount (or quantity) to period `periodIndex` of the
// period-amount record.
void Post(clsVoucherChild& line, clsFactData& record, int16_t periodIndex,
          const clsRuleRelation* relation, bool quantitySide) {
  // "-" turns "-1" into -1, "+" and "" leave 1, anything else reads as 0.
  const double factor = relation ? LeadingNumber(relation->CalcOperator() + "1") : 1;
  const std::string amount = quantitySide ? line.FactQuantity() : line.FactValue();
  const std::string signedAmount = relation ? NumberText(ParseNumber(amount) * factor) : amount;
  if (quantitySide) {
    line.CalcedFactQuantity(signedAmount);
  } else {
    line.CalcedFactValue(signedAmount);
  }
  clsFactDataPeriodValue::Figures value = FactDataLookup::PeriodFigures(record, periodIndex);
  Variant current(value.factValue);
  Variant posted(quantitySide ? line.CalcedFactQuantity() : line.CalcedFactValue());
  value.FactValue(MathFunction::PreciseAdd(current, posted).ToDouble());
  record.PutFigures(periodIndex, value);
  if (!quantitySide && IniFunction::IsLogOn()) {
    IniFunction::WriteLog("clsControl.CheckOverValue", "FactValue", NumberText(value.factValue));
  }
}

// The line's budget and used value (or quantity) from one period of `record`.
void SetLineValues(clsVoucherChild& line, clsFactData& record, int16_t periodIndex, bool bUseOld,
                   bool quantitySide) {
  const clsFactDataPeriodValue::Figures& value = FactDataLookup::PeriodFigures(record, periodIndex);
  const double used = bUseOld ? record.OldValueOf(periodIndex) : value.factValue;
  if (quantitySide) {
    line.BudgetQuantity(value.budgetValue);
    line.UsedQuantity(used);
  } else {
    line.BudgetValue(value.budgetValue);
    line.UsedValue(used);
  }
}

// "item#target#key1#code1#key2#code2#key3#code3" with the line's shown
// calibers: one entry per target and caliber set of the line.
std::string LineTargetKey(const clsVoucherChild& line, const std::string& targetCode) {
  return line.itemCode() + "#" + targetCode + "#" + line.ShowCaliberKey1 + "#" +
         line.ShowCaliberCode1 + "#" + line.ShowCaliberKey2 + "#" + line.ShowCaliberCode2 + "#" +
         line.ShowCaliberKey3 + "#" + line.ShowCaliberCode3;
}

void AddLineTarget(std::shared_ptr<Dictionary>& targets, const clsVoucherChild& line,
                   const std::string& targetCode) {
  if (!targets) targets = std::make_shared<Dictionary>();
  const std::string key = LineTargetKey(line, targetCode);
  if (!targets->Exists(key)) targets->Add(key, Variant(targetCode));
}

// Compares a controlled line against one parameter on the side of the
// target-group type, when the line is controlled on that side (`actual`
// gives the actuals, `budget` the budgets). The side keeps the strictest
// mode it was over by, and the over amount of that comparison (of two with
// the same mode, the earlier one's).
void CompareSide(clsControl& control, const std::shared_ptr<clsVoucherChild>& line,
                 const std::shared_ptr<clsFactData>& actual,
                 const std::shared_ptr<clsFactData>& budget, int16_t periodIndex,
                 const std::shared_ptr<clsParameter>& parameter, int16_t type,
                 const std::shared_ptr<clsRule>& rule,
                 const std::shared_ptr<clsRuleRelation>& relation) {
  const bool quantity = type == kQuantityGroup;
  if (quantity ? !line->IsCtrlQuantity() : !line->IsCtrlMoney()) return;
  AddLineTarget(quantity ? line->TargetCodeQuantityItem : line->TargetCodeMoneyItem, *line,
                parameter->TargetCode());
  const double kept = quantity ? line->OverQuantity() : line->OverValue();
  if (!control.CheckOverByParameter(line, actual, budget, periodIndex, parameter, type, rule,
                                    relation)) {
    return;
  }
  const int16_t mode = quantity ? line->CtrlModeForQuantity() : line->CtrlModeForMoney();
  if (mode <= parameter->CtrlMode()) {
    if (quantity) {
      line->OverQuantity(kept);
    } else {
      line->OverValue(kept);
    }
  } else if (quantity) {
    line->CtrlModeForQuantity(parameter->CtrlMode());
  } else {
    line->CtrlModeForMoney(parameter->CtrlMode());
  }
}

void LowerCtrlMode(clsVoucherChild& line) {
  const int16_t lowest = std::min(line.CtrlModeForMoney(), line.CtrlModeForQuantity());
  if (line.CtrlMode() > lowest) line.CtrlMode(lowest);
}

// One line under one rule: what the posting and the comparison work on.
struct LineRule {
  clsControl& control;
  const std::shared_ptr<clsRuleRelation>& relation;
  const std::shared_ptr<clsVoucherChild>& line;
  const std::shared_ptr<clsRule>& rule;
  const std::shared_ptr<clsFactDatas>& factDatas;
  const CaliberPairs& calibers;
  int16_t type;
  // The check's approval reads; none outside a check (the procedure answers).
  BudgetApprovals* approvals;
  // The families already recomputed for the line's earlier rules; none outside the drivers.
  LineFamilies* families;
};

// Recomputes the family of `amounts` unless it was recomputed for an earlier
// rule of the line and nothing was posted into it since.
void RecomputeFamily(const LineRule& call, const std::shared_ptr<clsFactData>& amounts,
                     bool posted) {
  if (call.families && !posted && call.families->IsCurrent(*amounts)) return;
  call.control.RecalcBalanceFactDatas(amounts, call.factDatas);
  if (call.families) call.families->NoteRecomputed(amounts);
}

// Posts the line into the period-amount record of every selected record and
// recomputes its family, after the budget approval test. Several selected
// records may lead to one period-amount record, and several of those to one
// budget target: each is posted, and each target tested, once. Gives the
// period index of the last record posted.
int16_t PostSelected(const LineRule& call, const Records& selected, int16_t period,
                     bool bHasCtrlLine) {
  clsVoucherChild& line = *call.line;
  // A line selects a few records: the keys are searched in place.
  std::vector<std::string> posted;
  std::vector<std::string> approvalTested;
  auto firstTime = [](std::vector<std::string>& seen, std::string key) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
    seen.push_back(std::move(key));
    return true;
  };
  // The members of one family lead to the same period-amount record: it is
  // looked up once, under its key built from the first member.
  std::vector<std::string> lookedUp;
  ado::Command approvalCommand;
  int16_t periodIndex = 0;
  for (const std::shared_ptr<clsFactData>& record : selected) {
    const std::string amountsCode = FactDataLookup::FamilyCode(record->TargetCode(), "2");
    const std::string amountsKey = call.factDatas->GetFactDataKey(record, amountsCode);
    if (std::find(lookedUp.begin(), lookedUp.end(), amountsKey) != lookedUp.end()) continue;
    lookedUp.push_back(amountsKey);
    std::shared_ptr<clsFactData> amounts =
        FactDataLookup::SiblingByKey(*call.factDatas, *record, amountsCode, amountsKey);
    if (!firstTime(posted, call.factDatas->GetFactDataKey(amounts, amounts->TargetCode()))) {
      continue;
    }
    periodIndex = call.control.GetPeriodIndex(amounts->PeriodType(), period);
    const std::string approvalTarget = ApprovalTargetCode(amounts->TargetCode());
    if (bHasCtrlLine && line.itemCode() == call.rule->itemCode() &&
        firstTime(approvalTested, line.itemCode() + "#" + approvalTarget)) {
      if (call.approvals) {
        if (call.approvals->AnyNotApproved(amounts->itemCode(), approvalTarget, call.calibers.key,
                                           call.calibers.code)) {
          ResourceError::RaiseBusiness(modGlobal::GetResString(kBudgetNotApproved));
        }
      } else {
        const int16_t maxPeriod = LargestParameterPeriod(*call.rule);
        TestBudgetApproved(call.control, approvalCommand, *amounts, call.calibers, maxPeriod,
                           call.control.GetPeriodIndex(maxPeriod, period));
      }
    }
    // The other rules of the line's item select the same records: the line
    // is added into each of them once per check.
    const bool posting = line.OverFlag() != kOverFlagApproved && amounts->NotePostingOf(call.line);
    if (posting) {
      Post(line, *amounts, periodIndex, call.relation.get(), call.type == kQuantityGroup);
    }
    amounts->IsUpdate(true);
    RecomputeFamily(call, amounts, posting);
  }
  return periodIndex;
}

// Fills the line's values from every selected record that matches a
// parameter and lies in its caliber group, and compares a controlled line
// against that parameter.
void CompareSelected(const LineRule& call, const Records& selected, int16_t periodIndex,
                     bool bUseOld) {
  clsVoucherChild& line = *call.line;
  const clsRule& rule = *call.rule;
  const CaliberPairs& c = call.calibers;
  std::shared_ptr<clsParameters> parameters = call.rule->Parameters();
  for (int32_t p = 0; p < parameters->Count(); ++p) {
    std::shared_ptr<clsParameter> parameter = parameters->Item(Variant(p));
    for (const std::shared_ptr<clsFactData>& record : selected) {
      if (!call.control.IsFactDataMatch(record, parameter->TargetCode(), rule.itemCode(), c.key[0],
                                        c.key[1], c.key[2], c.code[0], c.code[1], c.code[2]) ||
          !call.control.IsInCaliberGroup(
              parameter->CtrlCaliberGroupCode(), rule.itemCode(), rule.TargetGroupCode(),
              record->CaliberKey1(), record->caliberCode1(), record->CaliberKey2(),
              record->caliberCode2(), record->CaliberKey3(), record->caliberCode3())) {
        continue;
      }
      // A subject mapped with control data type 1 is controlled by its
      // closing balance.
      std::shared_ptr<clsFactData> actual =
          call.relation && line.IsCtrl() && call.relation->CtrlDataType() == 1
              ? FactDataLookup::Sibling(*call.factDatas, record,
                                        FactDataLookup::FamilyCode(record->TargetCode(), "4"))
              : record;
      SetLineValues(line, *actual, periodIndex, bUseOld, call.type == kQuantityGroup);
      if (line.IsCtrl()) {
        CompareSide(call.control, call.line, actual, record, periodIndex, parameter, call.type,
                    call.rule, call.relation);
      }
      LowerCtrlMode(line);
    }
  }
}

}  // namespace

bool clsControl::CheckOverValue(const std::shared_ptr<clsRuleRelation>& relation,
                                const std::shared_ptr<clsVoucherChild>& line,
                                const std::shared_ptr<clsRule>& rule, int16_t period, bool bUseOld,
                                bool bHasCtrlLine, const std::shared_ptr<clsFactDatas>& factDatas) {
  return CheckOverValue(relation, line, rule, period, bUseOld, bHasCtrlLine, factDatas, nullptr);
}

bool clsControl::CheckOverValue(const std::shared_ptr<clsRuleRelation>& relation,
                                const std::shared_ptr<clsVoucherChild>& line,
                                const std::shared_ptr<clsRule>& rule, int16_t period, bool bUseOld,
                                bool bHasCtrlLine, const std::shared_ptr<clsFactDatas>& factDatas,
                                LineFamilies* families) {
  // The drivers pass the types 1 (money), 2 (quantity) and 3 (foreign currency).
  const int16_t type = GetTargetGroupType(rule->TargetGroupCode()).ToInteger();
  const bool moneyGroup = type == 1 || type == 3;
  // Kept with the check's names: the check writes no target groups.
  const std::string groupKey = "G" + rule->TargetGroupCode();
  const std::string* keptGroupName = KeptName(groupKey);
  const std::string groupName =
      keptGroupName ? *keptGroupName
                    : KeepName(groupKey, GetTargetGroupName(rule->TargetGroupCode()));
  if (moneyGroup) {
    line->targetType(type);
    line->MoneyTargetGroupName(groupName);
  } else {
    line->QuantityTargetGroupName(groupName);
  }
  const CaliberPairs calibers = relation ? ShownCalibers(*line) : LineCalibers(*this, *line);
  if (!factDatas || factDatas->Count() == 0) return true;

  const Records selected =
      SelectRecords(*this, *(moneyGroup ? line->FactDatasOfValue() : line->FactDatasOfQuantity()),
                    Variant(type).ToString(), rule->itemCode(), calibers);
  const LineRule call{
      *this, relation, line, rule, factDatas, calibers, type, mCheckApprovals.get(), families};
  const int16_t periodIndex = PostSelected(call, selected, period, bHasCtrlLine);
  if (selected.empty()) {
    line->AuditOpinion(modGlobal::GetResString(kNoBudget));
    return false;
  }
  if (rule->Started()) CompareSelected(call, selected, periodIndex, bUseOld);
  return true;
}

}  // namespace corvane
