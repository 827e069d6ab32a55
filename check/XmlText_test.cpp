/*
 * Checks the exact text Element writes for empty, plain and special values, and the error it
 * raises for values XML cannot hold.
 */
#include "check/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

TEST(XmlText, ElementEscapesWhatAParserWouldChange) {
  struct Case {
    std::string value;
    std::string element;
  };
  // The carriage return becomes a character reference because a parser would turn CR LF into LF.
  // Quotes stay as they are in element content.
  const std::vector<Case> cases = {
      {"", "<a></a>"},
      {"plain 编码", "<a>plain 编码</a>"},
      {"a&b<c>d", "<a>a&amp;b&lt;c&gt;d</a>"},
      {"it's \"quoted\"", "<a>it's \"quoted\"</a>"},
      {"line\r\nnext", "<a>line&#13;\nnext</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlText::Element("a", c.value), c.element) << c.value;
}

TEST(XmlText, AValueXmlCannotCarryIsRefusedNamingTheElement) {
  // One value holds a control character and the other a byte that is not valid UTF-8 on its own;
  // each must raise kInvalidCall.
  for (const std::string& value : {std::string("bell\x07"), std::string("caf\xE9")}) {
    Error error = test::ErrorOf([&] { XmlText::Element("code1", value); });
    EXPECT_EQ(error.number(), errnum::kInvalidCall) << value;
    EXPECT_NE(error.description().find("the value of <code1> holds a character XML cannot carry"),
              std::string::npos)
        << error.description();
  }
}

}  // namespace
}  // namespace corvane
