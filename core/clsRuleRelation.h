#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsRuleRelationDetails;

// One subject mapping of a rule (a BG_SubjectContradistinguish_Master row):
// the general-ledger subject code that feeds the rule's item, the direction it
// covers, its calculation sign and data type, up to three fixed caliber pairs,
// the opening amount and quantity, and the subject's opening values per
// caliber combination. The New* working copies and the flags are the
// caller's; nothing writes them back.
class CORVANE_EXPORT clsRuleRelation : public Object {
 public:
  const std::string& CaliberKey1() const { return caliberKey1_; }
  void CaliberKey1(const std::string& value) { caliberKey1_ = value; }
  const std::string& CaliberKey2() const { return caliberKey2_; }
  void CaliberKey2(const std::string& value) { caliberKey2_ = value; }
  const std::string& CaliberKey3() const { return caliberKey3_; }
  void CaliberKey3(const std::string& value) { caliberKey3_ = value; }

  const std::string& caliberCode1() const { return caliberCode1_; }
  void caliberCode1(const std::string& value) { caliberCode1_ = value; }
  const std::string& caliberCode2() const { return caliberCode2_; }
  void caliberCode2(const std::string& value) { caliberCode2_ = value; }
  const std::string& caliberCode3() const { return caliberCode3_; }
  void caliberCode3(const std::string& value) { caliberCode3_ = value; }

  const std::string& TargetGroup() const { return targetGroup_; }
  void TargetGroup(const std::string& value) { targetGroup_ = value; }

  // A leading part of the account codes the mapping covers.
  const std::string& subjectCode() const { return subjectCode_; }
  void subjectCode(const std::string& value) { subjectCode_ = value; }

  int16_t Direction() const { return direction_; }
  void Direction(int16_t value) { direction_ = value; }

  const std::string& CalcOperator() const { return calcOperator_; }
  void CalcOperator(const std::string& value) { calcOperator_ = value; }

  // 0 until a value is written.
  int16_t CtrlDataType() const { return ctrlDataType_; }
  void CtrlDataType(int16_t value) { ctrlDataType_ = value; }

  double BeginMoney() const { return beginMoney_; }
  void BeginMoney(double value) { beginMoney_ = value; }
  double NewBeginMoney() const { return newBeginMoney_; }
  void NewBeginMoney(double value) { newBeginMoney_ = value; }
  double BeginNumber() const { return beginNumber_; }
  void BeginNumber(double value) { beginNumber_ = value; }
  double NewBeginNumber() const { return newBeginNumber_; }
  void NewBeginNumber(double value) { newBeginNumber_ = value; }

  void IsUpdate(bool value) { isUpdate_ = value; }
  bool IsUpdate() const { return isUpdate_; }

  bool HasGetNewQC() const { return hasGetNewQC_; }
  void HasGetNewQC(bool value) { hasGetNewQC_ = value; }

  // Created empty and not set up on the first read; the same object afterwards.
  std::shared_ptr<clsRuleRelationDetails> RuleRelationDetails();

 private:
  std::string subjectCode_;
  std::string targetGroup_;
  int16_t direction_ = 0;
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberCode1_;
  std::string caliberCode2_;
  std::string caliberCode3_;
  std::string calcOperator_;
  int16_t ctrlDataType_ = 0;
  double beginMoney_ = 0;
  double beginNumber_ = 0;
  double newBeginMoney_ = 0;
  double newBeginNumber_ = 0;
  bool isUpdate_ = false;
  bool hasGetNewQC_ = false;
  std::shared_ptr<clsRuleRelationDetails> ruleRelationDetails_;
};

}  // namespace corvane
