#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Error.h"
#include "platform/Variant.h"

namespace corvane {

namespace {

constexpr int kMaxDecimals = 99;

// What a digit pattern asks for.
struct Layout {
  int minWholeDigits = 0;  // "0" placeholders before the point
  bool grouping = false;
  bool point = false;
  int minDecimals = 0;  // "0" placeholders after the point
  int maxDecimals = 0;  // all placeholders after the point
};

// A magnitude as decimal digits: whole part and fraction, no sign.
struct DecimalDigits {
  std::string whole;
  std::string fraction;
};

bool IsPlaceholder(char c) { return c == '#' || c == '0'; }

[[noreturn]] void RaiseBadPattern(const std::string& pattern) {
  RaisePlatform(errnum::kInvalidCall, "unsupported number format \"" + pattern + "\"");
}

Layout ParsePattern(const std::string& pattern) {
  Layout layout;
  size_t pos = 0;
  bool anyPlaceholder = false;
  for (; pos < pattern.size() && pattern[pos] != '.'; ++pos) {
    char c = pattern[pos];
    if (IsPlaceholder(c)) {
      anyPlaceholder = true;
      if (c == '0') ++layout.minWholeDigits;
    } else if (c == ',' && anyPlaceholder && pos + 1 < pattern.size() &&
               IsPlaceholder(pattern[pos + 1])) {
      layout.grouping = true;
    } else {
      RaiseBadPattern(pattern);
    }
  }
  if (pos < pattern.size()) {
    layout.point = true;
    for (++pos; pos < pattern.size(); ++pos) {
      char c = pattern[pos];
      // Shown zeros come first: a "0" after a "#" is not a form the component uses.
      if (c == '0' && layout.minDecimals == layout.maxDecimals) {
        ++layout.minDecimals;
      } else if (c != '#') {
        RaiseBadPattern(pattern);
      }
      ++layout.maxDecimals;
      anyPlaceholder = true;
    }
  }
  if (!anyPlaceholder) RaiseBadPattern(pattern);
  return layout;
}

// The magnitude of a finite value as its 15-significant-digit decimal text.
DecimalDigits DigitsOf(double magnitude) {
  char buffer[64];
  const char* first = buffer;
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
          .ptr;
  // d.dddddddddddddde[+-]xx
  const char* marker = std::find(first, end, 'e');
  std::string digits(1, first[0]);
  digits.append(first + 2, marker);
  const char* exponentText = marker + 1;
  if (*exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, end, exponent);
  DecimalDigits result;
  if (exponent >= 0) {
    auto wholeCount = static_cast<size_t>(exponent) + 1;
    if (digits.size() < wholeCount) digits.append(wholeCount - digits.size(), '0');
    result.whole = digits.substr(0, wholeCount);
    result.fraction = digits.substr(wholeCount);
  } else {
    result.fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return result;
}

// Rounds to `decimals` fraction digits, a half away from zero.
void RoundDigits(DecimalDigits& digits, int decimals) {
  auto keep = static_cast<size_t>(decimals);
  if (digits.fraction.size() <= keep) return;
  bool up = digits.fraction[keep] >= '5';
  digits.fraction.resize(keep);
  if (!up) return;
  std::string all = digits.whole + digits.fraction;
  size_t pos = all.size();
  while (pos > 0 && all[pos - 1] == '9') all[--pos] = '0';
  if (pos == 0) {
    all.insert(0, 1, '1');
  } else {
    ++all[pos - 1];
  }
  size_t wholeCount = all.size() - keep;
  digits.whole = all.substr(0, wholeCount);
  digits.fraction = all.substr(wholeCount);
}

std::string GroupThousands(const std::string& whole) {
  std::string result;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) result += ',';
    result += whole[i];
  }
  return result;
}

std::string FormatWithLayout(double value, const Layout& layout) {
  if (!std::isfinite(value)) return NumberText(value);
  DecimalDigits digits = DigitsOf(std::fabs(value));
  RoundDigits(digits, layout.maxDecimals);

  std::string whole = digits.whole;
  whole.erase(0, whole.find_first_not_of('0'));  // all of it when only zeros
  auto minWhole = static_cast<size_t>(layout.minWholeDigits);
  if (whole.size() < minWhole) whole.insert(0, minWhole - whole.size(), '0');
  if (layout.grouping) whole = GroupThousands(whole);

  std::string fraction = digits.fraction;
  auto minDecimals = static_cast<size_t>(layout.minDecimals);
  while (fraction.size() > minDecimals && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() < minDecimals) fraction.append(minDecimals - fraction.size(), '0');

  std::string text = value < 0 ? "-" : "";
  text += whole;
  if (layout.point) text += "." + fraction;
  return text;
}

}  // namespace

std::string FormatNumberPattern(double value, const std::string& pattern) {
  return FormatWithLayout(value, ParsePattern(pattern));
}

std::string FormatNumberFixed(double value, int decimals) {
  if (decimals < 0 || decimals > kMaxDecimals) {
    RaisePlatform(errnum::kInvalidCall, "decimals out of range");
  }
  Layout layout;
  layout.minWholeDigits = 1;
  layout.grouping = true;
  layout.point = decimals > 0;
  layout.minDecimals = decimals;
  layout.maxDecimals = decimals;
  return FormatWithLayout(value, layout);
}

double ReadFormattedNumber(const std::string& text) { return LeadingNumber(text); }

double RoundAsFormatted(double value, int decimals) {
  if (decimals < 0 || decimals > kMaxDecimals) {
    RaisePlatform(errnum::kInvalidCall, "decimals out of range");
  }
  if (!std::isfinite(value)) return 0;
  // The usual amount: its own text at any decimals, with no text to write.
  if (IsSmallWholeNumber(value)) return value == 0 ? 0 : value;
  DecimalDigits digits = DigitsOf(std::fabs(value));
  RoundDigits(digits, decimals);
  const std::string number = digits.whole + "." + digits.fraction;
  // Only zeros: the text is "." or "-.", which reads back as 0 (never -0).
  if (number.find_first_not_of("0.") == std::string::npos) return 0;
  double magnitude = 0;
  std::from_chars(number.data(), number.data() + number.size(), magnitude);
  return value < 0 ? -magnitude : magnitude;
}

}  // namespace corvane
