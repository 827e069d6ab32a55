#include "documents/clsFactDatas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "core/MathFunction.h"
#include "core/ResourceError.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
#include "documents/FactRowLayout.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"

namespace corvane {

namespace {

constexpr int16_t kInitFailed = 1024;
constexpr int16_t kUpdateFailed = 1025;
constexpr int16_t kAddFailed = 1026;
constexpr int16_t kLoadFailed = 1028;
constexpr int16_t kConvertFailed = 1030;
constexpr int16_t kItemFailed = 1031;
constexpr int16_t kPresetFormulaFailed = 1047;
constexpr const char* kNoBudget = "没有找到相关的预算！";
constexpr int16_t kEvenSplit = 1;

// The value columns of a period layout: period p is held in column
// columns[p - 1]. No columns for a layout outside 0-3.
const std::vector<int>& LayoutColumns(int16_t periodType) {
  static const std::vector<int> kMonthly = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  static const std::vector<int> kQuarterly = {1, 4, 7, 10};
  static const std::vector<int> kYearly = {1};
  static const std::vector<int> kNone;
  switch (periodType) {
    case 0:
      return kMonthly;
    case 1:
      return kQuarterly;
    case 2:
    case 3:
      return kYearly;
    default:
      return kNone;
  }
}

// Appends `code` as a FactDataKey holds it: an apostrophe inside a code is
// written as a backslash and the apostrophe (a backslash as two backslashes),
// so the apostrophes before the fields keep them apart: item A'B with target T
// and item A with target B'T get two keys. Codes without either character
// stand as they are.
void AppendEscaped(std::string& key, const std::string& code) {
  // Runs without either character are appended whole.
  size_t from = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != '\'' && code[i] != '\\') continue;
    key.append(code, from, i - from);
    key += '\\';
    from = i;
  }
  key.append(code, from, code.size() - from);
}

// Appends one field of a FactDataKey: an apostrophe, then the code.
void AppendKeyField(std::string& key, const std::string& code) {
  key += '\'';
  AppendEscaped(key, code);
}

bool IsYearly(int16_t periodType) { return periodType == 2 || periodType == 3; }
bool IsYearlyDesign(const std::string& design) { return design == "2" || design == "3"; }

// The kind character of a target code: "1" opening, "2" period amount, "3"
// cumulative, "4" closing, "5" preset formula.
std::string KindOf(const std::string& targetCode) { return text::Mid(targetCode, 3, 1); }
std::string TargetGroupOf(const std::string& targetCode) { return text::Mid(targetCode, 6, 3); }

// The item's read holds the rules of its other target groups too: the document's
// lookups of those groups need not read and build them again.
void KeepSplitRules(const clsRules& rules, std::unordered_map<std::string, int16_t>& splitRules) {
  for (int32_t i = 0; i < rules.Count(); ++i) {
    const std::shared_ptr<clsRule> rule = rules.Item(Variant(i));
    splitRules.emplace(rule->itemCode() + "'" + rule->TargetGroupCode(), rule->AverageFunction());
  }
}

// The figures of period `period` of `record`, without making the period's
// object; error 91 when the record or the period is not there (what reading
// through a missing object gives).
[[noreturn]] void RaiseNoPeriod(const clsFactData& record, int period, const char* what) {
  RaisePlatform(errnum::kObjectNotSet, std::string("the ") + what + " record " + record.PKID() +
                                           " has no value for period " + std::to_string(period));
}

const clsFactDataPeriodValue::Figures& FiguresOf(const std::shared_ptr<clsFactData>& record,
                                                 int period, const char* what) {
  if (!record) RaisePlatform(errnum::kObjectNotSet, std::string("no ") + what + " record is held");
  const clsFactDataPeriodValue::Figures* figures =
      record->ReadFiguresOf(static_cast<int16_t>(period));
  if (!figures) RaiseNoPeriod(*record, period, what);
  return *figures;
}

double Finite(double value, const clsFactData& record, int period) {
  if (!std::isfinite(value)) {
    RaisePlatform(errnum::kOverflow, "period " + std::to_string(period) + " of " + record.PKID() +
                                         " is not a finite number");
  }
  return value;
}

// The caliber pairs of `record` for a message: "key=code" of each pair with a
// key, or "none".
std::string CaliberText(const clsFactData& record) {
  const std::string* pairs[][2] = {{&record.CaliberKey1(), &record.caliberCode1()},
                                   {&record.CaliberKey2(), &record.caliberCode2()},
                                   {&record.CaliberKey3(), &record.caliberCode3()}};
  std::string text;
  for (const auto& pair : pairs) {
    if (pair[0]->empty()) continue;
    text += (text.empty() ? "" : ", ") + *pair[0] + "=" + *pair[1];
  }
  return text.empty() ? "none" : text;
}

// `sum` rounded by the database to 15 significant digits, as every amount is
// held: adding decimal amounts in binary leaves noise (0.2 + 0.1 gives
// 0.30000000000000004) that would otherwise be stored. A whole sum below 1E15
// (the usual posting) is its own 15-digit rounding, which the cheap round to no
// decimals finds without the engine writing the number's text and reading it
// back; a larger one is left to the 15-digit rounding, which SQL Server applies
// left of the point too.
std::string To15Digits(const std::string& sum) {
  return "case when " + sum + "=0 then 0 when abs(" + sum + ")<1E15 and " + sum + "=round(" + sum +
         ",0) then " + sum + " else round(" + sum + ",cast(14-floor(log10(abs(" + sum +
         "))) as int)) end";
}

// What a write-back statement assigns: with `everyColumn` each value column
// of the layout, else only the columns (bit i for the layout's column i) the
// record `set`, `added` to, or added a whole amount to whose whole stored value
// it knows (`addedWhole`).
struct UpdateColumns {
  bool everyColumn = true;
  uint16_t set = 0;
  uint16_t added = 0;
  uint16_t addedWhole = 0;

