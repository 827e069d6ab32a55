#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One master-data record of the account database: its code, name and class
// code. The code is held upper-cased, as the archive cache is keyed by it.
class CORVANE_EXPORT clsArchive : public Object {
 public:
  const std::string& Code() const { return code_; }
  // Upper-cases the value.
  void Code(const std::string& value);

  const std::string& Name() const { return name_; }
  void Name(const std::string& value) { name_ = value; }

  // "" when the archive type has no class column or the column is Null.
  const std::string& ClassCode() const { return classCode_; }
  void ClassCode(const std::string& value) { classCode_ = value; }

 private:
  std::string code_;
  std::string name_;
  std::string classCode_;
};

}  // namespace corvane
