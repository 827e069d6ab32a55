#include "documents/CaliberCover.h"

namespace corvane {

CaliberCover::Pair CaliberCover::StoredPair(const Variant& key, const Variant& code,
                                            const ado::TextFolding& folding) {
  Pair pair;
  pair.keyNull = key.IsNull();
  pair.codeNull = code.IsNull();
  if (!pair.keyNull) pair.key = folding.Fold(key.ToString());
  if (!pair.codeNull) pair.code = folding.Fold(code.ToString());
  return pair;
}

bool CaliberCover::Covers(const Pair& pair, const std::string (&keys)[3],
                          const std::string (&codes)[3]) {
  if (pair.keyNull || pair.key.empty()) return true;
  for (int j = 0; j < 3; ++j) {
    if (pair.key == keys[j] && (pair.codeNull || pair.code.empty() ||
                                codes[j].compare(0, pair.code.size(), pair.code) == 0)) {
      return true;
    }
  }
  return false;
}

}  // namespace corvane