  auto operator<=>(const UpdateColumns&) const = default;
};

// The write-back statement of the records of period layout `periodType` in
// database `database` that assign `assigned`. Every column of the layout: one
// text for every record of the layout, whatever it changed, so it is sent and
// translated alike for each; fPeriodN takes @valueN when that is not Null (a
// value the check set rather than posted, written as it stands), else the
// stored value plus @changeN (so what another writer added meanwhile stays)
// rounded to 15 digits, and keeps what it holds when both are Null. The
// changed columns only: a set column takes @valueN, an added one the rounded
// sum, and the database need not work out the columns that keep their values;
// a column added a whole amount to takes @storedN+@changeN while it still holds
// @storedN (a whole sum below 1E15 is its own rounding), else the rounded sum.
// It stores the same as the text of every column. The record's codes are the
// rest of the parameters; `byRowId` adds @rowid last, the row the codes are
// looked for in (found by its id, so the key is compared on one row only rather
// than searched for). Nullptr for a layout without value columns.
std::shared_ptr<const ado::StatementBatch::Shape> NewUpdateShape(const std::string& database,
                                                                 int16_t periodType, bool byRowId,
                                                                 const UpdateColumns& assigned) {
  const std::vector<int>& columns = LayoutColumns(periodType);
  if (columns.empty()) return nullptr;
  auto shape = std::make_shared<ado::StatementBatch::Shape>();
  std::string assignments;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string name = "fPeriod" + std::to_string(columns[i]);
    const std::string value = "@value" + std::to_string(columns[i]);
    const std::string change = "@change" + std::to_string(columns[i]);
    const std::string sum = To15Digits("coalesce(" + name + ",0)+" + change);
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    std::string assignment;
    if (assigned.everyColumn) {
      assignment = name + "=case when " + value + " is not null then " + value + " when " + change +
                   " is null then " + name + " else " + sum + " end";
      shape->names.push_back(value);
      shape->names.push_back(change);
    } else if (assigned.set & bit) {
      assignment = name + "=" + value;
      shape->names.push_back(value);
    } else if (assigned.added & bit) {
      assignment = name + "=" + sum;
      shape->names.push_back(change);
    } else if (assigned.addedWhole & bit) {
      const std::string stored = "@stored" + std::to_string(columns[i]);
      assignment = name + "=case when " + name + "=" + stored + " then " + stored + "+" + change +
                   " else " + sum + " end";
      shape->names.push_back(stored);
      shape->names.push_back(change);
    } else {
      continue;
    }
    if (!assignments.empty()) assignments += ',';
    assignments += " " + assignment;
  }
  shape->tsql = "update " + database + "..bg_ctrlfactdatas set" + assignments + " where " +
                (byRowId ? "rowid=@rowid and " : "") +
                "cItemCode=@citemcode and cTargetCode=@ctargetcode and "
                "cCaliberKey1=@ccaliberkey1 and cCaliberKey2=@ccaliberkey2 and "
                "cCaliberKey3=@ccaliberkey3 and cCaliberCode1=@ccalibercode1 and "
                "cCaliberCode2=@ccalibercode2 and cCaliberCode3=@ccalibercode3";
  for (const char* code : {"@citemcode", "@ctargetcode", "@ccaliberkey1", "@ccaliberkey2",
                           "@ccaliberkey3", "@ccalibercode1", "@ccalibercode2", "@ccalibercode3"}) {
    shape->names.push_back(code);
  }
  if (byRowId) shape->names.push_back("@rowid");
  return shape;
}

// NewUpdateShape, made once for each database, layout and assignment on a
// thread. Records mostly change the same periods, so few are made; should
// many be, they are made again rather than held without end.
std::shared_ptr<const ado::StatementBatch::Shape> UpdateShape(const std::string& database,
                                                              int16_t periodType, bool byRowId,
                                                              const UpdateColumns& assigned) {
  constexpr size_t kMostShapes = 512;
  thread_local std::map<std::tuple<std::string, int16_t, bool, UpdateColumns>,
                        std::shared_ptr<const ado::StatementBatch::Shape>>
      shapes;
  if (shapes.size() >= kMostShapes) shapes.clear();
  std::shared_ptr<const ado::StatementBatch::Shape>& shape =
      shapes[{database, periodType, byRowId, assigned}];
  if (!shape) shape = NewUpdateShape(database, periodType, byRowId, assigned);
  return shape;
}

// What one period of a record writes (see PeriodAmounts): @valueN and
// @changeN, Null when not given, and @storedN, the whole stored value a whole
// change is added to, when the sum is whole too.
struct PeriodWrite {
  std::optional<double> set;
  std::optional<double> change;
  std::optional<double> wholeFrom;
};

Variant ValueOf(const std::optional<double>& amount) {
  return amount ? Variant(*amount) : Variant::Null();
}

// Room for the eight codes and the row id after a statement's amounts.
constexpr size_t kCodeValues = 9;

// The amounts a statement of every column takes of the first `count` of
// `writes`: @valueN and @changeN of each column.
std::vector<Variant> EveryColumnValues(const std::array<PeriodWrite, 12>& writes, size_t count) {
  std::vector<Variant> values;
  values.reserve(2 * count + kCodeValues);
  for (size_t i = 0; i < count; ++i) {
    values.push_back(ValueOf(writes[i].set));
    values.push_back(ValueOf(writes[i].change));
  }
  return values;
}

// The amounts a statement of the changed columns takes of the first `count`
// of `writes`: of each column its value when not Null, else @storedN (when it
// has a whole sum) and its change, when that is not Null. The columns are
// noted in `assigned`.
std::vector<Variant> ChangedValues(const std::array<PeriodWrite, 12>& writes, size_t count,
                                   UpdateColumns& assigned) {
  assigned = UpdateColumns{false, 0, 0, 0};
  std::vector<Variant> values;
  values.reserve(2 * count + kCodeValues);
  for (size_t i = 0; i < count; ++i) {
    const PeriodWrite& write = writes[i];
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    if (write.set) {
      assigned.set |= bit;
      values.emplace_back(*write.set);
    } else if (!write.change) {
      continue;
    } else if (write.wholeFrom) {
      assigned.addedWhole |= bit;
      values.emplace_back(*write.wholeFrom);
      values.emplace_back(*write.change);
    } else {
      assigned.added |= bit;
      values.emplace_back(*write.change);
    }
  }
  return values;
}

