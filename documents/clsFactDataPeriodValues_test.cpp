/*
 * Checks clsFactDataPeriodValues through its public calls: lookup by period number, replacement
 * and removal, objects made on first ask that share a period's figures, ordering, and how actuals
 * as loaded, stored values and marks survive every kind of change. Most tests build a fresh
 * collection for each case, usually by AddLoaded of periods 1 to 4, run the case's change, then
 * read every period in a range around them. A period's expected state starts from the loaded
 * pattern and is replaced by the case's entry for that period when it has one, so a case lists
 * only what it makes differ. Reads that make objects, such as Item, come after HoldsLoaded and the
 * other reads, since handing out an object itself changes what the collection holds.
 */
#include "documents/clsFactDataPeriodValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "documents/clsFactDataPeriodValue.h"
#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// Makes an object that no collection holds yet, with only its period and actual set, for Add to
// take.
std::shared_ptr<clsFactDataPeriodValue> ValueOf(int16_t period, double fact) {
  auto value = std::make_shared<clsFactDataPeriodValue>();
  value->Period(period);
  value->FactValue(fact);
  return value;
}

TEST(clsFactDataPeriodValuesTest, ItemTakesAPeriodNumberNeverAPosition) {
  clsFactDataPeriodValues values;
  // Adding in the order 3, 1, 2 puts period 3 first, so the case that finds 10 at index 1 shows
  // Item looks up period 1, not position 1.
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
  // Zero, a fraction, numeric text and 65537 all give no object rather than an error, as a missing
  // period does.
  for (const Case& c : cases) {
    std::shared_ptr<clsFactDataPeriodValue> value = values.Item(c.index);
    if (c.fact == 0) {
      EXPECT_FALSE(value) << c.name;
    } else {
      ASSERT_TRUE(value) << c.name;
      EXPECT_EQ(value->FactValue(), c.fact) << c.name;
    }
  }
  // Null is the one index here that raises an error, kInvalidNull, instead of giving no object.
  EXPECT_EQ(test::ErrorNumberOf([&] { values.Item(Variant::Null()); }), errnum::kInvalidNull);
}

TEST(clsFactDataPeriodValuesTest, AddReplacesAndRemoveForgetsAPeriod) {
  clsFactDataPeriodValues values;
  values.Add(ValueOf(1, 10));
  values.Add(ValueOf(2, 20));
  std::shared_ptr<clsFactDataPeriodValue> replacement = ValueOf(1, 11);
  // Period 1 added again replaces the first value: Count stays 2, and Item and ByPeriod both give
  // the replacement object itself.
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

  // Adding a null object raises kObjectNotSet and leaves the collection as it was.
  EXPECT_EQ(test::ErrorNumberOf([&] { values.Add(nullptr); }), errnum::kObjectNotSet);

  // A value stays held under the period it had when it was added.
  std::shared_ptr<clsFactDataPeriodValue> moved = ValueOf(5, 50);
  values.Add(moved);
  // The period is read once, at Add: after the object's period changes to 9, it is still held
  // under 5 and not under 9.
  moved->Period(9);
  EXPECT_EQ(values.ByPeriod(5), moved.get());
  EXPECT_FALSE(values.ByPeriod(9));
}

