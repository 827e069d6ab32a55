#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "documents/SharedText.h"
#include "platform/Dictionary.h"
#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsFactDatas;
class clsOverBudgetDetails;
class ItemPeriodTypes;

// One line of a document: what the caller gives (account subject, item,
// calibers, amount and quantity, flags) and what a check fills in (budget
// figures, control modes, over-budget flags, opinions, details). Apart from a
// few write conversions it only holds values; every decision about them is
// the check engine's or the approval operations'.
//
// Amount members come in two forms. Numbers (BudgetValue, UsedValue,
// OverValue, BudgetQuantity, UsedQuantity, OverQuantity) are stored rounded to
// the 15 significant digits of their text form. Texts over a number
// (FactValue, FactQuantity, CalcedFactValue, CalcedFactQuantity) hold a double:
// the write parses the text strictly (error 13 for "" or a non-number, the
// value then stays), the read gives the number's general text ("0" at first).
class CORVANE_EXPORT clsVoucherChild : public Object {
 public:
  clsVoucherChild();

  // Caliber keys and codes the check compared the line under, and their names.
  std::string ShowCaliberKey1, ShowCaliberKey2, ShowCaliberKey3;
  std::string ShowCaliberKey1Name, ShowCaliberKey2Name, ShowCaliberKey3Name;
  std::string ShowCaliberCode1, ShowCaliberCode2, ShowCaliberCode3;
  std::string ShowCaliberCode1Name, ShowCaliberCode2Name, ShowCaliberCode3Name;

  // Targets compared on the money side and on the quantity side: key "item#
  // target#calibers", value the target code; keys compared exactly. Created
  // empty with the line; a caller may assign another dictionary.
  std::shared_ptr<Dictionary> TargetCodeMoneyItem;
  std::shared_ptr<Dictionary> TargetCodeQuantityItem;

  // Strictest control mode met on the line (100: none met yet).
  int16_t CtrlMode() const { return ctrlMode_; }
  void CtrlMode(int16_t value) { ctrlMode_ = value; }
  // Type of the money-side target group compared (1 money, 3 foreign currency).
  int16_t targetType() const { return targetType_; }
  void targetType(int16_t value) { targetType_ = value; }
  const std::string& MoneyTargetGroupName() const { return moneyTargetGroupName_; }
  void MoneyTargetGroupName(const std::string& value) { moneyTargetGroupName_ = value; }
  const std::string& QuantityTargetGroupName() const { return quantityTargetGroupName_; }
  void QuantityTargetGroupName(const std::string& value) { quantityTargetGroupName_ = value; }

  const std::string& CaliberKey1Name() const { return caliberKey1Name_; }
  void CaliberKey1Name(const std::string& value) { caliberKey1Name_ = value; }
  const std::string& CaliberKey2Name() const { return caliberKey2Name_; }
  void CaliberKey2Name(const std::string& value) { caliberKey2Name_ = value; }
  const std::string& CaliberKey3Name() const { return caliberKey3Name_; }
  void CaliberKey3Name(const std::string& value) { caliberKey3Name_ = value; }

  // The line's key within its document.
  const std::string& RowID() const { return rowID_.Text(); }
  void RowID(const std::string& value) { rowID_.Assign(value); }
  double OverValue() const { return overValue_; }
  void OverValue(double value);

  const std::string& CaliberKey1() const { return caliberKey1_; }
  void CaliberKey1(const std::string& value) { caliberKey1_ = value; }
  const std::string& CaliberKey2() const { return caliberKey2_; }
  void CaliberKey2(const std::string& value) { caliberKey2_ = value; }
  const std::string& CaliberKey3() const { return caliberKey3_; }
  void CaliberKey3(const std::string& value) { caliberKey3_ = value; }
  const std::string& caliberCode1() const { return caliberCodes_[0].Text(); }
  void caliberCode1(const std::string& value) { caliberCodes_[0].Assign(value); }
  const std::string& caliberCode2() const { return caliberCodes_[1].Text(); }
  void caliberCode2(const std::string& value) { caliberCodes_[1].Assign(value); }
  const std::string& caliberCode3() const { return caliberCodes_[2].Text(); }
  void caliberCode3(const std::string& value) { caliberCodes_[2].Assign(value); }

