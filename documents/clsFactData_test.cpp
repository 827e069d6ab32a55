#include "documents/clsFactData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  figures.FactValue(10);
  record->PeriodValues()->AddFigures(1, figures);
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

// A text field of a record, by its setter and getter.
struct TextField {
  const char* name;
  void (clsFactData::*set)(const std::string&);
  const std::string& (clsFactData::*get)() const;
};

// Records that hold their item and calibers together each see a change only
// when they make it themselves.
TEST(clsFactDataTest, ACodeChangedOnOneOfRecordsSharingThemIsItsOwn) {
  const std::vector<TextField> cases = {
      {"item", &clsFactData::itemCode, &clsFactData::itemCode},
      {"key 1", &clsFactData::CaliberKey1, &clsFactData::CaliberKey1},
      {"key 2", &clsFactData::CaliberKey2, &clsFactData::CaliberKey2},
      {"key 3", &clsFactData::CaliberKey3, &clsFactData::CaliberKey3},
      {"code 1", &clsFactData::caliberCode1, &clsFactData::caliberCode1},
      {"code 2", &clsFactData::caliberCode2, &clsFactData::caliberCode2},
      {"code 3", &clsFactData::caliberCode3, &clsFactData::caliberCode3},
  };
  for (const TextField& c : cases) {
    clsFactData first;
    for (const TextField& field : cases) (first.*field.set)(field.name);
    clsFactData second;
    second.CodesOf(first);
    clsFactData untouched;
    untouched.CodesOf(first);
    EXPECT_EQ((second.*c.get)(), c.name);

    (second.*c.set)("changed");
    EXPECT_EQ((second.*c.get)(), "changed") << c.name;
    EXPECT_EQ((first.*c.get)(), c.name) << c.name;
    (first.*c.set)("again");
    EXPECT_EQ((second.*c.get)(), "changed") << c.name;
    EXPECT_EQ((untouched.*c.get)(), c.name) << c.name;
    for (const TextField& other : cases) {
      if (other.set == c.set) continue;
      EXPECT_EQ((second.*other.get)(), other.name) << c.name << " / " << other.name;
    }
  }
  // A new record starts with empty codes, whatever others were given.
  EXPECT_EQ(clsFactData().itemCode(), "");
  EXPECT_EQ(clsFactData().caliberCode3(), "");
}

// Codes taken from a record stay with the taker when that record goes, and a
// record given its own codes keeps them.
TEST(clsFactDataTest, CodesTakenFromARecordOutliveIt) {
  clsFactData kept;
  {
    clsFactData source;
    source.itemCode("6601");
    source.caliberCode2("D000001");
    kept.CodesOf(source);
  }
  EXPECT_EQ(kept.itemCode(), "6601");
  EXPECT_EQ(kept.caliberCode2(), "D000001");
  kept.CodesOf(kept);
  EXPECT_EQ(kept.itemCode(), "6601");
  kept.itemCode("6602");
  EXPECT_EQ(kept.itemCode(), "6602");
  EXPECT_EQ(kept.caliberCode2(), "D000001");
}

// The key and target code are held shared with other records (and with the
// collections holding the record): a change to one record's is its own, and
// the key as held reads as the key.
TEST(clsFactDataTest, AKeyOrTargetChangedOnOneOfRecordsHoldingTheSameIsItsOwn) {
  struct Case {
    const char* name;
    void (clsFactData::*set)(const std::string&);
    std::string_view (*get)(const clsFactData&);
  };
  const Case cases[] = {
      {"key", &clsFactData::PKID, [](const clsFactData& r) { return r.SharedPKID().Text(); }},
      {"target", &clsFactData::TargetCode,
       [](const clsFactData& r) { return std::string_view(r.TargetCode()); }},
  };
  const std::string text = "'6601'A2210001'dept'0042''''''";
  for (const Case& c : cases) {
    clsFactData first;
    clsFactData second;
    (first.*c.set)(text);
    (second.*c.set)(text);
    const std::string_view read = c.get(first);
    (second.*c.set)("changed");
    EXPECT_EQ(read, text) << c.name;
    EXPECT_EQ(c.get(second), "changed") << c.name;
    (first.*c.set)(std::string(c.get(first)));
    EXPECT_EQ(c.get(first), text) << c.name;
    (first.*c.set)("");
    EXPECT_EQ(c.get(first), "") << c.name;
    EXPECT_EQ(c.get(second), "changed") << c.name;
  }
  clsFactData record;
  const KeyText held(text);
  record.SharedPKID(held);
  EXPECT_EQ(record.PKID(), text);
  EXPECT_TRUE(record.SharedPKID().SameAs(held));
}

