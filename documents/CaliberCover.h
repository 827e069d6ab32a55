#pragma once

#include <cstddef>
#include <string>

#include "platform/Variant.h"
#include "platform/ado/TextFolding.h"

namespace corvane {

// How a stored record's caliber pairs cover the pairs of a lookup, as the
// budget database's procedures test it: a pair with an empty key covers
// everything; otherwise one of the lookup's pairs has the same key and a code
// that begins with the record's code (an empty code covering every code).
// Texts are compared as the columns' collation compares them, folded by the
// data source's ado::TextFolding: keys and the emptiness of a code as `=`
// compares them, the leading code as CHARINDEX finds it (on SQL Server a
// trailing blank counts there, not for `=`). A Null key or code counts as
// empty here and never equals a text.
class CaliberCover {
 public:
  // One stored pair, folded as `=` compares it.
  struct Pair {
    bool keyNull = false;
    bool codeNull = false;
    std::string key;
    std::string code;
    // Blanks after `code` that `=` ignores and a search for the code counts.
    size_t codeBlanks = 0;

    // The code as a search for it compares it.
    std::string SearchedCode() const { return code + std::string(codeBlanks, ' '); }
  };

  static Pair StoredPair(const Variant& key, const Variant& code, const ado::TextFolding& folding);
  // Whether `pair` covers the lookup whose keys (folded by Fold) and codes
  // (folded by FoldKeepingBlanks) are given.
  static bool Covers(const Pair& pair, const std::string (&keys)[3], const std::string (&codes)[3]);
};

}  // namespace corvane
