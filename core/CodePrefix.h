#pragma once

#include <string>

namespace corvane {

// Codes of hierarchies (items, subjects, caliber keys and codes) are compared
// by prefix, letter case included: every non-empty text starts with the empty
// text, and the empty text starts with nothing.
inline bool StartsWithCode(const std::string& text, const std::string& prefix) {
  return !text.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace corvane
