#pragma once

#include <string>

namespace corvane {

// The platform's Format$ for a digit pattern such as "###.##", "##0.##",
// "##,##0.##" or "#,##0.##". The value is first written as its decimal text
// of 15 significant digits and that text is rounded, a half away from zero,
// so 2.675 gives "2.68" although the double lies just below it.
// Pattern rules:
// - "#" before the point shows a digit or nothing, "0" a digit or a zero:
//   with "###.##" the whole part of 0.5 is empty (".5"); with "##0.##" it is
//   "0" ("0.5").
// - "," between digit placeholders groups the whole part by thousands.
// - "." is always written, even when no decimal digit follows ("12.", and
//   "." alone for 0 with "###.##").
// - After the point, "0" is a decimal always shown and "#" one shown only
//   when it is not a trailing zero ("0.0#" shows 1 as "1.0").
// - A negative value gets "-" in front, also when it rounds to zero
//   ("-." for -0.001 with "###.##"); -0 is zero.
// The patterns the component uses:
// - "###.##": 0 -> ".", 0.5 -> ".5", 12 -> "12.", 1234.567 -> "1234.57";
// - "##0.##": 0 -> "0.", 0.126 -> "0.13", 12 -> "12.", 1234.5 -> "1234.5";
// - "##,##0.##" and "#,##0.##" (the same): 1234 -> "1,234.", 0.5 -> "0.5".
// Any other pattern character (literals, ";", "%", exponents, "," used as
// scaling) raises error 5.
std::string FormatNumberPattern(double value, const std::string& pattern);

// The platform's FormatNumber(value, decimals): exactly `decimals` decimals,
// a leading zero, "," grouping and "-" in front of a negative value
// (1234.5 with 2 gives "1,234.50"; 0 decimals writes no point). Rounds as
// FormatNumberPattern. Decimals outside 0 to 99 raise error 5.
std::string FormatNumberFixed(double value, int decimals);

// Reads a formatted amount back as the component does: the leading number of
// the text with "." as the point (Val), so "." and "" read as 0, ".5" as 0.5
// and "-12." as -12. Thousands separators end the number.
double ReadFormattedNumber(const std::string& text);

// ReadFormattedNumber(FormatNumberPattern(value, pattern)) for a pattern of
// "#" placeholders with `decimals` of them after the point ("###.##" for 2),
// without writing the text: the value rounded as FormatNumberPattern rounds
// it. A value that is not finite reads back as 0, as its text does.
// Decimals outside 0 to 99 raise error 5.
double RoundAsFormatted(double value, int decimals);

}  // namespace corvane
