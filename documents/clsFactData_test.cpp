#include "documents/clsFactData.h"

#include <gtest/gtest.h>

#include <memory>

#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"

namespace corvane {
namespace {

TEST(clsFactDataTest, PeriodValuesAreCreatedOnceAndKept) {
  clsFactData record;
  std::shared_ptr<clsFactDataPeriodValues> values = record.PeriodValues();
  ASSERT_TRUE(values);
  EXPECT_EQ(values->Count(), 0);
  EXPECT_EQ(record.PeriodValues(), values);
}

// The collection shares the record's ownership: a caller holding it, or one
// of its values, reads and writes the record's own figures.
TEST(clsFactDataTest, PeriodValuesKeepTheRecordAndShareItsFigures) {
  auto record = std::make_shared<clsFactData>();
  clsFactDataPeriodValue::Figures figures;
  figures.period = 1;
  figures.FactValue(10);
  record->PeriodValues()->AddFigures(figures);
  EXPECT_EQ(record->PeriodCount(), 1);

  std::shared_ptr<clsFactDataPeriodValues> values = record->PeriodValues();
  EXPECT_EQ(record->PeriodValues(), values);
  std::shared_ptr<clsFactDataPeriodValue> value = values->Item(Variant(int16_t{1}));
  EXPECT_EQ(record->PeriodValueOf(1), value.get());
  value->FactValue(15);
  EXPECT_EQ(record->FiguresOf(1)->factValue, 15);
  record->FiguresOf(1)->FactValue(16);
  EXPECT_EQ(value->FactValue(), 16);
  EXPECT_FALSE(record->FiguresOf(2));

  std::weak_ptr<clsFactData> held = record;
  record.reset();
  EXPECT_FALSE(held.expired());
  EXPECT_EQ(values->Item(Variant(int16_t{1})), value);
  values.reset();
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(value->FactValue(), 16);
}

}  // namespace
}  // namespace corvane
