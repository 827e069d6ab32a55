/*
 * Checks the escaping in three steps: what element content and a double-quoted attribute each get
 * for the same value, which character UnwritableCharacter reports first and at which byte offset,
 * and that a refused value raises error 5 naming its owner while the output string keeps its
 * earlier contents.
 */
#include "platform/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane::xml {
namespace {

TEST(XmlEscapeTest, EscapesWhatAParserWouldChange) {
  struct Case {
    std::string value;
    std::string text;
    std::string attribute;
  };
  const std::vector<Case> cases = {
      {"plain 编码", "plain 编码", "plain 编码"},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
      {"it's \"q\"", "it's \"q\"", "it's &quot;q&quot;"},
      {"a\r\nb\tc", "a&#13;\nb\tc", "a&#13;&#10;b&#9;c"},
  };
  for (const Case& c : cases) {
    // The text starts as "<" so the expectation also proves that AppendEscapedText appends to what
    // is there rather than replacing it.
    std::string text = "<";
    AppendEscapedText(text, c.value);
    EXPECT_EQ(text, "<" + c.text) << c.value;
    std::string attribute;
    AppendEscapedAttribute(attribute, c.value);
    EXPECT_EQ(attribute, c.attribute) << c.value;
  }
}

TEST(XmlEscapeTest, FindsWhatXmlCannotCarry) {
  struct Case {
    std::string text;
    std::string problem;
  };
  // Offsets count bytes from 0, so in "ab\x01" the control character is at byte 2; the text that
  // may be written gives "".
  const std::vector<Case> cases = {
      {"", ""},
      {"tab\tline\nreturn\r 编码 ☂ 𝄞 \xEF\xBF\xBD", ""},
      {"ab\x01", "U+0001 at byte 2"},
      {std::string("a\0b", 3), "U+0000 at byte 1"},
      {"\x1B[31m", "U+001B at byte 0"},
      {"\x7F is allowed, \xC2\x85 too", ""},
      {"x\xEF\xBF\xBE", "U+FFFE at byte 1"},
      {"\xEF\xBF\xBF", "U+FFFF at byte 0"},
      {"caf\xE9", "a byte sequence that is no UTF-8 at byte 3"},
      {"\xC0\xAF", "a byte sequence that is no UTF-8 at byte 0"},
      {"\xED\xA0\x80", "a byte sequence that is no UTF-8 at byte 0"},
      {"\xF4\x90\x80\x80", "a byte sequence that is no UTF-8 at byte 0"},
      {"\xE4\xB8", "a byte sequence that is no UTF-8 at byte 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnwritableCharacter(c.text), c.problem) << c.text;
}

TEST(XmlEscapeTest, RefusesToWriteWhatXmlCannotCarry) {
  std::string out = "<a>";
  Error error = test::ErrorOf([&] { AppendEscapedText(out, "ok\x02", "the value of <a>"); });
  EXPECT_EQ(error.number(), errnum::kInvalidCall);
  EXPECT_NE(error.description().find("the value of <a> holds a character XML cannot carry "
                                     "(U+0002 at byte 2)"),
            std::string::npos)
      << error.description();
  // The check runs before anything is appended, so a refused text leaves no partial output behind.
  EXPECT_EQ(out, "<a>") << "nothing appended";
  // The attribute path refuses a byte that is no UTF-8 with the same error number.
  EXPECT_EQ(test::ErrorOf([&] { AppendEscapedAttribute(out, "\xFF"); }).number(),
            errnum::kInvalidCall);
  EXPECT_EQ(out, "<a>");
}

}  // namespace
}  // namespace corvane::xml
