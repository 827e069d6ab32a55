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

class ItemPeriodType;

// A cache of the period types of budget items per target group, keyed by
// "item@group" as given. A missing key is looked up in the budget database's
// BG_FormItemTargetGroup and kept; the first entry held under a key stays.
class CORVANE_EXPORT ItemPeriodTypes : public Object {
 public:
  int32_t Count() const;

  // `sItemCode` + "@" + the last three characters of `sTargetCode` (all of it
  // when shorter), so a target code and its group give the same key.
  std::string GetPKID(const std::string& sItemCode, const std::string& sTargetCode) const;

  // A text index is a key: the held entry, or else the largest input period
  // type of the group for the item and every item whose code begins with it,
  // added and returned. Error 5 for a key without "@", error 94 when no input
  // setting matches; nothing is added then. Any other index is a 0-based
  // position; no object when not below Count.
  std::shared_ptr<ItemPeriodType> Item(const Variant& Index);

  // Whether an entry is held under the key; never loads.
  bool Exists(const std::string& Index) const;

  // Keeps the connection and the budget database name that prefixes the
  // table ("" for the connection's current database). Loads nothing. Error 5
  // when the name is not a plain identifier.
  void Init(const std::shared_ptr<ado::Connection>& objCnn,
            const std::string& sBudgetDataBaseName = "");

  // Holds `obj` under its PKID unless an entry is held there; whether it was
  // added.
  bool Add(const std::shared_ptr<ItemPeriodType>& obj);

 private:
  std::shared_ptr<ItemPeriodType> Load(const std::string& key);
  std::shared_ptr<ItemPeriodType> AddItemByRst(ado::Recordset& rst);
  static std::string MakeKey(const std::string& itemCode, const std::string& targetGroupCode);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string budgetDataBaseName_;
  KeyedCollection<ItemPeriodType> items_;
};

}  // namespace corvane
