#pragma once

#include <string>

#include "platform/Variant.h"
#include "platform/ado/TextFolding.h"

namespace corvane {

// How a stored record's caliber pairs cover the pairs of a lookup, as the
// budget database's procedures test it: a pair with an empty key covers
// everything; otherwise one of the lookup's pairs has the same key and a code
// that begins with the record's code (an empty code covering every code).
// Texts are compared as the columns' collation compares them, folded by the
// data source's ado::TextFolding; a Null key or code counts as empty here and
// never equals a text.
class CaliberCover {
 public:
  // One stored pair, folded.
  struct Pair {
    bool keyNull = false;
    bool codeNull = false;
    std::string key;
    std::string code;
  };

  static Pair StoredPair(const Variant& key, const Variant& code, const ado::TextFolding& folding);
  // Whether `pair` covers the lookup whose folded keys and codes are given.
  static bool Covers(const Pair& pair, const std::string (&keys)[3], const std::string (&codes)[3]);
};

}  // namespace corvane
