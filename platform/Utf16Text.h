#pragma once

#include <string>

namespace corvane {

// UTF-8 text to UTF-16 code units and back, as the wide ODBC calls take them
// (unixODBC's SQLWCHAR is 16 bits). A character beyond the basic plane is a
// surrogate pair. Input that is not well formed (a stray continuation byte, a
// truncated or overlong sequence, an encoded surrogate, a lone surrogate)
// becomes U+FFFD for each bad sequence, so text from a site is never refused
// and never cut short.
class Utf16Text {
 public:
  static std::u16string FromUtf8(const std::string& text);
  static std::string ToUtf8(const std::u16string& text);
  static std::string ToUtf8(const char16_t* units, size_t count);
};

}  // namespace corvane
