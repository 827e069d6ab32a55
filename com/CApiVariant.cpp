/*
 * Converts values between the C interface's corvane_variant and the platform's Variant, checking
 * what callers hand in. Text from a caller is checked by IsCleanUtf8, which steps through the
 * bytes one SequenceLength at a time. NameArgument and ToVariant refuse through RefuseArgument, so
 * bad input leaves as a CApiRefusal carrying CORVANE_E_ARGUMENT. StoreVariant goes the other way:
 * it clears the target but keeps its flags, copies text through StoreText and puts objects into
 * the same CApiHandles table that ToVariant reads handles from.
 */
#include "com/CApiVariant.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "com/CApiHandles.h"
#include "com/CApiRefusal.h"

namespace corvane::capi {
namespace {

// The length of the UTF-8 sequence at `p` (at most `left` bytes), 0 when it
// is no valid sequence.
size_t SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char lead = p[0];
  // A NUL byte answers 0 like a broken sequence, so a text with an embedded NUL fails as a whole.
  if (lead < 0x80) return lead == 0 ? 0 : 1;
  size_t length = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  // The lead byte fixes the length and the smallest code point that length may carry: C0 AF
  // decodes to 0x2F, below 0x80, so the overlong form is refused at the final check.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence that would run past the end is refused before any continuation byte is read, so
  // nothing beyond `left` is touched.
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000, above the limit;
  // both answer 0.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void StoreText(const std::string& text, corvane_variant* out) {
  // One byte more than the text so a NUL can follow it and C callers can read the data with
  // strcmp; `size` does not count that NUL.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  out->type = CORVANE_TEXT;
  out->value.text.data = copy;
  out->value.text.size = text.size();
}

}  // namespace

// An empty text (size 0) passes, since the loop never runs.
bool IsCleanUtf8(const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t at = 0;
  while (at < size) {
    const size_t length = SequenceLength(bytes + at, size - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string NameArgument(const char* name, const char* what) {
  // The name is measured with strlen, so it ends at its first NUL and only bad sequences can fail
  // the check.
  if (name == nullptr) RefuseArgument(std::string(what) + " is a null pointer");
  const size_t size = std::strlen(name);
  if (!IsCleanUtf8(name, size)) RefuseArgument(std::string(what) + " is no UTF-8 text");
  return std::string(name, size);
}

Variant ToVariant(const corvane_variant& variant) {
  switch (variant.type) {
    case CORVANE_EMPTY:
      return Variant();
    case CORVANE_NULL:
      return Variant::Null();
    case CORVANE_BOOL:
      return Variant(variant.value.boolean != 0);
    case CORVANE_INTEGER:
      return Variant(variant.value.integer);
    case CORVANE_DOUBLE:
      return Variant(variant.value.number);
    case CORVANE_DATE:
      return Variant::FromDate(variant.value.number);
    case CORVANE_TEXT: {
      const auto& text = variant.value.text;
      // Null data is accepted only with size 0, where it is read as an empty text.
      if (text.data == nullptr && text.size > 0) RefuseArgument("a text is a null pointer");
      if (text.size == 0) return Variant(std::string());
      if (!IsCleanUtf8(text.data, text.size)) {
        RefuseArgument("a text holds a NUL or bytes that are no UTF-8");
      }
      return Variant(std::string(text.data, text.size));
    }
    case CORVANE_OBJECT:
      // Handle 0 stands for "no object" and is not looked up, so it is never refused.
      if (variant.value.object == 0) return Variant(ObjectPtr());
      return Variant(CApiHandles::Instance().Get(variant.value.object));
    default:
      // RefuseArgument never returns, so no value is needed after the switch.
      RefuseArgument("unknown variant type " + std::to_string(variant.type));
  }
}

void StoreVariant(const Variant& value, corvane_variant* out) {
  // The flags are saved across the clear and put back, so a by-reference argument keeps
  // CORVANE_BYREF after its new value is stored.
  const uint32_t flags = out->flags;
  corvane_variant_clear(out);
  out->flags = flags;
  switch (value.type()) {
    case Variant::Type::Empty:
      // Nothing needs storing here: the cleared variant already stands for Empty.
      break;
    case Variant::Type::Null:
      out->type = CORVANE_NULL;
      break;
    case Variant::Type::Boolean:
      out->type = CORVANE_BOOL;
      out->value.boolean = value.ToBoolean() ? 1 : 0;
      break;
    case Variant::Type::Integer:
    case Variant::Type::Long:
      out->type = CORVANE_INTEGER;
      out->value.integer = value.ToLong();
      break;
    case Variant::Type::Double:
      out->type = CORVANE_DOUBLE;
      out->value.number = value.ToDouble();
      break;
    case Variant::Type::Date:
      out->type = CORVANE_DATE;
      out->value.number = value.ToDate();
      break;
    case Variant::Type::String:
      StoreText(value.ToString(), out);
      break;
    case Variant::Type::Object:
      out->type = CORVANE_OBJECT;
      out->value.object = CApiHandles::Instance().Add(value.ToObject());
      break;
  }
}

}  // namespace corvane::capi
