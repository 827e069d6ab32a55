#include "core/clsRules.h"

#include <unordered_set>

#include "core/ResourceError.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelations.h"
#include "core/modGlobal.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"

namespace corvane {

namespace {

constexpr int16_t kAddFailed = 1040;
constexpr int16_t kItemCodeFailed = 1041;
constexpr int16_t kItemFailed = 1042;
constexpr const char* kXmlText = "返回该对象的xml方式";
constexpr const char* kGeneralLedger = "GL";

std::string RuleKey(const clsRule& rule) { return rule.itemCode() + "'" + rule.TargetGroupCode(); }

}  // namespace

bool clsRules::Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& ctrlAccountID,
                    const std::string& sBudgetDataBaseName) {
  modGlobal::RequireDatabaseName(sBudgetDataBaseName);
  cnn_ = objCn;
  ctrlAccountID_ = ctrlAccountID;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

std::string clsRules::GetItemCodeByCode(const std::string& sCode) {
  return ItemCodeBySubject(sCode, "");
}

std::string clsRules::GetItemCodeByCodeAndDirection(const std::string& sCode, int16_t direction) {
  // A mapping without a direction is a debit mapping, as its rule relation
  // reads it.
  return ItemCodeBySubject(sCode, " and IsNull(b.iCtrlDirection,0)=" + std::to_string(direction));
}

std::string clsRules::ItemCodeBySubject(const std::string& sCode,
                                        const std::string& mappingCondition) {
  try {
    const std::string& d = budgetDataBaseName_;
    // Only the control account's own mappings: another account's row would
    // move the line to an item whose mappings this account does not hold.
    const std::string account = SqlText::Escape(ctrlAccountID_);
    std::string sql = "select cItemCode from " + d +
                      "..BG_SubjectContradistinguish_Master a where a.cAccountID='" + account +
                      "' and citemcode=(select Top 1 cItemCode from  " + d +
                      "..BG_SubjectContradistinguish_Master b where b.cAccountID='" + account +
                      "' and a.cTargetGroup = b.cTargetGroup" + mappingCondition + " and '" +
                      SqlText::Escape(sCode) + "' like " +
                      SqlText::LikeEscapedColumn("cSubjectCode") + "+'%'" + SqlText::kLikeEscape +
                      " order by citemCode desc)";
    ado::Recordset rst;
    rst.Open(sql, GetCnn());
    std::string itemCode;
    try {
      if (rst.RecordCount() > 0) itemCode = rst.Value("cItemCode").ToString();
    } catch (...) {
      rst.Close();
      throw;
    }
    rst.Close();
    return itemCode;
  } catch (...) {
    ResourceError::Raise(kItemCodeFailed, ResourceError::Current());
  }
}

std::shared_ptr<clsRules> clsRules::GetItemByVoucherChild(
    const std::shared_ptr<clsVoucherChild>& objChild) {
  if (!objChild) RaisePlatform(errnum::kObjectNotSet, "no document line");
  std::string itemCode = GetItemCodeByCode(objChild->Code());
  if (itemCode.empty()) return nullptr;
  GetItems(itemCode, kGeneralLedger);
  objChild->itemCode(itemCode);
  return std::static_pointer_cast<clsRules>(shared_from_this());
}

int32_t clsRules::Count() const { return items_.Count(); }

std::string clsRules::GetXml() const { return kXmlText; }

std::string clsRules::GetXmlByItemCode(const std::string& /*itemCode*/) const { return kXmlText; }

std::shared_ptr<clsRule> clsRules::Item(const Variant& Index) const {
  try {
    return items_.Item(Index);
  } catch (...) {
    ResourceError::Raise(kItemFailed, ResourceError::Current());
  }
}

Variant clsRules::SetClsRules(const std::string& itemCode) {
  RemoveAll();
  ReadRules(RuleSelect(itemCode) + " where " + budgetDataBaseName_ +
            ".dbo.BG_CtrlRulesMaster.bStartCtrl=1 " + RuleOrder());
  return Variant();
}

Variant clsRules::GetItemsByVoucher(const std::shared_ptr<clsVoucher>& objVoucher) {
  RemoveAll();
  if (!objVoucher) RaisePlatform(errnum::kObjectNotSet, "no document");
  const std::string& ctrlObject = objVoucher->ControlObject();
  std::shared_ptr<clsVoucherChilds> lines = objVoucher->VoucherChilds();
  // Lines of one item read the same rules: an item's are read once.
  std::unordered_set<std::string> read;
  auto getItems = [&](const std::string& itemCode) {
    if (read.insert(itemCode).second) GetItems(itemCode, ctrlObject);
  };
  int32_t count = lines->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    if (ctrlObject != kGeneralLedger) {
      if (!line->itemCode().empty()) getItems(line->itemCode());
      continue;
    }
    // A subject may map each direction to an item of its own.
    std::string itemCode = GetItemCodeByCodeAndDirection(line->Code(), line->Direction());
    if (itemCode.empty()) continue;
    getItems(itemCode);
    line->itemCode(itemCode);
  }
  return Variant();
}

