#include "documents/CaliberCover.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvane
