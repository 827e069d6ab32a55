#include "core/MathFunction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Error.h"
#include "platform/NumberFormat.h"

namespace corvane::MathFunction {
namespace {

// Decimals an operand shows in its text form, -1 when it shows no point. A
// text in exponent form counts as showing none: its point does not mark
// decimals.
int DecimalsShown(const Variant& value) {
  // Whole numbers (the usual amounts) show no point: no text to write for them.
  switch (value.type()) {
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Long:
      return -1;
    case Variant::Type::Double:
      if (IsSmallWholeNumber(value.ToDouble())) return -1;
      break;
    default:
      break;
  }
  std::string s = value.ToString();
  size_t point = s.find('.');
  if (point == std::string::npos || s.find_first_of("Ee") != std::string::npos) return -1;
  return static_cast<int>(s.size() - point - 1);
}

// The platform raises overflow where double arithmetic leaves the finite range.
double Finite(double value) {
  if (!std::isfinite(value)) RaisePlatform(errnum::kOverflow, "the amount is not a finite number");
  return value;
}

bool IsEmptyText(const Variant& value) { return value.IsString() && value.ToString().empty(); }

}  // namespace

Variant PreciseSubtract(Variant& a, Variant& b) {
  if (IsEmptyText(a)) a = Variant(int16_t{0});
  if (IsEmptyText(b)) b = Variant(int16_t{0});
  if (!IsNumeric(a) || !IsNumeric(b)) return Variant("");
  double difference = Finite(Finite(a.ToDouble()) - Finite(b.ToDouble()));
  int decimals = std::max(DecimalsShown(a), DecimalsShown(b));
  if (decimals < 0) return Variant(difference);
  return RoundByFormat(Variant(difference), Variant(static_cast<int32_t>(decimals)));
}

Variant PreciseAdd(Variant& a, Variant& b) {
  double first = Finite(a.ToDouble());
  double second = Finite(b.ToDouble());
  if (first < 0 && second >= 0) {
    Variant magnitude(-first);
    return PreciseSubtract(b, magnitude);
  }
  if (second >= 0) return Variant(Finite(first + second));
  Variant magnitude(-second);
  return PreciseSubtract(a, magnitude);
}

Variant RoundByFormat(const Variant& value, const Variant& decimals) {
  if (value.IsNull() || IsEmptyText(value)) return Variant(0.0);
  if (value.IsNumber() && value.ToDouble() == 0) return Variant(0.0);
  double number = Finite(value.ToDouble());
  int places = decimals.ToInteger();
  return Variant(ParseNumber(FormatNumberFixed(number, places)));
}

}  // namespace corvane::MathFunction
