#include "platform/ado/SqlServerLiterals.h"

#include <gtest/gtest.h>

namespace corvane::ado {
namespace {

TEST(SqlServerLiteralsTest, EveryTextLiteralGainsOneN) {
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
  for (const Case& c : cases) EXPECT_EQ(SqlServerLiterals::Written(c.in), c.out) << c.in;
}

// Dates go in the one form every language setting reads alike; other texts,
// even ones that nearly look like dates, are left as they are.
TEST(SqlServerLiteralsTest, DateLiteralsBecomeYyyymmdd) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"WHERE dbegin<='2026-02-10' AND dend>='2026-2-1'",
       "WHERE dbegin<=N'20260210' AND dend>=N'20260201'"},
      {"VALUES (N'2026/12/31', '2026-03-05 08:30:00')",
       "VALUES (N'20261231', N'20260305 08:30:00')"},
      {"WHERE c = '2026-02-30' OR c = '2026-02' OR c = '2026-02-10 ' OR c LIKE '2026-02%'",
       "WHERE c = N'2026-02-30' OR c = N'2026-02' OR c = N'2026-02-10 ' OR c LIKE N'2026-02%'"},
      {"WHERE c = '12026-02-10' OR c = 'x2026-02-10'",
       "WHERE c = N'12026-02-10' OR c = N'x2026-02-10'"},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlServerLiterals::Written(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane::ado
