#pragma once

#include <string>

#include "include/corvane.h"
#include "platform/Variant.h"

namespace corvane::capi {

// Whether `size` bytes at `data` are UTF-8 without a NUL: no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsCleanUtf8(const char* data, size_t size);

// A NUL-terminated name or id from the caller; refuses NULL and text that
// IsCleanUtf8 refuses. `what` names the argument in the refusal.
std::string NameArgument(const char* name, const char* what);

// The value of a caller's variant; refuses an unknown type, a text that is
// not clean UTF-8 and a handle that is not live.
Variant ToVariant(const corvane_variant& variant);

// Clears `out` and stores `value` in it: a text is copied, an object gets a
// new handle holding one reference.
void StoreVariant(const Variant& value, corvane_variant* out);

}  // namespace corvane::capi
