#include "core/clsCaliberKeyConts.h"

#include "core/ResourceError.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/ado/Recordset.h"

namespace corvane {

bool clsCaliberKeyConts::Init(const std::shared_ptr<ado::Connection>& objCn,
                              const std::string& sCtrlAccountID,
                              const std::string& sBudgetDataBaseName) {
  cnn_ = objCn;
  ctrlAccountID_ = sCtrlAccountID;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

int32_t clsCaliberKeyConts::Count() {
  LoadCollection();
  return items_.Count();
}

Variant clsCaliberKeyConts::Exists(const std::string& sCtrlKey) {
  LoadCollection();
  return Variant(items_.Exists(sCtrlKey));
}

std::shared_ptr<clsCaliberKeyCont> clsCaliberKeyConts::Item(const Variant& Index) {
  LoadCollection();
  return items_.Item(Index);
}

void clsCaliberKeyConts::LoadCollection() {
  if (loaded_) return;
  // Checked before anything is read, so a name that is no identifier fails
  // every use instead of leaving an empty collection behind.
  modGlobal::RequireDatabaseName(budgetDataBaseName_);
  std::string sql = "select * from " + budgetDataBaseName_ +
                    "..BG_CtrlContradistinguish_Master where cAccountID='" +
                    SqlText::Escape(ctrlAccountID_) + "'";
  const std::shared_ptr<ado::Connection>& cnn = GetCnn();
  // From here on the collection counts as loaded, also when reading fails part way.
  loaded_ = true;
  ado::Recordset rst;
  rst.Open(sql, cnn);
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsCaliberKeyConts::AddItemByRst(ado::Recordset& rst) {
  try {
    auto keyCont = std::make_shared<clsCaliberKeyCont>();
    keyCont->CtrlKey(rst.Value("cCtrlArchiveKey").ToString());
    keyCont->BudgetKey(rst.Value("cBudgetArchiveKey").ToString());
    keyCont->CaliberCodeConts()->Init(cnn_, ctrlAccountID_, keyCont->CtrlKey(),
                                      budgetDataBaseName_);
    if (items_.Exists(keyCont->CtrlKey())) {
      RaisePlatform(errnum::kKeyExists,
                    "BG_CtrlContradistinguish_Master holds more than one "
                    "mapping of archive key " +
                        keyCont->CtrlKey() + " for the control account");
    }
    items_.Add(keyCont->CtrlKey(), keyCont);
  } catch (...) {
    ResourceError::RaisePrefixed("AddItemByRst", ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsCaliberKeyConts::GetCnn() const {
  if (!cnn_) RaisePlatform(errnum::kObjectNotSet, "the caliber key mappings have no connection");
  return cnn_;
}

}  // namespace corvane
