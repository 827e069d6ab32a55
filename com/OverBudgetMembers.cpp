// The late-bound face of the over-budget details of a document line.

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"

namespace corvane {
namespace {

void RegisterOverBudgetDetail() {
  using T = clsOverBudgetDetail;
  // The read-only rows are FactBudgetDiff, which has a getter only, and the general Property rows
  // with no writer: CtrlBudgetDiff, CtrlFactDiff, OverBudgetRate, OverCtrlRate, BudgetFactDiff and
  // Ctrl_Fact_Diff. Their Variant type follows whatever those getters return. CtrlPoint and
  // AuditResult are written through lambdas that pass the value converted with ToString.
  MembersOf<T>()
      .Boolean("IsOverSub", &T::IsOverSub, &T::IsOverSub)
      .Boolean("IsOver", &T::IsOver, &T::IsOver)
      .Integer("VoucherChildRowID", &T::VoucherChildRowID, &T::VoucherChildRowID)
      .Text("Summary", &T::Summary, &T::Summary)
      .Text("TargetGroupType", &T::TargetGroupType, &T::TargetGroupType)
      .Text("TargetGroupName", &T::TargetGroupName, &T::TargetGroupName)
      .Text("TargetGroupTypeName", &T::TargetGroupTypeName, &T::TargetGroupTypeName)
      .Text("TargetCode", &T::TargetCode, &T::TargetCode)
      .Text("TargetGroupCode", &T::TargetGroupCode, &T::TargetGroupCode)
      .Text("TargetName", &T::TargetName, &T::TargetName)
      .Text("targetType", &T::targetType, &T::targetType)
      .Text("CtrlPointValue", &T::CtrlPointValue, &T::CtrlPointValue)
      .Text("SubjectName", &T::SubjectName, &T::SubjectName)
      .Text("subjectCode", &T::subjectCode, &T::subjectCode)
      .Integer("SequenceNum", &T::SequenceNum, &T::SequenceNum)
      .Text("OverMessage", &T::OverMessage, &T::OverMessage)
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Double("BudgetValue", &T::BudgetValue, &T::BudgetValue)
      .Double("VoucherChildValue", &T::VoucherChildValue, &T::VoucherChildValue)
      .Double("FactValue", &T::FactValue, &T::FactValue)
      .Double("VirtualFactValue", &T::VirtualFactValue, &T::VirtualFactValue)
      .Property(
          "CtrlPoint", [](T& o, CallArgs&) { return Variant(o.CtrlPoint()); },
          [](T& o, CallArgs& a) { o.CtrlPoint(a.Value().ToString()); })
      .Text("ItemName", &T::ItemName, &T::ItemName)
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("CaliberKeyName1", &T::CaliberKeyName1, &T::CaliberKeyName1)
      .Text("CaliberKeyName2", &T::CaliberKeyName2, &T::CaliberKeyName2)
      .Text("CaliberKeyName3", &T::CaliberKeyName3, &T::CaliberKeyName3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Text("CaliberCodeName1", &T::CaliberCodeName1, &T::CaliberCodeName1)
      .Text("CaliberCodeName2", &T::CaliberCodeName2, &T::CaliberCodeName2)
      .Text("CaliberCodeName3", &T::CaliberCodeName3, &T::CaliberCodeName3)
      .Text("OverColor", &T::OverColor, &T::OverColor)
      .Text("Note", &T::Note, &T::Note)
      .Integer("CtrlBase", &T::CtrlBase, &T::CtrlBase)
      .Double("FactBudgetDiff", &T::FactBudgetDiff)
      .Property("CtrlBudgetDiff", [](T& o, CallArgs&) { return Variant(o.CtrlBudgetDiff()); })
      .Property("CtrlFactDiff", [](T& o, CallArgs&) { return Variant(o.CtrlFactDiff()); })
      .Property("OverBudgetRate", [](T& o, CallArgs&) { return Variant(o.OverBudgetRate()); })
      .Property("OverCtrlRate", [](T& o, CallArgs&) { return Variant(o.OverCtrlRate()); })
      .Double("UsedFactValue", &T::UsedFactValue, &T::UsedFactValue)
      .Integer("CtrlType", &T::CtrlType, &T::CtrlType)
      .Integer("CtrlDirection", &T::CtrlDirection, &T::CtrlDirection)
      .Integer("CtrlDataType", &T::CtrlDataType, &T::CtrlDataType)
      .Text("CalcOperator", &T::CalcOperator, &T::CalcOperator)
      .Text("RuleName", &T::RuleName, &T::RuleName)
      .Text("AuditOpinion", &T::AuditOpinion, &T::AuditOpinion)
      .Property(
          "AuditResult", [](T& o, CallArgs&) { return Variant(o.AuditResult()); },
          [](T& o, CallArgs& a) { o.AuditResult(a.Value().ToString()); })
      .Text("DisplayRowID", &T::DisplayRowID, &T::DisplayRowID)
      .Integer("CtrlMode", &T::CtrlMode, &T::CtrlMode)
      .Text("RowID", &T::RowID, &T::RowID)
      .Double("OverBudgetValue", &T::OverBudgetValue, &T::OverBudgetValue)
      .Double("OverCtrlValue", &T::OverCtrlValue, &T::OverCtrlValue)
      .Property("BudgetFactDiff", [](T& o, CallArgs&) { return Variant(o.BudgetFactDiff()); })
      .Property("Ctrl_Fact_Diff", [](T& o, CallArgs&) { return Variant(o.Ctrl_Fact_Diff()); })
      .Double("BudgetValueOfYear", &T::BudgetValueOfYear, &T::BudgetValueOfYear)
      .Boolean("UserCanSee", &T::UserCanSee, &T::UserCanSee)
      .Register("Corvane.clsOverBudgetDetail");
}

// Registers the collection of over-budget details, creatable under its own progId.
void RegisterOverBudgetDetails() {
  using T = clsOverBudgetDetails;
  // Count is read-only. AddItem takes a detail object and passes back whatever AddItem returns.
  // Item is read-only with one index, handed unconverted to clsOverBudgetDetails::Item.
  MembersOf<T>()
      .Long("Count", &T::Count)
      .Method("AddItem", 1,
              [](T& o, CallArgs& a) { return Variant(o.AddItem(a.Obj<clsOverBudgetDetail>(0))); })
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsOverBudgetDetails");
}

}  // namespace

// Registers the detail's table before its collection's. Each goes under its own type and progId.
void RegisterOverBudgetMembers() {
  RegisterOverBudgetDetail();
  RegisterOverBudgetDetails();
}

}  // namespace corvane
