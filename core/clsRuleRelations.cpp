#include "core/clsRuleRelations.h"

#include <string>

#include "core/ResourceError.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelationDetails.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"

namespace corvane {

namespace {

constexpr int16_t kUpdateFailed = 1025;
constexpr int16_t kAddFailed = 1037;

// The key of a mapping: its direction and subject code, so that the two
// directions of one subject are held side by side.
std::string RelationKey(const clsRuleRelation& relation) {
  return std::to_string(relation.Direction()) + "'" + relation.subjectCode();
}

}  // namespace

bool clsRuleRelations::Init(const std::shared_ptr<ado::Connection>& objCn,
                            const std::string& itemCode, const std::string& ctrlAccountID,
                            const std::string& TargetGroup,
                            const std::string& sBudgetDataBaseName) {
  modGlobal::RequireDatabaseName(sBudgetDataBaseName);
  cnn_ = objCn;
  itemCode_ = itemCode;
  ctrlAccountID_ = ctrlAccountID;
  targetGroup_ = TargetGroup;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

int32_t clsRuleRelations::Count() {
  LoadCollection();
  return items_.Count();
}

std::shared_ptr<clsRuleRelation> clsRuleRelations::Item(const Variant& Index) {
  LoadCollection();
  if (!IsKeyIndex(Index)) return items_.Item(Index);
  const std::string subjectCode = Index.ToString();
  for (const std::shared_ptr<clsRuleRelation>& relation : items_.Items()) {
    if (relation->subjectCode() == subjectCode) return relation;
  }
  return nullptr;
}

bool clsRuleRelations::Update() {
  try {
    int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) items_.At(i)->RuleRelationDetails()->Update();
    return true;
  } catch (...) {
    ResourceError::Raise(kUpdateFailed, ResourceError::Current());
  }
}

void clsRuleRelations::LoadCollection() {
  if (loaded_) return;
  // From here on the collection counts as loaded, also when reading fails part way.
  loaded_ = true;
  std::string sql = "select * from " + budgetDataBaseName_ +
                    "..BG_SubjectContradistinguish_Master " + "where cItemCode='" +
                    SqlText::Escape(itemCode_) + "' and cAccountID='" +
                    SqlText::Escape(ctrlAccountID_) + "' and cTargetGroup='" +
                    SqlText::Escape(targetGroup_) + "'";
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsRuleRelations::AddItemByRst(ado::Recordset& rst) {
  try {
    auto relation = std::make_shared<clsRuleRelation>();
    relation->subjectCode(modGlobal::TextColumn(rst, "cSubjectCode"));
    relation->TargetGroup(modGlobal::TextColumn(rst, "cTargetGroup"));
    relation->Direction(modGlobal::IntegerColumn(rst, "iCtrlDirection"));
    relation->CalcOperator(modGlobal::TextColumn(rst, "cCalcOperator"));
    relation->CtrlDataType(modGlobal::IntegerColumn(rst, "iCtrlDataType"));
    relation->CaliberKey1(modGlobal::TextColumn(rst, "cCaliberType1"));
    relation->CaliberKey2(modGlobal::TextColumn(rst, "cCaliberType2"));
    relation->CaliberKey3(modGlobal::TextColumn(rst, "cCaliberType3"));
    relation->caliberCode1(modGlobal::TextColumn(rst, "cCaliberCode1"));
    relation->caliberCode2(modGlobal::TextColumn(rst, "cCaliberCode2"));
    relation->caliberCode3(modGlobal::TextColumn(rst, "cCaliberCode3"));
    relation->BeginMoney(modGlobal::NullToDbl(rst.Value("fBeginMoney")));
    relation->BeginNumber(modGlobal::NullToDbl(rst.Value("fBeginNumber")));
    relation->NewBeginMoney(relation->BeginMoney());
    relation->NewBeginNumber(relation->BeginNumber());
    relation->RuleRelationDetails()->Init(cnn_, relation->subjectCode(), ctrlAccountID_,
                                          relation->TargetGroup(), budgetDataBaseName_);
    // Of several rows of one subject code and direction the first one read stays.
    const std::string key = RelationKey(*relation);
    if (!items_.Exists(key)) items_.Add(key, relation);
  } catch (...) {
    ResourceError::Raise(kAddFailed, ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsRuleRelations::GetCnn() const {
  if (!cnn_) {
    RaisePlatform(errnum::kObjectNotSet, "the subject mappings were never set up");
  }
  return cnn_;
}

}  // namespace corvane
