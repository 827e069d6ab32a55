#include "check/CaliberSlots.h"

#include <memory>

#include "core/CodePrefix.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"

namespace corvane {

namespace {

constexpr int kUserFieldCount = 16;

bool IsRuleKey(const clsRule& rule, const std::string& key) {
  return key == rule.CaliberKey1() || key == rule.CaliberKey2() || key == rule.CaliberKey3();
}

const std::string& FixedKey(const clsRuleRelation& relation, int n) {
  if (n == 1) return relation.CaliberKey1();
  return n == 2 ? relation.CaliberKey2() : relation.CaliberKey3();
}

const std::string& FixedCode(const clsRuleRelation& relation, int n) {
  if (n == 1) return relation.caliberCode1();
  return n == 2 ? relation.caliberCode2() : relation.caliberCode3();
}

void SetLinePair(clsVoucherChild& line, int n, const std::string& key, const std::string& code) {
  switch (n) {
    case 1:
      line.CaliberKey1(key);
      line.caliberCode1(code);
      break;
    case 2:
      line.CaliberKey2(key);
      line.caliberCode2(code);
      break;
    default:
      line.CaliberKey3(key);
      line.caliberCode3(code);
      break;
  }
}

}  // namespace

std::vector<CaliberSlots::UserField> CaliberSlots::UserDefinedFields(
    const std::string& cdefineXml) {
  std::vector<UserField> fields;
  xml::XmlDocument doc;
  // A line without usable user-defined fields simply maps without them.
  if (!doc.LoadXml(cdefineXml)) return fields;
  xml::XmlNode root = doc.DocumentElement();
  if (root.IsNull()) return fields;
  for (int i = 1; i <= kUserFieldCount; ++i) {
    const std::string name = "cdefine" + std::to_string(i);
    xml::XmlNode field = root.SelectSingleNode(name);
    if (field.IsNull()) {
      RaisePlatform(errnum::kObjectNotSet, "the user-defined fields of the line have no " + name);
    }
    fields.push_back({text::Replace(name, "cdefine", "cDefine"), text::Trim(field.Text())});
  }
  return fields;
}

std::shared_ptr<clsRuleRelation> CaliberSlots::FirstRelation(clsRule& rule,
                                                             const std::string& subjectCode) {
  std::shared_ptr<clsRuleRelations> relations = rule.RuleRelations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    std::shared_ptr<clsRuleRelation> relation = relations->Item(Variant(i));
    if (StartsWithCode(subjectCode, relation->subjectCode())) return relation;
  }
  return nullptr;
}

int CaliberSlots::FirstFree() const {
  for (int n = 1; n <= 3; ++n) {
    if (IsFree(n)) return n;
  }
  return 0;
}

bool CaliberSlots::HoldsKey(const std::string& key) const {
  return key == Key(1) || key == Key(2) || key == Key(3);
}

void CaliberSlots::Set(int n, const std::string& key, const std::string& code) {
  Key(n) = code.empty() ? std::string() : key;
  Code(n) = code;
}

bool CaliberSlots::Map(int n, clsCaliberKeyCont& entry, const std::string& ctrlCode,
                       const clsRule* rule) {
  const std::string budgetKey = entry.BudgetKey();
  std::string code;
  if (!rule || IsRuleKey(*rule, budgetKey)) {
    code = entry.CaliberCodeConts()->GetBudgetCodeByCtrlCode(ctrlCode);
  }
  Set(n, budgetKey, code);
  return !code.empty();
}

void CaliberSlots::SetFixed(int n, const clsRuleRelation& relation) {
  Set(n, FixedKey(relation, n), FixedCode(relation, n));
}

void CaliberSlots::ReFill(clsControl& control, const clsRuleRelation& relation) {
  for (int n = 1; n <= 3; ++n) {
    control.ReFillCalibers(Key(1), Key(2), Key(3), Code(1), Code(2), Code(3), FixedKey(relation, n),
                           FixedCode(relation, n));
  }
}

void CaliberSlots::WriteTo(clsVoucherChild& line) const {
  const bool set1 = !IsFree(1);
  const bool set2 = !IsFree(2);
  const bool set3 = !IsFree(3);
  if (set1 && set2) {
    SetLinePair(line, 1, Key(1), Code(1));
    SetLinePair(line, 2, Key(2), Code(2));
    SetLinePair(line, 3, Key(3), Code(3));
  } else if (set1 && set3) {
    SetLinePair(line, 1, Key(1), Code(1));
    SetLinePair(line, 2, Key(3), Code(3));
    SetLinePair(line, 3, "", "");
  } else if (set1) {
    SetLinePair(line, 1, Key(1), Code(1));
  } else if (set2) {
    SetLinePair(line, 1, Key(2), Code(2));
    SetLinePair(line, 2, Key(3), Code(3));
    SetLinePair(line, 3, "", "");
  } else if (set3) {
    SetLinePair(line, 1, Key(3), Code(3));
    SetLinePair(line, 2, "", "");
    SetLinePair(line, 3, "", "");
  }
}

}  // namespace corvane
