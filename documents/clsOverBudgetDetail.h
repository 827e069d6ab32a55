#pragma once

#include <cstdint>
#include <string>

#include "documents/SharedText.h"
#include "documents/SharedTextGroup.h"
#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One comparison of a document line against one control parameter of a rule:
// what was compared, the figures, the outcome and the texts screens show. The
// check engine fills it; the result XML, the grid XML and the stored audit
// information read it. A new detail holds "", 0 and False everywhere.
//
// Double members are read through their general number text (15 significant
// digits), so 0.1 + 0.2 reads back as 0.3; writes store the double as given.
// The derived readings (differences, rates, the CtrlPoint of a ratio) are
// computed on every read.
class CORVANE_EXPORT clsOverBudgetDetail : public Object {
 public:
  // The text the readings give when there is no budget (or no control value) to
  // relate a figure to.
  static constexpr const char* kNoBudget = "无预算";

  void IsOverSub(bool value) { isOverSub_ = value; }
  bool IsOverSub() const { return isOverSub_; }

  void IsOver(bool value) { isOver_ = value; }
  bool IsOver() const { return isOver_; }

  // A line number for outside callers; nothing in the component writes it.
  void VoucherChildRowID(int16_t value) { voucherChildRowID_ = value; }
  int16_t VoucherChildRowID() const { return voucherChildRowID_; }

  void Summary(const std::string& value) { summary_.Assign(value); }
  const std::string& Summary() const { return summary_.Text(); }

  // "1" money, "2" quantity, "3" foreign currency.
  void TargetGroupType(const std::string& value) { common_.Assign(kTargetGroupType, value); }
  const std::string& TargetGroupType() const { return common_.Text(kTargetGroupType); }

  void TargetGroupName(const std::string& value) { common_.Assign(kTargetGroupName, value); }
  const std::string& TargetGroupName() const { return common_.Text(kTargetGroupName); }

  void TargetGroupTypeName(const std::string& value) {
    common_.Assign(kTargetGroupTypeName, value);
  }
  const std::string& TargetGroupTypeName() const { return common_.Text(kTargetGroupTypeName); }

  void TargetCode(const std::string& value) { common_.Assign(kTargetCode, value); }
  const std::string& TargetCode() const { return common_.Text(kTargetCode); }

  // "001", "002" or "003".
  void TargetGroupCode(const std::string& value) { common_.Assign(kTargetGroupCode, value); }
  const std::string& TargetGroupCode() const { return common_.Text(kTargetGroupCode); }

  void TargetName(const std::string& value) { common_.Assign(kTargetName, value); }
  const std::string& TargetName() const { return common_.Text(kTargetName); }

  void targetType(const std::string& value) { common_.Assign(kTargetType, value); }
  const std::string& targetType() const { return common_.Text(kTargetType); }

  // The control value compared against, as number text.
  void CtrlPointValue(const std::string& value) { ctrlPointValue_.Assign(value); }
  const std::string& CtrlPointValue() const { return ctrlPointValue_.Text(); }

  void SubjectName(const std::string& value) { subjectName_.Assign(value); }
  const std::string& SubjectName() const { return subjectName_.Text(); }

  void subjectCode(const std::string& value) { subjectCode_.Assign(value); }
  const std::string& subjectCode() const { return subjectCode_.Text(); }

  // 1-based number within the line; the key in clsOverBudgetDetails.
  void SequenceNum(int16_t value) { sequenceNum_ = value; }
  int16_t SequenceNum() const { return sequenceNum_; }

  void OverMessage(const std::string& value) { common_.Assign(kOverMessage, value); }
  const std::string& OverMessage() const { return common_.Text(kOverMessage); }

  void itemCode(const std::string& value) { common_.Assign(kItemCode, value); }
  const std::string& itemCode() const { return common_.Text(kItemCode); }

  void BudgetValue(double value) { budgetValue_ = value; }
  double BudgetValue() const;

  // The line's own amount, or its quantity for a quantity target group.
  void VoucherChildValue(double value) { voucherChildValue_ = value; }
  double VoucherChildValue() const;

  void FactValue(double value) { factValue_ = value; }
  double FactValue() const;

  // The actual figure compared, this line included.
  void VirtualFactValue(double value) { virtualFactValue_ = value; }
  double VirtualFactValue() const;

  // The write keeps the parameter's control point as number text. With
  // CtrlType 1 (a ratio) the read is that point as a percentage ("80%" for
  // 0.8; error 13 when the stored text is no number); otherwise it is
  // CtrlPointValue.
  void CtrlPoint(const std::string& value) { common_.Assign(kCtrlPoint, value); }
  std::string CtrlPoint() const;

