#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One business subsystem of the suite under budget control ("GL", "NE", ...):
// its name in the database's language, whether control is started for the
// control account, and its style value. A plain value object.
class CORVANE_EXPORT clsCtrlObject : public Object {
 public:
  const std::string& SysID() const { return sysID_; }
  void SysID(const std::string& value) { sysID_ = value; }

  const std::string& SysName() const { return sysName_; }
  void SysName(const std::string& value) { sysName_ = value; }

  bool IsStart() const { return isStart_; }
  void IsStart(bool value) { isStart_ = value; }

  int16_t Style() const { return style_; }
  void Style(int16_t value) { style_ = value; }

 private:
  std::string sysID_;
  std::string sysName_;
  bool isStart_ = false;
  int16_t style_ = 0;
};

}  // namespace corvane
