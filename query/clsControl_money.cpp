/*
 * Answers money questions about budget items. GetMoneyType classifies an item, or a ledger
 * subject, as "0" for no money, "1" for local money or "2" for foreign money.
 * GetItemForeignCurrency returns an item's currency, falls back to the budget account's base
 * currency, and refuses items whose rules control no money. GetCtrlForeignCurrencyByCode goes from
 * a control code to an item through the per-object cache of GetCachedItemCodeByCode. The
 * rule-based methods reload the shared collection returned by GetRules, replacing what it held.
 */
#include <memory>
#include <string>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
#include "platform/Text.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// Target-group types that carry money.
constexpr int16_t kMoneyGroup = 1;
constexpr int16_t kForeignCurrencyGroup = 3;

constexpr const char* kMoneyTypeNone = "0";
constexpr const char* kMoneyTypeLocal = "1";
constexpr const char* kMoneyTypeForeign = "2";

}  // namespace

std::string clsControl::GetMoneyType(const std::string& sItemCode, const std::string& sSysID) {
  const std::string sysID = text::UCase(sSysID);
  // The ledger is answered from the item's currency alone, so it never gives "0". A subject
  // without an item gives "1".
  if (sysID == "GL") {
    if (GetCtrlForeignCurrencyByCode(sItemCode).ToString().empty()) return kMoneyTypeLocal;
    return kMoneyTypeForeign;
  }
  std::shared_ptr<clsRules> rules = GetRules();
  // Clearing first keeps rules from an earlier call out of the count.
  rules->RemoveAll();
  rules->GetItems(sItemCode, sysID);
  std::string moneyType = kMoneyTypeNone;
  for (int32_t i = 0; i < rules->Count(); ++i) {
    const int16_t type = GetTargetGroupType(rules->Item(Variant(i))->TargetGroupCode()).ToInteger();
    // The last rule of group type 1 or 3 decides. For example, A01 holds money on parent A and
    // then foreign currency on itself, so it gives "2". Type 2 leaves the value unchanged.
    if (type == kMoneyGroup) moneyType = kMoneyTypeLocal;
    if (type == kForeignCurrencyGroup) moneyType = kMoneyTypeForeign;
  }
  return moneyType;
}

// The condition is ignored and the answer is always "".
std::string clsControl::GetCtrlReportData(const std::string& /*sConsitionXml*/) { return ""; }

Variant clsControl::GetItemForeignCurrency(const Variant& cItemCode) {
  const std::string itemCode = cItemCode.ToString();
  IniFunction::WriteLog("GetItemForeignCurrency", "ItemCode", itemCode);
  std::shared_ptr<clsBGItems> items = GetBGItems();
  // An unknown item gives "" before any rule is checked.
  if (!items->IsExists(itemCode)) return Variant("");
  std::shared_ptr<clsBGItem> item = items->Item(Variant(itemCode));
  const std::string currency = item->ForeignCurrency();

  std::shared_ptr<clsRules> rules = GetRules();
  rules->SetClsRules(text::Trim(itemCode));
  bool controlsMoney = false;
  // The loop stops at the first rule of type 1 or 3.
  for (int32_t i = 0; i < rules->Count() && !controlsMoney; ++i) {
    const int16_t type = GetTargetGroupType(rules->Item(Variant(i))->TargetGroupCode()).ToInteger();
    controlsMoney = type == kMoneyGroup || type == kForeignCurrencyGroup;
  }
  if (!controlsMoney) {
    // Raises a business error naming the item's name and code.
    ResourceError::RaiseBusiness("预算项目[" + item->ItemName() + "(" + itemCode +
                                 ")]在预算系统中没有金额或外币的控制，请选择其它预算项目。");
  }

  std::string answer = currency;
  IniFunction::WriteLog("GetItemForeignCurrency", "ForeignCurrency", currency);
  if (currency.empty()) {
    // The budget account's base currency.
    ado::Recordset rst;
    // The base currency is the row marked iotherused = -1. With no such row the answer stays "".
    rst.Open(
        "select cexch_name from " + mBudgetDataBaseName + "..ForeignCurrency where iotherused=-1",
        GetBudgetCnn());
    if (rst.RecordCount() != 0) answer = modGlobal::TextColumn(rst, "cexch_name");
    rst.Close();
  }
  IniFunction::WriteLog("GetItemForeignCurrency", "ForeignCurrency", currency);
  return Variant(answer);
}

Variant clsControl::GetCtrlForeignCurrencyByCode(const std::string& cCode) {
  const std::string itemCode = GetCachedItemCodeByCode(cCode);
  std::shared_ptr<clsBGItems> items = GetBGItems();
  if (!items->IsExists(itemCode)) return Variant("");
  return Variant(items->Item(Variant(itemCode))->ForeignCurrency());
}

std::string clsControl::GetCachedItemCodeByCode(const std::string& cCode) {
  // The cache is created on first use. Each code is stored exactly as given, empty answers
  // included, so later mapping changes are not seen by this object.
  if (!mItemCodeCache) mItemCodeCache = std::make_shared<Dictionary>();
  if (!mItemCodeCache->Exists(cCode)) {
    mItemCodeCache->Add(cCode, Variant(GetRules()->GetItemCodeByCode(cCode)));
  }
  return mItemCodeCache->Item(cCode).ToString();
}

}  // namespace corvane
