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

class clsBGItem;

// A cache of the budget database's items, read from bg_item one row per first
// request of a code and kept for the object's lifetime. Keyed by the
// upper-cased code (not trimmed); a code that bg_item lacks is not remembered
// and is asked for again on the next request. Writes nothing.
class CORVANE_EXPORT clsBGItems : public Object {
 public:
  // Keeps the connection and the budget database name that prefixes bg_item
  // ("" for the connection's current database). Loads nothing. Error 1017
  // when the name is not a plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn,
            const std::string& sBudgetDataBaseName = "");

  // Whether the item exists and is held under the upper-cased code as given
  // (a code with blanks around it is fetched by its trimmed form but held
  // without them, so it gives False). Error 1019 of Item is passed on.
  bool IsExists(const std::string& cItemCode);

  // Items fetched so far.
  int32_t Count();

  // A text index is a code: looked up upper-cased, and on a miss fetched from
  // bg_item by the trimmed code and added at the end (replacing one held
  // under its code). Any other index is a 0-based position. No object when
  // absent. Errors: 1019.
  std::shared_ptr<clsBGItem> Item(const Variant& Index);

 private:
  std::shared_ptr<clsBGItem> Fetch(const std::string& code);
  std::shared_ptr<clsBGItem> AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string budgetDataBaseName_;
  KeyedCollection<clsBGItem> items_{KeyRule::UpperCase};
};

}  // namespace corvane
