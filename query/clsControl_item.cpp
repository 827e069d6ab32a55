// The rule of one budget item with the budget calibers that control codes map
// to, the control-to-budget archive conversions, and one fact-data lookup.

#include <memory>
#include <string>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDatas.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

namespace corvane {

namespace {

// kSection is the log section that receives the six inputs of GetBgItem. kErrorSection receives a
// failure's description, plus sItemCode, before the failure is rethrown.
constexpr const char* kSection = "GetBgItem";
constexpr const char* kErrorSection = "BudgetItemRule";

// The control codes of the archive condition.
struct ArchiveCondition {
  std::string customer;
  std::string inventory;
  std::string rsSort;
  std::string warehouse;
};

// Returns the text of the child element named name. A missing child raises kObjectNotSet with the
// element's name, so a condition without Warehouse fails instead of mapping nothing.
std::string ConditionText(const xml::XmlNode& root, const std::string& name) {
  xml::XmlNode node = root.SelectSingleNode(name);
  if (node.IsNull()) {
    RaisePlatform(errnum::kObjectNotSet, "the archive condition has no element " + name);
  }
  return node.Text();
}

// All six elements must be there, also the two sorts that play no part.
ArchiveCondition ReadCondition(const std::string& sCondition) {
  ArchiveCondition condition;
  // An empty condition gives four empty codes. GetBgItem then skips those rows, so only the
  // department, the person and the caller's own archive can map.
  if (sCondition.empty()) return condition;
  xml::XmlDocument doc;
  doc.LoadXml(sCondition);
  xml::XmlNode root = doc.DocumentElement();
  // The test's unclosed "<Condition>" ends here with this message.
  if (root.IsNull()) {
    RaisePlatform(errnum::kObjectNotSet, "the archive condition is no XML document");
  }
  // The customer and inventory sorts are read only to prove that they are there. Their text is
  // dropped.
  ConditionText(root, "CustomerSort");
  condition.customer = ConditionText(root, "Customer");
  ConditionText(root, "InventorySort");
  condition.inventory = ConditionText(root, "Inventory");
  condition.rsSort = ConditionText(root, "RSSort");
  condition.warehouse = ConditionText(root, "Warehouse");
  return condition;
}

// The conversions without their error trap: GetBgItem lets a failure reach
// its caller.
bool IsMapped(clsCaliberKeyConts& map, const std::string& ctrlKey) {
  // A Null answer from Exists counts as not mapped, so Item is only reached for a key the map
  // reports as present.
  const Variant exists = map.Exists(ctrlKey);
  return !exists.IsNull() && exists.ToBoolean();
}

std::string BudgetKeyOf(clsCaliberKeyConts& map, const std::string& ctrlKey) {
  // An unmapped control key gives "" as its budget key.
  if (!IsMapped(map, ctrlKey)) return "";
  return map.Item(Variant(ctrlKey))->BudgetKey();
}

std::string BudgetCodeOf(clsCaliberKeyConts& map, const std::string& ctrlKey,
                         const std::string& ctrlCode) {
  // This gives "" when the key is unmapped. Otherwise it gives whatever the key's code table
  // answers for ctrlCode, which in the tests is also "" for an unknown code.
  if (!IsMapped(map, ctrlKey)) return "";
  return map.Item(Variant(ctrlKey))->CaliberCodeConts()->GetBudgetCodeByCtrlCode(ctrlCode);
}

// The last rule held for exactly this item, or no object.
std::shared_ptr<clsRule> OwnRule(const clsRules& rules, const std::string& itemCode) {
  // Each exact match replaces the previous one, so the highest index wins. Rules that SetClsRules
  // loads for other items, such as a parent item, are passed over.
  std::shared_ptr<clsRule> chosen;
  const int32_t count = rules.Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsRule> rule = rules.Item(Variant(i));
    if (rule->itemCode() == itemCode) chosen = rule;
  }
  return chosen;
}

// An n outside 1 to 3 sets nothing.
void SetKeyName(clsRule& rule, int n, const std::string& name) {
  if (n == 1) rule.CaliberKey1Name(name);
  if (n == 2) rule.CaliberKey2Name(name);
  if (n == 3) rule.CaliberKey3Name(name);
}

void SetValue(clsRule& rule, int n, const std::string& code, const std::string& name) {
  if (n == 1) {
    rule.CaliberValueCode1(code);
    rule.CaliberValueCode1Name(name);
  } else if (n == 2) {
    rule.CaliberValueCode2(code);
    rule.CaliberValueCode2Name(name);
  } else {
    rule.CaliberValueCode3(code);
    rule.CaliberValueCode3Name(name);
  }
}

}  // namespace