Variant clsRules::GetItems(const std::string& itemCode, const std::string& CtrlObject) {
  const std::string& d = budgetDataBaseName_;
  const std::string objects = d + ".dbo.BG_CtrlRuleObjectsDetail";
  // Enabled for the subsystem in this control account: another account's
  // enabling says nothing about this account's documents.
  ReadRules(RuleSelect(itemCode) + "INNER JOIN " + objects + " ON " + d +
            ".dbo.BG_CtrlRulesMaster.cId=" + objects + ".cCtrlRuleID and " + objects + ".cSysID='" +
            SqlText::Escape(CtrlObject) + "' and " + objects + ".cAccountID='" +
            SqlText::Escape(ctrlAccountID_) + "'" + " where " + d +
            ".dbo.BG_CtrlRulesMaster.bStartCtrl=1" + RuleOrder());
  return Variant();
}

Variant clsRules::RemoveAll() {
  items_.RemoveAll();
  ruleIds_.clear();
  return Variant();
}

std::string clsRules::RuleSelect(const std::string& itemCode) const {
  const std::string& d = budgetDataBaseName_;
  const std::string master = d + ".dbo.BG_CtrlRulesMaster";
  return "SELECT " + master + ".cCtrlRuleName, " + master + ".cItemCode, " + d +
         ".dbo.BG_Item.cItemName, " + master + ".cTargetGroup, " + master + ".iAverageFunction, " +
         master + ".cCaliberKey1, " + master + ".cCaliberKey2, " + master + ".cCaliberKey3, " +
         master + ".bStartCtrl ," + master + ".tStamp, " + master + ".cId " + "FROM " + master +
         " INNER JOIN " + d + ".dbo.BG_Item ON " + master + ".cItemCode = " + d +
         ".dbo.BG_Item.cItemCode" + " and '" + SqlText::Escape(text::Trim(itemCode)) + "' like " +
         SqlText::LikeEscapedColumn(master + ".cItemCode") + " + '%'" + SqlText::kLikeEscape;
}

std::string clsRules::RuleOrder() const {
  return " Order by " + budgetDataBaseName_ + ".dbo.BG_CtrlRulesMaster.cItemCode ";
}

void clsRules::ReadRules(const std::string& sql) {
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsRules::AddItemByRst(ado::Recordset& rst) {
  try {
    auto rule = std::make_shared<clsRule>();
    rule->itemCode(modGlobal::TextColumn(rst, "cItemCode"));
    rule->ItemName(modGlobal::TextColumn(rst, "cItemName"));
    rule->RuleName(modGlobal::TextColumn(rst, "cCtrlRuleName"));
    rule->TargetGroupCode(modGlobal::TextColumn(rst, "cTargetGroup"));
    rule->CaliberKey1(modGlobal::TextColumn(rst, "cCaliberKey1"));
    rule->CaliberKey2(modGlobal::TextColumn(rst, "cCaliberKey2"));
    rule->CaliberKey3(modGlobal::TextColumn(rst, "cCaliberKey3"));
    rule->AverageFunction(modGlobal::IntegerColumn(rst, "iAverageFunction"));
    rule->Started(modGlobal::NullToBool(rst.Value("bStartCtrl")));
    rule->RuleRelations()->Init(cnn_, rule->itemCode(), ctrlAccountID_, rule->TargetGroupCode(),
                                budgetDataBaseName_);
    rule->Parameters()->Init(cnn_, rule->itemCode(), rule->TargetGroupCode(), budgetDataBaseName_);
    // A rule met again (enabled twice for the subsystem) stays as first read;
    // a second rule row of one item and target group is a fault of the
    // budget data that no arbitrary choice may hide.
    const std::string key = RuleKey(*rule);
    const std::string id = modGlobal::TextColumn(rst, "cId");
    auto held = ruleIds_.find(key);
    if (held == ruleIds_.end()) {
      ruleIds_.emplace(key, id);
      items_.Add(key, rule);
    } else if (held->second != id) {
      ResourceError::RaiseBusiness("BG_CtrlRulesMaster holds more than one rule of item " +
                                   rule->itemCode() + " and target group " +
                                   rule->TargetGroupCode() + " (" + held->second + ", " + id +
                                   "), where one is allowed");
    }
  } catch (...) {
    ResourceError::Raise(kAddFailed, ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsRules::GetCnn() const {
  if (!cnn_) RaisePlatform(errnum::kObjectNotSet, "the rule collection was never set up");
  return cnn_;
}

}  // namespace corvane
