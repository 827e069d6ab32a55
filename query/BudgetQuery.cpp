#include "query/BudgetQuery.h"

#include <set>

#include "core/CodePrefix.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace corvane::BudgetQuery {

std::string GroupKey(const clsFactData& record) {
  return record.CaliberKey1() + "#" + record.caliberCode1() + "#" + record.CaliberKey2() + "#" +
         record.caliberCode2() + "#" + record.CaliberKey3() + "#" + record.caliberCode3();
}

bool HasIncompleteCaliber(const clsVoucherChild& line) {
  return (!line.CaliberKey1().empty() && line.caliberCode1().empty()) ||
         (!line.CaliberKey2().empty() && line.caliberCode2().empty()) ||
         (!line.CaliberKey3().empty() && line.caliberCode3().empty());
}

std::shared_ptr<clsRules> LoadRules(clsControl& control,
                                    const std::shared_ptr<clsVoucherChild>& line,
                                    bool generalLedger, const std::string& sysId) {
  std::shared_ptr<clsRules> rules = control.GetRules();
  rules->RemoveAll();
  if (generalLedger) return rules->GetItemByVoucherChild(line);
  rules->GetItems(line->itemCode(), text::UCase(sysId));
  return rules;
}

bool Covers(const clsRule& rule, const clsVoucherChild& line) {
  return rule.Started() && StartsWithCode(line.itemCode(), rule.itemCode());
}

std::shared_ptr<clsFactDatas> RuleRecords(clsControl& control,
                                          const std::shared_ptr<clsVoucherChild>& line,
                                          const std::shared_ptr<clsRule>& rule,
                                          bool generalLedger) {
  if (generalLedger) return control.GetVoucherChildFactDatas(line, rule);
  std::string itemCode = rule->itemCode();
  std::string targetGroup = rule->TargetGroupCode();
  const std::string targetCode = control.GetOneTargetCode(itemCode, targetGroup);
  return control.GetCaliberFactDatas(
      rule->itemCode(), text::Right(targetCode, 3), rule->CaliberKey1(), rule->CaliberKey2(),
      rule->CaliberKey3(), line->caliberCode1(), line->caliberCode2(), line->caliberCode3(), rule);
}

std::vector<CaliberGroup> AdmittedGroups(clsControl& control, const std::shared_ptr<clsRule>& rule,
                                         const clsFactDatas& records) {
  std::vector<CaliberGroup> admitted;
  std::set<std::string> decided;
  std::shared_ptr<clsParameters> parameters = rule->Parameters();
  const int32_t count = records.Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsFactData> record = records.Item(Variant(i));
    std::string key = GroupKey(*record);
    if (!decided.insert(key).second) continue;
    for (int32_t p = 0; p < parameters->Count(); ++p) {
      std::shared_ptr<clsParameter> parameter = parameters->Item(Variant(p));
      if (control.IsInCaliberGroup(
              parameter->CtrlCaliberGroupCode(), rule->itemCode(), rule->TargetGroupCode(),
              record->CaliberKey1(), record->caliberCode1(), record->CaliberKey2(),
              record->caliberCode2(), record->CaliberKey3(), record->caliberCode3())) {
        admitted.push_back({key, record});
        break;
      }
    }
  }
  return admitted;
}

int16_t PeriodIndex(clsControl& control, int16_t periodType, const std::string& date) {
  if (periodType == 2 || periodType == 3) return 1;
  const int16_t period = control.GetPeriodByDate(date);
  if (periodType == 1 && period >= 1 && period <= 12) return static_cast<int16_t>((period + 2) / 3);
  return period;
}

std::string FirstCtrlSign(const std::shared_ptr<clsRule>& rule) {
  std::shared_ptr<clsParameter> first = rule->Parameters()->Item(Variant(0));
  return first ? first->CtrlSign() : "";
}

double Remnant(const clsFactDataPeriodValue& value, const std::string& ctrlSign) {
  if (ctrlSign == ">=" || ctrlSign == ">") return value.BudgetValue() - value.FactValue();
  if (ctrlSign == "<=" || ctrlSign == "<") return value.FactValue() - value.BudgetValue();
  return 0;
}

std::string RecordAuthString(const clsFactData& record) {
  return clsControl::AuthString(record.itemCode(), record.CaliberKey1(), record.caliberCode1(),
                                record.CaliberKey2(), record.caliberCode2(), record.CaliberKey3(),
                                record.caliberCode3());
}

}  // namespace corvane::BudgetQuery
