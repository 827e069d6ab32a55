#include "documents/CaliberCover.h"

#include <locale.h>
#include <wctype.h>

#include "platform/Utf16Text.h"

namespace corvane {

namespace {

bool IsAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The simple lower case of the Unicode character data, whatever the process's
// locale.
std::string FoldUnicode(const std::string& text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::u16string units = Utf16Text::FromUtf8(text);
  for (char16_t& unit : units) {
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF) || utf8 == static_cast<locale_t>(0)) {
      continue;
    }
    unit = static_cast<char16_t>(towlower_l(unit, utf8));
  }
  return Utf16Text::ToUtf8(units);
}

}  // namespace

std::string CaliberCover::Fold(std::string text, Folding folding) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  if (folding == Folding::Ascii || IsAscii(text)) return text;
  return FoldUnicode(text);
}

CaliberCover::Pair CaliberCover::StoredPair(const Variant& key, const Variant& code,
                                            Folding folding) {
  Pair pair;
  pair.keyNull = key.IsNull();
  pair.codeNull = code.IsNull();
  if (!pair.keyNull) pair.key = Fold(key.ToString(), folding);
  if (!pair.codeNull) pair.code = Fold(code.ToString(), folding);
  return pair;
}

bool CaliberCover::Covers(const Pair& pair, const std::string (&keys)[3],
                          const std::string (&codes)[3]) {
  if (pair.keyNull || pair.key.empty()) return true;
  for (int j = 0; j < 3; ++j) {
    if (pair.key == keys[j] && (pair.codeNull || pair.code.empty() ||
                                codes[j].compare(0, pair.code.size(), pair.code) == 0)) {
      return true;
    }
  }
  return false;
}

}  // namespace corvane
