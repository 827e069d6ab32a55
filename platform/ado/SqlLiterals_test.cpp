/*
 * Checks SqlLiterals against a table of statements, each paired with the text and values
 * Parameterize should produce. It also checks which engine-reported names count as its own
 * parameters and at which index their values sit.
 */
#include "platform/ado/SqlLiterals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::ado {
namespace {

TEST(SqlLiteralsTest, TakesOutTheTextLiteralsOfEqualityInReadStatements) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> values;
  };
  // Beyond the basic shape, the cases pin down several rules. Values come back unquoted, with
  // doubled apostrophes undone and without the N prefix. In 'a' = 'b' only the right-hand literal
  // is taken, and comments stay in place. A literal in the result columns stays, while one in the
  // WHERE of a subquery placed there is taken.
  const std::vector<Case> cases = {
      {"select a from t where k='x' and c = 'y'",
       "select a from t where k=:1 and c = :2",
       {"x", "y"}},
      {"SELECT a FROM t WHERE c = 'it''s' OR c = N'Ünï'",
       "SELECT a FROM t WHERE c = :1 OR c = :2",
       {"it's", "Ünï"}},
      {"with q as (select 1 as n) select n from q where 'a' = 'b'",
       "with q as (select 1 as n) select n from q where 'a' = :1",
       {"b"}},
      {"select a from t join u on u.k = 'x' where (a = 'y' or b in (select c from v where d = "
       "'z')) having max(a) = 'w'",
       "select a from t join u on u.k = :1 where (a = :2 or b in (select c from v where d = "
       ":3)) having max(a) = :4",
       {"x", "y", "z", "w"}},
      {"select a from t where k = /* note */ 'x'",
       "select a from t where k = /* note */ :1",
       {"x"}},
      // Only a literal compared with a single "=".
      {"select a from t where c <= 'x' or c <> 'y' or c == 'z' or c like 'a%'",
       "select a from t where c <= 'x' or c <> 'y' or c == 'z' or c like 'a%'",
       {}},
      {"select 'x' as a, c || 'y' from t where n = 5",
       "select 'x' as a, c || 'y' from t where n = 5",
       {}},
      // A literal among the result columns may name one.
      {"select c = 'x', (select n from u where k = 'y') as m from (select c = 'z' from v) s",
       "select c = 'x', (select n from u where k = :1) as m from (select c = 'z' from v) s",
       {"y"}},
      // Statements that write, statements with variables of their own, and texts the
      // tokenizer does not take, stay as they are.
      {"update t set c = 'x' where k = 'y'", "update t set c = 'x' where k = 'y'", {}},
      {"select a from t where c = @c and k = ''", "select a from t where c = @c and k = ''", {}},
      {"select a from t where c = 'open", "select a from t where c = 'open", {}},
  };
  for (const Case& c : cases) {
    const ParameterizedSql result = SqlLiterals::Parameterize(c.sql);
    // Streaming c.sql after each expectation names the failing case in the test output.
    EXPECT_EQ(result.text, c.text) << c.sql;
    EXPECT_EQ(result.values, c.values) << c.sql;
  }
}

TEST(SqlLiteralsTest, RecognizesItsOwnParameterNames) {
  EXPECT_TRUE(SqlLiterals::IsLiteralParameter(":1"));
  // Names are one-based and indexes zero-based: ":12" is the twelfth value, at index 11.
  EXPECT_EQ(SqlLiterals::ValueIndex(":12"), 11u);
  // A colon must be followed by digits: a bare colon, a word after it, another prefix and an empty
  // name are all refused.
  for (const char* other : {"@name", ":name", ":", "?1", ""}) {
    EXPECT_FALSE(SqlLiterals::IsLiteralParameter(other)) << other;
  }
}

}  // namespace
}  // namespace corvane::ado
