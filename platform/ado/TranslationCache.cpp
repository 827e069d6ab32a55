#include "platform/ado/TranslationCache.h"

namespace corvane::ado {

namespace {

constexpr size_t kMaxCachedTranslations = 2048;
constexpr size_t kMaxCachedTranslationText = 16384;

}  // namespace

std::shared_ptr<const std::vector<SqlStep>> TranslationCache::Translate(
    const std::string& tsql, const std::string& currentDatabase) {
  if (tsql.size() > kMaxCachedTranslationText) {
    return std::make_shared<const std::vector<SqlStep>>(
        translator_.Translate(tsql, currentDatabase));
  }
  auto& ofDatabase = translations_[currentDatabase];
  auto found = ofDatabase.find(tsql);
  if (found != ofDatabase.end()) return found->second;
  auto steps =
      std::make_shared<const std::vector<SqlStep>>(translator_.Translate(tsql, currentDatabase));
  if (ofDatabase.size() >= kMaxCachedTranslations) ofDatabase.clear();
  ofDatabase.emplace(tsql, steps);
  return steps;
}

}  // namespace corvane::ado
