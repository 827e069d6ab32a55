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

class clsCtrlObject;

// The controlled subsystems of one control account, keyed by the upper-cased
// subsystem id, read completely by Init from the budget database: only
// subsystems with a rule row of the account are held; a non-empty rule id in
// any of them marks one started. Update writes the started flags back.
class CORVANE_EXPORT clsCtrlObjects : public Object {
 public:
  // Keeps the connection and the budget database name that prefixes the
  // budget tables ("" for the connection's current database) and loads every
  // controlled subsystem of `sCtrlAccountID`. Error 1121 when the database
  // complains about bg_ctrlaccount_detail, else 1020 (also when the name is
  // not a plain identifier); rows read before a failure stay held.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& sCtrlAccountID,
            const std::string& sBudgetDataBaseName = "");

  // Whether the upper-cased id is held.
  bool IsExists(const std::string& sSysID) const;

  int32_t Count() const;

  // The subsystem of an id (upper-cased) or of a 0-based position; no object
  // when absent. Error 1022 (a negative position, for one).
  std::shared_ptr<clsCtrlObject> Item(const Variant& Index) const;

  // "<Root>" + one DataRow element per started subsystem + "</Root>", the
  // attribute values escaped. `bStart` is not read: only started subsystems
  // are listed.
  std::string GetXml(bool bStart) const;

  // Writes every held subsystem's started flag into bIsStart of
  // BG_CtrlObject. The rule rows, which the suite's rule screens own, stay as
  // they are. No transaction of its own (a caller's transaction covers it).
  // Error 1023; the statements before the failing one stay executed.
  bool Update();

 private:
  std::string Statement(const std::string& sCtrlAccountID) const;
  std::shared_ptr<clsCtrlObject> AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string budgetDataBaseName_;
  std::string ctrlAccountID_;
  KeyedCollection<clsCtrlObject> items_{KeyRule::UpperCase};
};

}  // namespace corvane
