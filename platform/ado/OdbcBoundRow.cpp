#include "platform/ado/OdbcBoundRow.h"

#include <charconv>
#include <cstring>
#include <string>

#include "platform/ado/AdoConstants.h"

namespace corvane::ado {

namespace {

// Room for the driver's text of a double (15 significant digits, sign, point, exponent).
constexpr size_t kNumberTextSize = 64;
// Room for a text value; a longer one is read in parts by the caller.
constexpr size_t kTextSize = 256;

bool IsWhole(int32_t type) {
  return type == adBoolean || type == adInteger || type == adSmallInt ||
         type == adUnsignedTinyInt || type == adBigInt;
}

bool IsFraction(int32_t type) {
  return type == adDouble || type == adCurrency || type == adNumeric;
}

// The C type a column of `type` is bound for, and its room.
SQLSMALLINT CType(int32_t type, size_t& size) {
  if (IsWhole(type)) {
    size = sizeof(int64_t);
    return SQL_C_SBIGINT;
  }
  if (type == adDBTimeStamp) {
    size = sizeof(SQL_TIMESTAMP_STRUCT);
    return SQL_C_TYPE_TIMESTAMP;
  }
  size = IsFraction(type) ? kNumberTextSize : kTextSize;
  return SQL_C_CHAR;
}

}  // namespace

OdbcBoundRow::OdbcBoundRow(SQLHSTMT statement, const std::vector<int32_t>& types)
    : statement_(statement), cells_(types.size()), indicators_(types.size()) {
  std::vector<SQLSMALLINT> cTypes(types.size());
  size_t end = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    Cell& cell = cells_[i];
    cell.type = types[i];
    cTypes[i] = CType(cell.type, cell.size);
    cell.offset = end;
    // Every buffer starts on an 8-byte boundary, as the numbers and timestamps need.
    end += (cell.size + 7) / 8 * 8;
  }
  storage_.resize(end);
  for (size_t i = 0; i < cells_.size(); ++i) {
    SQLBindCol(statement_, static_cast<SQLUSMALLINT>(i + 1), cTypes[i],
               storage_.data() + cells_[i].offset, static_cast<SQLLEN>(cells_[i].size),
               &indicators_[i]);
  }
}

OdbcBoundRow::~OdbcBoundRow() { SQLFreeStmt(statement_, SQL_UNBIND); }

bool OdbcBoundRow::Value(size_t column, Variant& value) const {
  const Cell& cell = cells_[column];
  const SQLLEN indicator = indicators_[column];
  if (indicator == SQL_NULL_DATA) {
    value = Variant::Null();
    return true;
  }
  if (IsWhole(cell.type)) {
    int64_t whole = 0;
    std::memcpy(&whole, Buffer(cell), sizeof whole);
    value = cell.type == adBoolean ? Variant(whole != 0) : Variant::FromInt64(whole);
    return true;
  }
  if (cell.type == adDBTimeStamp) {
    SQL_TIMESTAMP_STRUCT stamp = {};
    std::memcpy(&stamp, Buffer(cell), sizeof stamp);
    value = Variant::FromDate(
        DateSerial(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second));
    return true;
  }
  // A text that did not fit (its terminator took the last byte) is read whole by the caller.
  if (indicator == SQL_NO_TOTAL || indicator < 0 || static_cast<size_t>(indicator) >= cell.size) {
    return false;
  }
  if (IsFraction(cell.type)) return NumberOfText(Buffer(cell), indicator, value);
  value = Variant(std::string(Buffer(cell), static_cast<size_t>(indicator)));
  return true;
}

// A number text read whole gives the double strtod would give (both round correctly); any
// other (a leading number, a blank or a plus sign first, no digits) is left to the driver,
// which reads it in its own way.
bool OdbcBoundRow::NumberOfText(const char* text, SQLLEN length, Variant& value) {
  const char* end = text + length;
  double number = 0;
  const std::from_chars_result read = std::from_chars(text, end, number);
  if (read.ec != std::errc() || read.ptr != end) return false;
  value = Variant(number);
  return true;
}

}  // namespace corvane::ado
