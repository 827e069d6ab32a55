#include "documents/CaliberCover.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each data source's codes match as its collation compares them: the
// embedded engine's NOCASE folds ASCII letters only, a case-insensitive SQL
// Server collation every letter; neither folds width, kana or accents away.
TEST(CaliberCoverTest, FoldingFollowsTheDataSourcesCollation) {
  using Folding = CaliberCover::Folding;
  struct Case {
    std::string text;
    std::string ascii;
    std::string unicode;
  };
  const Case cases[] = {
      {"Dept01", "dept01", "dept01"},
      {"差旅费A", "差旅费a", "差旅费a"},
      {"ÉCOLE", "École", "école"},
      {"ΣΑΣ Жд", "ΣΑΣ Жд", "σασ жд"},
      {"ＡＢ", "ＡＢ", "ａｂ"},                 // fullwidth letters fold their case, never to ASCII
      {"アあ", "アあ", "アあ"},                 // katakana stays apart from hiragana
      {"e\xCC\x81", "e\xCC\x81", "e\xCC\x81"},  // a combining accent stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaliberCover::Fold(c.text, Folding::Ascii), c.ascii) << c.text;
    EXPECT_EQ(CaliberCover::Fold(c.text, Folding::Unicode), c.unicode) << c.text;
  }
  const std::string keys[3] = {"dept", "", ""};
  const std::string codes[3] = {CaliberCover::Fold("ÉTÉ01", Folding::Unicode), "", ""};
  EXPECT_TRUE(CaliberCover::Covers(
      CaliberCover::StoredPair(Variant("DEPT"), Variant("été"), Folding::Unicode), keys, codes));
  EXPECT_FALSE(CaliberCover::Covers(CaliberCover::StoredPair(Variant("DEPT"), Variant("été")), keys,
                                    {"ÉTÉ01", "", ""}));
}

}  // namespace
}  // namespace corvane
