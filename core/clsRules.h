#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace corvane {

class clsRule;
class clsVoucher;
class clsVoucherChild;

// The control rules selected for budget items, keyed by RuleKey (item code,
// an apostrophe, target group; compared exactly). The collection only holds
// what its selection operations put in: a rule whose RuleKey is held is not
// stored again, so the first one read stays; a second rule row of a held
// RuleKey fails the selection (error 1040). Each rule's parameters and
// subject mapping are set up here and read from the database on their first
// use. Nothing is written.
class CORVANE_EXPORT clsRules : public Object {
 public:
  // Keeps the connection, the control account id and the budget database
  // name; the rules held stay. Error 5 when the name is neither "" nor a
  // plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& ctrlAccountID,
            const std::string& sBudgetDataBaseName = "");

  // The budget item mapped to a subject code: of the control account's
  // mappings whose subject code leads `sCode`, the greatest item code within a
  // target group; "" when none. Error 1041.
  std::string GetItemCodeByCode(const std::string& sCode);
  // As GetItemCodeByCode, among the mappings of one direction
  // (iCtrlDirection, Null read as 0, debit) only: the item of a ledger line
  // of that direction.
  std::string GetItemCodeByCodeAndDirection(const std::string& sCode, int16_t direction);
  // Adds the rules of the general-ledger line's item (found by its subject
  // Code) enabled for "GL", writes that item into the line's itemCode and
  // returns this collection; no object, nothing changed, when the code maps
  // to no item. Errors reach the caller; the rules stored before stay.
  std::shared_ptr<clsRules> GetItemByVoucherChild(const std::shared_ptr<clsVoucherChild>& objChild);

  int32_t Count() const;
  // Always the fixed text "返回该对象的xml方式".
  std::string GetXml() const;
  std::string GetXmlByItemCode(const std::string& itemCode) const;
  // By RuleKey when the index is text, else by 0-based position in the order
  // of storing; no object when absent. Error 1042.
  std::shared_ptr<clsRule> Item(const Variant& Index) const;

  // Empties the collection, then holds the started rules of the item and of
  // the items whose codes lead its code (blanks around `itemCode` ignored),
  // the leading codes first. Errors of the query pass through, a row that
  // cannot be read as error 1040; the rules stored before stay.
  Variant SetClsRules(const std::string& itemCode);
  // Empties the collection, then holds the rules of every line of the
  // document enabled for its subsystem, line by line: by the line's itemCode,
  // or for a general-ledger document ("GL") by the item of the line's subject
  // Code and Direction, which is then written into the line's itemCode. An
  // error ends the selection and reaches the caller; the rules gathered
  // before stay.
  Variant GetItemsByVoucher(const std::shared_ptr<clsVoucher>& objVoucher);
  // As SetClsRules, limited to the rules enabled for subsystem `CtrlObject`
  // in the control account, and added to what is held.
  Variant GetItems(const std::string& itemCode, const std::string& CtrlObject);
  Variant RemoveAll();

 private:
  // GetItemCodeByCode with `mappingCondition` added to the choice of mappings.
  std::string ItemCodeBySubject(const std::string& sCode, const std::string& mappingCondition);
  std::string RuleSelect(const std::string& itemCode) const;
  std::string RuleOrder() const;
  void ReadRules(const std::string& sql);
  void AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string ctrlAccountID_;
  std::string budgetDataBaseName_;
  KeyedCollection<clsRule> items_;
  // The BG_CtrlRulesMaster id of each rule held, by RuleKey.
  std::map<std::string, std::string> ruleIds_;
};

}  // namespace corvane