  void ItemName(const std::string& value) { common_.Assign(kItemName, value); }
  const std::string& ItemName() const { return common_.Text(kItemName); }

  void CaliberKey1(const std::string& value) { common_.Assign(kCaliberKey1, value); }
  const std::string& CaliberKey1() const { return common_.Text(kCaliberKey1); }
  void CaliberKey2(const std::string& value) { common_.Assign(kCaliberKey2, value); }
  const std::string& CaliberKey2() const { return common_.Text(kCaliberKey2); }
  void CaliberKey3(const std::string& value) { common_.Assign(kCaliberKey3, value); }
  const std::string& CaliberKey3() const { return common_.Text(kCaliberKey3); }

  void CaliberKeyName1(const std::string& value) { common_.Assign(kCaliberKeyName1, value); }
  const std::string& CaliberKeyName1() const { return common_.Text(kCaliberKeyName1); }
  void CaliberKeyName2(const std::string& value) { common_.Assign(kCaliberKeyName2, value); }
  const std::string& CaliberKeyName2() const { return common_.Text(kCaliberKeyName2); }
  void CaliberKeyName3(const std::string& value) { common_.Assign(kCaliberKeyName3, value); }
  const std::string& CaliberKeyName3() const { return common_.Text(kCaliberKeyName3); }

  void caliberCode1(const std::string& value) { caliberCodes_[0].Assign(value); }
  const std::string& caliberCode1() const { return caliberCodes_[0].Text(); }
  void caliberCode2(const std::string& value) { caliberCodes_[1].Assign(value); }
  const std::string& caliberCode2() const { return caliberCodes_[1].Text(); }
  void caliberCode3(const std::string& value) { caliberCodes_[2].Assign(value); }
  const std::string& caliberCode3() const { return caliberCodes_[2].Text(); }

  void CaliberCodeName1(const std::string& value) { caliberCodeName1_.Assign(value); }
  const std::string& CaliberCodeName1() const { return caliberCodeName1_.Text(); }
  void CaliberCodeName2(const std::string& value) { caliberCodeName2_.Assign(value); }
  const std::string& CaliberCodeName2() const { return caliberCodeName2_.Text(); }
  void CaliberCodeName3(const std::string& value) { caliberCodeName3_.Assign(value); }
  const std::string& CaliberCodeName3() const { return caliberCodeName3_.Text(); }

  void OverColor(const std::string& value) { common_.Assign(kOverColor, value); }
  const std::string& OverColor() const { return common_.Text(kOverColor); }

  void Note(const std::string& value) { common_.Assign(kNote, value); }
  const std::string& Note() const { return common_.Text(kNote); }

  void CtrlBase(int16_t value) { ctrlBase_ = value; }
  int16_t CtrlBase() const { return ctrlBase_; }

  // Budget minus actual (BudgetValue - VirtualFactValue), decimal-safe.
  double FactBudgetDiff() const;
  // Budget minus control value. An empty CtrlPointValue counts as 0 and is
  // left holding "0"; a CtrlPointValue that is no number raises 13.
  double CtrlBudgetDiff();
  // Control value minus actual; CtrlPointValue as in CtrlBudgetDiff.
  double CtrlFactDiff();

  // The amount over the budget as a percentage of the budget ("25.00%"):
  // kNoBudget without a budget, "" when nothing is over.
  std::string OverBudgetRate() const;
  // The amount over the control value as a percentage of it: kNoBudget when
  // the control value is 0, "" when nothing is over; error 13 when
  // CtrlPointValue is no number.
  std::string OverCtrlRate() const;

  // The used figure before this line.
  void UsedFactValue(double value) { usedFactValue_ = value; }
  double UsedFactValue() const;

  // 1 control value = budget x CtrlPoint (a ratio), 2 = CtrlPoint, 3 = budget
  // + CtrlPoint.
  int16_t CtrlType() const { return ctrlType_; }
  void CtrlType(int16_t value) { ctrlType_ = value; }

  int16_t CtrlDirection() const { return ctrlDirection_; }
  void CtrlDirection(int16_t value) { ctrlDirection_ = value; }

  int16_t CtrlDataType() const { return ctrlDataType_; }
  void CtrlDataType(int16_t value) { ctrlDataType_ = value; }

  const std::string& CalcOperator() const { return common_.Text(kCalcOperator); }
  void CalcOperator(const std::string& value) { common_.Assign(kCalcOperator, value); }

