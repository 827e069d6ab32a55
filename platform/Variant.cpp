#include "platform/Variant.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {

namespace {

// Date serials the platform can hold: 0100-01-01 to 9999-12-31 23:59:59.
constexpr double kMinDateSerial = -657434.0;
constexpr double kMaxDateSerial = 2958466.0;  // exclusive
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to the serial epoch 1899-12-30.
constexpr int64_t kEpochShift = 25569;

// The significant digits NumberText writes at most.
constexpr int kNumberTextDigits = 15;

[[noreturn]] void RaiseTypeMismatch() { RaisePlatform(errnum::kTypeMismatch); }

// Round half to even on the binary value, as CInt and CLng do; independent
// of the floating-point rounding mode a host may have set.
double RoundHalfEven(double value) {
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

int32_t RoundToRange(double value, double low, double high) {
  if (std::isnan(value)) RaisePlatform(errnum::kOverflow);
  double rounded = RoundHalfEven(value);
  if (rounded < low || rounded > high) RaisePlatform(errnum::kOverflow);
  return static_cast<int32_t>(rounded);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(const std::string& text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// The digits of a number with its point and exponent, ready for from_chars
// (which takes neither a "+" nor thousands separators).
struct NumberScan {
  bool negative = false;
  std::string mantissa;    // digits with at most one "."
  std::string exponent;    // optional sign and digits, empty when none
  bool hasDigits = false;  // the mantissa holds at least one digit
};

// Reads sign, digits (with "," between digits when allowed), point, digits
// and an exponent (E, or also D when allowed, then at least one digit) from
// text[pos]. Leaves pos after the last character taken.
NumberScan ScanNumber(const std::string& text, size_t& pos, bool allowCommas, bool allowDExponent) {
  NumberScan scan;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    scan.negative = text[pos] == '-';
    ++pos;
  }
  while (pos < text.size()) {
    char c = text[pos];
    if (IsDigit(c)) {
      scan.mantissa += c;
      scan.hasDigits = true;
    } else if (c != ',' || !allowCommas || !scan.hasDigits) {
      break;
    }
    ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    size_t end = SkipDigits(text, pos + 1);
    scan.mantissa += text.substr(pos, end - pos);
    scan.hasDigits = scan.hasDigits || end > pos + 1;
    pos = end;
  }
  if (!scan.hasDigits || pos >= text.size()) return scan;
  char marker = text[pos];
  bool isExponent =
      marker == 'e' || marker == 'E' || (allowDExponent && (marker == 'd' || marker == 'D'));
  if (!isExponent) return scan;
  size_t start = pos + 1;
  if (start < text.size() && (text[start] == '+' || text[start] == '-')) ++start;
  size_t end = SkipDigits(text, start);
  if (end == start) return scan;  // "1E" is the number 1 followed by a letter
  scan.exponent = text.substr(pos + 1, end - pos - 1);
  if (scan.exponent[0] == '+') scan.exponent.erase(0, 1);
  pos = end;
  return scan;
}

// Decimal magnitude of a scanned number that from_chars could not hold:
// positive means too large (overflow), otherwise too small (zero).
int64_t MagnitudeOf(const NumberScan& scan) {
  size_t point = scan.mantissa.find('.');
  std::string whole = scan.mantissa.substr(0, point);
  size_t firstDigit = whole.find_first_not_of('0');
  int64_t magnitude = 0;
  if (firstDigit != std::string::npos) {
    magnitude = static_cast<int64_t>(whole.size() - firstDigit);
  } else if (point != std::string::npos) {
    std::string fraction = scan.mantissa.substr(point + 1);
    size_t nonZero = fraction.find_first_not_of('0');
    if (nonZero == std::string::npos) return 0;
    magnitude = -static_cast<int64_t>(nonZero);
  }
  // A huge exponent text is clamped: its size alone decides the outcome.
  int64_t exponent = 0;
  if (!scan.exponent.empty()) {
    bool negative = scan.exponent[0] == '-';
    std::string digits = negative ? scan.exponent.substr(1) : scan.exponent;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    exponent = digits.size() > 6 ? 1000000 : std::stoll(digits);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent;
}

double ValueOf(const NumberScan& scan) {
  if (!scan.hasDigits) return 0;
  std::string text = scan.mantissa;
  if (!scan.exponent.empty()) text += "e" + scan.exponent;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (MagnitudeOf(scan) > 0) RaisePlatform(errnum::kOverflow);
    value = 0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    RaiseTypeMismatch();
  }
  return scan.negative ? -value : value;
}

// The significant digits of the shortest text that reads back as the
// (finite, non-zero) value.
int ShortestSignificantDigits(double value) {
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  int digits = 0;
  for (const char* c = buffer; c != end && *c != 'e'; ++c) digits += IsDigit(*c) ? 1 : 0;
  return digits;
}

// Whether the value is the double nearest to a whole number of cents below
// 1E+13: that decimal has at most 15 digits and reads back as the value, so
// the value's shortest text has no more. Amounts are mostly such values, and
// this costs far less than writing the shortest text.
bool IsNearestToCents(double value) {
  const double scaled = value * 100;
  if (!(std::abs(scaled) < 1e15)) return false;
  // Any whole number of cents that divides back to the value will do, so the
  // nearest one is found without a rounding call.
  const double cents =
      static_cast<double>(static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5)));
  return cents / 100 == value;
}

// The value of a text of 1 to 15 digits and nothing else, which is exact; false for any
// other text.
bool ReadPlainDigits(const std::string& text, double& value) {
  if (text.empty() || text.size() > 15) return false;
  int64_t whole = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    whole = whole * 10 + (c - '0');
  }
  value = static_cast<double>(whole);
  return true;
}

