#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Variant.h"

namespace corvane::ado {
class Connection;
class Recordset;
}  // namespace corvane::ado

// Small stateless procedures every class uses: null-safe readers, the flag
// form for SQL, the parts of an account connection string, padding, the
// number-text normalizer of the XML and grids, and the message texts.
namespace corvane::modGlobal {

// The localized text of message `id`, asked of the thread's resource service
// under "W7.BM.Control.<id>" (the service is prepared on first need). A
// failing service call reaches the caller; a Null answer raises 94.
std::string GetResString(int16_t id);

// "" for Null, else the value unchanged.
Variant NullToStr(const Variant& value);
// 0 for Null, else the value as a double (13 for a text that is no number).
double NullToDbl(const Variant& value);
// False for Null, else the value as a Boolean (13 for any other text than a
// Boolean word or a number).
bool NullToBool(const Variant& value);
// 1 for true, 0 for false: a flag's form in SQL.
int16_t BoolToInt(bool flag);

// Field `name` of the current record as text; "" for Null.
std::string TextColumn(const ado::Recordset& rst, const std::string& name);
// Field `name` of the current record as a number rounded to a 16-bit integer
// (half to even, 6 on overflow); 0 for Null, 13 for a text that is no number.
int16_t IntegerColumn(const ado::Recordset& rst, const std::string& name);
// Calls `addItem` for each record from the current one to the end, then
// closes `rst`. When a call fails the recordset is closed as well and the
// error goes on to the caller.
void ForEachRecord(ado::Recordset& rst, const std::function<void(ado::Recordset&)>& addItem);
// Runs `work` in a transaction of `cnn` (a savepoint inside one already open):
// committed when `work` succeeds, rolled back when it or the commit fails. The
// error of `work` (or of the commit) goes on to the caller, whatever the
// rollback says.
void RunInTransaction(ado::Connection& cnn, const std::function<void()>& work);
// The same for a transaction of `cnn` the caller has begun already.
void FinishTransaction(ado::Connection& cnn, const std::function<void()>& work);

// The three characters after "ZKDATA_" (found in any letter case) of an
// account connection string, and the four after those and a separator
// ("ZKDATA_001_2024" gives "001" and "2024"). Without the prefix the same
// fixed positions are read; an empty string gives "". Failures raise 1008.
std::string GetAccountIdFromConnString(const std::string& connString);
std::string GetAccountYearFromConnString(const std::string& connString);
// The upper-cased text between "DATA SOURCE=" (any letter case) and the next
// ";"; error 5 when either is missing.
std::string GetServerFromConnString(const std::string& connString);

// `count` copies of the first character of `fill`, then `text` trimmed of
// blanks. Error 5 for a negative count or an empty fill.
Variant PadLeftChars(const Variant& text, const Variant& count, const Variant& fill);
// `text` followed by copies of the first character of `fill` up to `length`
// characters. Error 5 when the text is longer than `length` or the fill is empty.
Variant PadRightToLength(const Variant& text, const Variant& length, const Variant& fill);

// Normalizes a number or percent text for display: ".00" added to a whole
// number (before the "%" of a percentage), "00" to a number ending in a point,
// a zero put before a leading point. Empty gives "0.00"; a value holding any
// character other than "+-0123456789.%" comes back unchanged; Null raises 94.
Variant FormatNumberText(const Variant& value);

// Raises error 5 unless `name` is "" or a plain identifier (a letter or "_",
// then letters, digits and "_"). A database name taken from data goes before
// a table name in SQL only after this test.
void RequireDatabaseName(const std::string& name);
// Raises error 5 unless `name` is a plain identifier ("" is not one). `what`
// names it in the message ("archive table"). For table and column names taken
// from data.
void RequireIdentifier(const std::string& name, const std::string& what);

}  // namespace corvane::modGlobal
