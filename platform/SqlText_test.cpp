#include "platform/SqlText.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SqlTextTest, ApostrophesAreDoubledAndNothingElseChanges) {
  struct Case {
    const char* value;
    const char* escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"0101", "0101"},
      {"O'K", "O''K"},
      {"'", "''"},
      {"''", "''''"},
      {"x' or '1'='1", "x'' or ''1''=''1"},
      {"预算'项目", "预算''项目"},
      {"\"double\" -- ; %_", "\"double\" -- ; %_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqlText::Escape(c.value), c.escaped) << c.value;
    EXPECT_EQ(SqlText::Quote(c.value), std::string("'") + c.escaped + "'") << c.value;
  }
}

// Pattern characters of a code are escaped with a backslash, the escape character
// itself first; a stored column is escaped the same way by the database.
TEST(SqlTextTest, LikePatternsMatchTheCodeLiterally) {
  struct Case {
    const char* value;
    const char* escaped;
  };
  const Case cases[] = {
      {"", ""},           {"6601", "6601"},   {"66_1", "66\\_1"},  {"66%", "66\\%"},
      {"a\\b", "a\\\\b"}, {"[01]", "\\[01]"}, {"O'K_", "O''K\\_"},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlText::EscapeLike(c.value), c.escaped) << c.value;
  EXPECT_EQ(std::string(SqlText::kLikeEscape), " escape '\\'");
  EXPECT_EQ(SqlText::LikeEscapedColumn("c"),
            "replace(replace(replace(replace(c,'\\','\\\\'),'%','\\%'),'_','\\_'),'[','\\[')");
}

}  // namespace
}  // namespace corvane
