#include "core/clsRuleRelationDetails.h"

#include <cmath>

#include "core/ResourceError.h"
#include "core/clsRuleRelationDetail.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"

namespace corvane {

namespace {

constexpr int16_t kUpdateFailed = 1025;
constexpr int16_t kAddFailed = 1037;

// " and isnull(<column>,'')='<value>'": a Null in the stored row matches "",
// so the row is updated instead of getting a duplicate beside it.
std::string TextCondition(const std::string& column, const std::string& value) {
  return " and isnull(" + column + ",'')='" + SqlText::Escape(value) + "'";
}

}  // namespace

bool clsRuleRelationDetails::Init(const std::shared_ptr<ado::Connection>& objCn,
                                  const std::string& subjectCode, const std::string& ctrlAccountID,
                                  const std::string& TargetGroup,
                                  const std::string& sBudgetDataBaseName) {
  modGlobal::RequireDatabaseName(sBudgetDataBaseName);
  cnn_ = objCn;
  subjectCode_ = subjectCode;
  ctrlAccountID_ = ctrlAccountID;
  targetGroup_ = TargetGroup;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

int32_t clsRuleRelationDetails::Count() {
  LoadCollection();
  return items_.Count();
}

std::shared_ptr<clsRuleRelationDetail> clsRuleRelationDetails::Item(const Variant& Index) {
  LoadCollection();
  return items_.Item(Index);
}

Variant clsRuleRelationDetails::Add(const std::shared_ptr<clsRuleRelationDetail>& obj) {
  if (!obj) return Variant();
  loaded_ = true;
  items_.Add(obj->Key(), obj);
  return Variant();
}

bool clsRuleRelationDetails::Update() {
  try {
    int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
      std::shared_ptr<clsRuleRelationDetail> detail = items_.At(i);
      if (!detail->IsUpdate()) continue;
      WriteDetail(*detail);
      detail->IsUpdate(false);
    }
    return true;
  } catch (...) {
    ResourceError::Raise(kUpdateFailed, ResourceError::Current());
  }
}

void clsRuleRelationDetails::LoadCollection() {
  if (loaded_) return;
  // From here on the collection counts as loaded, also when reading fails part way.
  loaded_ = true;
  std::string sql = "select * from " + budgetDataBaseName_ +
                    "..BG_SubjectContradistinguish_Detail " + "where cSubjectCode='" +
                    SqlText::Escape(subjectCode_) + "' and cAccountID='" +
                    SqlText::Escape(ctrlAccountID_) + "' and cTargetGroup='" +
                    SqlText::Escape(targetGroup_) + "'";
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsRuleRelationDetails::AddItemByRst(ado::Recordset& rst) {
  try {
    auto detail = std::make_shared<clsRuleRelationDetail>();
    detail->subjectCode(modGlobal::TextColumn(rst, "cSubjectCode"));
    detail->TargetGroup(modGlobal::TextColumn(rst, "cTargetGroup"));
    detail->Direction(modGlobal::IntegerColumn(rst, "iDirection"));
    detail->CaliberKey1(modGlobal::TextColumn(rst, "cCaliberType1"));
    detail->CaliberKey2(modGlobal::TextColumn(rst, "cCaliberType2"));
    detail->CaliberKey3(modGlobal::TextColumn(rst, "cCaliberType3"));
    detail->caliberCode1(modGlobal::TextColumn(rst, "cCaliberCode1"));
    detail->caliberCode2(modGlobal::TextColumn(rst, "cCaliberCode2"));
    detail->caliberCode3(modGlobal::TextColumn(rst, "cCaliberCode3"));
    detail->BeginValue(modGlobal::NullToDbl(rst.Value("fBeginValue")));
    detail->NewBeginValue(detail->BeginValue());
    // Of several rows of one key the first one read stays.
    std::string key = detail->Key();
    if (!items_.Exists(key)) items_.Add(key, detail);
  } catch (...) {
    ResourceError::Raise(kAddFailed, ResourceError::Current());
  }
}

void clsRuleRelationDetails::WriteDetail(const clsRuleRelationDetail& detail) {
  std::string batch = UpdateBatch(detail);
  const std::shared_ptr<ado::Connection>& cnn = GetCnn();
  // The update and the insert it may be followed by stand or fall together.
  modGlobal::RunInTransaction(*cnn, [&] { cnn->Execute(batch); });
}

std::string clsRuleRelationDetails::UpdateBatch(const clsRuleRelationDetail& detail) const {
  if (!std::isfinite(detail.NewBeginValue())) {
    RaisePlatform(errnum::kInvalidCall, "the opening value is not a finite number");
  }
  const std::string& d = budgetDataBaseName_;
  const std::string direction = std::to_string(detail.Direction());
  const std::string value = NumberText(detail.NewBeginValue());
  return "update " + d + "..BG_SubjectContradistinguish_Detail " + " set fBeginValue=" + value +
         " where cSubjectCode='" + SqlText::Escape(detail.subjectCode()) + "' and cAccountID='" +
         SqlText::Escape(ctrlAccountID_) + "'" +
         TextCondition("cTargetGroup", detail.TargetGroup()) +
         TextCondition("cCaliberType1", detail.CaliberKey1()) +
         TextCondition("cCaliberType2", detail.CaliberKey2()) +
         TextCondition("cCaliberType3", detail.CaliberKey3()) +
         TextCondition("cCaliberCode1", detail.caliberCode1()) +
         TextCondition("cCaliberCode2", detail.caliberCode2()) +
         TextCondition("cCaliberCode3", detail.caliberCode3()) +
         " and isnull(iDirection,0)=" + direction + "IF @@RowCount=0 " + "Begin" + " Insert Into " +
         d +
         "..BG_SubjectContradistinguish_Detail([cAccountID], [cTargetGroup], [cSubjectCode], "
         "[cCaliberType1], [cCaliberCode1], [cCaliberType2], [cCaliberCode2], [cCaliberType3], "
         "[cCaliberCode3], [iDirection],[fBeginValue])" +
         " Values('" + SqlText::Escape(ctrlAccountID_) + "','" +
         SqlText::Escape(detail.TargetGroup()) + "','" + SqlText::Escape(detail.subjectCode()) +
         "','" + SqlText::Escape(detail.CaliberKey1()) + "','" +
         SqlText::Escape(detail.caliberCode1()) + "','" + SqlText::Escape(detail.CaliberKey2()) +
         "','" + SqlText::Escape(detail.caliberCode2()) + "','" +
         SqlText::Escape(detail.CaliberKey3()) + "','" + SqlText::Escape(detail.caliberCode3()) +
         "'," + direction + "," + value + ")" + "End ";
}

const std::shared_ptr<ado::Connection>& clsRuleRelationDetails::GetCnn() const {
  if (!cnn_) {
    RaisePlatform(errnum::kObjectNotSet, "the opening values were never set up");
  }
  return cnn_;
}

}  // namespace corvane
