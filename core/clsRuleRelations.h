#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace corvane {

class clsRuleRelation;

// The subject mappings of one rule (BG_SubjectContradistinguish_Master rows of
// its item code, control account and target group), one per subject code and
// direction: a subject mapped for debit and credit keeps both rows, so a line
// of either direction finds its own. The first row of a subject code and
// direction wins. Read on the first Count or Item and never again, also when
// that read failed part way.
class CORVANE_EXPORT clsRuleRelations : public Object {
 public:
  // Keeps the five; loads nothing. Error 5 when the budget database name is
  // neither "" nor a plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& itemCode,
            const std::string& ctrlAccountID, const std::string& TargetGroup,
            const std::string& sBudgetDataBaseName = "");

  // Errors of the query pass through unchanged, a row that cannot be read as
  // error 1037.
  int32_t Count();
  // By subject code when the index is text (the first row held of that code,
  // compared exactly), else by 0-based position; no object when absent.
  // Errors as Count.
  std::shared_ptr<clsRuleRelation> Item(const Variant& Index);

  // Writes back the changed opening values of every mapping (only those: the
  // mappings' own fields never reach the database). Error 1025, in front of
  // the opening values' own 1025; what was written before a failure stays.
  bool Update();

 private:
  void LoadCollection();
  void AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string itemCode_;
  std::string ctrlAccountID_;
  std::string targetGroup_;
  std::string budgetDataBaseName_;
  bool loaded_ = false;
  KeyedCollection<clsRuleRelation> items_;
};

}  // namespace corvane
