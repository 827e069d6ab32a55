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

class clsParameter;

// The control parameters of the one rule of an item code and target group
// (BG_CtrlRulesDetail with the target names of BG_Target_res), in ascending
// sequence-number order. Read on the first Count or Item and never again,
// also when that read failed part way. One parameter per sequence number: the
// first row read.
class CORVANE_EXPORT clsParameters : public Object {
 public:
  // Keeps the four; loads nothing. Error 5 when the budget database name is
  // neither "" nor a plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& itemCode,
            const std::string& TargetGroup, const std::string& sBudgetDataBaseName = "");

  int32_t Count();
  // By 0-based position; no object for a text index or a position not below
  // Count.
  std::shared_ptr<clsParameter> Item(const Variant& Index);

 private:
  void LoadCollection();
  // Opens the parameter query; its errors come back with "GetRst:" in front
  // (so does a collection that was never set up).
  void GetRst(ado::Recordset& rst);
  // The query's sub-select takes the one rule row of the item and target
  // group: several rows fail here (before anything is read), as the suite's
  // server fails such a sub-select, instead of lending the parameters of an
  // arbitrary one. Its errors come back with "GetRst:" in front as well.
  void RequireOneRule();
  void AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string itemCode_;
  std::string targetGroup_;
  std::string budgetDataBaseName_;
  bool loaded_ = false;
  // Keyed by the sequence number's decimal text.
  KeyedCollection<clsParameter> items_;
};

}  // namespace corvane