// The condition is parsed before the rules are loaded, so a malformed condition fails first. The
// returned rule is the object held in GetRules, filled in place. The function returns nullptr when
// no rule of strItemCode itself is loaded.
std::shared_ptr<clsRule> clsControl::GetBgItem(const std::string& strItemCode,
                                               const std::string& sDepartmentCode,
                                               const std::string& sPersonCode,
                                               const std::string& sItemClassCode,
                                               const std::string& sItemCode,
                                               const std::string& sCondition) {
  IniFunction::WriteLog(kSection, "strItemCode", strItemCode);
  IniFunction::WriteLog(kSection, "sDepartmentCode", sDepartmentCode);
  IniFunction::WriteLog(kSection, "sPersonCode", sPersonCode);
  IniFunction::WriteLog(kSection, "sItemClassCode ", sItemClassCode);
  IniFunction::WriteLog(kSection, "sItemCode ", sItemCode);
  IniFunction::WriteLog(kSection, "sCondition  ", sCondition);
  try {
    const ArchiveCondition condition = ReadCondition(sCondition);
    std::shared_ptr<clsRules> rules = GetRules();
    rules->SetClsRules(strItemCode);
    std::shared_ptr<clsRule> rule = OwnRule(*rules, strItemCode);
    if (!rule) return nullptr;

    // Each key is the budget archive of one slot. An empty key leaves that slot's key name
    // untouched.
    const std::string keys[3] = {rule->CaliberKey1(), rule->CaliberKey2(), rule->CaliberKey3()};
    for (int n = 1; n <= 3; ++n) {
      if (!keys[n - 1].empty()) SetKeyName(*rule, n, GetArchiveTypeName(keys[n - 1]));
    }

    // Only the department row may fall back to "EntityUnit".
    struct MappingRow {
      std::string ctrlKey;
      std::string ctrlCode;
      bool department;
    };
    // The order decides which row wins when rows share a budget key, because later rows overwrite
    // the slot. In the tests, department "E1" gives D01 through EntityUnit, person "P03" then
    // gives D02, and the caller's pair ("EntityUnit", "E1") gives D01 again. The last row is keyed
    // by sItemClassCode.
    const MappingRow rows[] = {
        {"Customer", condition.customer, false},   {"RSSort", condition.rsSort, false},
        {"Inventory", condition.inventory, false}, {"Warehouse", condition.warehouse, false},
        {"Department", sDepartmentCode, true},     {"Person", sPersonCode, false},
        {sItemClassCode, sItemCode, false}};
    for (const MappingRow& row : rows) {
      // A row without a code never clears a slot that an earlier row filled.
      if (row.ctrlCode.empty()) continue;
      std::shared_ptr<clsCaliberKeyConts> map = GetCaliberKeyConts();
      std::string ctrlKey = row.ctrlKey;
      std::string budgetKey = BudgetKeyOf(*map, ctrlKey);
      // A department is an "EntityUnit" where "Department" is not mapped.
      if (row.department && budgetKey.empty() && !BudgetKeyOf(*map, "EntityUnit").empty()) {
        // The code is then looked up under EntityUnit's own table as well.
        ctrlKey = "EntityUnit";
        budgetKey = BudgetKeyOf(*map, ctrlKey);
      }
      for (int n = 1; n <= 3; ++n) {
        // A row fills every slot whose key equals its budget key. An unmapped row has budget key
        // "", which matches a slot with an empty key and writes "" there.
        if (keys[n - 1] != budgetKey) continue;
        const std::string code = BudgetCodeOf(*map, ctrlKey, row.ctrlCode);
        SetValue(*rule, n, code, GetCaliberValueName(budgetKey, code));
      }
    }
    return rule;
  } catch (...) {
    const Error error = ResourceError::Current();
    IniFunction::WriteLog(kErrorSection, "err", error.description());
    IniFunction::WriteLog(kErrorSection, "item", sItemCode);
    throw error;
  }
}

// Stamps PKID "BG" on the caller's own object, then searches the loaded fact data with it. Any
// failure, including a null record, is stored in mShareString and answered with nullptr.
std::shared_ptr<clsFactData> clsControl::GetFactDataObject(
    const std::shared_ptr<clsFactData>& objFactData) {
  try {
    if (!objFactData) RaisePlatform(errnum::kObjectNotSet, "no fact-data record");
    objFactData->PKID("BG");
    return GetFactDatas()->Find(objFactData);
  } catch (...) {
    mShareString = ResourceError::Caught();
    return nullptr;
  }
}

// Any failure is logged and answered with "", the same answer as a missing mapping.
std::string clsControl::ConvertToBudgetArchiveKey(const std::string& sArchiveKey) {
  try {
    return BudgetKeyOf(*GetCaliberKeyConts(), sArchiveKey);
  } catch (...) {
    IniFunction::WriteLog("clsControl", "ConvertToBudgetArchive", ResourceError::Caught());
    return "";
  }
}

// Like ConvertToBudgetArchiveKey, a failure returns "", so callers cannot tell an error from an
// unmapped key or code.
std::string clsControl::ConvertToBudgetArchiveCode(const std::string& sArchiveKey,
                                                   const std::string& sArchiveCode) {
  try {
    return BudgetCodeOf(*GetCaliberKeyConts(), sArchiveKey, sArchiveCode);
  } catch (...) {
    IniFunction::WriteLog("clsControl", "ConvertToBudgetArchive", ResourceError::Caught());
    return "";
  }
}

}  // namespace corvane