size_t SkipBlanks(const std::string& text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads between minDigits and maxDigits digits at text[pos] into value.
bool ReadField(const std::string& text, size_t& pos, size_t minDigits, size_t maxDigits,
               int& value) {
  size_t end = SkipDigits(text, pos);
  size_t count = end - pos;
  if (count < minDigits || count > maxDigits) return false;
  value = std::stoi(text.substr(pos, count));
  pos = end;
  return true;
}

bool ReadChar(const std::string& text, size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

// " h:mm" or " h:mm:ss" at text[pos], one or more blanks first.
bool ReadTime(const std::string& text, size_t& pos, int& hour, int& minute, int& second) {
  size_t start = pos;
  pos = SkipBlanks(text, pos);
  if (pos == start) return false;
  if (!ReadField(text, pos, 1, 2, hour) || !ReadChar(text, pos, ':') ||
      !ReadField(text, pos, 2, 2, minute)) {
    return false;
  }
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadField(text, pos, 2, 2, second)) return false;
  }
  return hour < 24 && minute < 60 && second < 60;
}

void CheckDateRange(double serial) {
  if (!(serial >= kMinDateSerial && serial < kMaxDateSerial)) RaisePlatform(errnum::kOverflow);
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string DemangledName(const char* name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || demangled == nullptr) return name;
  std::string result = demangled;
  std::free(demangled);
  return result;
}

}  // namespace

Variant::Variant(const char* value) : type_(Type::String), string_(value ? value : "") {}
Variant::Variant(std::string value) : type_(Type::String), string_(std::move(value)) {}
Variant::Variant(std::shared_ptr<Object> value) : type_(Type::Object), object_(std::move(value)) {}

void Variant::CopyFrom(const Variant& other) {
  if (other.type_ == Type::String) {
    new (&string_) std::string(other.string_);
  } else if (other.type_ == Type::Object) {
    new (&object_) std::shared_ptr<Object>(other.object_);
  } else {
    CopyPlain(other);
  }
  // Set last: a text that cannot be copied leaves an Empty value to destroy.
  type_ = other.type_;
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (type_ == Type::String && other.type_ == Type::String) {
    string_ = other.string_;
    return *this;
  }
  // Copied first, so a failed copy leaves this value as it was.
  Variant copy(other);
  return *this = std::move(copy);
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this == &other) return *this;
  Destroy();
  type_ = Type::Empty;
  MoveFrom(std::move(other));
  return *this;
}

Variant Variant::FromInt64(int64_t value) {
  if (value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    return Variant(static_cast<int32_t>(value));
  }
  return Variant(static_cast<double>(value));
}

bool Variant::IsNumber() const {
  return type_ == Type::Boolean || type_ == Type::Integer || type_ == Type::Long ||
         type_ == Type::Double;
}

