// Selection of the fact records that control a document line under a rule.

#include <memory>
#include <string>

#include "check/CaliberSlots.h"
#include "core/CodePrefix.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace corvane {

namespace {

// Fills slot n of a general-ledger line from one of its control calibers (or
// user-defined fields): the budget pair the map gives, when the budget key is
// one of the rule's, else the relation's fixed pair. True when a mapped
// caliber found no budget code.
bool FillGeneralLedgerSlot(CaliberSlots& slots, int n, clsCaliberKeyConts& map,
                           const std::string& ctrlKey, const std::string& ctrlCode,
                           const clsRule& rule, const clsRuleRelation& relation) {
  std::shared_ptr<clsCaliberKeyCont> entry = map.Item(Variant(ctrlKey));
  if (!entry) {
    slots.SetFixed(n, relation);
    return false;
  }
  return !slots.Map(n, *entry, ctrlCode, &rule);
}

// Every caliber key of the rule, an empty one included, is among the slots.
bool SlotsCoverRule(const CaliberSlots& slots, const clsRule& rule) {
  return slots.HoldsKey(rule.CaliberKey1()) && slots.HoldsKey(rule.CaliberKey2()) &&
         slots.HoldsKey(rule.CaliberKey3());
}

// The probe's caliber pairs: the set slots, compacted to the front.
void SetProbeCalibers(clsFactData& probe, const CaliberSlots& slots) {
  std::string keys[3];
  std::string codes[3];
  int filled = 0;
  for (int n = 1; n <= 3; ++n) {
    if (slots.IsFree(n)) continue;
    keys[filled] = slots.Key(n);
    codes[filled] = slots.Code(n);
    ++filled;
  }
  probe.CaliberKey1(keys[0]);
  probe.caliberCode1(codes[0]);
  probe.CaliberKey2(keys[1]);
  probe.caliberCode2(codes[1]);
  probe.CaliberKey3(keys[2]);
  probe.caliberCode3(codes[2]);
}

// The line's shown caliber pair n with its names.
void ShowCaliber(clsVoucherChild& line, int n, const std::string& key, const std::string& keyName,
                 const std::string& code, const std::string& codeName) {
  if (n == 1) {
    line.ShowCaliberKey1 = key;
    line.ShowCaliberKey1Name = keyName;
    line.ShowCaliberCode1 = code;
    line.ShowCaliberCode1Name = codeName;
  } else if (n == 2) {
    line.ShowCaliberKey2 = key;
    line.ShowCaliberKey2Name = keyName;
    line.ShowCaliberCode2 = code;
    line.ShowCaliberCode2Name = codeName;
  } else {
    line.ShowCaliberKey3 = key;
    line.ShowCaliberKey3Name = keyName;
    line.ShowCaliberCode3 = code;
    line.ShowCaliberCode3Name = codeName;
  }
}

}  // namespace

std::shared_ptr<clsFactDatas> clsControl::GetVoucherChildFactDatas(
    const std::shared_ptr<clsVoucherChild>& line, const std::shared_ptr<clsRule>& rule) {
  // Every return drops the plug-in, so the next selection's year-begin
  // requests start on a freshly set-up one.
  struct PluginRelease {
    ObjectPtr& plugin;
    ~PluginRelease() { plugin.reset(); }
  } release{mGLCtrlObject};

  std::shared_ptr<clsRuleRelation> relation = CaliberSlots::FirstRelation(*rule, line->Code());
  if (!relation) {
    if (!StartsWithCode(line->itemCode(), rule->itemCode())) return nullptr;
    relation = std::make_shared<clsRuleRelation>();
  }
  auto probe = std::make_shared<clsFactData>();
  probe->itemCode(rule->itemCode());

  std::shared_ptr<clsCaliberKeyConts> map = GetCaliberKeyConts();
  const std::string keys[3] = {line->CaliberKey1(), line->CaliberKey2(), line->CaliberKey3()};
  const std::string codes[3] = {line->caliberCode1(), line->caliberCode2(), line->caliberCode3()};
  CaliberSlots slots;
  bool unmapped = false;
  for (int n = 1; n <= 3; ++n) {
    if (FillGeneralLedgerSlot(slots, n, *map, keys[n - 1], codes[n - 1], *rule, *relation)) {
      unmapped = true;
    }
  }
  for (const CaliberSlots::UserField& field :
       CaliberSlots::UserDefinedFields(line->CaliberCDefineXml())) {
    const int n = slots.FirstFree();
    if (field.value.empty() || n == 0) continue;
    if (FillGeneralLedgerSlot(slots, n, *map, field.ctrlKey, field.value, *rule, *relation)) {
      unmapped = true;
    }
  }
  if (unmapped && !SlotsCoverRule(slots, *rule)) return nullptr;
  slots.ReFill(*this, *relation);
  SetProbeCalibers(*probe, slots);

  for (int n = 1; n <= 3; ++n) {
    if (slots.IsFree(n)) continue;
    ShowCaliber(*line, n, slots.Key(n), GetArchiveTypeName(slots.Key(n)), slots.Code(n),
                GetCaliberValueName(slots.Key(n), slots.Code(n)));
  }
  return SelectControlFactDatas(probe, rule, rule->itemCode(), rule->TargetGroupCode(),
                                slots.Key(1), slots.Key(2), slots.Key(3), slots.Code(1),
                                slots.Code(2), slots.Code(3));
}