  // The row id as the line holds it: the details of the line hold the same
  // text rather than copies.
  const SharedText& HeldRowID() const { return rowID_; }
  // Caliber code `n` (1 to 3) as the line holds it, for what keeps it while
  // the line is checked.
  const SharedText& HeldCaliberCode(int n) const { return caliberCodes_[n - 1]; }

  // Account subject code of the line.
  const std::string& Code() const { return code_; }
  void Code(const std::string& value) { code_ = value; }
  // 0 debit, any other value credit.
  int16_t Direction() const { return direction_; }
  void Direction(int16_t value) { direction_ = value; }
  // The line's own amount.
  std::string FactValue() const;
  void FactValue(const std::string& value);
  // Approval state: 0 never over, 1 waiting, 2 approved, 3 rejected.
  int16_t OverFlag() const { return overFlag_; }
  void OverFlag(int16_t value) { overFlag_ = value; }
  const std::string& AuditOpinion() const { return auditOpinion_; }
  void AuditOpinion(const std::string& value) { auditOpinion_ = value; }
  const std::string& AuditRemark() const { return auditRemark_; }
  void AuditRemark(const std::string& value) { auditRemark_ = value; }

  const std::string& CaliberName1() const { return caliberName1_; }
  void CaliberName1(const std::string& value) { caliberName1_ = value; }
  const std::string& CaliberName2() const { return caliberName2_; }
  void CaliberName2(const std::string& value) { caliberName2_ = value; }
  const std::string& CaliberName3() const { return caliberName3_; }
  void CaliberName3(const std::string& value) { caliberName3_ = value; }

