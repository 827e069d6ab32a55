#include "platform/ado/TextFolding.h"

#include <locale.h>
#include <wctype.h>

#include <string_view>
#include <utility>

#include "platform/Utf16Text.h"

namespace corvane::ado {

namespace {

// The full-width forms of the half-width ones U+FF61 to U+FF9F: CJK
// punctuation, katakana and the two sound marks.
constexpr std::u16string_view kHalfWidthForms =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    u"マミムメモヤユヨラリルレロワン゛゜";
constexpr char16_t kFirstHalfWidth = 0xFF61;
constexpr char16_t kLastHalfWidth = 0xFF9F;
constexpr char16_t kHalfWidthVoiced = 0xFF9E;
constexpr char16_t kHalfWidthSemiVoiced = 0xFF9F;
static_assert(kHalfWidthForms.size() == kLastHalfWidth - kFirstHalfWidth + 1);
// Katakana that take a sound mark, each followed in the code chart by its
// voiced form (and the semi-voiced ones by that, one further on).
constexpr std::u16string_view kVoiceable = u"カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u16string_view kSemiVoiceable = u"ハヒフヘホ";

bool IsAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// `kana` with the sound `mark` (U+FF9E or U+FF9F) written into it; 0 when
// no character has both.
char16_t WithSoundMark(char16_t kana, char16_t mark) {
  if (mark == kHalfWidthSemiVoiced) {
    return kSemiVoiceable.find(kana) != std::u16string_view::npos ? static_cast<char16_t>(kana + 2)
                                                                  : char16_t{0};
  }
  if (kVoiceable.find(kana) != std::u16string_view::npos) return static_cast<char16_t>(kana + 1);
  switch (kana) {
    case u'ウ':
      return u'ヴ';
    case u'ワ':
      return u'ヷ';
    case u'ヲ':
      return u'ヺ';
    default:
      return 0;
  }
}

// Full-width forms to ASCII, the ideographic space to a space, half-width
// katakana (a sound mark after one joined to it) to full-width ones.
std::u16string Widened(const std::u16string& units) {
  std::u16string folded;
  folded.reserve(units.size());
  bool afterHalfWidthKana = false;
  for (char16_t unit : units) {
    const bool halfWidth = unit >= kFirstHalfWidth && unit <= kLastHalfWidth;
    if (halfWidth && afterHalfWidthKana &&
        (unit == kHalfWidthVoiced || unit == kHalfWidthSemiVoiced)) {
      const char16_t marked = WithSoundMark(folded.back(), unit);
      if (marked != 0) {
        folded.back() = marked;
        afterHalfWidthKana = false;
        continue;
      }
    }
    afterHalfWidthKana = halfWidth;
    if (unit >= 0xFF01 && unit <= 0xFF5E) {
      folded += static_cast<char16_t>(unit - 0xFF01 + u'!');
    } else if (unit == 0x3000) {
      folded += u' ';
    } else if (halfWidth) {
      folded += kHalfWidthForms[unit - kFirstHalfWidth];
    } else {
      folded += unit;
    }
  }
  return folded;
}

// The simple lower case of the Unicode character data, whatever the
// process's locale; a surrogate stays as it is. İ stays too: its lower case
// is i, which the collations keep apart from it by the accent.
char16_t LowerCase(char16_t unit) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
  if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == u'İ' || utf8 == static_cast<locale_t>(0)) {
    return unit;
  }
  return static_cast<char16_t>(towlower_l(unit, utf8));
}

// Katakana that have a hiragana form at the same distance: the letters and
// the two iteration marks (ヽ ヾ to ゝ ゞ).
bool IsFoldedKatakana(char16_t unit) {
  return (unit >= u'ァ' && unit <= u'ヶ') || unit == u'ヽ' || unit == u'ヾ';
}

}  // namespace

TextFolding TextFolding::OfCollation(const std::string& name) {
  TextFolding folding;
  folding.letters_ = true;
  folding.padded_ = true;
  if (name.empty()) return folding;
  // The comparison styles are the name's parts after its designator.
  bool binary = false;
  bool kanaSensitive = false;
  bool widthSensitive = false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('_', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view part(name.data() + start, end - start);
    binary = binary || part == "BIN" || part == "BIN2";
    kanaSensitive = kanaSensitive || part == "KS";
    widthSensitive = widthSensitive || part == "WS";
    start = end + 1;
  }
  folding.width_ = !binary && !widthSensitive;
  folding.kana_ = !binary && !kanaSensitive;
  return folding;
}

std::string TextFolding::Fold(std::string text) const {
  text = FoldKeepingBlanks(std::move(text));
  text.resize(text.size() - IgnoredBlanks(text));
  return text;
}

size_t TextFolding::IgnoredBlanks(const std::string& folded) const {
  if (!padded_) return 0;
  const size_t kept = folded.find_last_not_of(' ');
  return kept == std::string::npos ? folded.size() : folded.size() - kept - 1;
}

std::string TextFolding::FoldKeepingBlanks(std::string text) const {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  if (!letters_ || IsAscii(text)) return text;
  std::u16string units = Utf16Text::FromUtf8(text);
  if (width_) units = Widened(units);
  for (char16_t& unit : units) {
    if (kana_ && IsFoldedKatakana(unit)) unit -= u'ァ' - u'ぁ';
    unit = LowerCase(unit);
  }
  return Utf16Text::ToUtf8(units);
}

}  // namespace corvane::ado
