#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// The period type (0 monthly, 1 quarterly, 2 and 3 yearly) of one budget item
// for one target group, held under "item@group". A plain value object.
class CORVANE_EXPORT ItemPeriodType : public Object {
 public:
  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  int16_t PeriodType() const { return periodType_; }
  void PeriodType(int16_t value) { periodType_ = value; }

  const std::string& PKID() const { return pkid_; }
  void PKID(const std::string& value) { pkid_ = value; }

  const std::string& TargetGroupCode() const { return targetGroupCode_; }
  void TargetGroupCode(const std::string& value) { targetGroupCode_ = value; }

 private:
  std::string pkid_;
  std::string itemCode_;
  std::string targetGroupCode_;
  int16_t periodType_ = 0;
};

}  // namespace corvane
