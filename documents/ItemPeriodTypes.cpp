#include "documents/ItemPeriodTypes.h"

#include "core/modGlobal.h"
#include "documents/ItemPeriodType.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"

namespace corvane {

int32_t ItemPeriodTypes::Count() const { return items_.Count(); }

std::string ItemPeriodTypes::GetPKID(const std::string& sItemCode,
                                     const std::string& sTargetCode) const {
  return sItemCode + "@" + text::Right(sTargetCode, 3);
}

std::shared_ptr<ItemPeriodType> ItemPeriodTypes::Item(const Variant& Index) {
  if (!IsKeyIndex(Index)) return items_.Item(Index);
  std::string key = Index.ToString();
  std::shared_ptr<ItemPeriodType> held = items_.ByKey(key);
  return held ? held : Load(key);
}

bool ItemPeriodTypes::Exists(const std::string& Index) const { return items_.Exists(Index); }

void ItemPeriodTypes::Init(const std::shared_ptr<ado::Connection>& objCnn,
                           const std::string& sBudgetDataBaseName) {
  cnn_ = objCnn;
  budgetDataBaseName_ = sBudgetDataBaseName;
  modGlobal::RequireDatabaseName(sBudgetDataBaseName);
}

bool ItemPeriodTypes::Add(const std::shared_ptr<ItemPeriodType>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no period type to add");
  if (items_.Exists(obj->PKID())) return false;
  items_.Add(obj->PKID(), obj);
  return true;
}

std::shared_ptr<ItemPeriodType> ItemPeriodTypes::Load(const std::string& key) {
  int at = text::InStr(key, "@");
  if (at == 0) RaisePlatform(errnum::kInvalidCall, "a period-type key is item@group: " + key);
  std::string itemCode = text::Left(key, at - 1);
  std::string groupCode = text::Mid(key, at + 1);
  // Checked again here: a failed Init leaves the name in place.
  modGlobal::RequireDatabaseName(budgetDataBaseName_);
  std::string sql = "select '" + SqlText::Escape(itemCode) +
                    "' as cItemCode, max(iPeriodType) as iPeriodType,'" +
                    SqlText::Escape(groupCode) + "' as cTargetGroup from " + budgetDataBaseName_ +
                    "..BG_FormItemTargetGroup " + "where bInput=1 and cItemCode like '" +
                    SqlText::EscapeLike(itemCode) + "%'" + SqlText::kLikeEscape +
                    " and cTargetGroup = '" + SqlText::Escape(groupCode) + "'";
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  if (rst.RecordCount() == 0) return nullptr;
  return AddItemByRst(rst);
}

std::shared_ptr<ItemPeriodType> ItemPeriodTypes::AddItemByRst(ado::Recordset& rst) {
  auto entry = std::make_shared<ItemPeriodType>();
  entry->itemCode(modGlobal::TextColumn(rst, "cItemCode"));
  entry->TargetGroupCode(rst.Value("cTargetGroup").ToString());
  // No matching input setting leaves the maximum Null: error 94, nothing added.
  entry->PeriodType(rst.Value("iPeriodType").ToInteger());
  entry->PKID(MakeKey(entry->itemCode(), entry->TargetGroupCode()));
  Add(entry);
  return entry;
}

std::string ItemPeriodTypes::MakeKey(const std::string& itemCode,
                                     const std::string& targetGroupCode) {
  return itemCode + "@" + targetGroupCode;
}

const std::shared_ptr<ado::Connection>& ItemPeriodTypes::GetCnn() const {
  if (!cnn_) RaisePlatform(errnum::kObjectNotSet, "the period types have no connection");
  return cnn_;
}

}  // namespace corvane
