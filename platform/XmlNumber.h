#pragma once

#include <string>

// Numbers written as XML values that other programs parse: plain decimal
// text, never the exponent form of the general number text ("1E+15").
namespace corvane::xml {

// The value rounded to 15 significant digits (as NumberText rounds it) in
// plain decimal: "." as the point, no grouping, no trailing zeros, no point
// for a whole number, no exponent (1E+15 gives "1000000000000000", 1E-07
// "0.0000001", -0 "0"). A value that is not finite gives NumberText's word.
std::string PlainNumber(double value);

// A number text in exponent form ("1E+15", "-2.5E-07", also followed by "%")
// rewritten by PlainNumber ("1000000000000000", "-0.00000025"); every other
// text unchanged.
std::string PlainNumberText(const std::string& text);

}  // namespace corvane::xml
