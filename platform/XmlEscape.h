#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The escaping of text written into XML, so that a parser reads back exactly
// what was written, and the test of what XML can carry at all.
namespace corvane::xml {

// Whether XML 1.0 can carry the character of code point `code`: tab, line
// feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to
// U+10FFFF.
bool IsXmlCharacter(int32_t code);

// Where `text` holds something XML 1.0 cannot carry: a control character
// other than tab, line feed and carriage return (NUL included), U+FFFE,
// U+FFFF, or bytes that are no UTF-8 (surrogates and overlong forms
// included). Gives a description such as "U+0001 at byte 4" or "a byte
// sequence that is no UTF-8 at byte 4", and "" when every character can be
// written.
std::string UnwritableCharacter(std::string_view text);

// Raises error 5 "<what> holds a character XML cannot carry (...)" when
// UnwritableCharacter finds one.
void RequireWritable(std::string_view text, std::string_view what);

// Appends `text` as element content: "&", "<" and ">" as entity references and
// a carriage return as "&#13;" (a parser would turn a raw one into a line feed),
// and a text of white space alone (blanks, tabs, line ends) wholly as character
// references (a parser drops it as layout).
// A text XML cannot carry raises error 5 (RequireWritable with `what`) and
// appends nothing.
void AppendEscapedText(std::string& out, std::string_view text,
                       std::string_view what = "a text written as XML");

// Appends `value` for a double-quoted attribute: as element content, and '"'
// as "&quot;", a line feed and a tab as character references (a parser turns
// raw ones in an attribute into blanks). Error 5 as AppendEscapedText.
void AppendEscapedAttribute(std::string& out, std::string_view value,
                            std::string_view what = "an attribute written as XML");

}  // namespace corvane::xml
