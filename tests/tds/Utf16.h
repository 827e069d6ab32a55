#pragma once

#include <string>

namespace corvane::tds {

// UTF-16 as the ODBC wide calls take it, and UCS-2LE bytes as TDS puts text
// on the wire. Malformed UTF-8 becomes U+FFFD. The stand-ins' own converter,
// written apart from the library's, so that a fault of the one is not hidden
// by the same fault in the other.
std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& utf16);
std::string LittleEndianBytes(const std::u16string& utf16);
std::u16string FromLittleEndianBytes(const std::string& bytes);

}  // namespace corvane::tds
