#include "documents/clsVoucherChild.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "documents/ItemPeriodTypes.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetails.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "tests/ExpectObjectMember.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// One number member of a line, reached through its pair of accessors.
struct NumberMember {
  const char* name;
  std::function<void(clsVoucherChild&, double)> write;
  std::function<double(const clsVoucherChild&)> read;
};

const NumberMember kNumberMembers[] = {
    {"OverValue", [](clsVoucherChild& l, double v) { l.OverValue(v); },
     [](const clsVoucherChild& l) { return l.OverValue(); }},
    {"BudgetValue", [](clsVoucherChild& l, double v) { l.BudgetValue(v); },
     [](const clsVoucherChild& l) { return l.BudgetValue(); }},
    {"UsedValue", [](clsVoucherChild& l, double v) { l.UsedValue(v); },
     [](const clsVoucherChild& l) { return l.UsedValue(); }},
    {"BudgetQuantity", [](clsVoucherChild& l, double v) { l.BudgetQuantity(v); },
     [](const clsVoucherChild& l) { return l.BudgetQuantity(); }},
    {"UsedQuantity", [](clsVoucherChild& l, double v) { l.UsedQuantity(v); },
     [](const clsVoucherChild& l) { return l.UsedQuantity(); }},
    {"OverQuantity", [](clsVoucherChild& l, double v) { l.OverQuantity(v); },
     [](const clsVoucherChild& l) { return l.OverQuantity(); }},
};

// One member that holds a number written and read as text.
struct TextNumberMember {
  const char* name;
  std::function<void(clsVoucherChild&, const std::string&)> write;
  std::function<std::string(const clsVoucherChild&)> read;
};

const TextNumberMember kTextNumberMembers[] = {
    {"FactValue", [](clsVoucherChild& l, const std::string& v) { l.FactValue(v); },
     [](const clsVoucherChild& l) { return l.FactValue(); }},
    {"FactQuantity", [](clsVoucherChild& l, const std::string& v) { l.FactQuantity(v); },
     [](const clsVoucherChild& l) { return l.FactQuantity(); }},
    {"CalcedFactValue", [](clsVoucherChild& l, const std::string& v) { l.CalcedFactValue(v); },
     [](const clsVoucherChild& l) { return l.CalcedFactValue(); }},
    {"CalcedFactQuantity",
     [](clsVoucherChild& l, const std::string& v) { l.CalcedFactQuantity(v); },
     [](const clsVoucherChild& l) { return l.CalcedFactQuantity(); }},
};

TEST(VoucherChildTest, ANewLineHoldsItsDefaults) {
  clsVoucherChild line;
  EXPECT_EQ(line.CtrlMode(), 100);
  EXPECT_EQ(line.CtrlModeForMoney(), 100);
  EXPECT_EQ(line.CtrlModeForQuantity(), 100);
  EXPECT_TRUE(line.IsCtrlMoney());
  EXPECT_FALSE(line.IsCtrlQuantity());
  EXPECT_FALSE(line.IsCtrl());
  EXPECT_FALSE(line.IsOver());
  EXPECT_FALSE(line.IsUpdateFactData());
  EXPECT_FALSE(line.IsCtrlByCtrlCaliberGroup());
  EXPECT_FALSE(line.isOverValue || line.isOverQuantity || line.isOverValueSub ||
               line.isOverQuantitySub);
  EXPECT_EQ(line.OverFlag(), 0);
  EXPECT_EQ(line.targetType(), 0);
  EXPECT_EQ(line.Direction(), 0);
  EXPECT_EQ(line.RowID(), "");
  EXPECT_EQ(line.CaliberCDefineXml(), "");
  EXPECT_EQ(line.VoucherChildDate(), "");
  for (const TextNumberMember& member : kTextNumberMembers) {
    EXPECT_EQ(member.read(line), "0") << member.name;
  }
  for (const NumberMember& member : kNumberMembers) {
    EXPECT_EQ(member.read(line), 0.0) << member.name;
  }
  ASSERT_NE(line.TargetCodeMoneyItem, nullptr);
  ASSERT_NE(line.TargetCodeQuantityItem, nullptr);
  EXPECT_EQ(line.TargetCodeMoneyItem->Count(), 0);
  EXPECT_EQ(line.TargetCodeQuantityItem->Count(), 0);
  EXPECT_NE(line.TargetCodeMoneyItem, line.TargetCodeQuantityItem);
  EXPECT_NE(clsVoucherChild().TargetCodeMoneyItem, line.TargetCodeMoneyItem)
      << "every line has dictionaries of its own";
}