// `current` - `stored` as MathFunction::PreciseSubtract gives it. Whole
// amounts (the usual postings) differ exactly, which it gives without writing
// their texts.
double ChangeSince(double current, double stored) {
  const bool whole = std::fabs(current) < 1e15 && std::fabs(stored) < 1e15 &&
                     current == std::trunc(current) && stored == std::trunc(stored);
  if (whole) return current - stored;
  Variant currentValue(current);
  Variant storedValue(stored);
  return MathFunction::PreciseSubtract(currentValue, storedValue).ToDouble();
}

// Sets the values of @valueN and @changeN of one period of `record` in
// `write` (see UpdateShape); false when the period has nothing to write. A
// value loaded from the database is written as its change since then; a value
// the check set rather than posted as it stands. Amounts are bound as their
// number text reads back, so the statement means what its text says. A whole
// change to a whole stored value with a whole sum (all below 1E15) notes the
// stored value as the one the sum is made from.
bool PeriodAmounts(const clsFactData& record, const clsFactDataPeriodValues::Written& value,
                   int period, PeriodWrite& write) {
  const double fact = Finite(value.figures->factValue, record, period);
  if (value.isFactValueSet || !value.storedValue) {
    write.set = NumberTextValue(fact);
    return true;
  }
  const double stored = *value.storedValue;
  const double difference = ChangeSince(fact, stored);
  if (difference == 0) return false;
  const double bound = std::copysign(NumberTextValue(std::fabs(difference)), difference);
  write.change = bound;
  if (IsSmallWholeNumber(stored) && IsSmallWholeNumber(bound) &&
      IsSmallWholeNumber(stored + bound)) {
    write.wholeFrom = stored;
  }
  return true;
}

// The text of `cell`: the one it holds, read in place, or its conversion,
// made into `converted`.
const std::string& CellText(const Variant& cell, std::string& converted) {
  const std::string* held = cell.HeldText();
  if (held) return *held;
  converted = cell.ToString();
  return converted;
}

// The row id `row` holds, when it holds one a statement value carries exactly
// (a Double); 0 otherwise.
int64_t RowIdOf(const Variant* row, const FactRowLayout& layout) {
  constexpr double kLargestExact = 9007199254740992.0;  // 2^53
  if (layout.rowId < 0 || row[layout.rowId].IsNull()) return 0;
  const double id = row[layout.rowId].ToDouble();
  if (id != std::trunc(id) || std::fabs(id) > kLargestExact) return 0;
  return static_cast<int64_t>(id);
}

// The period figures of one member of a family, each looked up on its first
// use (so a missing one fails where it is first needed) and kept for the
// periods of a year.
class MemberPeriods {
 public:
  MemberPeriods(const std::shared_ptr<clsFactData>& record, const char* what)
      : record_(record), what_(what) {}

  const clsFactDataPeriodValue::Figures& operator()(int period) {
    if (period < 1 || period >= static_cast<int>(kept_.size())) {
      return FiguresOf(record_, period, what_);
    }
    const clsFactDataPeriodValue::Figures*& kept = kept_[static_cast<size_t>(period)];
    if (!kept) kept = &FiguresOf(record_, period, what_);
    return *kept;
  }

  // Holds `figures` as the period's, looked up first as a read looks it up.
  // A changed actual may move the record's figures: the kept ones are
  // looked up again.
  void Put(int period, const clsFactDataPeriodValue::Figures& figures) {
    (*this)(period);
    record_->PutFigures(static_cast<int16_t>(period), figures);
    kept_.fill(nullptr);
  }

 private:
  const std::shared_ptr<clsFactData>& record_;
  const char* what_;
  std::array<const clsFactDataPeriodValue::Figures*, 13> kept_{};
};

// One row of a lookup's result, read by position.
struct Row {
  const Variant* cells;
  const FactRowLayout& layout;
};

// The budget of the row's design layout in column Expr`n` (Null gives 0).
double DesignBudget(const Row& row, int n) {
  return modGlobal::NullToDbl(row.cells[row.layout.budget[n - 1]]);
}

void SetBudget(const std::shared_ptr<clsFactData>& record, int period, double budget) {
  clsFactDataPeriodValue::Figures figures = FiguresOf(record, period, "converted");
  figures.BudgetValue(budget);
  record->PutFigures(static_cast<int16_t>(period), figures);
}

// Shares `total` over periods first .. first + n - 1: evenly, or each period
// getting what the actual values of the earlier periods of the span left,
// shared over the periods that remain.
void Split(const std::shared_ptr<clsFactData>& record, double total, int first, int n,
           int16_t splitRule) {
  double left = total;
  for (int j = 0; j < n; ++j) {
    if (splitRule == kEvenSplit) {
      SetBudget(record, first + j, total / n);
      continue;
    }
    if (j > 0) left -= FiguresOf(record, first + j - 1, "converted").factValue;
    SetBudget(record, first + j, left / (n - j));
  }
}

// A yearly record: the period amount sums the design's periods, each partial
// sum written as the year's budget grows.
void ConvertToYear(const Row& row, const std::shared_ptr<clsFactData>& record,
                   const std::string& design, const std::string& kind) {
  if (IsYearlyDesign(design)) {
    SetBudget(record, 1, DesignBudget(row, 1));
  } else if (design == "1") {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") {
      SetBudget(record, 1,
                DesignBudget(row, 1) + DesignBudget(row, 4) + DesignBudget(row, 7) +
                    DesignBudget(row, 10));
    }
  } else if (design == "0") {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") {
      for (int m = 1; m <= 12; ++m) {
        SetBudget(record, 1, FiguresOf(record, 1, "converted").budgetValue + DesignBudget(row, m));
      }
    }
  }
}

