#include "platform/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    std::string text = "<";
    AppendEscapedText(text, c.value);
    EXPECT_EQ(text, "<" + c.text) << c.value;
    std::string attribute;
    AppendEscapedAttribute(attribute, c.value);
    EXPECT_EQ(attribute, c.attribute) << c.value;
  }
}

}  // namespace
}  // namespace corvane::xml
