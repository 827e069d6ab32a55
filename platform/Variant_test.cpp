/*
 * Pins down the Variant conversions and the number and date text helpers declared with it through
 * table-driven tests. Each case list pairs an input with the expected text, number, flag or error
 * number, and one loop checks it, streaming a type name or the input so a failure names its case.
 * Error cases wrap each call in a lambda so test::ErrorNumberOf can run it and report the number
 * raised. The NumberTextValue tests check results bit for bit against
 * ParseNumber(NumberText(value)), and the copy and assignment tests cross every pair of kinds
 * through the union's construction and destruction paths, then count the holders of a shared
 * object.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/Error.h"
#include "platform/Object.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// NaN and the infinities are fed to the conversions and text helpers to reach their overflow and
// non-finite branches.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 2026-03-15 as a date serial.
constexpr double kMarch15 = 46096;

// Two unrelated Object subclasses, so ToObjectOf can be shown to return one and reject the other
// with a type mismatch.
class Thing : public Object {};
class OtherThing : public Object {};

// Empty gives the empty text, a Boolean gives its word, a Date hides its time at midnight and
// shows it otherwise (a 0.75 fraction is 18:00:00), and text comes back byte for byte even when it
// is not ASCII.
TEST(VariantTest, ToStringOfEachType) {
  struct Case {
    Variant value;
    std::string expected;
  };
  std::vector<Case> cases = {
      {Variant(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(int16_t{-32768}), "-32768"},
      {Variant(int32_t{2147483647}), "2147483647"},
      {Variant(1234.5), "1234.5"},
      {Variant::FromDate(kMarch15), "2026-03-15"},
      {Variant::FromDate(kMarch15 + 0.75), "2026-03-15 18:00:00"},
      {Variant("金额 12"), "金额 12"},
  };
  // The cases carry no names, so the type name streamed after a failure says which one broke.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToString(), c.expected) << TypeName(c.value.type());
  }
}

TEST(VariantTest, NumberTextHasFifteenSignificantDigits) {
  struct Case {
    double value;
    std::string expected;
  };
  std::vector<Case> cases = {
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {1250.0, "1250"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e15, "1E+15"},
      {1e20, "1E+20"},
      {-1e20, "-1E+20"},
      {1e100, "1E+100"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1e-7, "1E-07"},
      {1.5e-7, "1.5E-07"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.expected) << c.expected;
}

// A Boolean True converts to -1, not 1. Text may carry blanks, grouping commas, a bare leading or
// trailing point and leading zeros; an underflowing exponent such as 1e-400 gives 0 rather than an
// error, and digits beyond what a double holds are rounded, not refused.
TEST(VariantTest, ToDoubleOfEachType) {
  struct Case {
    Variant value;
    double expected;
  };
  std::vector<Case> cases = {
      {Variant(), 0},
      {Variant(true), -1},
      {Variant(false), 0},
      {Variant(int16_t{-7}), -7},
      {Variant(int32_t{100000}), 100000},
      {Variant(0.25), 0.25},
      {Variant::FromDate(kMarch15 + 0.5), kMarch15 + 0.5},
      {Variant("12.5"), 12.5},
      {Variant("  -1.5E3  "), -1500},
      {Variant("1,234.5"), 1234.5},
      {Variant("1,234,567"), 1234567},
      {Variant("+.5"), 0.5},
      {Variant("5."), 5},
      {Variant("1e-400"), 0},
      {Variant("0"), 0},
      {Variant("007"), 7},
      {Variant("123456789012345"), 123456789012345.0},
      {Variant("1234567890123456"), 1234567890123456.0},
      {Variant("99999999999999999"), 99999999999999999.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToDouble(), c.expected) << TypeName(c.value.type());
  }
}

// Null raises 94 in every conversion, and malformed or empty text raises 13. A well-formed number
// beyond the double range raises 6, as do CInt, CLng and CDate when the rounded value leaves their
// range or is not finite. For example, 32767.5 overflows CInt because half to even rounds it up to
// 32768. Objects raise 13 from the value conversions, and ToObject raises 13 for text, Null and
// numbers.
TEST(VariantTest, ConversionErrors) {
  auto object = std::make_shared<Thing>();
  struct Case {
    const char* what;
    std::function<void()> call;
    int expected;
  };
  std::vector<Case> cases = {
      {"CStr(Null)", [] { Variant::Null().ToString(); }, errnum::kInvalidNull},
      {"CDbl(Null)", [] { Variant::Null().ToDouble(); }, errnum::kInvalidNull},
      {"CInt(Null)", [] { Variant::Null().ToInteger(); }, errnum::kInvalidNull},
      {"CLng(Null)", [] { Variant::Null().ToLong(); }, errnum::kInvalidNull},
      {"CBool(Null)", [] { Variant::Null().ToBoolean(); }, errnum::kInvalidNull},
      {"CDate(Null)", [] { Variant::Null().ToDate(); }, errnum::kInvalidNull},
      {"CDbl(\"\")", [] { Variant("").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\" \")", [] { Variant(" ").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"abc\")", [] { Variant("abc").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"12abc\")", [] { Variant("12abc").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"1.2.3\")", [] { Variant("1.2.3").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"1e\")", [] { Variant("1e").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\",5\")", [] { Variant(",5").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"-\")", [] { Variant("-").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\".\")", [] { Variant(".").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"1 2\")", [] { Variant("1 2").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(date text)", [] { Variant("2026-03-15").ToDouble(); }, errnum::kTypeMismatch},
      {"CDbl(\"1e400\")", [] { Variant("1e400").ToDouble(); }, errnum::kOverflow},
      {"CDbl(400 digits)", [] { Variant("1" + std::string(400, '0')).ToDouble(); },
       errnum::kOverflow},
      {"CInt(32767.5)", [] { Variant(32767.5).ToInteger(); }, errnum::kOverflow},
      {"CInt(-32769)", [] { Variant(int32_t{-32769}).ToInteger(); }, errnum::kOverflow},
      {"CInt(\"40000\")", [] { Variant("40000").ToInteger(); }, errnum::kOverflow},
      {"CInt(NaN)", [] { Variant(kNaN).ToInteger(); }, errnum::kOverflow},
      {"CInt(inf)", [] { Variant(kInf).ToInteger(); }, errnum::kOverflow},
      {"CLng(2147483647.5)", [] { Variant(2147483647.5).ToLong(); }, errnum::kOverflow},
      {"CLng(-inf)", [] { Variant(-kInf).ToLong(); }, errnum::kOverflow},
      {"CLng(1e300)", [] { Variant(1e300).ToLong(); }, errnum::kOverflow},
      {"CInt(\"x\")", [] { Variant("x").ToInteger(); }, errnum::kTypeMismatch},
      {"CBool(\"yes\")", [] { Variant("yes").ToBoolean(); }, errnum::kTypeMismatch},
      {"CBool(\"\")", [] { Variant("").ToBoolean(); }, errnum::kTypeMismatch},
      {"CDate(\"2026-02-30\")", [] { Variant("2026-02-30").ToDate(); }, errnum::kTypeMismatch},
      {"CDate(\"abc\")", [] { Variant("abc").ToDate(); }, errnum::kTypeMismatch},
      {"CDate(1e7)", [] { Variant(1e7).ToDate(); }, errnum::kOverflow},
      {"CDate(NaN)", [] { Variant(kNaN).ToDate(); }, errnum::kOverflow},
      {"CStr(object)", [object] { Variant(object).ToString(); }, errnum::kTypeMismatch},
      {"CDbl(object)", [object] { Variant(object).ToDouble(); }, errnum::kTypeMismatch},
      {"CBool(object)", [object] { Variant(object).ToBoolean(); }, errnum::kTypeMismatch},
      {"object of text", [] { Variant("x").ToObject(); }, errnum::kTypeMismatch},
      {"object of Null", [] { Variant::Null().ToObject(); }, errnum::kTypeMismatch},
      {"object of 0", [] { Variant(int32_t{0}).ToObject(); }, errnum::kTypeMismatch},
  };
  // Each case runs its lambda and compares the number of the error it raised; the what field
  // labels any failure.
  for (const Case& c : cases) EXPECT_EQ(test::ErrorNumberOf(c.call), c.expected) << c.what;
}

// The error carries the platform's description, and what() returns that same text, so a caller
// reading either sees one message.
TEST(VariantTest, ConversionErrorsCarryThePlatformText) {
  try {
    Variant("abc").ToDouble();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.description(), "Type mismatch");
    EXPECT_STREQ(error.what(), "Type mismatch");
  }
}

// Ties go to the even neighbour in both directions (2.5 to 2, 3.5 to 4, -2.5 to -2), and anything
// off the tie goes to the nearer whole number. Text is parsed first, so " 7.5 " gives 8. Each case
// is checked with both CInt and CLng, so every value here stays within the Integer range.
TEST(VariantTest, IntegerConversionsRoundHalfToEven) {
  struct Case {
    Variant value;
    int32_t expected;
  };
  std::vector<Case> cases = {
      {Variant(0.5), 0},
      {Variant(1.5), 2},
      {Variant(2.5), 2},
      {Variant(3.5), 4},
      {Variant(-0.5), 0},
      {Variant(-1.5), -2},
      {Variant(-2.5), -2},
      {Variant(2.4999999), 2},
      {Variant(2.5000001), 3},
      {Variant(32767.4), 32767},
      {Variant(-32768.5), -32768},
      {Variant("2.5"), 2},
      {Variant(" 7.5 "), 8},
      {Variant(true), -1},
      {Variant(), 0},
      {Variant(int32_t{-300}), -300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToInteger(), c.expected) << c.value.ToString();
    EXPECT_EQ(c.value.ToLong(), c.expected) << c.value.ToString();
  }
  // Values past the Integer range test CLng alone. -2147483648.5 rounds to the even -2147483648,
  // which fits; it is written as -2147483647 - 1 so the expression stays an int, since the literal
  // 2147483648 does not fit one.
  EXPECT_EQ(Variant(2147483646.5).ToLong(), 2147483646);
  EXPECT_EQ(Variant(-2147483648.5).ToLong(), -2147483647 - 1);
  EXPECT_EQ(Variant(100000.5).ToLong(), 100000);
}

// Any non-zero number is True, NaN included because it never equals zero. Text is read either as a
// True/False word in any letter case with blanks around it, or as a number, so "0.0" is False and
// "2.5" is True.
TEST(VariantTest, ToBooleanOfEachType) {
  struct Case {
    Variant value;
    bool expected;
  };
  std::vector<Case> cases = {
      {Variant(), false},          {Variant(true), true},       {Variant(int16_t{0}), false},
      {Variant(int32_t{2}), true}, {Variant(0.0), false},       {Variant(0.001), true},
      {Variant(kNaN), true},       {Variant("True"), true},     {Variant("tRUE"), true},
      {Variant("FALSE"), false},   {Variant(" false "), false}, {Variant("0"), false},
      {Variant("-1"), true},       {Variant("0.0"), false},     {Variant("2.5"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToBoolean(), c.expected) << TypeName(c.value.type());
  }
}

// Unlike ParseNumber, LeadingNumber never refuses text. It skips blanks, tabs and newlines even
// between digits (" 1 2 3" reads 123), stops at the first character that cannot continue a number,
// and gives 0 when no digit starts the text. The exponent marker may be e, E or d, and a marker
// with no digits after it is ignored, so "1e" reads 1. A comma stops the reading, so "1,234" is 1.
TEST(VariantTest, LeadingNumberReadsWhatStartsTheText) {
  struct Case {
    std::string text;
    double expected;
  };
  std::vector<Case> cases = {
      {"12abc", 12}, {" 1 2 3", 123}, {"\t-\n4", -4}, {"-.5", -0.5},
      {".", 0},      {"-.", 0},       {"", 0},        {"abc", 0},
      {"12.", 12},   {"1.2.3", 1.2},  {"1e3x", 1000}, {"1E-2", 0.01},
      {"1d2", 100},  {"1e", 1},       {"1e+", 1},     {"1,234", 1},
      {"+5", 5},     {"--5", 0},      {"-1", -1},     {"0.30000000000000004", 0.1 + 0.2},
      {"1e-999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.expected) << c.text;
  // Underflow reads as 0, but overflow raises 6.
  EXPECT_EQ(test::ErrorNumberOf([] { LeadingNumber("1e999"); }), errnum::kOverflow);
}

// A 15-digit text need not give back the double it came from (0.1 + 0.2 reads back as 0.3). The
// test therefore asks only that the value read back prints the same text, and that the strict and
// leading readers agree on it.
TEST(VariantTest, NumberTextReadsBackToTheSameNumber) {
  for (double value : {0.1 + 0.2, 1.0 / 3, -1234.56, 1e20, 1.5e-7, 123456789012345.0}) {
    double back = LeadingNumber(NumberText(value));
    EXPECT_EQ(NumberText(back), NumberText(value));
    EXPECT_EQ(ParseNumber(NumberText(value)), back);
  }
}

// What NumberTextValue stands for, the long way round.
double ReadBackOfNumberText(double value) { return ParseNumber(NumberText(value)); }

// Bit-for-bit comparison tells -0 from 0, which EXPECT_EQ on doubles treats as equal. The fixed
// list covers 15-digit boundaries, doubles just beside round decimals, subnormals and values near
// the top of the range; the loop adds 2000 growing sums of cent amounts and 2000 random mantissas
// scaled by powers of ten from 1e-30 to 1e30.
TEST(VariantTest, NumberTextValueIsTheNumberTheTextReadsBack) {
  const double kMinNormal = std::numeric_limits<double>::min();
  const double kMinSubnormal = std::numeric_limits<double>::denorm_min();
  std::vector<double> values = {
      0, -0.0, 1, -1, 42, 0.5, -7, 123456789012345.0, 999999999999999.0, -999999999999999.0, 1e15,
      1234567890123456.0, -1e16,
      9007199254740993.0, 0.01, 19.99, -1234.56, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, -1.0 / 7,
      0.30000000000000004, 1.0000000000000002, 0.9999999999999999, 123.45678901234567,
      99999999999999.99, 9.9999999999999995e22, 1e23, 1e20, 1.5e-7, 1e-300, -2.5e300,
      1.7976931348623e308, -1.797693134862e308, kMinNormal, kMinSubnormal, 3 * kMinSubnormal,
      kMinNormal / 3,
  };
  // Sums of cents and random magnitudes, as postings add them up.
  std::mt19937_64 random(20240611);
  // Most of these sums carry cents and are not whole numbers, so they miss the inline whole-number
  // shortcut and exercise the out-of-line rounding.
  double sum = 0;
  for (int i = 0; i < 2000; ++i) {
    sum += static_cast<double>(random() % 1000000) / 100;
    values.push_back(sum);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  }
  // NumberTextValueOfOther is also given whole numbers, which NumberTextValue answers inline, so
  // its handling of them is checked too.
  for (double value : values) {
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberTextValue(value)),
              std::bit_cast<uint64_t>(ReadBackOfNumberText(value)))
        << NumberText(value);
    // The out-of-line part answers every value alike.
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberTextValueOfOther(value)),
              std::bit_cast<uint64_t>(ReadBackOfNumberText(value)))
        << NumberText(value);
  }
}

// nextafter gives the adjacent double on each side of each amount, so every triple probes the
// 15-digit rounding right at a decimal amount, where a rounding step off by one unit in the last
// place would show.
TEST(VariantTest, NumberTextValueOfCentsAndTheirNeighbours) {
  // Each amount of cents, and the doubles either side of it, whose texts need
  // more digits than are kept.
  const std::vector<double> cents = {0.01,  0.1,     0.29,          1.05,           19.99,
                                     -0.07, 1234.56, 98765432.1,    -4503599.99,    1e12 + 0.01,
                                     0.3,   2.675,   9999999999.99, 99999999999.99, 1e13 - 0.01};
  for (double amount : cents) {
    for (double value : {amount, std::nextafter(amount, kInf), std::nextafter(amount, -kInf)}) {
      EXPECT_EQ(std::bit_cast<uint64_t>(NumberTextValue(value)),
                std::bit_cast<uint64_t>(ReadBackOfNumberText(value)))
          << NumberText(value);
    }
  }
}

// -0 becomes +0 both inline and by the read-back route, and the bit compare insists on that sign.
// Infinities come back as they are and NaN stays NaN, since values that are not finite have no
// number text to read.
TEST(VariantTest, NumberTextValueAtTheEdges) {
  EXPECT_EQ(std::bit_cast<uint64_t>(NumberTextValue(-0.0)), std::bit_cast<uint64_t>(0.0));
  EXPECT_EQ(std::bit_cast<uint64_t>(NumberTextValue(-0.0)),
            std::bit_cast<uint64_t>(ReadBackOfNumberText(-0.0)));
  EXPECT_EQ(NumberTextValue(kInf), kInf);
  EXPECT_EQ(NumberTextValue(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(NumberTextValue(kNaN)));
  // The text of the greatest number rounds up past the range, as it reads back.
  const double kMax = std::numeric_limits<double>::max();
  // NumberTextValue raises the same 6 for the negative extreme as the read-back it stands for.
  EXPECT_EQ(test::ErrorNumberOf([&] { NumberTextValue(-kMax); }), errnum::kOverflow);
  EXPECT_EQ(test::ErrorNumberOf([&] { ReadBackOfNumberText(-kMax); }), errnum::kOverflow);
}

// Empty and Boolean count as numeric, but Date and Null do not. Text counts only when ParseNumber
// would accept it: grouping commas and exponents pass, while the empty text, an overflowing
// "1e999", a Boolean word and a date text fail.
TEST(VariantTest, IsNumericOfEachType) {
  struct Case {
    Variant value;
    bool expected;
  };
  std::vector<Case> cases = {
      {Variant(), true},
      {Variant::Null(), false},
      {Variant(false), true},
      {Variant(int16_t{1}), true},
      {Variant(1.5), true},
      {Variant::FromDate(kMarch15), false},
      {Variant(std::make_shared<Thing>()), false},
      {Variant(" 12.5 "), true},
      {Variant("1,000"), true},
      {Variant("-1E+20"), true},
      {Variant(""), false},
      {Variant("1e999"), false},
      {Variant("12a"), false},
      {Variant("True"), false},
      {Variant("2026-03-15"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumeric(c.value), c.expected) << TypeName(c.value.type());
  }
}

// Month and day may have one or two digits, either separator, blanks around the text, and a time
// with or without seconds; the time adds its fraction of a day, so 18:00 adds 0.75. Before serial
// 0 the fraction counts away from zero: the day before the epoch at 06:00 is -1.25, not -0.75.
// EXPECT_DOUBLE_EQ absorbs the rounding in time fractions.
TEST(VariantTest, ParseDateAcceptsTheDocumentedForms) {
  struct Case {
    std::string text;
    double expected;
  };
  std::vector<Case> cases = {
      {"2026-03-15", kMarch15},
      {"2026/3/15", kMarch15},
      {"2026-3-5", kMarch15 - 10},
      {" 2026-03-15 ", kMarch15},
      {"2026-03-15 18:00", kMarch15 + 0.75},
      {"2026-03-15 6:00:00", kMarch15 + 0.25},
      {"2024-02-29", 45351},
      {"1899-12-30", 0},
      {"1899-12-29 06:00", -1.25},
      {"1900-03-01", 61},
      {"0100-01-01", -657434},
      {"9999-12-31 23:59:59", 2958465 + 86399.0 / 86400},
  };
  for (const Case& c : cases) {
    // serial starts far from every expected value, so a parse that reports success without writing
    // serial fails the next check.
    double serial = -1e9;
    EXPECT_TRUE(ParseDate(c.text, serial)) << c.text;
    EXPECT_DOUBLE_EQ(serial, c.expected) << c.text;
    EXPECT_TRUE(IsDate(Variant(c.text))) << c.text;
  }
}

// Refused texts include impossible days (a leap day in a non-leap year, 1900 among them), an
// out-of-range month, day, hour, minute or second, and wrong or mixed separators. Also refused are
// a two-digit year, a year below 100, a time without minutes or with one-digit minutes, trailing
// text and a bare number.
TEST(VariantTest, ParseDateRejectsOtherTexts) {
  for (const std::string text : {"",
                                 "2026-02-30",
                                 "2025-02-29",
                                 "1900-02-29",
                                 "2026-13-01",
                                 "2026-00-10",
                                 "2026-01-00",
                                 "2026-04-31",
                                 "2026-03-15x",
                                 "2026-03/15",
                                 "2026.03.15",
                                 "26-03-15",
                                 "20260315",
                                 "15/03/2026",
                                 "2026-03-15T10:00",
                                 "2026-03-15 24:00",
                                 "2026-03-15 10:60",
                                 "2026-03-15 10:00:60",
                                 "2026-03-15 10",
                                 "2026-03-15 10:5",
                                 "0099-12-31",
                                 "abc",
                                 "46096"}) {
    // A refused text must leave serial untouched, so a caller's prior value survives a false
    // result.
    double serial = 7;
    EXPECT_FALSE(ParseDate(text, serial)) << text;
    EXPECT_EQ(serial, 7) << text;
    EXPECT_FALSE(IsDate(Variant(text))) << text;
  }
}

// For values that are not text, IsDate goes by type: a Date is one, while a Double with the same
// serial, Empty and Null are not.
TEST(VariantTest, IsDateOfOtherTypes) {
  EXPECT_TRUE(IsDate(Variant::FromDate(kMarch15)));
  EXPECT_FALSE(IsDate(Variant(kMarch15)));
  EXPECT_FALSE(IsDate(Variant()));
  EXPECT_FALSE(IsDate(Variant::Null()));
}

// ToDate reads date text, keeps a Date, takes a number as its serial and gives serial 0 for Empty.
TEST(VariantTest, ToDateOfEachType) {
  EXPECT_EQ(Variant("2026/3/15 18:00").ToDate(), kMarch15 + 0.75);
  EXPECT_EQ(Variant::FromDate(kMarch15).ToDate(), kMarch15);
  EXPECT_EQ(Variant(int32_t{46096}).ToDate(), kMarch15);
  EXPECT_EQ(Variant().ToDate(), 0);
}

// The time shows only when it rounds to a whole second that is not midnight. 0.4 s after midnight
// rounds down and is dropped, and 0.4 s before the next midnight rounds up into the next day.
// Before the epoch the fraction counts away from zero, so -0.5 is noon of day 0 and -1.25 is 06:00
// of the day before.
TEST(VariantTest, DateTextShowsTheTimeOnlyWhenThereIsOne) {
  struct Case {
    double serial;
    std::string expected;
  };
  std::vector<Case> cases = {
      {0, "1899-12-30"},
      {-1.25, "1899-12-29 06:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {kMarch15, "2026-03-15"},
      {kMarch15 + 1.0 / 86400, "2026-03-15 00:00:01"},
      {kMarch15 + 0.4 / 86400, "2026-03-15"},
      {kMarch15 + 1 - 0.4 / 86400, "2026-03-16"},
      {-657434, "0100-01-01"},
      {2958465 + 86399.0 / 86400, "9999-12-31 23:59:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.serial), c.expected) << c.serial;
  // Serials that are not finite, or past the last day of the range, raise 6.
  EXPECT_EQ(test::ErrorNumberOf([] { DateText(kNaN); }), errnum::kOverflow);
  EXPECT_EQ(test::ErrorNumberOf([] { DateText(2958466); }), errnum::kOverflow);
}

// Date text is tried first, then a number within the serial range, whose time part is dropped. A
// number outside the range, an impossible date, a form that is not accepted and the empty text all
// come back unchanged rather than raising.
TEST(VariantTest, FormatDateTextGivesTheDayOfDatesAndSerialsOthersUnchanged) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"2026-3-15", "2026-03-15"},
      {"2026/03/15 18:30", "2026-03-15"},
      {" 2026-03-15 ", "2026-03-15"},
      {"46096", "2026-03-15"},
      {"46096.75", "2026-03-15"},
      {"-1.25", "1899-12-29"},
      {"0", "1899-12-30"},
      {"-657434", "0100-01-01"},
      {"2958465.9", "9999-12-31"},
      // Outside the date range, or no date at all: the text as it is.
      {"2958466", "2958466"},
      {"-657435", "-657435"},
      {"1E+300", "1E+300"},
      {"2026-02-30", "2026-02-30"},
      {"15.03.2026", "15.03.2026"},
      {"abc", "abc"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateText(c.value), c.expected) << c.value;
}

// Every part may run over or under into the next larger unit. Month 13 is January of the next
// year, month 0 is December of the year before and day 0 is the last day of the month before. Hour
// 24 is the next day, and second -1 is the last second of the day before.
TEST(VariantTest, DateSerialRollsOverLikeTheCalendar) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::string expected;
  };
  std::vector<Case> cases = {
      {2026, 3, 15, 0, 0, 0, "2026-03-15"},
      {2026, 13, 1, 0, 0, 0, "2027-01-01"},
      {2026, 0, 1, 0, 0, 0, "2025-12-01"},
      {2026, -11, 1, 0, 0, 0, "2025-01-01"},
      {2026, 3, 0, 0, 0, 0, "2026-02-28"},
      {2024, 2, 30, 0, 0, 0, "2024-03-01"},
      {2026, 12, 31, 24, 0, 0, "2027-01-01"},
      {2026, 3, 15, 0, 0, -1, "2026-03-14 23:59:59"},
      {2026, 3, 15, 13, 5, 9, "2026-03-15 13:05:09"},
      {1899, 12, 29, 6, 0, 0, "1899-12-29 06:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateText(DateSerial(c.year, c.month, c.day, c.hour, c.minute, c.second)), c.expected)
        << c.expected;
  }
}

// The first case adds half a day and 90 seconds to give 12:01:30. The second shows a negative
// serial splitting into the day before the epoch and a positive time: -1.75 is 18:00 of that day.
TEST(VariantTest, DatePartsSplitsASerial) {
  int year, month, day, hour, minute, second;
  DateParts(kMarch15 + 0.5 + 90.0 / 86400, year, month, day, hour, minute, second);
  EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
            std::vector<int>({2026, 3, 15, 12, 1, 30}));
  DateParts(-1.75, year, month, day, hour, minute, second);
  EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
            std::vector<int>({1899, 12, 29, 18, 0, 0}));
}

// Every month is tried with days 1 to 31, so days past a month's end roll into the next month
// through DateSerial and must still read back. The years cover century years with and without a
// leap day, and the epoch year.
TEST(VariantTest, EveryValidDayRoundTripsThroughItsText) {
  for (int year : {1600, 1899, 1900, 2000, 2024, 2100}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        double serial = DateSerial(year, month, day);
        double parsed = 0;
        // A failed parse is reported with its text, since comparing against the zero left in
        // parsed would hide which text failed.
        if (ParseDate(DateText(serial), parsed)) {
          EXPECT_EQ(parsed, serial) << DateText(serial);
        } else {
          ADD_FAILURE() << DateText(serial) << " does not read back";
        }
      }
    }
  }
}

// Values inside the 32-bit range, both ends included, stay Long; beyond it they become Double. A
// Double is not exact past 2^53, so 9007199254740993 prints in 15-digit exponent form.
TEST(VariantTest, FromInt64KeepsLongWhileItFits) {
  EXPECT_EQ(Variant::FromInt64(2147483647).type(), Variant::Type::Long);
  EXPECT_EQ(Variant::FromInt64(-2147483648LL).type(), Variant::Type::Long);
  Variant big = Variant::FromInt64(2147483648LL);
  EXPECT_EQ(big.type(), Variant::Type::Double);
  EXPECT_EQ(big.ToString(), "2147483648");
  EXPECT_EQ(Variant::FromInt64(9007199254740993LL).ToString(), "9.00719925474099E+15");
}

// Equality needs the same type as well as the same value. Empty and Null differ, an Integer 1
// differs from a Long 1, and a Double differs from a Date with the same serial. Text compares with
// letter case, and objects compare by instance.
TEST(VariantTest, EqualityNeedsSameTypeAndValue) {
  auto thing = std::make_shared<Thing>();
  EXPECT_EQ(Variant(), Variant());
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
  EXPECT_EQ(Variant(thing), Variant(thing));
  EXPECT_FALSE(Variant() == Variant::Null());
  EXPECT_FALSE(Variant(int16_t{1}) == Variant(int32_t{1}));
  EXPECT_FALSE(Variant(1.0) == Variant::FromDate(1.0));
  EXPECT_FALSE(Variant("a") == Variant("A"));
  EXPECT_FALSE(Variant(thing) == Variant(std::make_shared<Thing>()));
  EXPECT_FALSE(Variant(true) == Variant(false));
}

// Each kind goes through copy construction, move construction from the copy and copy assignment
// over a Double. The 40-character text sits beside a short one so that both long and short strings
// pass through the placement-new paths.
TEST(VariantTest, CopiesAndMovesKeepTypeAndValue) {
  auto thing = std::make_shared<Thing>();
  const std::vector<Variant> values = {
      Variant(),
      Variant::Null(),
      Variant(true),
      Variant(false),
      Variant(int16_t{-32768}),
      Variant(int32_t{2147483647}),
      Variant(-0.125),
      Variant::FromDate(46096.75),
      Variant(std::string(40, 'x')),
      Variant("short"),
      Variant(thing),
  };
  for (const Variant& value : values) {
    Variant copy = value;
    EXPECT_EQ(copy, value) << TypeName(value.type());
    Variant moved = std::move(copy);
    EXPECT_EQ(moved, value) << TypeName(value.type());
    Variant assigned(1.5);
    assigned = moved;
    EXPECT_EQ(assigned, value) << TypeName(value.type());
  }
}

// A value holds a text or an object only while it is of that type: every
// assignment between any two kinds leaves the new value alone, and an object
// given up is no longer held.
TEST(VariantTest, AssignmentsBetweenEveryKindHoldOnlyTheNewValue) {
  auto thing = std::make_shared<Thing>();
  const std::vector<Variant> values = {
      Variant(),
      Variant::Null(),
      Variant(true),
      Variant(int16_t{7}),
      Variant(int32_t{-9}),
      Variant(2.5),
      Variant::FromDate(46096.75),
      Variant(std::string(40, 'x')),
      Variant("short"),
      Variant(thing),
  };
  // Every ordered pair runs through copy assignment, move assignment and self-assignment through
  // an alias. This crosses each path that ends one union member and starts another, including
  // object to text and text to object.
  for (const Variant& from : values) {
    for (const Variant& to : values) {
      Variant copied = from;
      copied = to;
      EXPECT_EQ(copied, to) << TypeName(from.type()) << " to " << TypeName(to.type());
      Variant moved = from;
      Variant source = to;
      moved = std::move(source);
      EXPECT_EQ(moved, to) << TypeName(from.type()) << " to " << TypeName(to.type());
      Variant self = from;
      const Variant& alias = self;
      self = alias;
      EXPECT_EQ(self, from) << TypeName(from.type());
    }
  }
  // The list holds the object once; every other holder is gone.
  EXPECT_EQ(thing.use_count(), 2);
}

// Variant(1) picks the int32_t constructor, so a plain int literal becomes a Long, and a null
// ObjectPtr still makes an Object variant.
TEST(VariantTest, TypeNames) {
  EXPECT_STREQ(TypeName(Variant().type()), "Empty");
  EXPECT_STREQ(TypeName(Variant::Null().type()), "Null");
  EXPECT_STREQ(TypeName(Variant(true).type()), "Boolean");
  EXPECT_STREQ(TypeName(Variant(int16_t{1}).type()), "Integer");
  EXPECT_STREQ(TypeName(Variant(1).type()), "Long");
  EXPECT_STREQ(TypeName(Variant(1.0).type()), "Double");
  EXPECT_STREQ(TypeName(Variant::FromDate(1).type()), "Date");
  EXPECT_STREQ(TypeName(Variant("").type()), "String");
  EXPECT_STREQ(TypeName(Variant(ObjectPtr()).type()), "Object");
}

// ToObjectOf shares ownership with the held pointer, so the result equals the original. Empty and
// a null object give nullptr, while an object of an unrelated class raises 13 with a description
// naming the class wanted.
TEST(VariantTest, ObjectsComeBackAsTheirClass) {
  auto thing = std::make_shared<Thing>();
  Variant held(thing);
  EXPECT_TRUE(held.IsObject());
  EXPECT_FALSE(held.IsNumber());
  EXPECT_EQ(held.ToObjectOf<Thing>(), thing);
  EXPECT_EQ(Variant().ToObjectOf<Thing>(), nullptr);
  EXPECT_EQ(Variant(ObjectPtr()).ToObjectOf<Thing>(), nullptr);
  try {
    held.ToObjectOf<OtherThing>();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), errnum::kTypeMismatch);
    EXPECT_NE(error.description().find("OtherThing"), std::string::npos) << error.description();
  }
}

}  // namespace
}  // namespace corvane
