#pragma once

#include <string>

namespace corvane {

// The SQL texts behind the suite's reference (pick-list) dialogs. Every text
// selects two columns, the code as 编码 and the name as 名称, in this order;
// callers run it on the account connection, so the view BG_V_CtrlItem is the
// account database's and every budget table is named through the budget
// database name. Values between apostrophes have their apostrophes doubled;
// the query text is normalized first (see NormalizeQuery). Composes text only.
class ReferenceSql {
 public:
  // How a query text filters a list.
  enum class Filter {
    None,   // no query text
    Exact,  // code or name equal to the query text
    Fuzzy,  // code or name containing it (like '%text%')
  };

  ReferenceSql(std::string budgetDataBaseName, std::string ctrlAccountID);

  // None for an empty query text (whatever `isExact` says), else Exact or Fuzzy.
  static Filter FilterOf(bool isExact, const std::string& sQuery);
  // The query text as it goes between apostrophes: a pair of apostrophes
  // becomes one, then every apostrophe is doubled, so "O'Brien" and
  // "O''Brien" both give "O''Brien".
  static std::string NormalizeQuery(const std::string& sQuery);

  // Controlled items: items of BG_V_CtrlItem with a started rule that is not
  // enabled for the general ledger.
  std::string ItemRef(bool isExact, const std::string& sQuery) const;
  // The items of the budget forms of the organ that the department (or
  // entity unit) maps to, with a started rule not enabled for the general
  // ledger and not hidden from that organ. Lines joined by CR LF.
  std::string DepartmentItemBase(const std::string& sDepCode) const;
  // The controlled items, in the form DepartmentItemBase continues.
  std::string PlainItemBase() const;
  // The filter and order that follow a base; `table` is the base's item
  // source ("a" or "BG_V_CtrlItem").
  static std::string ItemTail(const std::string& table, bool isExact, const std::string& sQuery);
  // The items whose codes are proper prefixes of controlled items' codes.
  std::string ItemTree() const;
  // The organs that stand as the Organ caliber of the item's fact records.
  std::string OrganRef(const std::string& itemCode, bool isExact, const std::string& sQuery) const;
  // The item's caliber codes of `archiveKey`, plain and class-qualified
  // ("class'code'"), with their archive names.
  std::string ArchiveCodeRef(const std::string& itemCode, const std::string& archiveKey,
                             bool isExact, const std::string& sQuery) const;

 private:
  // The join that keeps the items with a started rule whose id has no row
  // for "GL"; `ruleAlias` names the rule table inside its subquery.
  std::string StartedRuleJoin(const std::string& ruleAlias) const;
  // The first budget organ the control account maps the department code to.
  std::string OrganLookup(const std::string& sDepCode) const;
  // The three caliber slots of the item's fact records holding the key;
  // `qualifiedOnly` keeps the codes that contain an apostrophe.
  std::string CaliberSlots(const std::string& itemCode, const std::string& archiveKey,
                           bool qualifiedOnly) const;

  std::string db_;
  std::string ctrlAccountID_;
};

}  // namespace corvane
