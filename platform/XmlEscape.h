#pragma once

#include <string>
#include <string_view>

// The escaping of text written into XML, so that a parser reads back exactly
// what was written.
namespace corvane::xml {

// Appends `text` as element content: "&", "<" and ">" as entity references and
// a carriage return as "&#13;" (a parser would turn a raw one into a line feed).
void AppendEscapedText(std::string& out, std::string_view text);

// Appends `value` for a double-quoted attribute: as element content, and '"'
// as "&quot;", a line feed and a tab as character references (a parser turns
// raw ones in an attribute into blanks).
void AppendEscapedAttribute(std::string& out, std::string_view value);

}  // namespace corvane::xml