std::string Variant::ToString() const {
  switch (type_) {
    case Type::Empty:
      return "";
    case Type::Null:
      RaisePlatform(errnum::kInvalidNull);
    case Type::Boolean:
      return bool_ ? "True" : "False";
    case Type::Integer:
    case Type::Long:
      return std::to_string(long_);
    case Type::Double:
      return NumberText(double_);
    case Type::Date:
      return DateText(double_);
    case Type::String:
      return string_;
    case Type::Object:
      break;
  }
  RaiseTypeMismatch();
}

double Variant::ToDouble() const {
  switch (type_) {
    case Type::Empty:
      return 0;
    case Type::Null:
      RaisePlatform(errnum::kInvalidNull);
    case Type::Boolean:
      return bool_ ? -1 : 0;
    case Type::Integer:
    case Type::Long:
      return long_;
    case Type::Double:
    case Type::Date:
      return double_;
    case Type::String:
      return ParseNumber(string_);
    case Type::Object:
      break;
  }
  RaiseTypeMismatch();
}

int16_t Variant::ToInteger() const {
  return static_cast<int16_t>(RoundToRange(ToDouble(), std::numeric_limits<int16_t>::min(),
                                           std::numeric_limits<int16_t>::max()));
}

int32_t Variant::ToLong() const {
  if (type_ == Type::Integer || type_ == Type::Long) return long_;
  return RoundToRange(ToDouble(), std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max());
}

bool Variant::ToBoolean() const {
  switch (type_) {
    case Type::Empty:
      return false;
    case Type::Null:
      RaisePlatform(errnum::kInvalidNull);
    case Type::Boolean:
      return bool_;
    case Type::Integer:
    case Type::Long:
      return long_ != 0;
    case Type::Double:
    case Type::Date:
      return double_ != 0;
    case Type::String:
      return ParseBoolean(string_);
    case Type::Object:
      break;
  }
  RaiseTypeMismatch();
}

double Variant::ToDate() const {
  if (type_ == Type::String) {
    double serial = 0;
    if (!ParseDate(string_, serial)) RaiseTypeMismatch();
    return serial;
  }
  double serial = ToDouble();
  CheckDateRange(serial);
  return serial;
}

std::shared_ptr<Object> Variant::ToObject() const {
  if (type_ == Type::Object) return object_;
  if (type_ == Type::Empty) return nullptr;
  RaiseTypeMismatch();
}

bool Variant::operator==(const Variant& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::Empty:
    case Type::Null:
      return true;
    case Type::Boolean:
      return bool_ == other.bool_;
    case Type::Integer:
    case Type::Long:
      return long_ == other.long_;
    case Type::Double:
    case Type::Date:
      return double_ == other.double_;
    case Type::String:
      return string_ == other.string_;
    case Type::Object:
      return object_ == other.object_;
  }
  return false;
}

const char* TypeName(Variant::Type type) {
  switch (type) {
    case Variant::Type::Empty:
      return "Empty";
    case Variant::Type::Null:
      return "Null";
    case Variant::Type::Boolean:
      return "Boolean";
    case Variant::Type::Integer:
      return "Integer";
    case Variant::Type::Long:
      return "Long";
    case Variant::Type::Double:
      return "Double";
    case Variant::Type::Date:
      return "Date";
    case Variant::Type::String:
      return "String";
    case Variant::Type::Object:
      return "Object";
  }
  return "Unknown";
}

void RaiseObjectTypeMismatch(const char* wanted) {
  RaisePlatform(errnum::kTypeMismatch, "the object is not a " + DemangledName(wanted));
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also for -0, which the platform never writes with a sign
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::general, kNumberTextDigits);
  std::string text(buffer, end);
  size_t exponent = text.find('e');
  if (exponent != std::string::npos) text[exponent] = 'E';
  return text;
}

double NumberTextValueOfOther(double value) {
  if (!std::isfinite(value)) return value;
  if (value == 0) return 0;
  // A whole number below 1E+15 has at most 15 digits: its text is exact.
  if (IsSmallWholeNumber(value)) return value;
  if (IsNearestToCents(value)) return value;
  // The shortest text that reads back as the value is cheap to write. When it
  // has no more digits than NumberText keeps, rounding to those digits gives
  // that same text, so the value reads back unchanged.
  if (ShortestSignificantDigits(value) <= kNumberTextDigits) return value;
  return ParseNumber(NumberText(value));
}

