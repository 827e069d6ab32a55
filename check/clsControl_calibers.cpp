// Caliber mapping of document lines and the caliber match of fact records.

#include <memory>
#include <string>

#include "check/CaliberSlots.h"
#include "core/CodePrefix.h"
#include "core/IniFunction.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "documents/clsFactData.h"
#include "documents/clsVoucherChild.h"
#include "platform/Dictionary.h"
#include "platform/Variant.h"

namespace corvane {

namespace {

// The map entry of a control key (compared exactly), no object when none.
std::shared_ptr<clsCaliberKeyCont> MapEntry(clsCaliberKeyConts& map, const std::string& ctrlKey) {
  return map.Item(Variant(ctrlKey));
}

// Key -> code in pair order; a key met again (the empty key included) is
// dropped with its code.
void AddPair(Dictionary& calibers, const std::string& key, const std::string& code) {
  if (!calibers.Exists(key)) calibers.Add(key, Variant(code));
}

Dictionary CaliberDictionary(const std::string& key1, const std::string& code1,
                             const std::string& key2, const std::string& code2,
                             const std::string& key3, const std::string& code3) {
  Dictionary calibers;
  AddPair(calibers, key1, code1);
  AddPair(calibers, key2, code2);
  AddPair(calibers, key3, code3);
  return calibers;
}

// The position of the first line pair that covers the record pair, -1 when
// none does. An empty record code accepts any code of the key.
int32_t PartnerOf(const Dictionary& lineCalibers, const std::string& recordKey,
                  const std::string& recordCode) {
  for (int32_t j = 0; j < lineCalibers.Count(); ++j) {
    const std::string& lineKey = lineCalibers.KeyAt(j);
    if (!StartsWithCode(lineKey, recordKey)) continue;
    if (recordCode.empty()) return j;
    if (StartsWithCode(lineCalibers.ItemAt(j).ToString(), recordCode)) return j;
  }
  return -1;
}

}  // namespace

void clsControl::MapVoucherChildCalibers(const std::shared_ptr<clsVoucherChild>& line) {
  std::shared_ptr<clsCaliberKeyConts> map = GetCaliberKeyConts();
  const std::string keys[3] = {line->CaliberKey1(), line->CaliberKey2(), line->CaliberKey3()};
  const std::string codes[3] = {line->caliberCode1(), line->caliberCode2(), line->caliberCode3()};
  CaliberSlots slots;
  for (int n = 1; n <= 3; ++n) {
    std::shared_ptr<clsCaliberKeyCont> entry = MapEntry(*map, keys[n - 1]);
    if (entry) slots.Map(n, *entry, codes[n - 1], nullptr);
  }
  for (const CaliberSlots::UserField& field :
       CaliberSlots::UserDefinedFields(line->CaliberCDefineXml())) {
    const int n = slots.FirstFree();
    if (field.value.empty() || n == 0) continue;
    std::shared_ptr<clsCaliberKeyCont> entry = MapEntry(*map, field.ctrlKey);
    if (entry) slots.Map(n, *entry, field.value, nullptr);
  }
  slots.WriteTo(*line);
}

std::shared_ptr<clsVoucherChild> clsControl::MatchVoucherChildToRule(
    const std::shared_ptr<clsVoucherChild>& line, const std::shared_ptr<clsRule>& rule) {
  std::shared_ptr<clsRuleRelation> relation = CaliberSlots::FirstRelation(*rule, line->Code());
  if (!relation) return nullptr;
  std::shared_ptr<clsCaliberKeyConts> map = GetCaliberKeyConts();
  const std::string keys[3] = {line->CaliberKey1(), line->CaliberKey2(), line->CaliberKey3()};
  const std::string codes[3] = {line->caliberCode1(), line->caliberCode2(), line->caliberCode3()};
  CaliberSlots slots;
  for (int n = 1; n <= 3; ++n) {
    std::shared_ptr<clsCaliberKeyCont> entry = MapEntry(*map, keys[n - 1]);
    if (entry) {
      slots.Map(n, *entry, codes[n - 1], nullptr);
    } else {
      slots.SetFixed(n, *relation);
    }
  }
  for (const CaliberSlots::UserField& field :
       CaliberSlots::UserDefinedFields(line->CaliberCDefineXml())) {
    const int n = slots.FirstFree();
    if (field.value.empty() || n == 0) continue;
    std::shared_ptr<clsCaliberKeyCont> entry = MapEntry(*map, field.ctrlKey);
    if (entry) {
      slots.Map(n, *entry, field.value, rule.get());
    } else {
      slots.SetFixed(n, *relation);
    }
  }
  slots.ReFill(*this, *relation);
  slots.WriteTo(*line);
  return line;
}

void clsControl::ReFillCalibers(std::string& k1, std::string& k2, std::string& k3, std::string& c1,
                                std::string& c2, std::string& c3, const std::string& key,
                                const std::string& code) {
  if (key.empty() || code.empty()) return;
  if (key == k1 || key == k2 || key == k3) return;
  if (k1.empty()) {
    k1 = key;
    c1 = code;
  } else if (k2.empty()) {
    k2 = key;
    c2 = code;
  } else if (k3.empty()) {
    k3 = key;
    c3 = code;
  } else {
    IniFunction::WriteLog("ReFillCalibers", "Value", k1 + "-" + k2 + "-" + k3);
  }
}

bool clsControl::CompareCalibers(const std::shared_ptr<clsFactData>& factData,
                                 const std::string& key1, const std::string& code1,
                                 const std::string& key2, const std::string& code2,
                                 const std::string& key3, const std::string& code3) {
  Dictionary lineCalibers = CaliberDictionary(key1, code1, key2, code2, key3, code3);
  Dictionary recordCalibers = CaliberDictionary(factData->CaliberKey1(), factData->caliberCode1(),
                                                factData->CaliberKey2(), factData->caliberCode2(),
                                                factData->CaliberKey3(), factData->caliberCode3());
  const int32_t steps = recordCalibers.Count();
  for (int32_t step = 0; step < steps; ++step) MatchCaliberPair(recordCalibers, lineCalibers);
  for (int32_t i = 0; i < recordCalibers.Count(); ++i) {
    if (!recordCalibers.KeyAt(i).empty()) return false;
  }
  return true;
}

void clsControl::MatchCaliberPair(Dictionary& recordCalibers, Dictionary& lineCalibers) {
  for (int32_t i = 0; i < recordCalibers.Count(); ++i) {
    const std::string recordKey = recordCalibers.KeyAt(i);
    if (recordKey.empty()) continue;
    const int32_t partner = PartnerOf(lineCalibers, recordKey, recordCalibers.ItemAt(i).ToString());
    if (partner < 0) continue;
    const std::string lineKey = lineCalibers.KeyAt(partner);
    lineCalibers.Remove(lineKey);
    recordCalibers.Remove(recordKey);
    return;
  }
}

}  // namespace corvane
