// Number formats: any value with any pattern formats or is refused with an
// error; a fixed format reads back within its rounding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/NumberFormat.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// The formatted text without its thousands separators.
std::string WithoutGrouping(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != ',') plain += c;
  }
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first 8 bytes are the value, the next one the decimals, the rest the pattern.
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const int decimals = data[8] % 100;
  const std::string pattern(reinterpret_cast<const char*>(data) + 9, size - 9);

  try {
    corvane::FormatNumberPattern(value, pattern);
  } catch (const corvane::Error&) {
  }
  if (!std::isfinite(value)) return 0;
  try {
    const std::string fixed = corvane::FormatNumberFixed(value, decimals);
    if (std::fabs(value) < 1e12) {
      const double read = corvane::ReadFormattedNumber(WithoutGrouping(fixed));
      FUZZ_CHECK(std::fabs(read - value) <=
                 0.5 * std::pow(10.0, -decimals) + 1e-9 * std::fabs(value) + 1e-300);
    }
  } catch (const corvane::Error&) {
  }
  return 0;
}
