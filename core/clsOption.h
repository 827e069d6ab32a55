#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// The account-wide control options: the control version code and whether
// budget control is started for the general ledger and for expense
// reimbursement. A new option holds "", False, False.
class CORVANE_EXPORT clsOption : public Object {
 public:
  const std::string& ControlVersion() const { return controlVersion_; }
  void ControlVersion(const std::string& value) { controlVersion_ = value; }

  // Read from "ST" when that subsystem is controlled, else from "GL".
  bool IsStartGL() const { return isStartGL_; }
  void IsStartGL(bool value) { isStartGL_ = value; }

  bool IsStartNE() const { return isStartNE_; }
  void IsStartNE(bool value) { isStartNE_ = value; }

 private:
  std::string controlVersion_;
  bool isStartGL_ = false;
  bool isStartNE_ = false;
};

}  // namespace corvane
