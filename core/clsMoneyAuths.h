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

class clsMoneyAuth;

// One user's over-budget approval amounts per budget item, read completely by
// Init from BG_MoneyAuth: the user's own rows first, then those of the groups
// the user belongs to; the first amount per item wins. Keyed by the
// upper-cased item code; lookups never read the database. Writes nothing.
class CORVANE_EXPORT clsMoneyAuths : public Object {
 public:
  // Keeps the connection and the budget database name that prefixes
  // BG_MoneyAuth ("" for the connection's current database) and loads the
  // amounts of `sUserId`. Error 1032 (a row that cannot be read keeps the
  // rows before it), also when the name is not a plain identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& sUserId,
            const std::string& sBudgetDataBaseName = "");

  // The user the amounts were loaded for ("" before Init). The owner compares
  // it with its current user to know when the collection must be reloaded.
  const std::string& UserID() const { return userId_; }

  // Whether an amount is held under the upper-cased code.
  bool IsExists(const std::string& cItemCode) const;

  int32_t Count() const;

  // The amount of an item code (upper-cased) or of a 0-based position; no
  // object when absent. Errors: 1034.
  std::shared_ptr<clsMoneyAuth> Item(const Variant& Index) const;

 private:
  std::string Statement() const;
  std::shared_ptr<clsMoneyAuth> AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string userId_;
  std::string budgetDataBaseName_;
  KeyedCollection<clsMoneyAuth> items_{KeyRule::UpperCase};
};

}  // namespace corvane
