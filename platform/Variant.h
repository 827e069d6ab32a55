#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "platform/Export.h"

namespace corvane {

class Object;

// The Automation variant: the value type of late-bound calls, database fields
// and every member the component types as "variant". Conversions follow the
// Automation rules the component relies on and raise corvane::Error with the
// platform's numbers (6 overflow, 13 type mismatch, 94 invalid use of Null).
// Number text is locale-free: "." is always the decimal point.
class CORVANE_EXPORT Variant {
 public:
  enum class Type { Empty, Null, Boolean, Integer, Long, Double, Date, String, Object };

  Variant() {}  // Empty
  // The plain values are made inline: a database read makes millions.
  Variant(bool value) : type_(Type::Boolean), bool_(value) {}
  Variant(int16_t value) : type_(Type::Integer), long_(value) {}
  Variant(int32_t value) : type_(Type::Long), long_(value) {}
  Variant(double value) : type_(Type::Double), double_(value) {}
  Variant(const char* value);
  Variant(std::string value);
  Variant(std::shared_ptr<Object> value);
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Variant(std::shared_ptr<T> value) : Variant(std::shared_ptr<Object>(std::move(value))) {}
  Variant(const Variant& other) { CopyFrom(other); }
  Variant(Variant&& other) noexcept { MoveFrom(std::move(other)); }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { Destroy(); }

  static Variant Null() {
    Variant value;
    value.type_ = Type::Null;
    return value;
  }
  // A date: days since 1899-12-30, the fraction being the time of day.
  static Variant FromDate(double serial) {
    Variant value(serial);
    value.type_ = Type::Date;
    return value;
  }
  // A whole number from a database: Long when it fits 32 bits, else Double.
  static Variant FromInt64(int64_t value);

