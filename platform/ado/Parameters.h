#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/ado/Parameter.h"

namespace corvane::ado {

// The parameters of a command, by position (0 is a procedure's return value)
// or by name (without regard to case).
class CORVANE_EXPORT Parameters {
 public:
  int32_t Count() const;
  // Error 3265 for an unknown name or a position out of range.
  Parameter& Item(int32_t index);
  Parameter& Item(const std::string& name);
  void Append(Parameter parameter);
  void Clear();

 private:
  std::vector<Parameter> items_;
};

}  // namespace corvane::ado
