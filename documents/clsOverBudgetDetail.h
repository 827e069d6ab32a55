#pragma once

#include <cstdint>
#include <string>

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

  void Summary(const std::string& value) { summary_ = value; }
  const std::string& Summary() const { return summary_; }

  // "1" money, "2" quantity, "3" foreign currency.
  void TargetGroupType(const std::string& value) { targetGroupType_ = value; }
  const std::string& TargetGroupType() const { return targetGroupType_; }

  void TargetGroupName(const std::string& value) { targetGroupName_ = value; }
  const std::string& TargetGroupName() const { return targetGroupName_; }

  void TargetGroupTypeName(const std::string& value) { targetGroupTypeName_ = value; }
  const std::string& TargetGroupTypeName() const { return targetGroupTypeName_; }

  void TargetCode(const std::string& value) { targetCode_ = value; }
  const std::string& TargetCode() const { return targetCode_; }

  // "001", "002" or "003".
  void TargetGroupCode(const std::string& value) { targetGroupCode_ = value; }
  const std::string& TargetGroupCode() const { return targetGroupCode_; }

  void TargetName(const std::string& value) { targetName_ = value; }
  const std::string& TargetName() const { return targetName_; }

  void targetType(const std::string& value) { targetType_ = value; }
  const std::string& targetType() const { return targetType_; }

  // The control value compared against, as number text.
  void CtrlPointValue(const std::string& value) { ctrlPointValue_ = value; }
  const std::string& CtrlPointValue() const { return ctrlPointValue_; }

  void SubjectName(const std::string& value) { subjectName_ = value; }
  const std::string& SubjectName() const { return subjectName_; }

  void subjectCode(const std::string& value) { subjectCode_ = value; }
  const std::string& subjectCode() const { return subjectCode_; }

  // 1-based number within the line; the key in clsOverBudgetDetails.
  void SequenceNum(int16_t value) { sequenceNum_ = value; }
  int16_t SequenceNum() const { return sequenceNum_; }

  void OverMessage(const std::string& value) { overMessage_ = value; }
  const std::string& OverMessage() const { return overMessage_; }

  void itemCode(const std::string& value) { itemCode_ = value; }
  const std::string& itemCode() const { return itemCode_; }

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
  void CtrlPoint(const std::string& value) { ctrlPoint_ = value; }
  std::string CtrlPoint() const;

  void ItemName(const std::string& value) { itemName_ = value; }
  const std::string& ItemName() const { return itemName_; }

  void CaliberKey1(const std::string& value) { caliberKey1_ = value; }
  const std::string& CaliberKey1() const { return caliberKey1_; }
  void CaliberKey2(const std::string& value) { caliberKey2_ = value; }
  const std::string& CaliberKey2() const { return caliberKey2_; }
  void CaliberKey3(const std::string& value) { caliberKey3_ = value; }
  const std::string& CaliberKey3() const { return caliberKey3_; }

  void CaliberKeyName1(const std::string& value) { caliberKeyName1_ = value; }
  const std::string& CaliberKeyName1() const { return caliberKeyName1_; }
  void CaliberKeyName2(const std::string& value) { caliberKeyName2_ = value; }
  const std::string& CaliberKeyName2() const { return caliberKeyName2_; }
  void CaliberKeyName3(const std::string& value) { caliberKeyName3_ = value; }
  const std::string& CaliberKeyName3() const { return caliberKeyName3_; }

  void caliberCode1(const std::string& value) { caliberCode1_ = value; }
  const std::string& caliberCode1() const { return caliberCode1_; }
  void caliberCode2(const std::string& value) { caliberCode2_ = value; }
  const std::string& caliberCode2() const { return caliberCode2_; }
  void caliberCode3(const std::string& value) { caliberCode3_ = value; }
  const std::string& caliberCode3() const { return caliberCode3_; }

  void CaliberCodeName1(const std::string& value) { caliberCodeName1_ = value; }
  const std::string& CaliberCodeName1() const { return caliberCodeName1_; }
  void CaliberCodeName2(const std::string& value) { caliberCodeName2_ = value; }
  const std::string& CaliberCodeName2() const { return caliberCodeName2_; }
  void CaliberCodeName3(const std::string& value) { caliberCodeName3_ = value; }
  const std::string& CaliberCodeName3() const { return caliberCodeName3_; }

  void OverColor(const std::string& value) { overColor_ = value; }
  const std::string& OverColor() const { return overColor_; }

  void Note(const std::string& value) { note_ = value; }
  const std::string& Note() const { return note_; }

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

  const std::string& CalcOperator() const { return calcOperator_; }
  void CalcOperator(const std::string& value) { calcOperator_ = value; }

  const std::string& RuleName() const { return ruleName_; }
  void RuleName(const std::string& value) { ruleName_ = value; }

  const std::string& AuditOpinion() const { return auditOpinion_; }
  void AuditOpinion(const std::string& value) { auditOpinion_ = value; }

  // "True" or "False". The write takes a Boolean word (any letter case) or a
  // number (0 is False); any other text raises 13 and keeps the value.
  std::string AuditResult() const;
  void AuditResult(const std::string& value);

  // The stored text, or RowID while it is empty.
  const std::string& DisplayRowID() const;
  void DisplayRowID(const std::string& value) { displayRowID_ = value; }

  // 0 rigid, 1 approval, 2 warning, 3 no control.
  int16_t CtrlMode() const { return ctrlMode_; }
  void CtrlMode(int16_t value) { ctrlMode_ = value; }

  void RowID(const std::string& value) { rowID_ = value; }
  const std::string& RowID() const { return rowID_; }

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
  bool isOverSub_ = false;
  bool isOver_ = false;
  int16_t voucherChildRowID_ = 0;
  std::string summary_;
  std::string targetGroupType_;
  std::string targetGroupName_;
  std::string targetGroupTypeName_;
  std::string targetCode_;
  std::string targetGroupCode_;
  std::string targetName_;
  std::string targetType_;
  std::string ctrlPointValue_;
  std::string subjectName_;
  std::string subjectCode_;
  int16_t sequenceNum_ = 0;
  std::string overMessage_;
  std::string itemCode_;
  double budgetValue_ = 0;
  double voucherChildValue_ = 0;
  double factValue_ = 0;
  double virtualFactValue_ = 0;
  std::string ctrlPoint_;
  std::string itemName_;
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberKeyName1_;
  std::string caliberKeyName2_;
  std::string caliberKeyName3_;
  std::string caliberCode1_;
  std::string caliberCode2_;
  std::string caliberCode3_;
  std::string caliberCodeName1_;
  std::string caliberCodeName2_;
  std::string caliberCodeName3_;
  std::string overColor_;
  std::string note_;
  int16_t ctrlBase_ = 0;
  double usedFactValue_ = 0;
  int16_t ctrlType_ = 0;
  int16_t ctrlDirection_ = 0;
  int16_t ctrlDataType_ = 0;
  std::string calcOperator_;
  std::string ruleName_;
  std::string auditOpinion_;
  bool auditResult_ = false;
  std::string displayRowID_;
  int16_t ctrlMode_ = 0;
  std::string rowID_;
  double overBudgetValue_ = 0;
  double overCtrlValue_ = 0;
  double budgetValueOfYear_ = 0;
  bool userCanSee_ = false;
};

}  // namespace corvane
