#include "documents/CaliberCover.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// A stored pair covers a lookup's code it begins, compared as the data
// source folds them: SQLite's NOCASE leaves É apart from é, a
// case-insensitive SQL Server collation does not (ado::TextFolding_test has
// the folds themselves).
TEST(CaliberCoverTest, CodesAreComparedAsTheDataSourceFoldsThem) {
  const ado::TextFolding server = ado::TextFolding::OfCollation("Chinese_PRC_CI_AS_KS_WS");
  const ado::TextFolding engine;
  const std::string keys[3] = {"dept", "", ""};
  const std::string codes[3] = {server.Fold("ÉTÉ01"), "", ""};
  EXPECT_TRUE(CaliberCover::Covers(
      CaliberCover::StoredPair(Variant("DEPT"), Variant("été"), server), keys, codes));
  EXPECT_FALSE(CaliberCover::Covers(
      CaliberCover::StoredPair(Variant("DEPT"), Variant("été"), engine), keys, {"ÉTÉ01", "", ""}));
  EXPECT_TRUE(CaliberCover::Covers(CaliberCover::StoredPair(Variant::Null(), Variant("x"), engine),
                                   keys, codes));
  EXPECT_FALSE(CaliberCover::Covers(
      CaliberCover::StoredPair(Variant("Dept"), Variant("ÉTÉ02"), server), keys, codes));
}

// SQL Server's `=` ignores trailing blanks, so keys and the emptiness of a
// code do too; CHARINDEX counts them, so a stored code's blanks must lead the
// line's code. SQLite's `=` counts them.
TEST(CaliberCoverTest, TrailingBlanksCountAsTheDataSourceCountsThem) {
  const ado::TextFolding server = ado::TextFolding::OfCollation("Chinese_PRC_CI_AS");
  const ado::TextFolding engine;
  struct Case {
    const char* storedKey;
    const char* storedCode;
    const char* lineKey;
    const char* lineCode;
    bool server;  // covers under Chinese_PRC_CI_AS
    bool engine;  // covers under SQLite's NOCASE
  };
  const Case cases[] = {
      {"Dept ", "A1", "Dept", "A1X", true, false},    {"Dept", "A1", "Dept ", "A1", true, false},
      {"Dept", "A1", "Dept", "A1 ", true, true},      {"Dept", "A1 ", "Dept", "A1 B", true, true},
      {"Dept", "A1 ", "Dept", "A1 ", true, true},     {"Dept", "A1 ", "Dept", "A1", false, false},
      {"Dept", "A1  ", "Dept", "A1 B", false, false}, {"Dept", "  ", "Dept", "X", true, false},
      {"  ", "A1", "Other", "X", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.storedKey + "=" + c.storedCode + "] [" + c.lineKey + "=" +
                 c.lineCode + "]");
    for (const ado::TextFolding* folding : {&server, &engine}) {
      const std::string keys[3] = {folding->Fold(c.lineKey), "", ""};
      const std::string codes[3] = {folding->FoldKeepingBlanks(c.lineCode), "", ""};
      const CaliberCover::Pair pair =
          CaliberCover::StoredPair(Variant(c.storedKey), Variant(c.storedCode), *folding);
      EXPECT_EQ(CaliberCover::Covers(pair, keys, codes), folding == &server ? c.server : c.engine);
    }
  }
}

}  // namespace
}  // namespace corvane
