#include "core/KeyedCollection.h"

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {

namespace {
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kElementNotFound = 32811;
}  // namespace

std::string ApplyKeyRule(KeyRule rule, const std::string& text) {
  return rule == KeyRule::UpperCase ? text::UCase(text) : text;
}

bool IsKeyIndex(const Variant& index) { return index.IsString(); }

int32_t PositionIndex(const Variant& index, int32_t count) {
  // A comparison with Null is never true: no object, as for a position past the end.
  if (index.IsNull()) return -1;
  if (!(static_cast<double>(count) > index.ToDouble())) return -1;
  int32_t position = index.ToLong();
  if (position < 0 || position >= count)
    Raise(kSubscriptOutOfRange, "Corvane", "Subscript out of range");
  return position;
}

void RaiseKeyHeld() { RaisePlatform(errnum::kKeyExists); }

void RaiseKeyNotHeld() { Raise(kElementNotFound, "Corvane", "Element not found"); }

void RaisePositionOutside() { Raise(kSubscriptOutOfRange, "Corvane", "Subscript out of range"); }

}  // namespace corvane
