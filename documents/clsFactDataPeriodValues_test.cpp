#include "documents/clsFactDataPeriodValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "documents/clsFactDataPeriodValue.h"
#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

std::shared_ptr<clsFactDataPeriodValue> ValueOf(int16_t period, double fact) {
  auto value = std::make_shared<clsFactDataPeriodValue>();
  value->Period(period);
  value->FactValue(fact);
  return value;
}

TEST(clsFactDataPeriodValuesTest, ItemTakesAPeriodNumberNeverAPosition) {
  clsFactDataPeriodValues values;
  for (int16_t period : {3, 1, 2}) values.Add(ValueOf(period, period * 10));

  struct Case {
    const char* name;
    Variant index;
    double fact;  // 0: no object
  };
  const std::vector<Case> cases = {
      {"16-bit period", Variant(int16_t{1}), 10}, {"32-bit period", Variant(int32_t{3}), 30},
      {"whole double", Variant(2.0), 20},         {"period not held", Variant(int16_t{4}), 0},
      {"zero", Variant(int16_t{0}), 0},           {"fraction", Variant(2.5), 0},
      {"numeric text", Variant("1"), 0},          {"beyond 16 bits", Variant(int32_t{65537}), 0},
  };
  for (const Case& c : cases) {
    std::shared_ptr<clsFactDataPeriodValue> value = values.Item(c.index);
    if (c.fact == 0) {
      EXPECT_FALSE(value) << c.name;
    } else {
      ASSERT_TRUE(value) << c.name;
      EXPECT_EQ(value->FactValue(), c.fact) << c.name;
    }
  }
  EXPECT_EQ(test::ErrorNumberOf([&] { values.Item(Variant::Null()); }), errnum::kInvalidNull);
}

TEST(clsFactDataPeriodValuesTest, AddReplacesAndRemoveForgetsAPeriod) {
  clsFactDataPeriodValues values;
  values.Add(ValueOf(1, 10));
  values.Add(ValueOf(2, 20));
  std::shared_ptr<clsFactDataPeriodValue> replacement = ValueOf(1, 11);
  values.Add(replacement);
  EXPECT_EQ(values.Count(), 2);
  EXPECT_EQ(values.Item(Variant(int16_t{1})), replacement);
  EXPECT_EQ(values.ByPeriod(1), replacement.get());
  EXPECT_EQ(values.ByPeriod(2)->FactValue(), 20);

  values.Remove(7);  // not held: nothing happens
  EXPECT_EQ(values.Count(), 2);
  values.Remove(1);
  EXPECT_EQ(values.Count(), 1);
  EXPECT_FALSE(values.Item(Variant(int16_t{1})));
  EXPECT_FALSE(values.ByPeriod(1));

  EXPECT_EQ(test::ErrorNumberOf([&] { values.Add(nullptr); }), errnum::kObjectNotSet);

  // A value stays held under the period it had when it was added.
  std::shared_ptr<clsFactDataPeriodValue> moved = ValueOf(5, 50);
  values.Add(moved);
  moved->Period(9);
  EXPECT_EQ(values.ByPeriod(5), moved.get());
  EXPECT_FALSE(values.ByPeriod(9));
}

}  // namespace
}  // namespace corvane
