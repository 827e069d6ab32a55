#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// Request and answer of clsControl's GetBudgetAuth: the caller fills the item,
// the subsystem and the calibers; GetBudgetAuth writes IsQueryAuth and
// IsInputAuth. Texts are kept exactly as written.
class CORVANE_EXPORT clsBGAuth : public Object {
 public:
  // The budget item code; for SysID "GL" the ledger account's subject code.
  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  // For the caller only; the component never reads it.
  const std::string& ItemName() const { return itemName_; }
  void ItemName(const std::string& value) { itemName_ = value; }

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

  // Answers: the current user may query / may input budget data.
  bool IsQueryAuth() const { return isQueryAuth_; }
  void IsQueryAuth(bool value) { isQueryAuth_ = value; }
  bool IsInputAuth() const { return isInputAuth_; }
  void IsInputAuth(bool value) { isInputAuth_ = value; }

  // The caller's subsystem; "GL" in any letter case selects the general-ledger path.
  const std::string& SysID() const { return sysID_; }
  void SysID(const std::string& value) { sysID_ = value; }

  // The user-defined field values in the CDefineXml form (general ledger).
  const std::string& CaliberCDefineXml() const { return caliberCDefineXml_; }
  void CaliberCDefineXml(const std::string& value) { caliberCDefineXml_ = value; }

 private:
  std::string itemCode_;
  std::string itemName_;
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberCode1_;
  std::string caliberCode2_;
  std::string caliberCode3_;
  bool isQueryAuth_ = false;
  bool isInputAuth_ = false;
  std::string sysID_;
  std::string caliberCDefineXml_;
};

}  // namespace corvane
