#include "platform/XmlNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvane::xml {
namespace {

TEST(XmlNumberTest, NumbersArePlainDecimalOfFifteenDigits) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "0"},
      {-0.0, "0"},
      {1234.5, "1234.5"},
      {-12, "-12"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1000000000000000"},
      {-2.5e15, "-2500000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"},
      {-2.5e-7, "-0.00000025"},
      {1.0 / 3, "0.333333333333333"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainNumber(c.value), c.text) << c.value;
}

TEST(XmlNumberTest, OnlyNumberTextsInExponentFormAreRewritten) {
  struct Case {
    std::string text;
    std::string plain;
  };
  const std::vector<Case> cases = {
      {"1E+15", "1000000000000000"},
      {"-2.5E-07", "-0.00000025"},
      {"1.5E+16%", "15000000000000000%"},
      {"1e3", "1000"},
      {"1234.5", "1234.5"},
      {"25.00%", "25.00%"},
      {"", ""},
      {"无预算", "无预算"},
      {"Eve", "Eve"},
      {"1E+", "1E+"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainNumberText(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace corvane::xml
