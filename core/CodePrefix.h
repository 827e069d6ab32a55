#pragma once

#include <string_view>

namespace corvane {

// Codes of hierarchies (items, subjects, caliber keys and codes) are compared
// by prefix, letter case included: every non-empty text starts with the empty
// text, and the empty text starts with nothing.
inline bool StartsWithCode(std::string_view text, std::string_view prefix) {
  return !text.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace corvane
