#include "platform/ado/UnicodeLiterals.h"

#include <gtest/gtest.h>

namespace corvane::ado {
namespace {

TEST(UnicodeLiteralsTest, EveryTextLiteralGainsOneN) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"SELECT 1", "SELECT 1"},
      {"SELECT '差旅费'", "SELECT N'差旅费'"},
      {"INSERT INTO t VALUES ('a', N'b', n'c', '')",
       "INSERT INTO t VALUES (N'a', N'b', n'c', N'')"},
      // A doubled apostrophe stays inside its literal.
      {"WHERE c = 'it''s' AND d='x'", "WHERE c = N'it''s' AND d=N'x'"},
      {"WHERE c LIKE '%[_]%' ESCAPE '\\'", "WHERE c LIKE N'%[_]%' ESCAPE N'\\'"},
      // Names that hold an apostrophe are no literals.
      {"SELECT [it's] FROM [a'b]..t WHERE \"x'y\" = 'z'",
       "SELECT [it's] FROM [a'b]..t WHERE \"x'y\" = N'z'"},
      // Nor are apostrophes in comments.
      {"SELECT 1 -- it's\n, 'a' /* 'b' /* 'c' */ */",
       "SELECT 1 -- it's\n, N'a' /* 'b' /* 'c' */ */"},
      // A name that ends in N before a literal keeps its own letters.
      {"EXEC p @n='a', @in = 'b'", "EXEC p @n=N'a', @in = N'b'"},
      {"SELECT 'a'+'b'", "SELECT N'a'+N'b'"},
      // What the tokenizer cannot read goes as it is; the server refuses it.
      {"SELECT 'open", "SELECT 'open"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeLiterals::Prefixed(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane::ado