  // Account subject name of the line.
  const std::string& Name() const { return name_; }
  void Name(const std::string& value) { name_ = value; }
  const std::string& Remark1() const { return remark1_; }
  void Remark1(const std::string& value) { remark1_ = value; }
  const std::string& Remark2() const { return remark2_; }
  void Remark2(const std::string& value) { remark2_ = value; }
  // Budget item code of the line.
  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }
  const std::string& Summary() const { return summary_; }
  void Summary(const std::string& value) { summary_ = value; }
  const std::string& ItemName() const { return itemName_; }
  void ItemName(const std::string& value) { itemName_ = value; }
  double BudgetValue() const { return budgetValue_; }
  void BudgetValue(double value);
  double UsedValue() const { return usedValue_; }
  void UsedValue(double value);

  // The line takes part in the comparison.
  bool IsCtrl() const { return isCtrl_; }
  void IsCtrl(bool value) { isCtrl_ = value; }
  // Money and foreign-currency target groups are compared (True at first).
  bool IsCtrlMoney() const { return isCtrlMoney_; }
  void IsCtrlMoney(bool value) { isCtrlMoney_ = value; }
  // Quantity target groups are compared.
  bool IsCtrlQuantity() const { return isCtrlQuantity_; }
  void IsCtrlQuantity(bool value) { isCtrlQuantity_ = value; }
  bool IsOver() const { return isOver_; }
  void IsOver(bool value) { isOver_ = value; }
  bool IsUpdateFactData() const { return isUpdateFactData_; }
  void IsUpdateFactData(bool value) { isUpdateFactData_ = value; }

  double BudgetQuantity() const { return budgetQuantity_; }
  void BudgetQuantity(double value);
  double UsedQuantity() const { return usedQuantity_; }
  void UsedQuantity(double value);
  // The line's own quantity.
  std::string FactQuantity() const;
  void FactQuantity(const std::string& value);
  double OverQuantity() const { return overQuantity_; }
  void OverQuantity(double value);
  int16_t CtrlModeForMoney() const { return ctrlModeForMoney_; }
  void CtrlModeForMoney(int16_t value) { ctrlModeForMoney_ = value; }
  int16_t CtrlModeForQuantity() const { return ctrlModeForQuantity_; }
  void CtrlModeForQuantity(int16_t value) { ctrlModeForQuantity_ = value; }

  // Money and quantity over-budget flags of the line.
  bool isOverValue = false;
  bool isOverQuantity = false;
  bool isOverValueSub = false;
  bool isOverQuantitySub = false;

  // The amount and quantity with the subject relation's sign applied.
  std::string CalcedFactValue() const;
  void CalcedFactValue(const std::string& value);
  std::string CalcedFactQuantity() const;
  void CalcedFactQuantity(const std::string& value);
  const std::string& DefaultCalcOperator() const { return defaultCalcOperator_; }
  void DefaultCalcOperator(const std::string& value) { defaultCalcOperator_ = value; }

  // Object members: a write stores the reference given (no object empties
  // the member); a read while none is held creates an empty collection, not
  // set up, keeps it and gives it.
  void ItemTargetGroups(const std::shared_ptr<ItemPeriodTypes>& value);
  std::shared_ptr<ItemPeriodTypes> ItemTargetGroups();
  // Read only: callers fill the collection the read gives.
  std::shared_ptr<clsOverBudgetDetails> OverBudgetDetails();

  // The line number shown to users.
  const std::string& DisplayRowID() const { return displayRowID_; }
  void DisplayRowID(const std::string& value) { displayRowID_ = value; }
  bool IsCtrlByCtrlCaliberGroup() const { return isCtrlByCtrlCaliberGroup_; }
  void IsCtrlByCtrlCaliberGroup(bool value) { isCtrlByCtrlCaliberGroup_ = value; }

  void FactDatasOfValue(const std::shared_ptr<clsFactDatas>& value);
  std::shared_ptr<clsFactDatas> FactDatasOfValue();
  void FactDatasOfQuantity(const std::shared_ptr<clsFactDatas>& value);
  std::shared_ptr<clsFactDatas> FactDatasOfQuantity();

  // The markup of one element whose children "cdefine1" .. "cdefine16" hold
  // the line's user-defined fields; kept as text, never parsed here.
  const std::string& CaliberCDefineXml() const { return caliberCDefineXml_; }
  void CaliberCDefineXml(const std::string& value) { caliberCDefineXml_ = value; }
  // The line's own date; when not blank it decides the line's period.
  void VoucherChildDate(const std::string& value) { voucherChildDate_ = value; }
  const std::string& VoucherChildDate() const { return voucherChildDate_; }

 private:
  int16_t ctrlMode_ = 100;
  int16_t targetType_ = 0;
  std::string moneyTargetGroupName_;
  std::string quantityTargetGroupName_;
  std::string caliberKey1Name_, caliberKey2Name_, caliberKey3Name_;
  SharedText rowID_;
  double overValue_ = 0;
  std::string caliberKey1_, caliberKey2_, caliberKey3_;
  SharedText caliberCodes_[3];
  std::string code_;
  int16_t direction_ = 0;
  double factValue_ = 0;
  int16_t overFlag_ = 0;
  std::string auditOpinion_;
  std::string auditRemark_;
  std::string caliberName1_, caliberName2_, caliberName3_;
  std::string name_;
  std::string remark1_, remark2_;
  std::string itemCode_;
  std::string summary_;
  std::string itemName_;
  double budgetValue_ = 0;
  double usedValue_ = 0;
  bool isCtrl_ = false;
  bool isCtrlMoney_ = true;
  bool isCtrlQuantity_ = false;
  bool isOver_ = false;
  bool isUpdateFactData_ = false;
  double budgetQuantity_ = 0;
  double usedQuantity_ = 0;
  double factQuantity_ = 0;
  double overQuantity_ = 0;
  int16_t ctrlModeForMoney_ = 100;
  int16_t ctrlModeForQuantity_ = 100;
  double calcedFactValue_ = 0;
  double calcedFactQuantity_ = 0;
  std::string defaultCalcOperator_;
  std::shared_ptr<ItemPeriodTypes> itemTargetGroups_;
  std::shared_ptr<clsOverBudgetDetails> overBudgetDetails_;
  std::string displayRowID_;
  bool isCtrlByCtrlCaliberGroup_ = false;
  std::shared_ptr<clsFactDatas> factDatasOfValue_;
  std::shared_ptr<clsFactDatas> factDatasOfQuantity_;
  std::string caliberCDefineXml_;
  std::string voucherChildDate_;
};

}  // namespace corvane
