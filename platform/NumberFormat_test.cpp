#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Error.h"

namespace corvane {
namespace {

struct Case {
  double value;
  std::string expected;
};

void ExpectPattern(const std::string& pattern, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberPattern(c.value, pattern), c.expected) << pattern << " of " << c.value;
  }
}

TEST(NumberFormatTest, HashPatternDropsTheLeadingZeroAndKeepsThePoint) {
  ExpectPattern("###.##", {
                              {0, "."},
                              {-0.0, "."},
                              {0.5, ".5"},
                              {0.05, ".05"},
                              {0.004, "."},
                              {0.005, ".01"},
                              {12, "12."},
                              {12.3, "12.3"},
                              {12.30, "12.3"},
                              {1234.567, "1234.57"},
                              {1234567.891, "1234567.89"},
                              {0.1 + 0.2, ".3"},
                              {99.995, "100."},
                              {-12, "-12."},
                              {-0.5, "-.5"},
                              {-0.001, "-."},
                              {80.00000000000001, "80."},
                          });
}

TEST(NumberFormatTest, ZeroPatternKeepsOneWholeDigit) {
  ExpectPattern("##0.##", {
                              {1234.5, "1234.5"},
                              {0.126, "0.13"},
                              {12, "12."},
                              {0, "0."},
                              {0.5, "0.5"},
                              {-0.5, "-0.5"},
                              {-1234.125, "-1234.13"},
                              {1e20, "100000000000000000000."},
                          });
}

TEST(NumberFormatTest, GroupedPatternsSeparateThousands) {
  std::vector<Case> cases = {
      {1234, "1,234."},
      {0.5, "0.5"},
      {0, "0."},
      {999.999, "1,000."},
      {1234567.891, "1,234,567.89"},
      {123456, "123,456."},
      {-5000.01, "-5,000.01"},
      {-999, "-999."},
  };
  ExpectPattern("##,##0.##", cases);
  ExpectPattern("#,##0.##", cases);
}

TEST(NumberFormatTest, HalvesRoundAwayFromZeroOnTheDecimalText) {
  // Each of these doubles lies just below its decimal text; the text decides.
  ExpectPattern("##0.##", {
                              {2.675, "2.68"},
                              {1.005, "1.01"},
                              {0.125, "0.13"},
                              {1.015, "1.02"},
                              {-2.675, "-2.68"},
                              {-1.005, "-1.01"},
                              {8.345, "8.35"},
                          });
  EXPECT_EQ(FormatNumberFixed(2.5, 0), "3");
  EXPECT_EQ(FormatNumberFixed(-2.5, 0), "-3");
  EXPECT_EQ(FormatNumberFixed(0.5, 0), "1");
  EXPECT_EQ(FormatNumberFixed(1.45, 1), "1.5");
}

TEST(NumberFormatTest, FixedDecimalsWithLeadingZeroAndGrouping) {
  struct FixedCase {
    double value;
    int decimals;
    std::string expected;
  };
  std::vector<FixedCase> cases = {
      {1234.5, 2, "1,234.50"},
      {0.5, 2, "0.50"},
      {0, 2, "0.00"},
      {-0.0, 2, "0.00"},
      {-0.001, 2, "-0.00"},
      {-1234567.891, 1, "-1,234,567.9"},
      {999.995, 2, "1,000.00"},
      {12.345, 0, "12"},
      {0.3, 3, "0.300"},
      {1e15, 2, "1,000,000,000,000,000.00"},
      {0.1 + 0.2, 17, "0.30000000000000000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatNumberFixed(c.value, c.decimals), c.expected)
        << c.value << " with " << c.decimals;
  }
}

TEST(NumberFormatTest, NonFiniteValuesGiveAClearText) {
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FormatNumberPattern(std::numeric_limits<double>::quiet_NaN(), "###.##"), "NaN");
  EXPECT_EQ(FormatNumberPattern(inf, "#,##0.##"), "Infinity");
  EXPECT_EQ(FormatNumberFixed(-inf, 2), "-Infinity");
}

TEST(NumberFormatTest, HugeAndTinyValuesAreWrittenInFull) {
  std::string huge = FormatNumberPattern(1e300, "###.##");
  EXPECT_EQ(huge.size(), 302u);
  EXPECT_EQ(huge.substr(0, 3), "100");
  EXPECT_EQ(huge.back(), '.');
  EXPECT_EQ(FormatNumberPattern(std::numeric_limits<double>::max(), "###.##").substr(0, 16),
            "1797693134862320");
  EXPECT_EQ(FormatNumberPattern(1e-300, "##0.##"), "0.");
  EXPECT_EQ(FormatNumberFixed(std::numeric_limits<double>::denorm_min(), 2), "0.00");
}

