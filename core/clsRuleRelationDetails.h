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

class clsRuleRelationDetail;

// The opening values of one subject, control account and target group
// (BG_SubjectContradistinguish_Detail), keyed by each row's Key as it was when
// stored (the first row of a key wins). Read on the first Count or Item and
// never again, also when that read failed part way; Add before any read keeps
// the collection free of database rows for good. The elements are shared:
// what a caller changes through Item is what Update writes.
class CORVANE_EXPORT clsRuleRelationDetails : public Object {
 public:
  // Keeps the five; loads nothing. Error 5 when the budget database name is
  // neither "" nor a plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& subjectCode,
            const std::string& ctrlAccountID, const std::string& TargetGroup,
            const std::string& sBudgetDataBaseName = "");

  // Errors of the query pass through unchanged, a row that cannot be read as
  // error 1037.
  int32_t Count();
  // By Key when the index is text, else by 0-based position; no object when
  // absent. Errors as Count.
  std::shared_ptr<clsRuleRelationDetail> Item(const Variant& Index);

  // Stores `obj` under its Key (error 457 when the key is held); no object
  // changes nothing.
  Variant Add(const std::shared_ptr<clsRuleRelationDetail>& obj);

  // Writes every element marked IsUpdate, in position order, and clears its
  // mark: the row of the element's own subject, target group, calibers and
  // direction (Null in a compared column matching "" or 0) gets NewBeginValue,
  // or a row with NewBeginValue is inserted when none matches, so saving
  // again updates the row inserted before;
  // each element's update and insert run in one transaction. Error 1025; the
  // elements written before a failure stay written, the failing one keeps
  // its mark (a value that is not finite fails before any SQL).
  bool Update();

 private:
  void LoadCollection();
  void AddItemByRst(ado::Recordset& rst);
  void WriteDetail(const clsRuleRelationDetail& detail);
  std::string UpdateBatch(const clsRuleRelationDetail& detail) const;
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string subjectCode_;
  std::string ctrlAccountID_;
  std::string targetGroup_;
  std::string budgetDataBaseName_;
  bool loaded_ = false;
  KeyedCollection<clsRuleRelationDetail> items_;
};

}  // namespace corvane
