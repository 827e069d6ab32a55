#pragma once

#include <string>

// Text values placed into SQL statement text as string literals.
namespace corvane::SqlText {

// `value` with every apostrophe doubled, for use between the apostrophes of a
// literal the statement writes itself: "where cItemCode='" + Escape(code) + "'".
std::string Escape(const std::string& value);
// The whole literal: "'" + Escape(value) + "'" ("O'K" gives "'O''K'").
std::string Quote(const std::string& value);

// LIKE patterns that match a code literally, read alike by SQL Server and
// SQLite: the pattern escapes "\", "%", "_" and "[" (a character class for
// SQL Server) with "\", and the LIKE is followed by kLikeEscape.
//   "cItemCode like '" + EscapeLike(code) + "%'" + kLikeEscape
inline constexpr const char* kLikeEscape = " escape '\\'";
// `value` escaped for a pattern, apostrophes doubled as by Escape.
std::string EscapeLike(const std::string& value);
// An expression giving the text of `column` escaped for a pattern, for a
// pattern built from a stored value: "'" + code + "' like " +
// LikeEscapedColumn("cSubjectCode") + "+'%'" + kLikeEscape.
std::string LikeEscapedColumn(const std::string& column);

}  // namespace corvane::SqlText
