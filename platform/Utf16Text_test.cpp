#include "platform/Utf16Text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Utf16TextTest, WellFormedTextGoesThereAndBackUnchanged) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"BG_Item 5101", u"BG_Item 5101"},
      {"差旅费", u"差旅费"},
      {"Événement é", u"Événement é"},
      {"\xC2\xA9\xE2\x82\xAC", u"\u00A9\u20AC"},
      // Beyond the basic plane: a surrogate pair each.
      {"\xF0\xA0\x80\x80\xF0\x9F\x98\x80", u"\xD840\xDC00\xD83D\xDE00"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16Text::FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16Text::ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16TextTest, EachBadSequenceBecomesOneReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
      {"a\xE5\xB7z", u"a\uFFFD\uFFFDz"},                  // truncated: the next character is kept
      {"\xE5\xB7", u"\uFFFD\uFFFD"},                      // truncated at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF费", u"\uFFFD费"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Text::FromUtf8(c.utf8), c.utf16) << c.utf8;

  const std::pair<std::u16string, std::string> wide[] = {
      {u"\xD840", "\xEF\xBF\xBD"},                    // lone high surrogate at the end
      {u"\xD840x", "\xEF\xBF\xBDx"},                  // high surrogate without its low one
      {u"x\xDC00", "x\xEF\xBF\xBD"},                  // lone low surrogate
      {u"\xDC00\xD840", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
  };
  for (const auto& [utf16, utf8] : wide) EXPECT_EQ(Utf16Text::ToUtf8(utf16), utf8);
}

}  // namespace
}  // namespace corvane