  const std::string& RuleName() const { return common_.Text(kRuleName); }
  void RuleName(const std::string& value) { common_.Assign(kRuleName, value); }

  const std::string& AuditOpinion() const { return common_.Text(kAuditOpinion); }
  void AuditOpinion(const std::string& value) { common_.Assign(kAuditOpinion, value); }

  // "True" or "False". The write takes a Boolean word (any letter case) or a
  // number (0 is False); any other text raises 13 and keeps the value.
  std::string AuditResult() const;
  void AuditResult(const std::string& value);

  // The stored text, or RowID while it is empty.
  const std::string& DisplayRowID() const;
  void DisplayRowID(const std::string& value) { displayRowID_.Assign(value); }

  // 0 rigid, 1 approval, 2 warning, 3 no control.
  int16_t CtrlMode() const { return ctrlMode_; }
  void CtrlMode(int16_t value) { ctrlMode_ = value; }

  void RowID(const std::string& value) { rowID_.Assign(value); }
  const std::string& RowID() const { return rowID_.Text(); }

  // The line's texts as the line holds them, held here too rather than
  // copied: RowID, DisplayRowID, and caliberCode1 to 3 (`n` 1 to 3).
  void HoldRowID(const SharedText& value) { rowID_ = value; }
  void HoldDisplayRowID(const SharedText& value) { displayRowID_ = value; }
  void HoldCaliberCode(int n, const SharedText& value) { caliberCodes_[n - 1] = value; }

  void OverBudgetValue(double value) { overBudgetValue_ = value; }
  double OverBudgetValue() const;

  void OverCtrlValue(double value) { overCtrlValue_ = value; }
  double OverCtrlValue() const;

  // Budget minus actual as number text, or with CtrlType 1 as a percentage of
  // the budget ("-20.00%"); kNoBudget without a budget.
  std::string BudgetFactDiff() const;
  // Control value minus actual as number text, or with CtrlType 1 as a
  // percentage of the control value; "" when the control value is 0; error 13
  // when CtrlPointValue is no number.
  std::string Ctrl_Fact_Diff() const;

  void BudgetValueOfYear(double value) { budgetValueOfYear_ = value; }
  double BudgetValueOfYear() const;

  // Whether the current user may see this detail's figures.
  bool UserCanSee() const { return userCanSee_; }
  void UserCanSee(bool value) { userCanSee_ = value; }

 private:
  // The texts a detail takes from its rule, parameter and target group, the
  // same on every line compared under them, and those the component leaves
  // empty: held as one group for all those details.
  enum CommonField : size_t {
    kRuleName,
    kCalcOperator,
    kItemCode,
    kItemName,
    kTargetGroupType,
    kTargetGroupName,
    kTargetGroupTypeName,
    kTargetGroupCode,
    kTargetName,
    kTargetCode,
    kNote,
    kCtrlPoint,
    kOverColor,
    kOverMessage,
    kCaliberKey1,
    kCaliberKey2,
    kCaliberKey3,
    kCaliberKeyName1,
    kCaliberKeyName2,
    kCaliberKeyName3,
    // Set by callers only.
    kTargetType,
    kAuditOpinion,
    kCommonFields
  };
  static_assert(kCommonFields == SharedTextGroup::kFields);

  // A detail is kept per line and rule, and details repeat most of their
  // texts: the line's texts are each held shared, the others as a group, and
  // the members are grouped by size so no padding is spent.
  SharedTextGroup common_;
  SharedText summary_;
  SharedText ctrlPointValue_;
  SharedText subjectName_;
  SharedText subjectCode_;
  SharedText caliberCodes_[3];
  SharedText caliberCodeName1_;
  SharedText caliberCodeName2_;
  SharedText caliberCodeName3_;
  SharedText displayRowID_;
  SharedText rowID_;
  double budgetValue_ = 0;
  double voucherChildValue_ = 0;
  double factValue_ = 0;
  double virtualFactValue_ = 0;
  double usedFactValue_ = 0;
  double overBudgetValue_ = 0;
  double overCtrlValue_ = 0;
  double budgetValueOfYear_ = 0;
  bool isOverSub_ = false;
  bool isOver_ = false;
  int16_t voucherChildRowID_ = 0;
  int16_t sequenceNum_ = 0;
  int16_t ctrlBase_ = 0;
  int16_t ctrlType_ = 0;
  int16_t ctrlDirection_ = 0;
  int16_t ctrlDataType_ = 0;
  bool auditResult_ = false;
  int16_t ctrlMode_ = 0;
  bool userCanSee_ = false;
};

}  // namespace corvane
