#include "platform/XmlNumber.h"

#include <charconv>
#include <cmath>

#include "platform/Variant.h"

namespace corvane::xml {

std::string PlainNumber(double value) {
  if (!std::isfinite(value)) return NumberText(value);
  // The shortest text of the rounded value has at most 15 significant digits.
  double rounded = NumberTextValue(value);
  if (rounded == 0) return "0";
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  return std::string(buffer, end);
}

std::string PlainNumberText(const std::string& text) {
  if (text.find_first_of("Ee") == std::string::npos) return text;
  const bool percent = !text.empty() && text.back() == '%';
  const std::string number = percent ? text.substr(0, text.size() - 1) : text;
  if (!IsNumeric(Variant(number))) return text;
  return PlainNumber(ParseNumber(number)) + (percent ? "%" : "");
}

}  // namespace corvane::xml
