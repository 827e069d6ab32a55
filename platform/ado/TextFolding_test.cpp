#include "platform/ado/TextFolding.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::ado {
namespace {

// Pairs of texts and whether each collation takes them as equal: the fold
// makes two texts the same exactly then. Chinese_PRC_CI_AS ignores case,
// width and kana; Chinese_PRC_CI_AS_KS_WS case only; neither ignores accents.
TEST(TextFoldingTest, FoldedTextsAreEqualExactlyWhenTheCollationTakesThemAsEqual) {
  const TextFolding insensitive = TextFolding::OfCollation("Chinese_PRC_CI_AS");
  const TextFolding sensitive = TextFolding::OfCollation("Chinese_PRC_CI_AS_KS_WS");
  struct Case {
    std::string left;
    std::string right;
    bool equalInsensitive;  // under Chinese_PRC_CI_AS
    bool equalSensitive;    // under Chinese_PRC_CI_AS_KS_WS
  };
  const Case cases[] = {
      {"A", "a", true, true},
      {"Ａ", "A", true, false},  // full-width
      {"Ａ", "a", true, false},
      {"Ａ", "ａ", true, true},  // full-width both: case only
      {"ＤＥＰＴ０１", "dept01", true, false},
      {"１２３－＿", "123-_", true, false},
      {"华东　01", "华东 01", true, false},  // ideographic space
      {"ｶ", "カ", true, false},              // half-width katakana
      {"カ", "か", true, false},             // katakana, hiragana
      {"ｶ", "か", true, false},
      {"ｶﾞ", "ガ", true, false},  // a half-width voiced mark joins its kana
      {"ｶﾞ", "が", true, false},
      {"ﾊﾟ", "ぱ", true, false},
      {"ｳﾞ", "ヴ", true, false},
      {"ｶﾞ", "カ", false, false},
      {"ﾝﾞ", "ん゛", true, false},  // a mark no kana takes stays a mark
      {"ｰ", "ー", true, false},
      {"ヴ", "ゔ", true, false},
      {"É", "é", true, true},  // accents never fold, case does
      {"É", "E", false, false},
      {"é", "e", false, false},
      {"ÉCOLE", "école", true, true},
      {"ΣΑΣ Жд", "σασ жд", true, true},
      {"差旅费", "差旅費", false, false},  // simplified and traditional stay apart
      {"华东01", "华东02", false, false},
      {"𠀀", "𠀀", true, true},  // beyond the basic plane: as it is
      {"İ", "i", false, false},  // the dot is an accent
      {"İ", "I", false, false},
      {"ヽ", "ゝ", true, false},  // the kana iteration marks
      {"ヾ", "ゞ", true, false},
      {"ヽ", "ヾ", false, false},
      {"A1 ", "a1", true, true},  // `=` ignores trailing blanks
      {"A1  ", "A1 ", true, true},
      {"   ", "", true, true},
      {"A1　", "A1", true, false},  // a trailing ideographic space is a blank when width folds
      {" A1", "A1", false, false},
      {"A 1", "A1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + " / " + c.right);
    EXPECT_EQ(insensitive.Fold(c.left) == insensitive.Fold(c.right), c.equalInsensitive);
    EXPECT_EQ(sensitive.Fold(c.left) == sensitive.Fold(c.right), c.equalSensitive);
  }
  EXPECT_EQ(insensitive.Fold("ＤＥＰＴ－ｶﾞｷﾞ・カ"), "dept-がぎ・か");
  EXPECT_EQ(sensitive.Fold("ＤＥＰＴ－ｶﾞ"), "ｄｅｐｔ－ｶﾞ");
}

// A search for a text within another (CHARINDEX) counts its trailing blanks,
// which `=` ignores on SQL Server; SQLite's `=` counts them too.
TEST(TextFoldingTest, TrailingBlanksCountOnlyWhereTheDataSourceCountsThem) {
  struct Case {
    std::string text;
    std::string kept;  // by FoldKeepingBlanks
    size_t ignored;    // of those blanks by `=`
  };
  const TextFolding server = TextFolding::OfCollation("Chinese_PRC_CI_AS");
  const Case cases[] = {
      {"A1", "a1", 0}, {"A1 ", "a1 ", 1}, {"Ａ1　 ", "a1  ", 2}, {"  ", "  ", 2}, {" A1", " a1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    EXPECT_EQ(server.FoldKeepingBlanks(c.text), c.kept);
    EXPECT_EQ(server.IgnoredBlanks(c.kept), c.ignored);
    EXPECT_EQ(server.Fold(c.text), c.kept.substr(0, c.kept.size() - c.ignored));
  }
  const TextFolding nocase;
  EXPECT_EQ(nocase.Fold("A1 "), "a1 ");
  EXPECT_EQ(nocase.IgnoredBlanks("a1 "), 0u);
}

// Each comparison style of a name folds for itself; SQLite's NOCASE folds
// ASCII letters only.
TEST(TextFoldingTest, TheCollationsNameSaysWhatFolds) {
  struct Case {
    std::string collation;
    std::string folded;  // of "ÉＡｶカ"
  };
  const Case cases[] = {
      {"Chinese_PRC_CI_AS", "éaかか"},
      {"Chinese_PRC_90_CI_AS", "éaかか"},
      {"Chinese_PRC_Stroke_CI_AS", "éaかか"},
      {"Chinese_PRC_100_CI_AS_SC_UTF8", "éaかか"},
      {"Latin1_General_100_CI_AS_SC_UTF8", "éaかか"},
      {"SQL_Latin1_General_CP1_CI_AS", "éaかか"},
      {"Chinese_PRC_CI_AS_KS_WS", "éａｶカ"},
      {"Chinese_PRC_100_CI_AS_KS_WS_SC_UTF8", "éａｶカ"},
      {"Chinese_PRC_CI_AS_KS", "éaカカ"},  // width folds, kana does not
      {"Chinese_PRC_CI_AS_WS", "éａｶか"},  // kana folds, width does not
      {"Chinese_PRC_BIN2", "éａｶカ"},
      {"", "éａｶカ"},  // not known: letter case only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFolding::OfCollation(c.collation).Fold("ÉＡｶカ"), c.folded) << c.collation;
    EXPECT_TRUE(TextFolding::OfCollation(c.collation).BeyondAscii()) << c.collation;
  }
  const TextFolding nocase;
  EXPECT_FALSE(nocase.BeyondAscii());
  EXPECT_EQ(nocase.Fold("Dept01 ÉＡｶカ"), "dept01 ÉＡｶカ");
}

}  // namespace
}  // namespace corvane::ado
