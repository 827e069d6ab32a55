#include "documents/CaliberCover.h"

namespace corvane {

namespace {

// Whether `code` begins with the pair's code and the blanks after it.
bool LeadsWith(const std::string& code, const CaliberCover::Pair& pair) {
  const size_t end = pair.code.size() + pair.codeBlanks;
  if (code.size() < end || code.compare(0, pair.code.size(), pair.code) != 0) return false;
  return code.find_first_not_of(' ', pair.code.size()) >= end;
}

}  // namespace

CaliberCover::Pair CaliberCover::StoredPair(const Variant& key, const Variant& code,
                                            const ado::TextFolding& folding) {
  Pair pair;
  pair.keyNull = key.IsNull();
  pair.codeNull = code.IsNull();
  if (!pair.keyNull) pair.key = folding.Fold(key.ToString());
  if (!pair.codeNull) {
    pair.code = folding.FoldKeepingBlanks(code.ToString());
    pair.codeBlanks = folding.IgnoredBlanks(pair.code);
    pair.code.resize(pair.code.size() - pair.codeBlanks);
  }
  return pair;
}

bool CaliberCover::Covers(const Pair& pair, const std::string (&keys)[3],
                          const std::string (&codes)[3]) {
  if (pair.keyNull || pair.key.empty()) return true;
  for (int j = 0; j < 3; ++j) {
    if (pair.key == keys[j] && (pair.codeNull || pair.code.empty() || LeadsWith(codes[j], pair))) {
      return true;
    }
  }
  return false;
}

}  // namespace corvane
