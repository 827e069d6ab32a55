#pragma once

#include <string>
#include <vector>

namespace corvane::test {

// A code as stored and as a line gives it, and whether SQL Server takes them for one under
// Chinese_PRC_CI_AS (full-width and half-width forms and both kana scripts, iteration marks
// included, are one code, letters fold by case) and under Chinese_PRC_CI_AS_KS_WS (letter case
// alone folds); accents never fold, the dot of İ included.
struct CollationCase {
  std::string stored;
  std::string line;
  bool insensitive;  // equal under Chinese_PRC_CI_AS
  bool sensitive;    // equal under Chinese_PRC_CI_AS_KS_WS
};

inline std::vector<CollationCase> CollationCases() {
  return {
      {"A01", "a01", true, true},    {"Ａ01", "A01", true, false},  {"Ａ01", "a01", true, false},
      {"ｶ01", "カ01", true, false},  {"カ01", "か01", true, false}, {"ｶ01", "か01", true, false},
      {"ｶﾞ01", "ガ01", true, false}, {"É01", "é01", true, true},    {"É01", "E01", false, false},
      {"İ01", "i01", false, false},  {"ヽ01", "ゝ01", true, false}, {"ヾ01", "ゞ01", true, false},
  };
}

// The collation of the cases' two columns.
inline std::string CaseCollation(bool widthAndKanaInsensitive) {
  return widthAndKanaInsensitive ? "Chinese_PRC_CI_AS" : "Chinese_PRC_CI_AS_KS_WS";
}

// The collations of an account database, the other one, and of its budget
// database, CaseCollation's, whose columns the cases' codes are in.
inline std::string AccountCollation(bool widthAndKanaInsensitive) {
  return CaseCollation(!widthAndKanaInsensitive);
}

}  // namespace corvane::test
