// Balance recomputation of fact-data families and the target-group lookups.

#include <memory>
#include <string>

#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/modGlobal.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDatas.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

constexpr int16_t kNoControlParameter = 1096;

}  // namespace

bool clsControl::RecalcBalanceFactDatas(const std::shared_ptr<clsFactData>& factData,
                                        const std::shared_ptr<clsFactDatas>& factDatas) {
  // The preset formula of the fact data is the recomputation, written once;
  // without a collection every family member is missing.
  clsFactDatas none;
  return clsFactDatas::ApplyPresetFormula(factData, factDatas ? *factDatas : none);
}

std::string clsControl::GetOneTargetCode(std::string& itemCode, std::string& TargetGroup) {
  // Kept by item and group, the item's length keeping the two apart.
  const std::string key =
      mKeepCheckReads ? std::to_string(itemCode.size()) + ":" + itemCode + TargetGroup : "";
  if (mKeepCheckReads) {
    auto found = mCheckTargetCodes.find(key);
    if (found != mCheckTargetCodes.end()) return found->second;
  }
  // Outside a check read afresh on every call: the rules may have changed since the last one.
  clsParameters parameters;
  parameters.Init(GetCnn(), itemCode, TargetGroup, mBudgetDataBaseName);
  std::shared_ptr<clsParameter> first = parameters.Item(Variant(0));
  if (!first) {
    std::string description = modGlobal::GetResString(kNoControlParameter);
    description = text::Replace(description, "#itemCode#", itemCode);
    description = text::Replace(description, "#TargetGroup#", TargetGroup);
    ResourceError::RaiseBusiness(description);
  }
  if (mKeepCheckReads) mCheckTargetCodes.emplace(key, first->TargetCode());
  return first->TargetCode();
}

bool clsControl::IsBalanceTargetGroup(const std::string& itemCode, const std::string& TargetGroup) {
  std::string item = itemCode;
  std::string group = TargetGroup;
  return text::Mid(GetOneTargetCode(item, group), 3, 1) != "5";
}

Variant clsControl::GetTargetGroupType(const std::string& TargetGroup) {
  if (mKeepCheckReads) {
    auto found = mCheckTargetGroupTypes.find(TargetGroup);
    if (found != mCheckTargetGroupTypes.end()) return found->second;
  }
  ado::Recordset rst;
  rst.Open("SELECT " + mBudgetDataBaseName + ".dbo.BG_TargetGroup.iType FROM " +
               mBudgetDataBaseName + ".dbo.BG_TargetGroup where cGroupCode ='" +
               SqlText::Escape(text::Trim(TargetGroup)) + "'",
           GetCnn());
  // No group: an empty object value, which no caller can take as a number.
  Variant type{ObjectPtr()};
  if (rst.RecordCount() != 0) type = modGlobal::NullToStr(rst.Value("iType"));
  rst.Close();
  if (mKeepCheckReads) mCheckTargetGroupTypes.emplace(TargetGroup, type);
  return type;
}

int16_t clsControl::GetRuleTargetGroupType(const clsRule& rule) {
  const Variant type = GetTargetGroupType(rule.TargetGroupCode());
  if (!type.IsNumber()) {
    RaisePlatform(errnum::kTypeMismatch, "the target group " + rule.TargetGroupCode() +
                                             " of the rule of item " + rule.itemCode() +
                                             " has no type");
  }
  return type.ToInteger();
}

std::string clsControl::GetTargetGroupName(const std::string& TargetGroup) {
  ado::Recordset rst;
  rst.Open("SELECT distinct cGroupName FROM " + mBudgetDataBaseName +
               ".dbo.BG_TargetGroup_Res where cGroupCode ='" +
               SqlText::Escape(text::Trim(TargetGroup)) + "' and cLangID = " + mBudgetDataBaseName +
               ".dbo.UDF_GetLocaleID()",
           GetCnn());
  std::string name = "(" + TargetGroup + ")";
  if (rst.RecordCount() != 0) name += modGlobal::TextColumn(rst, "cGroupName");
  rst.Close();
  return name;
}

}  // namespace corvane
