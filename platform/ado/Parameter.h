#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Variant.h"

namespace corvane::ado {

// One parameter of a command: its name, data type, direction and value.
class CORVANE_EXPORT Parameter {
 public:
  Parameter(std::string name, int32_t type, int32_t direction);

  const std::string& Name() const { return name_; }
  int32_t Type() const { return type_; }
  int32_t Direction() const { return direction_; }
  const Variant& Value() const { return value_; }
  void Value(const Variant& value) { value_ = value; }

 private:
  std::string name_;
  int32_t type_;
  int32_t direction_;
  Variant value_;
};

}  // namespace corvane::ado
