// Text-to-number conversions: any text reads as a finite number or is refused
// with an error, and the number's own text reads back as that number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Error.h"
#include "platform/Variant.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using corvane::Variant;

void CheckNumberText(double value) {
  FUZZ_CHECK(std::isfinite(value));
  FUZZ_CHECK(corvane::ParseNumber(corvane::NumberText(value)) == corvane::NumberTextValue(value));
}

// Runs a conversion that may refuse the text with an error.
template <class Conversion>
void Try(Conversion conversion) {
  try {
    conversion();
  } catch (const corvane::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool parsed = false;
  Try([&] {
    CheckNumberText(corvane::ParseNumber(text));
    parsed = true;
  });
  FUZZ_CHECK(corvane::IsNumeric(Variant(text)) == parsed);
  Try([&] { CheckNumberText(corvane::LeadingNumber(text)); });

  const Variant variant(text);
  Try([&] { variant.ToDouble(); });
  Try([&] { variant.ToInteger(); });
  Try([&] { variant.ToLong(); });
  Try([&] { variant.ToBoolean(); });
  Try([&] { variant.ToDate(); });
  double serial = 0;
  if (corvane::ParseDate(text, serial)) {
    FUZZ_CHECK(std::isfinite(serial));
    double again = 0;
    FUZZ_CHECK(corvane::ParseDate(corvane::DateText(serial), again) && again == serial);
  }
  Try([&] { corvane::FormatDateText(text); });
  return 0;
}
