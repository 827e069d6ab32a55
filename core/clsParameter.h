#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One control parameter of a rule (a BG_CtrlRulesDetail row with its target
// name): what one comparison of the check compares and how. A plain value
// object; CtrlType holds 2 whenever the loader saw CtrlBase 2.
class CORVANE_EXPORT clsParameter : public Object {
 public:
  // Position within the rule; the key in clsParameters.
  int16_t SequenceNum() const { return sequenceNum_; }
  void SequenceNum(int16_t value) { sequenceNum_ = value; }

  // Eight characters: the third the target kind, the fourth the target-group
  // type, the last three the target group.
  const std::string& TargetCode() const { return targetCode_; }
  void TargetCode(const std::string& value) { targetCode_ = value; }

  // Period span of the comparison: 0 month, 1 quarter, 2 and 3 year.
  int16_t Period() const { return period_; }
  void Period(int16_t value) { period_ = value; }

  // 1 budget times CtrlPoint, 2 CtrlPoint itself, 3 budget plus CtrlPoint.
  int16_t CtrlType() const { return ctrlType_; }
  void CtrlType(int16_t value) { ctrlType_ = value; }

  // ">=", "<=", ">" or "<".
  const std::string& CtrlSign() const { return ctrlSign_; }
  void CtrlSign(const std::string& value) { ctrlSign_ = value; }

  double CtrlPoint() const { return ctrlPoint_; }
  void CtrlPoint(double value) { ctrlPoint_ = value; }

  // 0 rigid, 1 approval, 2 warning, 3 no control; lower is stricter.
  int16_t CtrlMode() const { return ctrlMode_; }
  void CtrlMode(int16_t value) { ctrlMode_ = value; }

  const std::string& CtrlCaliberGroupCode() const { return ctrlCaliberGroupCode_; }
  void CtrlCaliberGroupCode(const std::string& value) { ctrlCaliberGroupCode_ = value; }

  const std::string& OverMessage() const { return overMessage_; }
  void OverMessage(const std::string& value) { overMessage_ = value; }

  const std::string& OverColor() const { return overColor_; }
  void OverColor(const std::string& value) { overColor_ = value; }

  void CtrlBase(int16_t value) { ctrlBase_ = value; }
  int16_t CtrlBase() const { return ctrlBase_; }

  void Note(const std::string& value) { note_ = value; }
  const std::string& Note() const { return note_; }

  void TargetName(const std::string& value) { targetName_ = value; }
  const std::string& TargetName() const { return targetName_; }

 private:
  int16_t sequenceNum_ = 0;
  std::string targetCode_;
  int16_t period_ = 0;
  int16_t ctrlType_ = 0;
  std::string ctrlSign_;
  double ctrlPoint_ = 0;
  int16_t ctrlMode_ = 0;
  std::string ctrlCaliberGroupCode_;
  std::string overMessage_;
  int16_t ctrlBase_ = 0;
  std::string overColor_;
  std::string note_;
  std::string targetName_;
};

}  // namespace corvane