void ConvertToQuarters(const Row& row, const std::shared_ptr<clsFactData>& record,
                       const std::string& design, const std::string& kind, int16_t splitRule) {
  if (IsYearlyDesign(design)) {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") Split(record, DesignBudget(row, 1), 1, 4, splitRule);
  } else if (design == "1") {
    for (int q = 1; q <= 4; ++q) SetBudget(record, q, DesignBudget(row, 3 * q - 2));
  } else if (design == "0") {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") {
      for (int q = 1; q <= 4; ++q) {
        SetBudget(
            record, q,
            DesignBudget(row, 3 * q - 2) + DesignBudget(row, 3 * q - 1) + DesignBudget(row, 3 * q));
      }
    }
  }
}

// A monthly record: a quarter's budget is split over its own months only.
void ConvertToMonths(const Row& row, const std::shared_ptr<clsFactData>& record,
                     const std::string& design, const std::string& kind, int16_t splitRule) {
  if (IsYearlyDesign(design)) {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") Split(record, DesignBudget(row, 1), 1, 12, splitRule);
  } else if (design == "1") {
    if (kind == "1") SetBudget(record, 1, DesignBudget(row, 1));
    if (kind == "2") {
      for (int q = 1; q <= 4; ++q)
        Split(record, DesignBudget(row, 3 * q - 2), 3 * q - 2, 3, splitRule);
    }
  } else if (design == "0") {
    int count = record->PeriodCount();
    for (int p = 1; p <= count; ++p) SetBudget(record, p, DesignBudget(row, p));
  }
}

// Converts the row's budget from the lookup's design layout into the
// record's own layout. An opening balance gets only its first period unless
// the layouts agree: the preset formula derives the rest.
void ConvertBudget(const Row& row, const std::shared_ptr<clsFactData>& record,
                   const std::string& design, int16_t splitRule) {
  const std::string kind = KindOf(record->TargetCode());
  if (IsYearly(record->PeriodType())) ConvertToYear(row, record, design, kind);
  if (record->PeriodType() == 1) ConvertToQuarters(row, record, design, kind, splitRule);
  if (record->PeriodType() == 0) ConvertToMonths(row, record, design, kind, splitRule);
}

// The component a drill-down goes to, and its member for the list behind a
// figure.
struct DrillDownRoute {
  const char* progId;
  const char* billDetailMember;
};

DrillDownRoute RouteOf(const std::string& sSysID) {
  const std::string sysID = text::UCase(sSysID);
  if (sysID == "GL") return {"Z7ARUdur.clsBook", "GetBook"};
  if (sysID == "NE") return {"W7NECtrl.clsCtrl", "GetVouchList"};
  if (sysID == "ST") return {"W7STCtrl.clsCtrl", "GetOverVoucherList"};
  return {"W7APCtrl.clsCtrl", "GetVouchList"};
}

std::string CallDrillDown(const char* progId, const char* member, const std::string& strXml) {
  ObjectPtr component = CreateObject(progId);
  std::vector<Variant> args{Variant(strXml)};
  return component->Invoke(member, args).ToString();
}

}  // namespace

bool clsFactDatas::Init(const std::shared_ptr<ado::Connection>& objCn,
                        const std::shared_ptr<clsOption>& objOption,
                        const std::string& ctrlAccountID, const std::string& sBudgetDataBaseName) {
  try {
    Loading& loading = OwnLoading();
    loading.cnn = objCn;
    loading.budgetDataBaseName = sBudgetDataBaseName;
    modGlobal::RequireDatabaseName(sBudgetDataBaseName);
    if (!objOption) RaisePlatform(errnum::kObjectNotSet, "no control option");
    loading.ctrlAccountID = ctrlAccountID;
    return true;
  } catch (...) {
    ResourceError::Raise(kInitFailed, ResourceError::Current());
  }
}

std::shared_ptr<clsFactData> clsFactDatas::NewItem(const std::string& /*strXml*/) {
  return nullptr;
}

bool clsFactDatas::Update() {
  try {
    std::vector<std::shared_ptr<clsFactData>> marked;
    for (const auto& record : items_.Items()) {
      if (record->IsUpdate()) marked.push_back(record);
    }
    WriteBatches(marked);
    MarkWritten(std::move(marked));
    return true;
  } catch (...) {
    ResourceError::Raise(kUpdateFailed, ResourceError::Current());
  }
}

void clsFactDatas::ShrinkToFit() { items_.ShrinkToFit(); }

Variant clsFactDatas::Add(const std::shared_ptr<clsFactData>& obj) {
  if (!obj) ResourceError::RaiseBusiness(kNoBudget);
  items_.Put(obj->SharedPKID(), obj);
  return Variant();
}

std::string clsFactDatas::GetFactDataKey(const std::shared_ptr<clsFactData>& obj,
                                         const std::string& sTargetCode) const {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data record");
  std::string key;
  key.reserve(64);
  AppendKeyField(key, obj->itemCode());
  AppendKeyField(key, sTargetCode);
  AppendCaliberKeyPart(key, *obj);
  return key;
}

void clsFactDatas::AppendCaliberKeyPart(std::string& key, const clsFactData& obj) {
  for (const std::string* field : {&obj.CaliberKey1(), &obj.caliberCode1(), &obj.CaliberKey2(),
                                   &obj.caliberCode2(), &obj.CaliberKey3(), &obj.caliberCode3()}) {
    AppendKeyField(key, *field);
  }
}

std::shared_ptr<clsFactData> clsFactDatas::Find(const std::shared_ptr<clsFactData>& obj) {
  return FindLettingGo(obj, nullptr);
}

