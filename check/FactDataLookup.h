#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "documents/clsFactDataPeriodValue.h"

namespace corvane {

class clsFactData;
class clsFactDatas;

// Reads of the fact records a check posts into and compares against. A record
// or period that is not there is a fault of the budget data (a family member
// never stored, a layout shorter than the period asked), so each read raises
// business error 9999 with message 1099 naming the record instead of handing
// back no object.
namespace FactDataLookup {

// The target code of `targetCode`'s family member of `kind` ("1" opening,
// "2" period amount, "3" cumulative, "4" closing balance): the kind put in
// as third character.
std::string FamilyCode(const std::string& targetCode, const std::string& kind);

// The record `factDatas` holds for `record`'s item and calibers with
// `targetCode`.
std::shared_ptr<clsFactData> Sibling(const clsFactDatas& factDatas,
                                     const std::shared_ptr<clsFactData>& record,
                                     const std::string& targetCode);

// Sibling when the caller has built the key already: `key` is
// factDatas.GetFactDataKey(record, targetCode).
std::shared_ptr<clsFactData> SiblingByKey(const clsFactDatas& factDatas, const clsFactData& record,
                                          const std::string& targetCode, const std::string& key);

// The value of period number `period` of `record`.
std::shared_ptr<clsFactDataPeriodValue> PeriodValue(clsFactData& record, int32_t period);

// The figures of period number `period` of `record`, as PeriodValue gives them
// but without making the period's object: a check reads many periods of many
// records and keeps none of them. A change goes back through
// clsFactData::PutFigures.
const clsFactDataPeriodValue::Figures& PeriodFigures(const clsFactData& record, int32_t period);

}  // namespace FactDataLookup

}  // namespace corvane