// Figures held without an object: the object a caller gets is made once and
// then holds the period, so reads and writes through it and through the
// figures see each other, and it lives on when the period is dropped.
TEST(clsFactDataPeriodValuesTest, APeriodsObjectIsMadeOnceAndSharesItsFigures) {
  clsFactDataPeriodValues values;
  for (int16_t period = 1; period <= 3; ++period) {
    clsFactDataPeriodValue::Figures figures;
    figures.FactValue(period * 10);
    // The amount loaded equals the actual, so period 2 reads back a stored value of 20.
    values.AddLoaded(period, figures, period * 10);
  }
  EXPECT_EQ(values.Count(), 3);
  EXPECT_EQ(values.FiguresOf(2)->factValue, 20);
  // Numbers outside 1 to 3, including zero, negatives and INT16_MIN, give nullptr figures.
  for (int16_t period : {4, 0, -1, INT16_MIN}) EXPECT_FALSE(values.FiguresOf(period)) << period;

  // The first Item for period 2 makes its object; the later Item with a double index and ByPeriod
  // give that same object, and Count stays 3 because the object takes no slot of its own.
  std::shared_ptr<clsFactDataPeriodValue> second = values.Item(Variant(int16_t{2}));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Period(), 2);
  EXPECT_EQ(second->FactValue(), 20);
  EXPECT_EQ(second->StoredValue(), std::optional<double>(20));
  EXPECT_EQ(values.Item(Variant(2.0)), second);
  EXPECT_EQ(values.ByPeriod(2), second.get());
  EXPECT_EQ(values.Count(), 3);

  // A write through the object shows in FiguresOf, and a write through the figures shows in the
  // object: both are the same figures.
  second->FactValue(25);
  EXPECT_EQ(values.FiguresOf(2)->factValue, 25);
  values.FiguresOf(2)->BudgetValue(1.0 / 3);
  // A budget of a third written through the figures reads back through the object as exactly
  // 0.333333333333333.
  EXPECT_EQ(second->BudgetValue(), 0.333333333333333);
  // The other periods keep their own figures.
  EXPECT_EQ(values.FiguresOf(1)->factValue, 10);
  EXPECT_EQ(values.ByPeriod(3)->FactValue(), 30);

  // Remove drops the period's figures and object from the collection, but the caller's shared_ptr
  // keeps the object alive with its last actual, 25.
  values.Remove(2);
  EXPECT_EQ(values.Count(), 2);
  EXPECT_FALSE(values.FiguresOf(2));
  EXPECT_FALSE(values.Item(Variant(int16_t{2})));
  EXPECT_EQ(second->FactValue(), 25);

  // An object added in place of a period with an object replaces both.
  std::shared_ptr<clsFactDataPeriodValue> first = values.Item(Variant(int16_t{1}));
  std::shared_ptr<clsFactDataPeriodValue> replacement = ValueOf(1, 11);
  // Adding an object for period 1 after its object was handed out replaces both; the old object
  // keeps 10, and later writes to the replacement (12) show in the period's figures.
  values.Add(replacement);
  EXPECT_EQ(values.Item(Variant(int16_t{1})), replacement);
  EXPECT_EQ(values.FiguresOf(1)->factValue, 11);
  EXPECT_EQ(first->FactValue(), 10);
  replacement->FactValue(12);
  EXPECT_EQ(values.FiguresOf(1)->factValue, 12);

  // Figures added in place of an object replace it too.
  clsFactDataPeriodValue::Figures figures;
  figures.FactValue(13);
  // AddFigures drops the object held for period 1, so Item makes a new object from figures of 13
  // while the replacement keeps 12.
  values.AddFigures(1, figures);
  EXPECT_NE(values.Item(Variant(int16_t{1})), replacement);
  EXPECT_EQ(values.ByPeriod(1)->FactValue(), 13);
  EXPECT_EQ(replacement->FactValue(), 12);
}

TEST(clsFactDataPeriodValuesTest, PeriodsAreKeptInOrderWhateverOrderTheyCome) {
  clsFactDataPeriodValues values;
  // Periods come in out of order with a gap at 3; the object added for 3 fills that gap, and
  // period 5, inside no run, stays unheld.
  for (int16_t period : {4, 2, 9, 1}) {
    clsFactDataPeriodValue::Figures figures;
    figures.FactValue(period);
    values.AddFigures(period, figures);
  }
  values.Add(ValueOf(3, 3));
  for (int16_t period : {1, 2, 3, 4, 9}) {
    ASSERT_TRUE(values.FiguresOf(period)) << period;
    EXPECT_EQ(values.FiguresOf(period)->factValue, period) << period;
    EXPECT_EQ(values.ByPeriod(period)->Period(), period) << period;
  }
  EXPECT_EQ(values.Count(), 5);
  EXPECT_FALSE(values.ByPeriod(5));
}