double ParseNumber(const std::string& text) {
  // Codes and counts are mostly plain digits: read without scanning for a
  // sign, point or exponent.
  double plain = 0;
  if (ReadPlainDigits(text, plain)) return plain;
  size_t pos = SkipBlanks(text, 0);
  NumberScan scan = ScanNumber(text, pos, true, false);
  pos = SkipBlanks(text, pos);
  if (!scan.hasDigits || pos != text.size()) RaiseTypeMismatch();
  return ValueOf(scan);
}

double LeadingNumber(const std::string& text) {
  // Blanks, tabs and line feeds count for nothing anywhere in the text.
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') compact += c;
  }
  size_t pos = 0;
  return ValueOf(ScanNumber(compact, pos, false, true));
}

bool IsNumeric(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double:
      return true;
    case Variant::Type::String:
      try {
        ParseNumber(value.ToString());
        return true;
      } catch (const Error&) {
        return false;
      }
    default:
      return false;
  }
}

bool ParseBoolean(const std::string& text) {
  std::string word = text::LCase(text::Trim(text));
  if (word == "true") return true;
  if (word == "false") return false;
  return ParseNumber(text) != 0;
}

bool ParseDate(const std::string& text, double& serial) {
  std::string trimmed = text::Trim(text);
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadField(trimmed, pos, 4, 4, year) || pos >= trimmed.size()) return false;
  char separator = trimmed[pos];
  if (separator != '-' && separator != '/') return false;
  ++pos;
  if (!ReadField(trimmed, pos, 1, 2, month) || !ReadChar(trimmed, pos, separator) ||
      !ReadField(trimmed, pos, 1, 2, day)) {
    return false;
  }
  if (pos < trimmed.size() && !ReadTime(trimmed, pos, hour, minute, second)) return false;
  if (pos != trimmed.size()) return false;
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  serial = DateSerial(year, month, day, hour, minute, second);
  return true;
}

bool IsDate(const Variant& value) {
  if (value.type() == Variant::Type::Date) return true;
  if (value.type() != Variant::Type::String) return false;
  double serial = 0;
  return ParseDate(value.ToString(), serial);
}

std::string DateText(double serial) {
  int year, month, day, hour, minute, second;
  DateParts(serial, year, month, day, hour, minute, second);
  std::string text = std::to_string(year);
  text.insert(0, 4 - text.size(), '0');
  text += "-" + TwoDigits(month) + "-" + TwoDigits(day);
  if (hour != 0 || minute != 0 || second != 0) {
    text += " " + TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
  }
  return text;
}

std::string FormatDateText(const std::string& value) {
  if (value.empty()) return value;
  double serial = 0;
  if (!ParseDate(value, serial)) {
    if (!IsNumeric(Variant(value))) return value;
    serial = ParseNumber(value);
    if (!(serial >= kMinDateSerial && serial < kMaxDateSerial)) return value;
  }
  return DateText(std::trunc(serial));
}

double DateSerial(int year, int month, int day, int hour, int minute, int second) {
  // Months and days outside their range roll over, as the platform's DateSerial does.
  int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
  int64_t wholeYear = months >= 0 ? months / 12 : (months - 11) / 12;
  int64_t monthOfYear = months - wholeYear * 12 + 1;
  int64_t days = DaysFromCivil(wholeYear, monthOfYear, 1) + (day - 1) + kEpochShift;
  int64_t seconds = static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
  int64_t dayCarry = seconds >= 0 ? seconds / kSecondsPerDay : (seconds + 1) / kSecondsPerDay - 1;
  days += dayCarry;
  seconds -= dayCarry * kSecondsPerDay;
  double time = static_cast<double>(seconds) / kSecondsPerDay;
  // Before the epoch the time of day still counts forward from midnight,
  // so it is subtracted from the negative day number.
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

void DateParts(double serial, int& year, int& month, int& day, int& hour, int& minute,
               int& second) {
  CheckDateRange(serial);
  double whole = std::trunc(serial);
  auto days = static_cast<int64_t>(whole);
  auto seconds = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    days += 1;
  }
  CivilFromDays(days - kEpochShift, year, month, day);
  hour = static_cast<int>(seconds / 3600);
  minute = static_cast<int>(seconds / 60 % 60);
  second = static_cast<int>(seconds % 60);
}

}  // namespace corvane