bool clsFactDatas::FindInPlace(std::shared_ptr<clsFactData>& obj) {
  std::shared_ptr<clsFactData> found = FindLettingGo(obj, obj.get());
  if (!found) return false;
  obj = std::move(found);
  return true;
}

std::shared_ptr<clsFactData> clsFactDatas::FindLettingGo(const std::shared_ptr<clsFactData>& obj,
                                                         const clsFactData* letGo) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data probe");
  std::string key = GetFactDataKey(obj, obj->TargetCode());
  if (obj->IsFinded()) {
    std::shared_ptr<clsFactData> held = items_.ByKey(key);
    if (held) return held;
  }
  return LoadWithBudget(obj, key, letGo);
}

int32_t clsFactDatas::Count() const { return items_.Count(); }

std::shared_ptr<clsFactData> clsFactDatas::Item(const Variant& Index) const {
  try {
    return items_.Item(Index);
  } catch (...) {
    ResourceError::Raise(kItemFailed, ResourceError::Current());
  }
}

bool clsFactDatas::Exits(const std::shared_ptr<clsFactData>& obj) const {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data record");
  return items_.Exists(GetFactDataKey(obj, obj->TargetCode()));
}

std::string clsFactDatas::ShowFactBillDetail(const std::string& SysID, const std::string& strXml) {
  DrillDownRoute route = RouteOf(SysID);
  return CallDrillDown(route.progId, route.billDetailMember, strXml);
}

std::string clsFactDatas::ShowFactVoucherHtml(const std::string& SysID, const std::string& strXml) {
  return CallDrillDown(RouteOf(SysID).progId, "GetVouch", strXml);
}

Variant clsFactDatas::RemoveAll() {
  items_.RemoveAll();
  return Variant();
}

void clsFactDatas::FindControlFactDatas(const std::shared_ptr<clsFactData>& obj) {
  try {
    const DocumentFactRows::Rows rows = LookupRows("..BG_GetCtrlFactDatas '", obj, false);
    // The rows mostly hold the probe's own item and calibers: the first
    // record shares them rather than copying them.
    std::shared_ptr<clsFactData> previous = obj;
    for (size_t position : rows.positions) {
      previous = AddItemByRow(rows.set->values.data() + position * rows.set->Width(), *rows.layout,
                              previous.get(), nullptr);
    }
  } catch (...) {
    ResourceError::Raise(kLoadFailed, ResourceError::Current());
  }
}

void clsFactDatas::PlanDocumentRows(const std::vector<DocumentFactRows::Probe>& probes) {
  try {
    auto rows = std::make_shared<DocumentFactRows>();
    rows->Plan(BudgetDataBaseName(), probes);
    Loading& loading = OwnLoading();
    loading.documentRows = rows;
    loading.documentSplitRules.clear();
  } catch (...) {
    ResourceError::Raise(kLoadFailed, ResourceError::Current());
  }
}

void clsFactDatas::DropDocumentRows() {
  if (!loading_) return;
  loading_->documentRows = nullptr;
  loading_->documentSplitRules.clear();
}

DocumentFactRows::Rows clsFactDatas::LookupRows(const char* procedure,
                                                const std::shared_ptr<clsFactData>& obj,
                                                bool withBudget) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data probe");
  DocumentFactRows::Rows rows;
  DocumentFactRows* documentRows = DocumentRows();
  if (documentRows) {
    DocumentFactRows::Probe probe{obj->itemCode(),
                                  TargetGroupOf(obj->TargetCode()),
                                  {obj->CaliberKey1(), obj->CaliberKey2(), obj->CaliberKey3()},
                                  {obj->caliberCode1(), obj->caliberCode2(), obj->caliberCode3()}};
    const bool held = withBudget ? documentRows->BudgetRows(probe, rows)
                                 : documentRows->ControlRows(*GetCnn(), probe, rows);
    if (held) return rows;
  }
  auto set = std::make_shared<ado::RowSet>(GetCnn()->ExecuteRows(ProcedureCall(procedure, obj)));
  // What reading a result that has no columns gives.
  if (!set->hasColumns) ado::RaiseAdo(ado::adErrObjectClosed, "ADODB.Recordset");
  rows.set = set;
  for (size_t r = 0; r < set->RowCount(); ++r) rows.positions.push_back(r);
  if (!rows.positions.empty()) {
    rows.layout = std::make_shared<const FactRowLayout>(*set, withBudget);
  }
  return rows;
}

bool clsFactDatas::ApplyPresetFormula(const std::shared_ptr<clsFactData>& obj,
                                      clsFactDatas& factDatas) {
  try {
    if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data record");
    const std::string& targetCode = obj->TargetCode();
    if (KindOf(targetCode) == "5") return true;
    // The family's keys differ only in the kind character of the target code:
    // one key, that character put in for each member.
    std::string key;
    key.reserve(64);
    AppendKeyField(key, obj->itemCode());
    AppendKeyField(key, text::Left(targetCode, 2));
    const size_t kindAt = key.size();
    key += '1';
    AppendEscaped(key, text::Mid(targetCode, 4));
    AppendCaliberKeyPart(key, *obj);
    auto sibling = [&](char kind) {
      key[kindAt] = kind;
      return factDatas.items_.ByKey(key);
    };
    std::shared_ptr<clsFactData> opening = sibling('1');
    std::shared_ptr<clsFactData> amount = sibling('2');
    std::shared_ptr<clsFactData> cumulative = sibling('3');
    std::shared_ptr<clsFactData> closing = sibling('4');
    const int16_t n = Variant(obj->PeriodCount()).ToInteger();
    MemberPeriods O(opening, "opening");
    MemberPeriods P(amount, "period");
    MemberPeriods U(cumulative, "cumulative");
    MemberPeriods C(closing, "closing");
    // Each member's figures are looked up in the order the formula reads
    // them, so a missing member fails as it always did.
    for (int i = 1; i <= n; ++i) {
      // Taken as they stand: the closing figures were just set, so they are
      // already as a setter leaves them.
      if (i != 1) O.Put(i, C(i - 1));
      clsFactDataPeriodValue::Figures closed = C(i);
      closed.FactValue(P(i).factValue + O(i).factValue);
      closed.BudgetValue(P(i).budgetValue + O(i).budgetValue);
      C.Put(i, closed);
      // The running total adds the periods in the same order as summing them afresh, so it
      // gives the same values.
      const double factBefore = i == 1 ? 0 : U(i - 1).factValue;
      const double budgetBefore = i == 1 ? 0 : U(i - 1).budgetValue;
      clsFactDataPeriodValue::Figures total = U(i);
      total.FactValue(P(i).factValue + factBefore);
      total.BudgetValue(P(i).budgetValue + budgetBefore);
      U.Put(i, total);
    }
    opening->IsUpdate(true);
    closing->IsUpdate(true);
    cumulative->IsUpdate(true);
    return true;
  } catch (...) {
    Error cause = ResourceError::Current();
    ResourceError::RaiseBusiness(
        modGlobal::GetResString(kPresetFormulaFailed) + ":" + cause.description(), cause.source());
  }
}