// A loaded record's periods hold their numbers, loaded amounts and marks by
// their places; a change that breaks that pattern keeps every period's own
// number, actual as loaded, stored value and set mark, and the record's
// reading agrees with the period's object.
TEST(clsFactDataPeriodValuesTest, EachPeriodKeepsItsNumberAmountsAndMarksWhateverChanges) {
  // One period's expected state: whether it is held, its actual as loaded, its stored value (none
  // when unset) and its set mark.
  struct Period {
    int16_t period;
    bool held;
    double old;
    std::optional<double> stored;
    bool set;
  };
  struct Case {
    const char* name;
    std::function<void(clsFactDataPeriodValues&)> change;
    std::vector<Period> differ;  // from the loaded periods 1 to 4
  };
  // Each case changes periods 1 to 4, loaded with actual p and amount p * 10; its differ list
  // names only the periods whose state departs from that.
  const std::vector<Case> cases = {
      {"as loaded", [](auto&) {}, {}},
      {"stored value dropped",
       [](auto& values) { values.StoredValueOf(2, std::nullopt); },
       {{2, true, 20, std::nullopt, false}}},
      {"stored value changed",
       [](auto& values) { values.StoredValueOf(4, 44.0); },
       {{4, true, 40, 44.0, false}}},
      {"a stored value of minus zero beside an actual as loaded of zero",
       [](auto& values) {
         // Period 5 has actual 0 and actual as loaded 0, yet its stored value -0.0 differs from
         // them to the bit; the signbit check below shows the minus sign is kept.
         values.AddFigures(5, {}, {.hasStoredValue = true});
         values.StoredValueOf(5, -0.0);
       },
       {{5, true, 0, -0.0, false}}},
      {"actual set",
       [](auto& values) { values.IsFactValueSetOf(3, true); },
       {{3, true, 30, 30.0, true}}},
      {"actual set through the object",
       [](auto& values) { values.Item(Variant(int16_t{3}))->IsFactValueSet(true); },
       {{3, true, 30, 30.0, true}}},
      {"actual as loaded changed through the object",
       [](auto& values) { values.Item(Variant(int16_t{2}))->OldValue(5); },
       {{2, true, 5, 20.0, false}}},
      {"stored value changed before the object is made",
       [](auto& values) {
         // The object made after the stored value changed reads 11, and setting its actual to 1
         // leaves the actual as loaded at 10 and the stored value at 11.
         values.StoredValueOf(1, 11.0);
         values.Item(Variant(int16_t{1}))->FactValue(1);
       },
       {{1, true, 10, 11.0, false}}},
      {"a middle period removed",
       [](auto& values) { values.Remove(2); },
       {{2, false, 0, std::nullopt, false}}},
      {"marks kept when a middle period is removed",
       [](auto& values) {
         // Removing period 2 moves the slots of periods 3 and 4 down by one; the set mark of 3 and
         // the missing stored value of 4 must move with their periods.
         values.IsFactValueSetOf(3, true);
         values.StoredValueOf(4, std::nullopt);
         values.Remove(2);
       },
       {{2, false, 0, std::nullopt, false},
        {3, true, 30, 30.0, true},
        {4, true, 40, std::nullopt, false}}},
      {"marks of the last period dropped with it",
       [](auto& values) {
         // The set mark of period 4 goes with it on Remove, so period 4 loaded again has no set
         // mark and the new actual as loaded, 4.
         values.IsFactValueSetOf(4, true);
         values.Remove(4);
         values.AddLoaded(4, {}, 4);
       },
       {{4, true, 4, 4.0, false}}},
      {"the last period removed",
       [](auto& values) { values.Remove(4); },
       {{4, false, 0, std::nullopt, false}}},
      {"a period added before the first after a stored value changed",
       [](auto& values) {
         // Period 0 goes in before the first slot after period 2's stored value changed: 2 keeps
         // 20 as loaded and 22 stored, and 0 has no stored value.
         values.StoredValueOf(2, 22.0);
         values.AddFigures(0, {});
       },
       {{0, true, 0, std::nullopt, false}, {2, true, 20, 22.0, false}}},
      {"a period added after a gap",
       [](auto& values) { values.AddLoaded(6, {}, 60); },
       {{6, true, 60, 60.0, false}}},
      {"a period replaced by an object of its own",
       [](auto& values) { values.Add(ValueOf(2, 7)); },
       {{2, true, 0, std::nullopt, false}}},
      {"nothing changes a period not held",
       [](auto& values) {
         // Setting the stored value or the set mark of an unheld period adds nothing; the Count
         // check at the end shows it.
         values.StoredValueOf(5, 5.0);
         values.IsFactValueSetOf(5, true);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clsFactDataPeriodValues values;
    for (int16_t period = 1; period <= 4; ++period) {
      clsFactDataPeriodValue::Figures figures;
      figures.FactValue(period);
      values.AddLoaded(period, figures, period * 10);
    }
    c.change(values);
    int32_t count = 0;
    // Reading from -1 to 7 also covers periods on each side of those loaded, which must read as
    // not held, with 0, none and false.
    for (int16_t period = -1; period <= 7; ++period) {
      const bool loaded = period >= 1 && period <= 4;
      Period expected{period, loaded, loaded ? period * 10.0 : 0,
                      loaded ? std::optional<double>(period * 10) : std::nullopt, false};
      for (const Period& differ : c.differ) {
        if (differ.period == period) expected = differ;
      }
      count += expected.held ? 1 : 0;
      EXPECT_EQ(values.FiguresOf(period) != nullptr, expected.held) << period;
      EXPECT_EQ(values.OldValueOf(period), expected.old) << period;
      EXPECT_EQ(values.StoredValueOf(period), expected.stored) << period;
      // EXPECT_EQ takes -0.0 and 0 as equal, so the sign is compared on its own.
      EXPECT_EQ(std::signbit(values.StoredValueOf(period).value_or(0)),
                std::signbit(expected.stored.value_or(0)))
          << period;
      EXPECT_EQ(values.IsFactValueSetOf(period), expected.set) << period;
      // Item is called last for each period, so the object is made after the collection's own
      // reads, and its readings must agree with them.
      std::shared_ptr<clsFactDataPeriodValue> object = values.Item(Variant(period));
      ASSERT_EQ(object != nullptr, expected.held) << period;
      if (!object) continue;
      EXPECT_EQ(object->Period(), period);
      EXPECT_EQ(object->OldValue(), expected.old) << period;
      EXPECT_EQ(object->StoredValue(), expected.stored) << period;
      EXPECT_EQ(object->IsFactValueSet(), expected.set) << period;
    }
    // Count must equal the number of periods found held, so no change adds or loses a period
    // unseen.
    EXPECT_EQ(values.Count(), count);
  }
}

// A collection holds what its row loaded only while nothing of it changed:
// not an amount (to the bit), a mark, a period, or an object handed out.
TEST(clsFactDataPeriodValuesTest, HoldsWhatWasLoadedOnlyWhileNothingOfItChanged) {
  std::vector<clsFactDataPeriodValue::Figures> loaded(3);
  // Three loaded periods with actuals 0, 10.5 and 21; each amount loaded equals its actual.
  for (size_t i = 0; i < loaded.size(); ++i) loaded[i].FactValue(10.5 * static_cast<double>(i));
  struct Case {
    const char* name;
    std::function<void(clsFactDataPeriodValues&, std::vector<clsFactDataPeriodValue::Figures>&)>
        change;
    bool holds;
  };
  using Figures = std::vector<clsFactDataPeriodValue::Figures>;
  // HoldsLoaded stays true only for no change, or for AddLoaded of period 2 again with its own
  // figures and amount; an actual of -0.0 in place of 0 makes it false because amounts compare to
  // the bit, and so does an object that is only handed out by Item.
  const std::vector<Case> cases = {
      {"as loaded", [](clsFactDataPeriodValues&, Figures&) {}, true},
      {"loaded again",
       [](clsFactDataPeriodValues& v, Figures& f) { v.AddLoaded(2, f[1], f[1].factValue); }, true},
      {"an actual", [](clsFactDataPeriodValues& v, Figures&) { v.FiguresOf(2)->FactValue(7); },
       false},
      {"a budget", [](clsFactDataPeriodValues& v, Figures&) { v.FiguresOf(3)->BudgetValue(7); },
       false},
      {"zero of the other sign",
       [](clsFactDataPeriodValues& v, Figures&) { v.FiguresOf(1)->factValue = -0.0; }, false},
      {"a stored value", [](clsFactDataPeriodValues& v, Figures&) { v.StoredValueOf(2, 3.0); },
       false},
      {"no stored value",
       [](clsFactDataPeriodValues& v, Figures&) { v.StoredValueOf(2, std::nullopt); }, false},
      {"a set mark", [](clsFactDataPeriodValues& v, Figures&) { v.IsFactValueSetOf(1, true); },
       false},
      {"a period's object handed out",
       [](clsFactDataPeriodValues& v, Figures&) { v.Item(Variant(int16_t{2})); }, false},
      {"an actual as loaded apart",
       [](clsFactDataPeriodValues& v, Figures& f) { v.AddLoaded(2, f[1], 1); }, false},
      {"a period more", [](clsFactDataPeriodValues& v, Figures&) { v.AddFigures(4, {}); }, false},
      {"the last period less", [](clsFactDataPeriodValues& v, Figures&) { v.Remove(3); }, false},
      {"the first period less", [](clsFactDataPeriodValues& v, Figures&) { v.Remove(1); }, false},
      {"a row with another actual", [](clsFactDataPeriodValues&, Figures& f) { f[2].FactValue(8); },
       false},
      {"a row with a budget", [](clsFactDataPeriodValues&, Figures& f) { f[0].BudgetValue(8); },
       false},
      {"a row of fewer periods", [](clsFactDataPeriodValues&, Figures& f) { f.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    clsFactDataPeriodValues values;
    for (size_t i = 0; i < loaded.size(); ++i) {
      values.AddLoaded(static_cast<int16_t>(i + 1), loaded[i], loaded[i].factValue);
    }
    // A copy of the row, so the row-side cases change only what HoldsLoaded compares against,
    // never what was loaded.
    Figures row = loaded;
    c.change(values, row);
    EXPECT_EQ(values.HoldsLoaded(row.data(), row.size()), c.holds) << c.name;
  }
  // An empty collection holds what an empty row loads, with nullptr figures and count 0.
  EXPECT_TRUE(clsFactDataPeriodValues().HoldsLoaded(nullptr, 0));
}

// However many periods are held, added in any order and some removed, each
// keeps its own figures; periods loaded into a collection that holds some
// replace just theirs.
TEST(clsFactDataPeriodValuesTest, ManyPeriodsInAnyOrderKeepTheirFigures) {
  constexpr int kPeriods = 40;
  clsFactDataPeriodValues values;
  for (int k = 0; k < kPeriods; ++k) {
    // Because 17 and 40 share no factor, k from 0 to 39 gives each period 1 to 40 once, out of
    // order: k = 0, 1, 2, 3 give 1, 18, 35, 12. Forty periods is more than kRowPeriods, so
    // CapacityFor rounds the array up to 64.
    const auto period = static_cast<int16_t>((k * 17) % kPeriods + 1);
    clsFactDataPeriodValue::Figures figures;
    figures.FactValue(period);
    figures.BudgetValue(-period);
    values.AddFigures(period, figures);
  }
  // Removes the 13 periods 3, 6, ..., 39, leaving 40 - 40 / 3 = 27.
  for (int16_t period = 3; period <= kPeriods; period += 3) values.Remove(period);
  std::vector<clsFactDataPeriodValue::Figures> row(2);
  row[0].FactValue(100);
  row[1].FactValue(200);
  // Loading two periods into a non-empty collection replaces only periods 1 and 2: their budgets
  // become 0 and their stored values 100 and 200, while the other periods keep their figures and
  // have no stored value.
  values.AddLoadedPeriods(row.data(), row.size());
  EXPECT_EQ(values.Count(), kPeriods - kPeriods / 3);
  for (int16_t period = 1; period <= kPeriods; ++period) {
    const clsFactDataPeriodValue::Figures* figures = values.ReadFiguresOf(period);
    ASSERT_EQ(figures != nullptr, period % 3 != 0) << period;
    if (!figures) continue;
    const bool loaded = period <= 2;
    EXPECT_EQ(figures->factValue, loaded ? 100.0 * period : period) << period;
    EXPECT_EQ(figures->budgetValue, loaded ? 0 : -period) << period;
    EXPECT_EQ(values.StoredValueOf(period),
              loaded ? std::optional<double>(100.0 * period) : std::nullopt)
        << period;
  }
}

// Past the periods whose loaded actuals one move can stand for, postings into
// a long record's last periods keep theirs apart all the same.
TEST(clsFactDataPeriodValuesTest, PostingsIntoTheLastOfManyLoadedPeriodsKeepTheirLoadedActuals) {
  // Each count posts +0.5 into the last two periods, one shift for both, but the slot past them is
  // 255, 256 or 300, at or past what the 8-bit shiftEnd_ holds (kMostShifted is 255).
  for (const int periods : {255, 256, 300}) {
    SCOPED_TRACE(periods);
    clsFactDataPeriodValues values;
    for (int16_t period = 1; period <= periods; ++period) {
      // The second figure is the actual, as the reads below show; actual, actual as loaded and
      // stored value all start at p.
      values.AddLoaded(period, {0, 1.0 * period}, 1.0 * period);
    }
    for (int16_t period = static_cast<int16_t>(periods - 1); period <= periods; ++period) {
      ASSERT_TRUE(values.PutFigures(period, {0, period + 0.5}));
    }
    for (int16_t period = static_cast<int16_t>(periods - 2); period <= periods; ++period) {
      const bool posted = period >= periods - 1;
      EXPECT_EQ(values.ReadFiguresOf(period)->factValue, period + (posted ? 0.5 : 0)) << period;
      // After the postings the actual as loaded and the stored value are still p, for the periods
      // posted and for the period before them.
      EXPECT_EQ(values.OldValueOf(period), 1.0 * period) << period;
      EXPECT_EQ(values.StoredValueOf(period), 1.0 * period) << period;
    }
  }
}

// Every way of writing an actual keeps each period's actual as loaded and its
// stored value, which only a write-back moves; an actual given again to the
// bit leaves the collection as loaded, and one of zero's other sign does not.
TEST(clsFactDataPeriodValuesTest, EveryWayOfWritingAnActualKeepsTheLoadedAndStoredValues) {
  using Figures = clsFactDataPeriodValue::Figures;
  // One period's expected actual, actual as loaded and stored value.
  struct Period {
    int16_t period;
    double fact;
    double old;
    std::optional<double> stored;
  };
  // Copies the period's figures as held, changes only the actual, and puts them back, so
  // PutFigures sees an actual change and no other.
  auto put = [](clsFactDataPeriodValues& values, int16_t period, double fact) {
    Figures figures = *values.ReadFiguresOf(period);
    figures.factValue = fact;
    ASSERT_TRUE(values.PutFigures(period, figures));
  };
  // Takes the actual as the stored value; the earlier stored value that `before` receives is not
  // checked.
  auto writeBack = [](clsFactDataPeriodValues& values, int16_t period) {
    std::optional<double> before;
    ASSERT_TRUE(values.TakeFactAsStored(period, before));
  };
  struct Case {
    const char* name;
    std::function<void(clsFactDataPeriodValues&)> change;
    std::vector<Period> differ;  // from the loaded periods 1 to 4
    bool asLoaded;
  };
  // Each case starts from periods 1 to 4 with actuals 0, 10, 20 and 30; asLoaded tells whether
  // HoldsLoaded is still true after the change.
  const std::vector<Case> cases = {
      {"an actual put", [&](auto& v) { put(v, 2, 99); }, {{2, 99, 10, 10.0}}, false},
      {"the same actual put again", [&](auto& v) { put(v, 2, 10); }, {}, true},
      {"a budget put",
       [](auto& v) {
         Figures figures = *v.ReadFiguresOf(3);
         figures.BudgetValue(5);
         // Only period 3's budget changes, so no amount differs, yet HoldsLoaded turns false.
         v.PutFigures(3, figures);
       },
       {},
       false},
      {"zero of the other sign put", [&](auto& v) { put(v, 1, -0.0); }, {{1, -0.0, 0, 0.0}}, false},
      {"an earlier period after a later one",
       [&](auto& v) {
         // Period 1 is posted after period 3, the earlier one last; each keeps its own actual as
         // loaded, 0 and 20.
         put(v, 3, 33);
         put(v, 1, 11);
       },
       {{1, 11, 0, 0.0}, {3, 33, 20, 20.0}},
       false},
      {"another period's figures put as they are held",
       [](auto& v) { ASSERT_TRUE(v.PutFigures(2, *v.ReadFiguresOf(1))); },
       {{2, 0, 10, 10.0}},
       false},
      {"figures handed out and written",
       [](auto& v) { v.FiguresOf(4)->FactValue(44); },
       {{4, 44, 30, 30.0}},
       false},
      {"an object's actual",
       [](auto& v) { v.Item(Variant(int16_t{2}))->FactValue(22); },
       {{2, 22, 10, 10.0}},
       false},
      {"written back",
       [&](auto& v) {
         // The write-back moves only the stored value to 99; the actual as loaded stays 10.
         put(v, 2, 99);
         writeBack(v, 2);
       },
       {{2, 99, 10, 99.0}},
       false},
      {"written back, then written again",
       [&](auto& v) {
         put(v, 2, 99);
         writeBack(v, 2);
         // A posting after a write-back changes the actual only: the stored value stays 99 and the
         // actual as loaded stays 10.
         put(v, 2, 120);
       },
       {{2, 120, 10, 99.0}},
       false},
      {"written back unchanged", [&](auto& v) { writeBack(v, 2); }, {}, true},
      {"an earlier period written back after a later posting",
       [&](auto& v) {
         // A write-back of unchanged period 1 between two postings leaves every period's amounts
         // as they were before it.
         put(v, 3, 33);
         writeBack(v, 1);
         put(v, 2, 22);
       },
       {{2, 22, 10, 10.0}, {3, 33, 20, 20.0}},
       false},
      {"a period added before the first after a posting",
       [&](auto& v) {
         put(v, 3, 33);
         // Period 0 goes in before the first slot after a posting, with 40 as its loaded amount;
         // period 3 keeps 20 as loaded.
         v.AddLoaded(0, {}, 40);
       },
       {{0, 0, 40, 40.0}, {3, 33, 20, 20.0}},
       false},
      {"the first period removed after a posting",
       [&](auto& v) {
         put(v, 3, 33);
         // Removing period 1 moves every slot down after a posting; period 3 keeps 20 as loaded.
         v.Remove(1);
       },
       {{1, 0, 0, std::nullopt}, {3, 33, 20, 20.0}},
       false},
      {"a stored value set after a posting",
       [&](auto& v) {
         put(v, 3, 33);
         // Period 4's stored value, 31, now differs from its actual while period 3 is posted; all
         // other amounts must stay as they were.
         v.StoredValueOf(4, 31.0);
       },
       {{3, 33, 20, 20.0}, {4, 30, 30, 31.0}},
       false},
      {"a run of periods moved by one amount",
       [&](auto& v) {
         // Periods 2 to 4 each move by +5 over 10, 20 and 30, a run that the Slot comment says one
         // shift can stand for.
         put(v, 2, 15);
         put(v, 3, 25);
         put(v, 4, 35);
       },
       {{2, 15, 10, 10.0}, {3, 25, 20, 20.0}, {4, 35, 30, 30.0}},
       false},
      {"a run grown before its first period",
       [&](auto& v) {
         // A run begun at period 3 with a shift of 5 grows before it when period 2 moves by the
         // same 5.
         put(v, 3, 25);
         put(v, 2, 15);
       },
       {{2, 15, 10, 10.0}, {3, 25, 20, 20.0}},
       false},
      {"a period of a run moved again by the same amount and then by another",
       [&](auto& v) {
         // Period 3 is given 25 again, the run's shift of 5, then 21, a shift of 1 unlike the
         // run's, yet it keeps 20 as loaded.
         put(v, 2, 15);
         put(v, 3, 25);
         put(v, 3, 25);
         put(v, 3, 21);
       },
       {{2, 15, 10, 10.0}, {3, 21, 20, 20.0}},
       false},
      {"periods apart moved by one amount",
       [&](auto& v) {
         // Periods 2 and 4 both move by 5, but period 3 between them does not move.
         put(v, 2, 15);
         put(v, 4, 35);
       },
       {{2, 15, 10, 10.0}, {4, 35, 30, 30.0}},
       false},
      {"a move too large to give the loaded actual back",
       [&](auto& v) {
         // Near 1e20 the doubles are 16384 apart, so 1e20 - 10 rounds to 1e20; no shift subtracted
         // from 1e20 gives back 10, or 20 for period 3, yet both are kept.
         put(v, 2, 1e20);
         put(v, 3, 1e20);
       },
       {{2, 1e20, 10, 10.0}, {3, 1e20, 20, 20.0}},
       false},
      {"a run moved, then figures handed out and written",
       [&](auto& v) {
         // Figures handed out by FiguresOf after a run has moved are written directly; period 4
         // still reads 30 as loaded.
         put(v, 2, 15);
         put(v, 3, 25);
         v.FiguresOf(4)->FactValue(44);
       },
       {{2, 15, 10, 10.0}, {3, 25, 20, 20.0}, {4, 44, 30, 30.0}},
       false},
      {"a run moved, then one of its periods written back",
       [&](auto& v) {
         put(v, 2, 15);
         put(v, 3, 25);
         // Writing back period 3 of the run sets its stored value to 25, while period 2 keeps its
         // stored value of 10.
         writeBack(v, 3);
       },
       {{2, 15, 10, 10.0}, {3, 25, 20, 25.0}},
       false},
      {"a run moved, then one of its periods loaded again",
       [&](auto& v) {
         put(v, 2, 15);
         put(v, 3, 25);
         // Loading period 3 again inside the run gives it the new actual 50 and 45 as loaded and
         // stored; period 2 keeps its posting and 10 as loaded.
         v.AddLoaded(3, {0, 50}, 45);
       },
       {{2, 15, 10, 10.0}, {3, 50, 45, 45.0}},
       false},
  };
  std::vector<Figures> loaded(4);
  // The actuals as loaded are 10 * (period - 1): 0, 10, 20 and 30, as derived again below.
  for (size_t i = 0; i < loaded.size(); ++i) loaded[i].FactValue(10.0 * static_cast<double>(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clsFactDataPeriodValues values;
    for (size_t i = 0; i < loaded.size(); ++i) {
      values.AddLoaded(static_cast<int16_t>(i + 1), loaded[i], loaded[i].factValue);
    }
    c.change(values);
    // HoldsLoaded is checked before the reads below, because Item there makes objects and handing
    // one out ends HoldsLoaded.
    EXPECT_EQ(values.HoldsLoaded(loaded.data(), loaded.size()), c.asLoaded);
    for (int16_t period = 0; period <= 5; ++period) {
      const bool held = period >= 1 && period <= 4;
      const double as = held ? 10.0 * (period - 1) : 0;
      Period expected{period, as, as, held ? std::optional<double>(as) : std::nullopt};
      for (const Period& differ : c.differ) {
        if (differ.period == period) expected = differ;
      }
      // Only a period the case removed is unheld, and its expected entry must have no stored
      // value.
      if (!values.ReadFiguresOf(period)) {
        EXPECT_FALSE(expected.stored) << period;
        continue;
      }
      const double fact = values.ReadFiguresOf(period)->factValue;
      EXPECT_EQ(fact, expected.fact) << period;
      EXPECT_EQ(std::signbit(fact), std::signbit(expected.fact)) << period;
      EXPECT_EQ(values.OldValueOf(period), expected.old) << period;
      // An actual as loaded is never read as -0.0, even when period 1's actual became -0.0.
      EXPECT_FALSE(std::signbit(values.OldValueOf(period))) << period;
      EXPECT_EQ(values.StoredValueOf(period), expected.stored) << period;
      // The object made here, after the other reads, must agree on the actual as loaded.
      EXPECT_EQ(values.Item(Variant(period))->OldValue(), expected.old) << period;
    }
  }
}

}  // namespace
}  // namespace corvane
