#include "core/clsParameters.h"

#include "core/ResourceError.h"
#include "core/clsParameter.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/ado/AdoConstants.h"

namespace corvane {

namespace {

constexpr int16_t kCtrlBaseFixedAmount = 2;
constexpr int16_t kCtrlTypeAmount = 2;

}  // namespace

bool clsParameters::Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& itemCode,
                         const std::string& TargetGroup, const std::string& sBudgetDataBaseName) {
  modGlobal::RequireDatabaseName(sBudgetDataBaseName);
  cnn_ = objCn;
  itemCode_ = itemCode;
  targetGroup_ = TargetGroup;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

int32_t clsParameters::Count() {
  LoadCollection();
  return items_.Count();
}

std::shared_ptr<clsParameter> clsParameters::Item(const Variant& Index) {
  LoadCollection();
  // The keys are numbers: a text never names one.
  if (IsKeyIndex(Index)) return nullptr;
  int32_t position = PositionIndex(Index, items_.Count());
  return position < 0 ? nullptr : items_.At(position);
}

void clsParameters::LoadCollection() {
  if (loaded_) return;
  // Checked before the collection counts as loaded, so that several rule rows
  // fail every use rather than leave an empty collection behind.
  try {
    RequireOneRule();
  } catch (...) {
    ResourceError::RaisePrefixed("GetRst", ResourceError::Current());
  }
  // From here on the collection counts as loaded, also when reading fails part way.
  loaded_ = true;
  ado::Recordset rst;
  GetRst(rst);
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsParameters::GetRst(ado::Recordset& rst) {
  try {
    const std::string& d = budgetDataBaseName_;
    std::string sql = "select " + d + "..BG_CtrlRulesDetail.*, " + d +
                      "..BG_Target_res.cTargetName from " + d + "..BG_CtrlRulesDetail inner join " +
                      d + "..BG_Target_res on " + d + "..BG_Target_res.cTargetCode=" + d +
                      "..BG_CtrlRulesDetail.cTargetCode where " + "cID=(select cID from " + d +
                      "..BG_CtrlRulesMaster where cItemCode='" + SqlText::Escape(itemCode_) +
                      "' and cTargetGroup = '" + SqlText::Escape(targetGroup_) +
                      "') ORDER BY cSequenceNum";
    rst.Open(sql, GetCnn());
  } catch (...) {
    ResourceError::RaisePrefixed("GetRst", ResourceError::Current());
  }
}

void clsParameters::RequireOneRule() {
  ado::Recordset rst;
  rst.Open("select count(*) as iRules from " + budgetDataBaseName_ +
               "..BG_CtrlRulesMaster where cItemCode='" + SqlText::Escape(itemCode_) +
               "' and cTargetGroup = '" + SqlText::Escape(targetGroup_) + "'",
           GetCnn());
  const int32_t rules = rst.Value("iRules").ToLong();
  rst.Close();
  if (rules > 1) {
    Raise(ado::kProviderError, "Corvane",
          "Subquery returned more than 1 value: BG_CtrlRulesMaster holds " + std::to_string(rules) +
              " rules of item " + itemCode_ + " and target group " + targetGroup_ +
              ", where one is allowed");
  }
}

void clsParameters::AddItemByRst(ado::Recordset& rst) {
  try {
    auto parameter = std::make_shared<clsParameter>();
    parameter->SequenceNum(modGlobal::IntegerColumn(rst, "cSequenceNum"));
    parameter->TargetCode(modGlobal::TextColumn(rst, "cTargetCode"));
    parameter->TargetName(modGlobal::TextColumn(rst, "cTargetName"));
    parameter->Period(modGlobal::IntegerColumn(rst, "iPeriod"));
    parameter->CtrlSign(modGlobal::TextColumn(rst, "cCtrlSign"));
    parameter->CtrlPoint(modGlobal::NullToDbl(rst.Value("fCtrlPoint")));
    parameter->CtrlMode(modGlobal::IntegerColumn(rst, "iCtrlMode"));
    parameter->CtrlBase(modGlobal::IntegerColumn(rst, "iCtrlBase"));
    parameter->CtrlType(modGlobal::IntegerColumn(rst, "iCtrlType"));
    // A fixed-amount base always controls by the amount itself.
    if (parameter->CtrlBase() == kCtrlBaseFixedAmount) parameter->CtrlType(kCtrlTypeAmount);
    parameter->OverColor(modGlobal::TextColumn(rst, "cOverColor"));
    parameter->OverMessage(modGlobal::TextColumn(rst, "cOverMessage"));
    parameter->Note(modGlobal::TextColumn(rst, "cNote"));
    parameter->CtrlCaliberGroupCode(modGlobal::TextColumn(rst, "cCaliberGroupCode"));
    std::string key = std::to_string(parameter->SequenceNum());
    // Of several rows of one sequence number the first one read stays.
    if (!items_.Exists(key)) items_.Add(key, parameter);
  } catch (...) {
    ResourceError::RaisePrefixed("AddItemByRst", ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsParameters::GetCnn() const {
  if (!cnn_) {
    RaisePlatform(errnum::kObjectNotSet, "the parameter collection was never set up");
  }
  return cnn_;
}

}  // namespace corvane