std::string clsFactDatas::ProcedureCall(const std::string& procedure,
                                        const std::shared_ptr<clsFactData>& obj) const {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no fact-data probe");
  // Checked again here: a failed Init leaves the name in place.
  modGlobal::RequireDatabaseName(BudgetDataBaseName());
  return "exec " + BudgetDataBaseName() + procedure + SqlText::Escape(obj->itemCode()) + "','" +
         SqlText::Escape(TargetGroupOf(obj->TargetCode())) + "','" +
         SqlText::Escape(obj->CaliberKey1()) + "','" + SqlText::Escape(obj->caliberCode1()) +
         "','" + SqlText::Escape(obj->CaliberKey2()) + "','" +
         SqlText::Escape(obj->caliberCode2()) + "','" + SqlText::Escape(obj->CaliberKey3()) +
         "','" + SqlText::Escape(obj->caliberCode3()) + "'";
}

int16_t clsFactDatas::SplitRule(const std::shared_ptr<clsFactData>& obj) {
  std::string group = TargetGroupOf(obj->TargetCode());
  const std::string key = obj->itemCode() + "'" + group;
  if (DocumentRows()) {
    auto found = loading_->documentSplitRules.find(key);
    if (found != loading_->documentSplitRules.end()) return found->second;
  }
  std::shared_ptr<clsRules> rules = GetRules();
  rules->SetClsRules(obj->itemCode());
  std::shared_ptr<clsRule> rule = rules->Item(Variant(key));
  if (!rule) {
    RaisePlatform(errnum::kObjectNotSet,
                  "no control rule of item " + obj->itemCode() + " for target group " + group);
  }
  if (DocumentRows()) {
    loading_->documentSplitRules.emplace(key, rule->AverageFunction());
    KeepSplitRules(*rules, loading_->documentSplitRules);
  }
  return rule->AverageFunction();
}

std::shared_ptr<clsFactData> clsFactDatas::LoadWithBudget(const std::shared_ptr<clsFactData>& obj,
                                                          const std::string& key,
                                                          const clsFactData* letGo) {
  DocumentFactRows::Rows rows;
  std::string design = "0";
  int16_t splitRule = 0;
  std::shared_ptr<clsFactData> record;
  auto cells = [&](size_t i) {
    return rows.set->values.data() + rows.positions[i] * rows.set->Width();
  };
  try {
    rows = LookupRows("..BG_GetYSKZSJS2 '", obj, true);
    splitRule = SplitRule(obj);
    if (rows.positions.empty()) return nullptr;
    const FactRowLayout& layout = *rows.layout;
    // One design period for the whole lookup: the last one a row names.
    for (size_t i = 0; i < rows.positions.size(); ++i) {
      const Variant& rowDesign = cells(i)[layout.design];
      if (rowDesign.IsNull()) continue;
      std::string text = rowDesign.ToString();
      if (!text.empty()) design = std::move(text);
    }
    record = AddItemByRow(cells(0), layout, nullptr, letGo);
  } catch (...) {
    ResourceError::Raise(kLoadFailed, ResourceError::Current());
  }
  try {
    for (size_t i = 0;;) {
      ConvertBudget(Row{cells(i), *rows.layout}, record, design, splitRule);
      record->IsFinded(true);
      if (++i == rows.positions.size()) break;
      record = AddItemByRow(cells(i), *rows.layout, record.get(), letGo);
    }
    std::shared_ptr<clsFactData> result = items_.ByKey(key);
    if (result) ApplyPresetFormula(result, *this);
    return result;
  } catch (...) {
    ResourceError::Raise(kConvertFailed, ResourceError::Current());
  }
}

clsFactDatas::UpdateForm clsFactDatas::FormOfUpdates() const {
  // The server is sent the text of every column it has always been sent.
  const ado::Connection* cnn = Connection();
  return cnn && cnn->PreparesBatchShapes() ? UpdateForm::ChangedColumns : UpdateForm::EveryColumn;
}

void clsFactDatas::WriteBatches(const std::vector<std::shared_ptr<clsFactData>>& records) {
  const UpdateForm form = FormOfUpdates();
  size_t next = 0;
  std::vector<std::shared_ptr<clsFactData>> written;
  ado::StatementBatch batch = NextBatch(records, form, next, written);
  if (batch.Empty()) return;
  std::vector<std::shared_ptr<clsFactData>> laterWritten;
  ado::StatementBatch later = NextBatch(records, form, next, laterWritten);
  if (later.Empty()) {
    ExecuteBatch(batch, written);
    return;
  }
  modGlobal::RunInTransaction(*GetCnn(), [&] {
    ExecuteBatch(batch, written);
    while (!later.Empty()) {
      ExecuteBatch(later, laterWritten);
      laterWritten.clear();
      later = NextBatch(records, form, next, laterWritten);
    }
  });
}

