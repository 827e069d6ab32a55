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

// The (at most three) caliber pairs of one side of CompareCalibers, held in
// place rather than in a dictionary: the match runs for every record a line
// is compared against. Pairs are closed, not removed, so the order stays.
class PairList {
 public:
  PairList(const std::string& key1, const std::string& code1, const std::string& key2,
           const std::string& code2, const std::string& key3, const std::string& code3) {
    Add(key1, code1);
    Add(key2, code2);
    Add(key3, code3);
  }

  int Count() const { return count_; }
  const std::string& Key(int i) const { return *keys_[i]; }
  const std::string& Code(int i) const { return *codes_[i]; }
  bool IsOpen(int i) const { return open_[i]; }
  void Close(int i) { open_[i] = false; }

 private:
  // A key met again (the empty key included) is dropped with its code.
  void Add(const std::string& key, const std::string& code) {
    for (int i = 0; i < count_; ++i) {
      if (*keys_[i] == key) return;
    }
    keys_[count_] = &key;
    codes_[count_] = &code;
    open_[count_] = true;
    ++count_;
  }

  const std::string* keys_[3] = {};
  const std::string* codes_[3] = {};
  bool open_[3] = {};
  int count_ = 0;
};

// As PartnerOf, over the open line pairs.
int OpenPartnerOf(const PairList& line, const std::string& recordKey,
                  const std::string& recordCode) {
  for (int j = 0; j < line.Count(); ++j) {
    if (!line.IsOpen(j) || !StartsWithCode(line.Key(j), recordKey)) continue;
    if (recordCode.empty() || StartsWithCode(line.Code(j), recordCode)) return j;
  }
  return -1;
}

// As MatchCaliberPair: closes the first open record pair that finds an open
// line partner, and that partner.
void MatchOpenPair(PairList& record, PairList& line) {
  for (int i = 0; i < record.Count(); ++i) {
    if (!record.IsOpen(i) || record.Key(i).empty()) continue;
    const int partner = OpenPartnerOf(line, record.Key(i), record.Code(i));
    if (partner < 0) continue;
    line.Close(partner);
    record.Close(i);
    return;
  }
}

bool PairsCovered(PairList record, PairList line) {
  for (int step = 0; step < record.Count(); ++step) MatchOpenPair(record, line);
  for (int i = 0; i < record.Count(); ++i) {
    if (record.IsOpen(i) && !record.Key(i).empty()) return false;
  }
  return true;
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
  // The pairs stand in argument lists, so they live through the call whatever
  // the record's accessors give back.
  return PairsCovered(
      PairList(factData->CaliberKey1(), factData->caliberCode1(), factData->CaliberKey2(),
               factData->caliberCode2(), factData->CaliberKey3(), factData->caliberCode3()),
      PairList(key1, code1, key2, code2, key3, code3));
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