std::shared_ptr<clsFactDatas> clsControl::GetCaliberFactDatas(
    const std::string& itemCode, const std::string& targetGroupCode, const std::string& key1,
    const std::string& key2, const std::string& key3, const std::string& code1,
    const std::string& code2, const std::string& code3, const std::shared_ptr<clsRule>& rule) {
  auto probe = std::make_shared<clsFactData>();
  probe->itemCode(itemCode);
  probe->CaliberKey1(key1);
  probe->caliberCode1(code1);
  probe->CaliberKey2(key2);
  probe->caliberCode2(code2);
  probe->CaliberKey3(key3);
  probe->caliberCode3(code3);
  return SelectControlFactDatas(probe, rule, itemCode, targetGroupCode, key1, key2, key3, code1,
                                code2, code3);
}

std::shared_ptr<clsFactDatas> clsControl::SelectControlFactDatas(
    const std::shared_ptr<clsFactData>& probe, const std::shared_ptr<clsRule>& rule,
    const std::string& itemCode, const std::string& targetGroupCode, const std::string& key1,
    const std::string& key2, const std::string& key3, const std::string& code1,
    const std::string& code2, const std::string& code3) {
  std::string item = itemCode;
  std::string group = targetGroupCode;
  const std::string parameterCode = GetOneTargetCode(item, group);
  // What IsBalanceTargetGroup answers, without reading the parameters again.
  const bool balance = text::Mid(parameterCode, 3, 1) != "5";
  probe->TargetCode(text::Left(parameterCode, 2) + (balance ? "1" : "5") +
                    text::Right(parameterCode, 5));

  std::shared_ptr<clsFactDatas> factDatas = GetFactDatas();
  factDatas->RemoveAll();
  factDatas->FindControlFactDatas(probe);
  std::shared_ptr<clsParameters> parameters = rule->Parameters();
  // Find appends the records it loads beyond those already held: the visit
  // keeps to the records found first.
  const int32_t count = factDatas->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsFactData> record = factDatas->Item(Variant(i));
    if (!balance && !IsFactDataMatch(record, probe->TargetCode(), probe->itemCode(), key1, key2,
                                     key3, code1, code2, code3)) {
      continue;
    }
    for (int32_t p = 0; p < parameters->Count(); ++p) {
      if (record->IsFinded()) continue;
      std::shared_ptr<clsParameter> parameter = parameters->Item(Variant(p));
      if (!IsInCaliberGroup(parameter->CtrlCaliberGroupCode(), rule->itemCode(),
                            rule->TargetGroupCode(), record->CaliberKey1(), record->caliberCode1(),
                            record->CaliberKey2(), record->caliberCode2(), record->CaliberKey3(),
                            record->caliberCode3())) {
        continue;
      }
      // The visit holds the record only to go on with what is found: the
      // lookup may load it with its budget in place.
      if (!factDatas->FindInPlace(record)) {
        RaisePlatform(errnum::kObjectNotSet,
                      "the budget lookup found no fact record " + record->PKID() + " any more");
      }
      if (balance && record->TargetCode() == probe->TargetCode()) {
        GetFactDataYearBeginValue(rule, record);
      }
    }
  }
  return factDatas;
}

bool clsControl::IsFactDataMatch(const std::shared_ptr<clsFactData>& factData,
                                 const std::string& targetCode, const std::string& itemCode,
                                 const std::string& key1, const std::string& key2,
                                 const std::string& key3, const std::string& code1,
                                 const std::string& code2, const std::string& code3) {
  return factData->TargetCode() == targetCode && factData->itemCode() == itemCode &&
         CompareCalibers(factData, key1, code1, key2, code2, key3, code3);
}

std::shared_ptr<clsFactDatas> clsControl::FilterFactDatas(
    const std::shared_ptr<clsFactDatas>& factDatas, const std::string& targetGroupType,
    const std::string& itemCode, const std::string& key1, const std::string& key2,
    const std::string& key3, const std::string& code1, const std::string& code2,
    const std::string& code3) {
  auto filtered = std::make_shared<clsFactDatas>();
  for (int32_t i = 0; i < factDatas->Count(); ++i) {
    std::shared_ptr<clsFactData> record = factDatas->Item(Variant(i));
    if (text::Mid(record->TargetCode(), 4, 1) == targetGroupType &&
        record->itemCode() == itemCode &&
        CompareCalibers(record, key1, code1, key2, code2, key3, code3)) {
      filtered->Add(record);
    }
  }
  return filtered;
}

int16_t clsControl::GetPeriodIndex(int16_t periodType, int16_t period) {
  switch (periodType) {
    case 1:
      return (period >= 1 && period <= 12) ? static_cast<int16_t>((period - 1) / 3 + 1) : 0;
    case 2:
    case 3:
      return 1;
    default:
      return period;
  }
}

}  // namespace corvane
