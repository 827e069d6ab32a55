#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/TsqlTranslator.h"

namespace corvane::ado {

// The SQLite translations of the T-SQL texts a handle runs, kept by current
// database and text, since the check runs the same few texts over and over.
// A long text (a document's set-based read, a batch) is run once and is not
// kept.
class TranslationCache {
 public:
  std::shared_ptr<const std::vector<SqlStep>> Translate(const std::string& tsql,
                                                        const std::string& currentDatabase);

 private:
  TsqlTranslator translator_;
  // By current database, then text.
  std::unordered_map<std::string,
                     std::unordered_map<std::string, std::shared_ptr<const std::vector<SqlStep>>>>
      translations_;
};

}  // namespace corvane::ado
