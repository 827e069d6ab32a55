#pragma once

#include <string>

#include "platform/Variant.h"

namespace corvane {

// How a stored record's caliber pairs cover the pairs of a lookup, as the
// budget database's procedures test it: a pair with an empty key covers
// everything; otherwise one of the lookup's pairs has the same key and a code
// that begins with the record's code (an empty code covering every code).
// Letters are compared as the columns' collation compares them (see Folding);
// a Null key or code counts as empty here and never equals a text.
class CaliberCover {
 public:
  // Ascii: the embedded engine's NOCASE folds ASCII letters only. Unicode: a
  // case-insensitive SQL Server collation folds every letter of the basic
  // plane to its simple lower case (É to é); the collations the suite accepts
  // on a server fold neither width nor kana, so nothing else is folded.
  enum class Folding { Ascii, Unicode };

  // One stored pair, folded.
  struct Pair {
    bool keyNull = false;
    bool codeNull = false;
    std::string key;
    std::string code;
  };

  static std::string Fold(std::string text, Folding folding = Folding::Ascii);
  static Pair StoredPair(const Variant& key, const Variant& code, Folding folding = Folding::Ascii);
  // Whether `pair` covers the lookup whose folded keys and codes are given.
  static bool Covers(const Pair& pair, const std::string (&keys)[3], const std::string (&codes)[3]);
};

}  // namespace corvane
