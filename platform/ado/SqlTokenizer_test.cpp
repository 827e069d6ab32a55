#include "platform/ado/SqlTokenizer.h"

#include <gtest/gtest.h>

#include "platform/Error.h"

namespace corvane::ado {
namespace {

// Kind letter (N name, S string, # number, @ variable, . symbol) and text;
// names show their parts between bars, quoted parts with a leading ^.
std::string Describe(const std::vector<SqlToken>& tokens) {
  std::string out;
  for (const SqlToken& token : tokens) {
    if (!out.empty()) out += " ";
    switch (token.kind) {
      case SqlToken::Kind::Name:
        out += "N";
        for (const SqlNamePart& part : token.parts) {
          out += "|" + std::string(part.quoted ? "^" : "") + part.text;
        }
        break;
      case SqlToken::Kind::String:
        out += "S<" + token.text + ">";
        break;
      case SqlToken::Kind::Number:
        out += "#" + token.text;
        break;
      case SqlToken::Kind::Variable:
        out += "@" + token.text;
        break;
      case SqlToken::Kind::Symbol:
        out += "." + token.text;
        break;
    }
  }
  return out;
}

TEST(SqlTokenizerTest, SplitsTheFormsTheComponentWrites) {
  struct Case {
    const char* sql;
    const char* tokens;
  };
  const Case cases[] = {
      {"db..t", "N|db||t"},
      {"db.dbo.t.col", "N|db|dbo|t|col"},
      {"..t.col", "N|||t|col"},
      {".dbo.t", "N||dbo|t"},
      {"d..t.*, x", "N|d||t|* ., N|x"},
      {"[a b].[c]]d]", "N|^a b|^c]d"},
      {"\"quoted\"", "N|^quoted"},
      {"编码,名称", "N|编码 ., N|名称"},
      {"'it''s' N'x' n''", "S<it's> S<x> S<>"},
      {"1IF @@RowCount=0", "#1 N|IF @@@RowCount .= #0"},
      {"2.5)End", "#2.5 .) N|End"},
      {"1E+20 1E-07 1e5 1End", "#1E+20 #1E-07 #1e5 #1 N|End"},
      {".5", "#.5"},
      {"a<=b<>c>=d!=e||f", "N|a .<= N|b .<> N|c .>= N|d .!= N|e .|| N|f"},
      {"x=-1", "N|x .= .- #1"},
      {"a -- note\nb /* x /* nested */ y */ c", "N|a N|b N|c"},
      {"'--not a comment'", "S<--not a comment>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(SqlTokenizer::Tokenize(c.sql)), c.tokens) << c.sql;
  }
}

TEST(SqlTokenizerTest, KeepsLayoutSoTextCanBeWrittenBack) {
  std::vector<SqlToken> tokens = SqlTokenizer::Tokenize("\r\nupdate  t -- x\n set");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].space, "\r\n");
  EXPECT_EQ(tokens[1].space, "  ");
  EXPECT_EQ(tokens[2].space, "  \n ");  // the comment counts as one blank
  EXPECT_EQ(tokens[2].offset, 18u);
  EXPECT_EQ(tokens[1].end, 11u);
}

TEST(SqlTokenizerTest, RefusesUnterminatedText) {
  for (const char* sql : {"select 'abc", "select [abc", "select \"abc", "a /* b /* c */"}) {
    EXPECT_THROW(SqlTokenizer::Tokenize(sql), Error) << sql;
  }
}

TEST(SqlTokenizerTest, WordsCompareWithoutCase) {
  std::vector<SqlToken> tokens = SqlTokenizer::Tokenize("SeLeCt [select] a.select");
  EXPECT_TRUE(tokens[0].IsWord("select"));
  EXPECT_FALSE(tokens[1].IsWord("select"));  // quoted: a name, never a keyword
  EXPECT_FALSE(tokens[2].IsWord("select"));
}

}  // namespace
}  // namespace corvane::ado