ado::StatementBatch clsFactDatas::NextBatch(
    const std::vector<std::shared_ptr<clsFactData>>& records, UpdateForm form, size_t& next,
    std::vector<std::shared_ptr<clsFactData>>& written) const {
  ado::StatementBatch batch;
  while (batch.Empty() && next < records.size()) {
    const size_t count = std::min(kRecordsPerBatch, records.size() - next);
    batch = UpdateBatch(std::span(records).subspan(next, count), form, written);
    next += count;
  }
  return batch;
}

ado::StatementBatch clsFactDatas::UpdateBatch(
    std::span<const std::shared_ptr<clsFactData>> records, UpdateForm form,
    std::vector<std::shared_ptr<clsFactData>>& written) const {
  ado::StatementBatch batch;
  for (const auto& record : records) {
    if (AddUpdateStatement(record, batch, form)) written.push_back(record);
  }
  return batch;
}

bool clsFactDatas::AddUpdateStatement(const std::shared_ptr<clsFactData>& record,
                                      ado::StatementBatch& batch, UpdateForm form,
                                      bool byKey) const {
  const std::vector<int>& columns = LayoutColumns(record->PeriodType());
  const bool byRowId = !byKey && record->RowId() != 0;
  std::array<PeriodWrite, 12> writes;
  bool changed = false;
  for (size_t i = 0; i < columns.size(); ++i) {
    const int period = static_cast<int>(i) + 1;
    const clsFactDataPeriodValues::Written written =
        record->WrittenOf(static_cast<int16_t>(period));
    if (!written.figures) RaiseNoPeriod(*record, period, "changed");
    changed = PeriodAmounts(*record, written, period, writes[i]) || changed;
  }
  // Nothing changed (or a layout without value columns): no statement.
  if (!changed) return false;
  modGlobal::RequireDatabaseName(BudgetDataBaseName());
  UpdateColumns assigned;
  std::vector<Variant> values = form == UpdateForm::ChangedColumns
                                    ? ChangedValues(writes, columns.size(), assigned)
                                    : EveryColumnValues(writes, columns.size());
  for (const std::string* code :
       {&record->itemCode(), &record->TargetCode(), &record->CaliberKey1(), &record->CaliberKey2(),
        &record->CaliberKey3(), &record->caliberCode1(), &record->caliberCode2(),
        &record->caliberCode3()}) {
    values.emplace_back(*code);
  }
  if (byRowId) values.emplace_back(static_cast<double>(record->RowId()));
  batch.Add(UpdateShape(BudgetDataBaseName(), record->PeriodType(), byRowId, assigned),
            std::move(values));
  return true;
}

void clsFactDatas::MarkWritten(std::vector<std::shared_ptr<clsFactData>> records) {
  // What each period held as stored before the write, record after record;
  // `periods` gives how many of them are each record's.
  std::vector<std::optional<double>> stored;
  std::vector<uint8_t> periods;
  stored.reserve(12 * records.size());
  periods.reserve(records.size());
  for (const auto& record : records) {
    const size_t count = LayoutColumns(record->PeriodType()).size();
    for (size_t period = 1; period <= count; ++period) {
      std::optional<double> before;
      if (!record->TakeFactAsStored(static_cast<int16_t>(period), before)) {
        RaiseNoPeriod(*record, static_cast<int>(period), "written");
      }
      stored.push_back(before);
    }
    periods.push_back(static_cast<uint8_t>(count));
    record->IsUpdate(false);
  }
  ado::Connection* cnn = Connection();
  if (records.empty() || !cnn) return;
  // Rolled back after all (by the caller, or with what the caller wrote after
  // it): nothing was written, and the next write-back writes it all again.
  cnn->AtRollback(
      [records = std::move(records), stored = std::move(stored), periods = std::move(periods)] {
        size_t next = 0;
        for (size_t i = 0; i < records.size(); ++i) {
          for (int16_t period = 1; period <= periods[i]; ++period, ++next) {
            records[i]->StoredValueOf(period, stored[next]);
          }
          records[i]->IsUpdate(true);
        }
      });
}

void clsFactDatas::ExecuteBatch(const ado::StatementBatch& batch,
                                const std::vector<std::shared_ptr<clsFactData>>& written) {
  const std::shared_ptr<ado::Connection>& cnn = GetCnn();
  // Checked as part of the batch, so a record that missed its row leaves
  // nothing of it.
  auto write = [&] {
    cnn->ExecuteBatch(batch, [&](const std::vector<int64_t>& counts) {
      RequireOneRowEach(WriteMissedByKey(counts, written), written);
    });
  };
  // Inside a caller's transaction the caller commits or rolls back.
  if (cnn->InTransaction()) {
    write();
    return;
  }
  modGlobal::RunInTransaction(*cnn, write);
}

std::vector<int64_t> clsFactDatas::WriteMissedByKey(
    std::vector<int64_t> counts, const std::vector<std::shared_ptr<clsFactData>>& written) {
  ado::StatementBatch byKey;
  std::vector<size_t> missed;
  for (size_t i = 0; i < written.size() && i < counts.size(); ++i) {
    if (counts[i] != 0 || written[i]->RowId() == 0) continue;
    AddUpdateStatement(written[i], byKey, FormOfUpdates(), true);
    missed.push_back(i);
  }
  if (missed.empty()) return counts;
  // Inside the batch, so what it writes stays or goes with the batch.
  const std::vector<int64_t> again = GetCnn()->ExecuteBatch(byKey, nullptr);
  for (size_t k = 0; k < missed.size(); ++k) counts[missed[k]] = k < again.size() ? again[k] : -1;
  return counts;
}