TEST(VoucherChildTest, NumberMembersKeepFifteenSignificantDigits) {
  struct Case {
    double written;
    double stored;
  };
  const Case cases[] = {
      {0.1 + 0.2, 0.3},
      {12.5, 12.5},
      {-7.25, -7.25},
      {1.0 / 3.0, 0.333333333333333},
      {123456789.123456789, 123456789.123457},
      {1e20, 1e20},
      {-1.5e-10, -1.5e-10},
      {0, 0},
  };
  for (const NumberMember& member : kNumberMembers) {
    for (const Case& c : cases) {
      clsVoucherChild line;
      member.write(line, c.written);
      EXPECT_EQ(member.read(line), c.stored) << member.name << " " << c.written;
    }
  }
}

TEST(VoucherChildTest, NumberMembersStoreWhatTheirNumberTextReadsBackAs) {
  // Whole, cent, long and extreme values, on both sides of 0: each member
  // stores, bit for bit, what reading its general number text back gives.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -42.0,
                           999999999999999.0,
                           1e15,
                           -1e15 - 2,
                           1234567890123456789.0,
                           0.01,
                           -19.99,
                           0.1 + 0.2,
                           2.0 / 3.0,
                           -123456.7890123456,
                           1e-7,
                           -3.5e-300,
                           5e-324,
                           1.7976931348623157e308};
  // The bits of what `read` gives, or the number of the error it raises
  // (the largest double's text reads back beyond the range).
  auto outcome = [](const std::function<double()>& read) {
    try {
      return "bits " + std::to_string(std::bit_cast<uint64_t>(read()));
    } catch (const Error& error) {
      return "error " + std::to_string(error.number());
    }
  };
  for (const NumberMember& member : kNumberMembers) {
    for (double value : values) {
      clsVoucherChild line;
      const std::string stored = outcome([&] {
        member.write(line, value);
        return member.read(line);
      });
      EXPECT_EQ(stored, outcome([&] { return LeadingNumber(NumberText(value)); }))
          << member.name << " " << NumberText(value);
    }
  }
}

TEST(VoucherChildTest, NumberMembersRefuseValuesWithoutANumberText) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const NumberMember& member : kNumberMembers) {
    for (double value : values) {
      clsVoucherChild line;
      member.write(line, 4.5);
      EXPECT_EQ(test::ErrorOf([&] { member.write(line, value); }).number(), errnum::kOverflow)
          << member.name << " " << value;
      EXPECT_EQ(member.read(line), 4.5) << member.name << " keeps its value";
    }
  }
}

TEST(VoucherChildTest, TextNumberMembersParseStrictlyAndReadAsGeneralText) {
  struct Case {
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"12.50", "12.5"},
      {" 7 ", "7"},
      {"-0.5", "-0.5"},
      {"1,234.5", "1234.5"},
      {"1e3", "1000"},
      {"0.1", "0.1"},
      {"1234567890123456789", "1.23456789012346E+18"},
  };
  for (const TextNumberMember& member : kTextNumberMembers) {
    for (const Case& c : cases) {
      clsVoucherChild line;
      member.write(line, c.written);
      EXPECT_EQ(member.read(line), c.read) << member.name << " '" << c.written << "'";
    }
  }
}

TEST(VoucherChildTest, TextNumberMembersRefuseNonNumbersAndKeepTheirValue) {
  const char* refused[] = {"", "abc", "12.5abc", "  ", "1 2"};
  for (const TextNumberMember& member : kTextNumberMembers) {
    for (const char* text : refused) {
      clsVoucherChild line;
      member.write(line, "3.25");
      EXPECT_EQ(test::ErrorOf([&] { member.write(line, text); }).number(), errnum::kTypeMismatch)
          << member.name << " '" << text << "'";
      EXPECT_EQ(member.read(line), "3.25") << member.name << " '" << text << "'";
    }
  }
}

TEST(VoucherChildTest, ObjectMembersAreCreatedOnFirstReadAndSharedOnWrite) {
  clsVoucherChild line;
  test::ExpectObjectMember<clsFactDatas>(
      "FactDatasOfValue", [&](auto v) { line.FactDatasOfValue(v); },
      [&] { return line.FactDatasOfValue(); });
  test::ExpectObjectMember<clsFactDatas>(
      "FactDatasOfQuantity", [&](auto v) { line.FactDatasOfQuantity(v); },
      [&] { return line.FactDatasOfQuantity(); });
  test::ExpectObjectMember<ItemPeriodTypes>(
      "ItemTargetGroups", [&](auto v) { line.ItemTargetGroups(v); },
      [&] { return line.ItemTargetGroups(); });
  EXPECT_NE(line.FactDatasOfValue(), line.FactDatasOfQuantity());

  std::shared_ptr<clsOverBudgetDetails> details = line.OverBudgetDetails();
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->Count(), 0);
  EXPECT_EQ(line.OverBudgetDetails(), details);
}

}  // namespace
}  // namespace corvane
