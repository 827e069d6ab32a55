#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/Export.h"

namespace corvane {

// Error numbers of the platform that the component raises or relies on.
namespace errnum {
constexpr int32_t kInvalidCall = 5;      // invalid procedure call or argument
constexpr int32_t kOverflow = 6;         // overflow
constexpr int32_t kTypeMismatch = 13;    // type mismatch
constexpr int32_t kObjectNotSet = 91;    // object variable not set ("no object")
constexpr int32_t kInvalidNull = 94;     // invalid use of Null
constexpr int32_t kCannotCreate = 429;   // component can't create object
constexpr int32_t kNotSupported = 438;   // object doesn't support this property or method
constexpr int32_t kWrongArgCount = 450;  // wrong number of arguments or invalid property assignment
constexpr int32_t kKeyExists = 457;      // key already associated with an element
constexpr int32_t kBusiness = 9999;      // the component's business error
}  // namespace errnum

// The platform's error object: every failure inside the component travels as
// one of these. `source` names where it arose, `description` is the text a
// caller sees.
class CORVANE_EXPORT Error : public std::exception {
 public:
  Error(int32_t number, std::string source, std::string description);

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

// The platform's own description of one of the numbers above ("Type mismatch").
CORVANE_EXPORT std::string PlatformErrorText(int32_t number);

// Raises a platform error with its standard description, or with `detail`
// appended to it (after ": ") when one is given.
[[noreturn]] CORVANE_EXPORT void RaisePlatform(int32_t number, const std::string& detail = "",
                                               const std::string& source = "Corvane");

[[noreturn]] CORVANE_EXPORT void Raise(int32_t number, const std::string& source,
                                       const std::string& description);

}  // namespace corvane