  Type type() const { return type_; }
  bool IsEmpty() const { return type_ == Type::Empty; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsString() const { return type_ == Type::String; }
  bool IsObject() const { return type_ == Type::Object; }
  // Boolean, Integer, Long or Double.
  bool IsNumber() const;

  // Conversions with the Automation rules (CStr, CDbl, CInt, CLng, CBool, CDate).
  // Empty converts to "", 0, False; Null raises 94; a text that is not a
  // number raises 13 (the empty text included); CInt/CLng round half to even
  // and raise 6 when out of range.
  std::string ToString() const;
  double ToDouble() const;
  int16_t ToInteger() const;
  int32_t ToLong() const;
  bool ToBoolean() const;
  double ToDate() const;
  // The held text, read in place; nullptr when the value is not a String.
  const std::string* HeldText() const { return type_ == Type::String ? &string_ : nullptr; }
  // The held object; Empty gives no object; any other non-object raises 13.
  std::shared_ptr<Object> ToObject() const;
  template <class T>
  std::shared_ptr<T> ToObjectOf() const;

  // Same type and same value (objects: same instance). For tests and keys.
  bool operator==(const Variant& other) const;

 private:
  // The held text or object ends with the value; plain values need nothing.
  void Destroy() noexcept {
    if (type_ == Type::String) {
      string_.~basic_string();
    } else if (type_ == Type::Object) {
      object_.~shared_ptr();
    }
  }
  // Take `other`'s type and value into a value that holds no text or object.
  void CopyFrom(const Variant& other);
  void MoveFrom(Variant&& other) noexcept {
    type_ = other.type_;
    if (type_ == Type::String) {
      new (&string_) std::string(std::move(other.string_));
    } else if (type_ == Type::Object) {
      new (&object_) std::shared_ptr<Object>(std::move(other.object_));
    } else {
      CopyPlain(other);
    }
  }
  // The room of a plain value as it stands, whichever of its members was set.
  void CopyPlain(const Variant& other) noexcept {
    std::memcpy(static_cast<void*>(&double_), &other.double_, sizeof double_);
  }

  Type type_ = Type::Empty;
  // Read by type_ only, so all share their room: rows of values are held by
  // the thousand, and a text or object is constructed only when held.
  union {
    bool bool_;
    int32_t long_;       // Integer and Long
    double double_ = 0;  // Double and Date
    std::string string_;
    std::shared_ptr<Object> object_;
  };
};

// Type name as the platform reports it ("Empty", "Null", "String", ...).
CORVANE_EXPORT const char* TypeName(Variant::Type type);

// Raises 13 when the variant holds an object that is not a T.
[[noreturn]] CORVANE_EXPORT void RaiseObjectTypeMismatch(const char* wanted);

template <class T>
std::shared_ptr<T> Variant::ToObjectOf() const {
  if (type_ != Type::Object || !object_) {
    ToObject();  // Empty or no object gives none; any other type raises 13
    return nullptr;
  }
  // Shares the held object's ownership without a second copy of it.
  T* typed = dynamic_cast<T*>(object_.get());
  if (!typed) RaiseObjectTypeMismatch(typeid(T).name());
  return std::shared_ptr<T>(object_, typed);
}

// General number text of a double: at most 15 significant digits, "." as the
// decimal point, no grouping, exponent form ("1E+20", "1E-07") for very large
// or small magnitudes, as the platform writes CStr of a double.
CORVANE_EXPORT std::string NumberText(double value);

// Whether the value is a whole number below 1E+15 in magnitude: at most 15
// digits, so its text is exact, shows no point and reads back as the value.
// Inline: amounts are tested millions of times in a check.
inline bool IsSmallWholeNumber(double value) {
  return std::fabs(value) < 1e15 && static_cast<double>(static_cast<int64_t>(value)) == value;
}

// NumberTextValue out of line, for the values it does not answer inline
// (any value gives the same).
CORVANE_EXPORT double NumberTextValueOfOther(double value);

// The number NumberText(value) reads back as: the value rounded to 15
// significant digits, with -0 as 0. A value that is not finite has no such
// text and is returned as it is. Whole amounts, the usual ones, are answered
// inline.
inline double NumberTextValue(double value) {
  if (IsSmallWholeNumber(value)) return value == 0 ? 0 : value;
  return NumberTextValueOfOther(value);
}

// Strict number parsing (CDbl of a text): optional blanks, sign, digits,
// point, exponent; a leading "&H" hex is not needed. Raises 13 otherwise.
CORVANE_EXPORT double ParseNumber(const std::string& text);

// The leading-number reader (Val): the number at the start of the text,
// blanks skipped, 0 when none.
CORVANE_EXPORT double LeadingNumber(const std::string& text);

// IsNumeric: a number, Boolean or Empty, or a text that ParseNumber accepts.
CORVANE_EXPORT bool IsNumeric(const Variant& value);

// Boolean words: "True"/"False" in any letter case; numbers are non-zero.
// Raises 13 for any other text.
CORVANE_EXPORT bool ParseBoolean(const std::string& text);

// Date text forms: yyyy-m-d and yyyy/m/d, optionally followed by a blank and
// h:mm or h:mm:ss. ParseDate gives false for anything else.
CORVANE_EXPORT bool ParseDate(const std::string& text, double& serial);
CORVANE_EXPORT bool IsDate(const Variant& value);
// "yyyy-mm-dd", with " hh:mm:ss" appended when the time is not midnight.
CORVANE_EXPORT std::string DateText(double serial);
// The platform's Format of a text with the pattern "yyyy-mm-dd": a text that
// reads as a date, or a number taken as a date serial within the date range,
// as its day without the time; any other text (and "") as it is.
CORVANE_EXPORT std::string FormatDateText(const std::string& value);
// Builds a date serial from its parts (no validation beyond the calendar's).
CORVANE_EXPORT double DateSerial(int year, int month, int day, int hour = 0, int minute = 0,
                                 int second = 0);
// Splits a date serial into its parts.
CORVANE_EXPORT void DateParts(double serial, int& year, int& month, int& day, int& hour,
                              int& minute, int& second);

}  // namespace corvane
