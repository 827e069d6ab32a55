/*
 * Lookups of fact records and their period values that raise a business error instead of returning
 * null. Each miss builds a text naming the record as item(target;key=code...), with the period in
 * brackets when one was asked, and puts it in place of #detail# in resource message 1099. Sibling
 * builds the key through clsFactDatas and then hands off to SiblingByKey. PeriodFigures reads a
 * period's figures in place, without creating a period object.
 */
#include "check/FactDataLookup.h"

#include <cstdint>

#include "core/ResourceError.h"
#include "core/modGlobal.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace corvane::FactDataLookup {

namespace {

constexpr int16_t kFactDataNotFound = 1099;

// "item(target;key=code;...)": what the message names as the missing record.
std::string RecordText(const clsFactData& record, const std::string& targetCode) {
  // Only calibers with a non-empty key are listed. Item I1, target 01200001 and only CaliberKey1
  // Organ with code 001 give I1(01200001;Organ=001). A record without calibers gives I1(01200001).
  std::string text = record.itemCode() + "(" + targetCode;
  const std::string keys[3] = {record.CaliberKey1(), record.CaliberKey2(), record.CaliberKey3()};
  const std::string codes[3] = {record.caliberCode1(), record.caliberCode2(),
                                record.caliberCode3()};
  for (int n = 0; n < 3; ++n) {
    if (!keys[n].empty()) text += ";" + keys[n] + "=" + codes[n];
  }
  return text + ")";
}

[[noreturn]] void RaiseNotFound(const std::string& detail) {
  ResourceError::RaiseBusiness(
      text::Replace(modGlobal::GetResString(kFactDataNotFound), "#detail#", detail));
}

[[noreturn]] void RaisePeriodNotFound(const clsFactData& record, int32_t period) {
  RaiseNotFound(RecordText(record, record.TargetCode()) + "[" + std::to_string(period) + "]");
}

}  // namespace

std::string FamilyCode(const std::string& targetCode, const std::string& kind) {
  // Two leading characters, then the kind, then the last five characters: 01200001 with kind 4
  // gives 01 + 4 + 00001 = 01400001.
  return text::Left(targetCode, 2) + kind + text::Right(targetCode, 5);
}

std::shared_ptr<clsFactData> Sibling(const clsFactDatas& factDatas,
                                     const std::shared_ptr<clsFactData>& record,
                                     const std::string& targetCode) {
  return SiblingByKey(factDatas, *record, targetCode, factDatas.GetFactDataKey(record, targetCode));
}

std::shared_ptr<clsFactData> SiblingByKey(const clsFactDatas& factDatas, const clsFactData& record,
                                          const std::string& targetCode, const std::string& key) {
  std::shared_ptr<clsFactData> sibling = factDatas.Item(Variant(key));
  // The detail names `record`'s item and calibers together with the target code that was sought,
  // not `record`'s own target.
  if (!sibling) RaiseNotFound(RecordText(record, targetCode));
  return sibling;
}

std::shared_ptr<clsFactDataPeriodValue> PeriodValue(clsFactData& record, int32_t period) {
  std::shared_ptr<clsFactDataPeriodValue> value = record.PeriodValues()->Item(Variant(period));
  if (!value) RaisePeriodNotFound(record, period);
  return value;
}

const clsFactDataPeriodValue::Figures& PeriodFigures(const clsFactData& record, int32_t period) {
  // Periods are 16-bit numbers: one outside their range is held by no record.
  const clsFactDataPeriodValue::Figures* figures =
      period < INT16_MIN || period > INT16_MAX ? nullptr
                                               : record.ReadFiguresOf(static_cast<int16_t>(period));
  if (!figures) RaisePeriodNotFound(record, period);
  return *figures;
}

}  // namespace corvane::FactDataLookup