void clsFactDatas::RequireOneRowEach(const std::vector<int64_t>& counts,
                                     const std::vector<std::shared_ptr<clsFactData>>& written) {
  for (size_t i = 0; i < written.size(); ++i) {
    const int64_t count = i < counts.size() ? counts[i] : -1;
    if (count == 1) continue;
    const clsFactData& record = *written[i];
    const std::string what = "item " + record.itemCode() + ", target " + record.TargetCode() +
                             " and calibers " + CaliberText(record);
    if (count == 0) {
      ResourceError::RaiseBusiness("bg_ctrlfactdatas holds no row of " + what +
                                   " (deleted, or its codes changed, since it was read): "
                                   "nothing was posted");
    }
    const std::string rows = count < 0 ? "an unknown number of" : std::to_string(count);
    ResourceError::RaiseBusiness("the write of " + what + " changed " + rows +
                                 " rows of bg_ctrlfactdatas where one must be: nothing was posted");
  }
}

std::shared_ptr<clsFactData> clsFactDatas::AddItemByRow(const Variant* row,
                                                        const FactRowLayout& layout,
                                                        const clsFactData* previous,
                                                        const clsFactData* letGo) {
  try {
    // Everything is read from the row before any record changes, so a row
    // that cannot be read leaves the held records as they were.
    // The texts are read where the row holds them; only other values are
    // converted, into `converted`.
    std::string converted[8];
    const std::string& item = CellText(row[layout.item], converted[0]);
    const std::string& target = CellText(row[layout.target], converted[1]);
    const std::string* keys[3];
    const std::string* codes[3];
    for (int n = 0; n < 3; ++n) keys[n] = &CellText(row[layout.key[n]], converted[2 + n]);
    for (int n = 0; n < 3; ++n) codes[n] = &CellText(row[layout.code[n]], converted[5 + n]);
    const int16_t periodType = row[layout.period].ToInteger();
    const int64_t rowId = RowIdOf(row, layout);
    const std::vector<int>& columns = LayoutColumns(periodType);
    // A layout has twelve periods at most; period p is periods[p - 1].
    std::array<clsFactDataPeriodValue::Figures, 12> periods;
    for (size_t i = 0; i < columns.size(); ++i) {
      periods[i].FactValue(modGlobal::NullToDbl(row[layout.fact[columns[i] - 1]]));
    }
    std::string key;
    key.reserve(64);
    AppendKeyField(key, item);
    AppendKeyField(key, target);
    for (int n = 0; n < 3; ++n) {
      AppendKeyField(key, *keys[n]);
      AppendKeyField(key, *codes[n]);
    }

    // Whether `other` holds the row's item and calibers (a record's own may
    // have been changed since it was put under its key).
    auto sameCodes = [&](const clsFactData& other) {
      return other.itemCode() == item && other.CaliberKey1() == *keys[0] &&
             other.CaliberKey2() == *keys[1] && other.CaliberKey3() == *keys[2] &&
             other.caliberCode1() == *codes[0] && other.caliberCode2() == *codes[1] &&
             other.caliberCode3() == *codes[2];
    };
    // A record held by this collection alone (and `held` here), or besides by
    // a caller that lets go of it, cannot be told from a new one by anybody:
    // it is loaded again in place rather than built anew, as a budget lookup
    // does for the records the actual lookup built. One still as its row
    // built it, which the row would build again as it stands, is taken as it
    // is.
    std::shared_ptr<clsFactData> held = items_.ByKey(key);
    const long holders = held && held.get() == letGo ? 3 : 2;
    const bool reload =
        held && held.use_count() == holders && held->TargetCode() == target && sameCodes(*held);
    if (reload && held->SharedPKID().Text() == key &&
        held->HoldsAsBuilt(periodType, rowId, periods.data(), columns.size())) {
      return held;
    }
    std::shared_ptr<clsFactData> record = reload ? held : std::make_shared<clsFactData>();
    if (reload) {
      record->Reload();
    } else {
      record->TargetCode(target);
      if (held && sameCodes(*held)) {
        record->CodesOf(*held);
      } else if (previous && sameCodes(*previous)) {
        record->CodesOf(*previous);
      } else {
        record->itemCode(item);
        record->CaliberKey1(*keys[0]);
        record->CaliberKey2(*keys[1]);
        record->CaliberKey3(*keys[2]);
        record->caliberCode1(*codes[0]);
        record->caliberCode2(*codes[1]);
        record->caliberCode3(*codes[2]);
      }
    }
    record->PeriodType(periodType);
    record->RowId(rowId);
    // A record loaded again in place keeps the key text it is held under.
    if (record->SharedPKID().Text() != key) record->SharedPKID(KeyText(key));
    record->LoadPeriods(periods.data(), columns.size());
    if (!reload) items_.Put(record->SharedPKID(), record);
    record->MarkAsBuilt();
    return record;
  } catch (...) {
    ResourceError::Raise(kAddFailed, ResourceError::Current());
  }
}

std::shared_ptr<clsRules> clsFactDatas::GetRules() {
  Loading& loading = OwnLoading();
  if (!loading.rules) {
    loading.rules = std::make_shared<clsRules>();
    loading.rules->Init(loading.cnn, loading.ctrlAccountID, loading.budgetDataBaseName);
  }
  return loading.rules;
}

clsFactDatas::Loading& clsFactDatas::OwnLoading() {
  if (!loading_) loading_ = std::make_unique<Loading>();
  return *loading_;
}

DocumentFactRows* clsFactDatas::DocumentRows() const {
  return loading_ ? loading_->documentRows.get() : nullptr;
}

const std::shared_ptr<ado::Connection>& clsFactDatas::GetCnn() const {
  if (!Connection()) RaisePlatform(errnum::kObjectNotSet, "the fact data have no connection");
  return loading_->cnn;
}

ado::Connection* clsFactDatas::Connection() const {
  return loading_ ? loading_->cnn.get() : nullptr;
}

const std::string& clsFactDatas::BudgetDataBaseName() const {
  static const std::string kNone;
  return loading_ ? loading_->budgetDataBaseName : kNone;
}

}  // namespace corvane
