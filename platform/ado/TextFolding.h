#pragma once

#include <cstddef>
#include <string>

#include "platform/Export.h"

namespace corvane::ado {

// What a data source's text comparison takes as equal, as a fold: two texts
// compare equal exactly when their folds are the same bytes, so the
// component can match in memory what the data source would match.
//
// The default folds ASCII letters only, as SQLite's NOCASE does. A SQL
// Server collation (OfCollation) folds the case of every letter of the basic
// plane to its simple lower case (É to é); when it is width-insensitive
// (no _WS) full-width forms to ASCII (Ａ to a), the ideographic space to a
// space and half-width katakana to full-width ones (ｶﾞ to ガ); when it is
// kana-insensitive (no _KS) katakana and their iteration marks to hiragana
// (カ to か, ヽ to ゝ). Accents never fold: É stays apart from E, and İ from i.
// SQL Server's `=` pads the shorter text with blanks, so trailing blanks do
// not count there; a search within a text (CHARINDEX) counts them.
class CORVANE_EXPORT TextFolding {
 public:
  TextFolding() = default;
  // The folding of the SQL Server collation `name`, as DATABASEPROPERTYEX
  // names it. An empty name (not known) folds letter case only.
  static TextFolding OfCollation(const std::string& name);

  // As `=` compares `text`: on SQL Server without the trailing blanks.
  std::string Fold(std::string text) const;
  // As a search for `text` within another compares it: trailing blanks kept.
  std::string FoldKeepingBlanks(std::string text) const;
  // How many trailing blanks of `folded` (a FoldKeepingBlanks) `=` ignores.
  size_t IgnoredBlanks(const std::string& folded) const;
  // Whether this folds more than ASCII letters (a SQL Server collation's).
  bool BeyondAscii() const { return letters_; }

 private:
  bool letters_ = false;  // every letter's case, not only ASCII's
  bool width_ = false;
  bool kana_ = false;
  bool padded_ = false;  // trailing blanks ignored by `=`
};

}  // namespace corvane::ado
