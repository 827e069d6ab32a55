/*
 * Builds and throws the platform's Error. RaisePlatform takes the number's standard text from
 * PlatformErrorText and may add a detail to it, while Raise throws the text it is given unchanged.
 * Neither function returns to its caller.
 */
#include "platform/Error.h"

#include <utility>

namespace corvane {

Error::Error(int32_t number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

// Only the listed numbers have their own text, so kBusiness and every other number fall to the
// default.
std::string PlatformErrorText(int32_t number) {
  switch (number) {
    case errnum::kInvalidCall:
      return "Invalid procedure call or argument";
    case errnum::kOverflow:
      return "Overflow";
    case errnum::kTypeMismatch:
      return "Type mismatch";
    case errnum::kObjectNotSet:
      return "Object variable or With block variable not set";
    case errnum::kInvalidNull:
      return "Invalid use of Null";
    case errnum::kCannotCreate:
      return "ActiveX component can't create object";
    case errnum::kNotSupported:
      return "Object doesn't support this property or method";
    case errnum::kWrongArgCount:
      return "Wrong number of arguments or invalid property assignment";
    case errnum::kKeyExists:
      return "This key is already associated with an element of this collection";
    default:
      // What the platform says for any number it has no text of its own for.
      return "Application-defined or object-defined error";
  }
}

void RaisePlatform(int32_t number, const std::string& detail, const std::string& source) {
  std::string description = PlatformErrorText(number);
  // An empty detail leaves the standard text alone; a detail "x" with kTypeMismatch gives "Type
  // mismatch: x".
  if (!detail.empty()) description += ": " + detail;
  throw Error(number, source, description);
}

void Raise(int32_t number, const std::string& source, const std::string& description) {
  throw Error(number, source, description);
}

}  // namespace corvane
