#pragma once

#include <string>

#include "include/corvane.h"
#include "platform/Error.h"

namespace corvane {

// A C call refused before it reached any object: a bad argument (error 5) or
// a handle that is not live (error 91). Carries the status to answer.
class CApiRefusal : public Error {
 public:
  CApiRefusal(corvane_status status, int32_t number, const std::string& detail)
      : Error(number, "Corvane", PlatformErrorText(number) + ": " + detail), status_(status) {}

  corvane_status status() const { return status_; }

 private:
  corvane_status status_;
};

// Refuses a bad argument.
[[noreturn]] inline void RefuseArgument(const std::string& detail) {
  throw CApiRefusal(CORVANE_E_ARGUMENT, errnum::kInvalidCall, detail);
}

}  // namespace corvane