TEST(NumberFormatTest, UnsupportedPatternsRaiseError5) {
  for (const std::string pattern : {"", ".", "abc", "$#.##", "#.##%", "0.00E+00", "#,", "##0,.",
                                    "#.##;(#.##)", "#.#0", "#.##.#"}) {
    try {
      FormatNumberPattern(1, pattern);
      ADD_FAILURE() << pattern << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), errnum::kInvalidCall) << pattern;
    }
  }
  for (int decimals : {-1, 100}) {
    try {
      FormatNumberFixed(1, decimals);
      ADD_FAILURE() << decimals << " decimals were accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), errnum::kInvalidCall) << decimals;
    }
  }
}

TEST(NumberFormatTest, OtherDigitPatterns) {
  ExpectPattern("0.00", {{1, "1.00"}, {0.126, "0.13"}, {-0.5, "-0.50"}});
  ExpectPattern("#", {{0, ""}, {12.5, "13"}, {1234, "1234"}});
  ExpectPattern("000", {{7, "007"}, {1234, "1234"}});
  ExpectPattern("0.0#", {{1, "1.0"}, {1.25, "1.25"}, {1.2, "1.2"}});
  ExpectPattern("#,###", {{1234567, "1,234,567"}, {0, ""}});
}

TEST(NumberFormatTest, FormattedAmountsReadBackRounded) {
  struct ReadCase {
    double value;
    double expected;
  };
  std::vector<ReadCase> cases = {
      {0, 0},       {0.004, 0},  {0.005, 0.01}, {12, 12},         {1234.567, 1234.57},
      {-0.5, -0.5}, {-0.001, 0}, {2.675, 2.68}, {0.1 + 0.2, 0.3}, {1e20, 1e20},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadFormattedNumber(FormatNumberPattern(c.value, "###.##")), c.expected) << c.value;
  }
  EXPECT_EQ(ReadFormattedNumber("."), 0);
  EXPECT_EQ(ReadFormattedNumber(""), 0);
  EXPECT_EQ(ReadFormattedNumber("-12."), -12);
  EXPECT_EQ(ReadFormattedNumber("1,234."), 1);  // grouped texts are not read back
}

// RoundAsFormatted stands in for writing the text and reading it back, so it
// must give the very same double (sign of zero included) for every value.
TEST(NumberFormatTest, RoundAsFormattedIsTheFormattedTextReadBack) {
  struct Pattern {
    const char* text;
    int decimals;
  };
  const Pattern patterns[] = {{"###", 0}, {"###.##", 2}, {"###.###", 3}};
  std::vector<double> values = {0,       -0.0,
                                0.004,   0.005,
                                -0.005,  0.0049999,
                                2.675,   -2.675,
                                1.005,   0.1 + 0.2,
                                9.995,   -9.995,
                                99.999,  0.5,
                                -0.5,    1234.567,
                                1e15,    1e20,
                                -1e20,   1e-20,
                                -1e-20,  123456789012345.6,
                                4.35,    0.285,
                                1.0E300, 5e-324,
                                -0.0049};
  // A spread of magnitudes and digits, each with its negative.
  double x = 0.0001;
  for (int i = 0; i < 400; ++i) {
    x = x * 1.37 + 0.013 * i;
    values.push_back(x);
    values.push_back(-x);
    values.push_back(std::trunc(x * 1000) / 1000 + 0.0005);
  }
  for (const Pattern& pattern : patterns) {
    for (double value : values) {
      const double expected = ReadFormattedNumber(FormatNumberPattern(value, pattern.text));
      const double rounded = RoundAsFormatted(value, pattern.decimals);
      EXPECT_EQ(rounded, expected) << pattern.text << " " << value;
      EXPECT_EQ(std::signbit(rounded), std::signbit(expected)) << pattern.text << " " << value;
    }
  }
  const double kInfinity = std::numeric_limits<double>::infinity();
  for (double value : {kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(RoundAsFormatted(value, 2),
              ReadFormattedNumber(FormatNumberPattern(value, "###.##")));
  }
  EXPECT_THROW(RoundAsFormatted(1, -1), Error);
  EXPECT_THROW(RoundAsFormatted(1, 100), Error);
}

}  // namespace
}  // namespace corvane
