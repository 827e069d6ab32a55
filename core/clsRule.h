#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsParameters;
class clsRuleRelations;

// One control rule: the budget item and target group it controls, the caliber
// keys that carry its budget, whether it is started, its averaging rule, its
// control parameters and its subject mapping. The display fields (names and
// caliber value codes) are left empty by the loader and filled by the budget
// queries.
class CORVANE_EXPORT clsRule : public Object {
 public:
  // Created empty and not set up on the first read; the same object afterwards.
  std::shared_ptr<clsParameters> Parameters();

  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  // Three characters: the last three of the target codes of the group.
  const std::string& TargetGroupCode() const { return targetGroupCode_; }
  void TargetGroupCode(const std::string& value) { targetGroupCode_ = value; }

  // How a budget of a longer period is divided over shorter ones (1 even split).
  int16_t AverageFunction() const { return averageFunction_; }
  void AverageFunction(int16_t value) { averageFunction_ = value; }

  // Created empty and not set up on the first read; the same object afterwards.
  std::shared_ptr<clsRuleRelations> RuleRelations();

  const std::string& CaliberKey1() const { return caliberKey1_; }
  void CaliberKey1(const std::string& value) { caliberKey1_ = value; }
  const std::string& CaliberKey2() const { return caliberKey2_; }
  void CaliberKey2(const std::string& value) { caliberKey2_ = value; }
  const std::string& CaliberKey3() const { return caliberKey3_; }
  void CaliberKey3(const std::string& value) { caliberKey3_ = value; }

  const std::string& CaliberKey1Name() const { return caliberKey1Name_; }
  void CaliberKey1Name(const std::string& value) { caliberKey1Name_ = value; }
  const std::string& CaliberKey2Name() const { return caliberKey2Name_; }
  void CaliberKey2Name(const std::string& value) { caliberKey2Name_ = value; }
  const std::string& CaliberKey3Name() const { return caliberKey3Name_; }
  void CaliberKey3Name(const std::string& value) { caliberKey3Name_ = value; }

  bool Started() const { return started_; }
  void Started(bool value) { started_ = value; }

  const std::string& ItemName() const { return itemName_; }
  void ItemName(const std::string& value) { itemName_ = value; }

  const std::string& CaliberValueCode1() const { return caliberValueCode1_; }
  void CaliberValueCode1(const std::string& value) { caliberValueCode1_ = value; }
  const std::string& CaliberValueCode2() const { return caliberValueCode2_; }
  void CaliberValueCode2(const std::string& value) { caliberValueCode2_ = value; }
  const std::string& CaliberValueCode3() const { return caliberValueCode3_; }
  void CaliberValueCode3(const std::string& value) { caliberValueCode3_ = value; }

  const std::string& CaliberValueCode1Name() const { return caliberValueCode1Name_; }
  void CaliberValueCode1Name(const std::string& value) { caliberValueCode1Name_ = value; }
  const std::string& CaliberValueCode2Name() const { return caliberValueCode2Name_; }
  void CaliberValueCode2Name(const std::string& value) { caliberValueCode2Name_ = value; }
  const std::string& CaliberValueCode3Name() const { return caliberValueCode3Name_; }
  void CaliberValueCode3Name(const std::string& value) { caliberValueCode3Name_ = value; }

  const std::string& RuleName() const { return ruleName_; }
  void RuleName(const std::string& value) { ruleName_ = value; }

 private:
  std::string itemCode_;
  std::string itemName_;
  std::string targetGroupCode_;
  int16_t averageFunction_ = 0;
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberKey1Name_;
  std::string caliberKey2Name_;
  std::string caliberKey3Name_;
  bool started_ = false;
  std::shared_ptr<clsRuleRelations> ruleRelations_;
  std::shared_ptr<clsParameters> parameters_;
  std::string caliberValueCode1_;
  std::string caliberValueCode2_;
  std::string caliberValueCode3_;
  std::string caliberValueCode1Name_;
  std::string caliberValueCode2Name_;
  std::string caliberValueCode3Name_;
  std::string ruleName_;
};

}  // namespace corvane