// A line posts into a record once, however many rules select the record; a
// line that is gone and one made in its place are different lines.
TEST(clsFactDataTest, APostingIsNotedOncePerLine) {
  clsFactData record;
  std::vector<std::shared_ptr<const Object>> lines;
  for (int n = 0; n < 3; ++n) lines.push_back(std::make_shared<clsFactData>());
  struct Case {
    size_t line;
    bool first;
  };
  const Case cases[] = {{0, true}, {0, false}, {1, true}, {0, false}, {2, true}, {1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(record.NotePostingOf(lines[c.line]), c.first) << "line " << c.line;
  }
  lines[2] = std::make_shared<clsFactData>();
  EXPECT_TRUE(record.NotePostingOf(lines[2]));
  EXPECT_FALSE(record.NotePostingOf(lines[2]));
}

// A record loaded again holds no periods, postings or flags of before; what a
// caller still holds of its periods keeps its own figures.
TEST(clsFactDataTest, AReloadedRecordKeepsOnlyItsCodesAndTarget) {
  auto record = std::make_shared<clsFactData>();
  record->itemCode("6601");
  record->CaliberKey1("dept");
  record->TargetCode("A2210001");
  for (int16_t period = 1; period <= 4; ++period) {
    clsFactDataPeriodValue::Figures figures;
    figures.FactValue(period * 10);
    record->PeriodValues()->AddFigures(period, figures);
  }
  std::shared_ptr<clsFactDataPeriodValue> second =
      record->PeriodValues()->Item(Variant(int16_t{2}));
  const auto line = std::make_shared<clsFactData>();
  ASSERT_TRUE(record->NotePostingOf(line));
  record->IsUpdate(true);
  record->IsFinded(true);

  record->Reload();
  EXPECT_EQ(record->PeriodCount(), 0);
  EXPECT_FALSE(record->FiguresOf(2));
  EXPECT_FALSE(record->PeriodValueOf(2));
  EXPECT_FALSE(record->IsUpdate());
  EXPECT_FALSE(record->IsFinded());
  EXPECT_TRUE(record->NotePostingOf(line));
  EXPECT_EQ(record->itemCode(), "6601");
  EXPECT_EQ(record->CaliberKey1(), "dept");
  EXPECT_EQ(record->TargetCode(), "A2210001");

  clsFactDataPeriodValue::Figures figures;
  figures.FactValue(7);
  record->PeriodValues()->AddFigures(2, figures);
  EXPECT_EQ(record->PeriodValueOf(2)->FactValue(), 7);
  EXPECT_NE(record->PeriodValueOf(2), second.get());
  EXPECT_EQ(second->FactValue(), 20);
}

// A record is marked as built only until something changes it, or hands out
// what a caller could change it through; reading it keeps the mark.
TEST(clsFactDataTest, EveryChangeOrHandingOutClearsTheBuiltMark) {
  struct Case {
    const char* name;
    std::function<void(clsFactData&)> use;
    bool keeps;
  };
  const auto line = std::make_shared<clsFactData>();
  std::optional<double> before;
  const std::vector<Case> cases = {
      {"codes, key, target and periods read",
       [](clsFactData& r) {
         const clsFactData& read = r;
         EXPECT_EQ(read.PKID() + read.itemCode() + read.CaliberKey1() + read.caliberCode3() +
                       read.TargetCode(),
                   "");
         EXPECT_EQ(read.PeriodType() + read.RowId() + read.PeriodCount(), 1);
         EXPECT_EQ(read.OldValueOf(1) + read.StoredValueOf(1).value_or(0), 20);
         EXPECT_FALSE(read.IsFactValueSetOf(1) || read.IsUpdate() || read.IsFinded());
       },
       true},
      {"key", [](clsFactData& r) { r.PKID("k"); }, false},
      {"key as held", [](clsFactData& r) { r.SharedPKID(KeyText("k")); }, false},
      {"item", [](clsFactData& r) { r.itemCode("i"); }, false},
      {"key 1", [](clsFactData& r) { r.CaliberKey1("k"); }, false},
      {"key 2", [](clsFactData& r) { r.CaliberKey2("k"); }, false},
      {"key 3", [](clsFactData& r) { r.CaliberKey3("k"); }, false},
      {"code 1", [](clsFactData& r) { r.caliberCode1("c"); }, false},
      {"code 2", [](clsFactData& r) { r.caliberCode2("c"); }, false},
      {"code 3", [](clsFactData& r) { r.caliberCode3("c"); }, false},
      {"codes of another", [](clsFactData& r) { r.CodesOf(clsFactData()); }, false},
      {"target", [](clsFactData& r) { r.TargetCode("t"); }, false},
      {"layout", [](clsFactData& r) { r.PeriodType(1); }, false},
      {"row id", [](clsFactData& r) { r.RowId(7); }, false},
      {"update flag", [](clsFactData& r) { r.IsUpdate(false); }, false},
      {"found flag", [](clsFactData& r) { r.IsFinded(false); }, false},
      {"periods handed out", [](clsFactData& r) { r.PeriodValues(); }, false},
      {"a period's object", [](clsFactData& r) { r.PeriodValueOf(1); }, false},
      {"a period's figures", [](clsFactData& r) { r.FiguresOf(1); }, false},
      {"a period's figures read", [](clsFactData& r) { r.ReadFiguresOf(1); }, true},
      {"a period's figures put as they are",
       [](clsFactData& r) { r.PutFigures(1, *r.ReadFiguresOf(1)); }, false},
      {"a stored value", [](clsFactData& r) { r.StoredValueOf(1, 5.0); }, false},
      {"a set mark", [](clsFactData& r) { r.IsFactValueSetOf(1, true); }, false},
      {"what the write-back reads", [](clsFactData& r) { r.WrittenOf(1); }, false},
      {"the actual taken as stored", [&before](clsFactData& r) { r.TakeFactAsStored(1, before); },
       false},
      {"a posting", [&line](clsFactData& r) { r.NotePostingOf(line); }, false},
      {"loaded again", [](clsFactData& r) { r.Reload(); }, false},
      {"periods loaded", [](clsFactData& r) { r.LoadPeriods(nullptr, 0); }, false},
  };
  for (const Case& c : cases) {
    auto record = std::make_shared<clsFactData>();
    clsFactDataPeriodValue::Figures figures;
    figures.FactValue(10);
    record->LoadPeriods(&figures, 1);
    EXPECT_FALSE(record->HoldsAsBuilt(0, 0, &figures, 1)) << c.name;
    record->MarkAsBuilt();
    ASSERT_TRUE(record->HoldsAsBuilt(0, 0, &figures, 1)) << c.name;
    c.use(*record);
    EXPECT_EQ(record->HoldsAsBuilt(0, 0, &figures, 1), c.keeps) << c.name;
  }
}

// Each line is noted once, however many lines post into the record and in
// whatever order they come again.
TEST(clsFactDataTest, EachLinePostsIntoARecordOnce) {
  clsFactData record;
  const std::vector<std::shared_ptr<const Object>> lines = {
      std::make_shared<Object>(), std::make_shared<Object>(), std::make_shared<Object>()};
  const std::vector<std::pair<size_t, bool>> notes = {{0, true},  {0, false}, {1, true}, {2, true},
                                                      {1, false}, {0, false}, {2, false}};
  for (const auto& [line, first] : notes) {
    EXPECT_EQ(record.NotePostingOf(lines[line]), first) << line;
  }
}

// Marked as built, a record holds its row's layout, row id and periods as
// long as the row gives the same.
TEST(clsFactDataTest, ARecordAsBuiltHoldsJustWhatItsRowGives) {
  std::vector<clsFactDataPeriodValue::Figures> row(4);
  for (size_t i = 0; i < row.size(); ++i) row[i].FactValue(static_cast<double>(i) + 0.25);
  clsFactData record;
  record.PeriodType(1);
  record.RowId(42);
  record.LoadPeriods(row.data(), row.size());
  record.MarkAsBuilt();
  std::vector<clsFactDataPeriodValue::Figures> other = row;
  other[3].FactValue(9);
  struct Case {
    const char* name;
    int16_t periodType;
    int64_t rowId;
    const std::vector<clsFactDataPeriodValue::Figures>& figures;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"the same row", 1, 42, row, true},
      {"another layout", 0, 42, row, false},
      {"another row id", 1, 43, row, false},
      {"another actual", 1, 42, other, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record.HoldsAsBuilt(c.periodType, c.rowId, c.figures.data(), c.figures.size()),
              c.holds)
        << c.name;
  }
  EXPECT_FALSE(record.HoldsAsBuilt(1, 42, row.data(), 3));
}

}  // namespace
}  // namespace corvane
