#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsCaliberKeyCont;

// The key mappings of one control account (budget table
// BG_CtrlContradistinguish_Master), keyed by the control-side archive key
// exactly as stored. All rows are read on the first Count, Exists or Item and
// never again, also when that read failed part way. Errors pass through.
class CORVANE_EXPORT clsCaliberKeyConts : public Object {
 public:
  // Keeps the three; loads nothing. The database name must be empty or a
  // plain identifier; that is checked when the rows are read.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& sCtrlAccountID,
            const std::string& sBudgetDataBaseName = "");

  int32_t Count();
  // A mapping is held under exactly this key (letter case included).
  Variant Exists(const std::string& sCtrlKey);
  // By key when the index is text, else by 0-based position; no object when absent.
  std::shared_ptr<clsCaliberKeyCont> Item(const Variant& Index);

 private:
  void LoadCollection();
  void AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string ctrlAccountID_;
  std::string budgetDataBaseName_;
  bool loaded_ = false;
  KeyedCollection<clsCaliberKeyCont> items_;
};

}  // namespace corvane
