#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/RowSet.h"

namespace corvane::ado {

// The positions of a result's column names, found without regard to case (as
// the engine and text::LCase fold it: ASCII letters only) and without copying
// the name looked up. The first of equal names wins. A statement builds it
// once and shares it with every result it gives.
class ColumnNames {
 public:
  ColumnNames() = default;
  explicit ColumnNames(const RowSet::Columns& columns);

  // Holds `name` at the next position.
  void Add(const std::string& name);
  // Position of `name`, or -1. Position `guess` is tried first, without hashing: rows are
  // mostly read column after column.
  int32_t Find(const std::string& name, int32_t guess = -1) const;

 private:
  struct FoldedHash {
    size_t operator()(const std::string& name) const;
  };
  struct FoldedEqual {
    bool operator()(const std::string& left, const std::string& right) const;
  };

  std::vector<std::string> names_;  // by position
  std::vector<bool> first_;         // whether a position holds the first of its name
  std::unordered_map<std::string, int32_t, FoldedHash, FoldedEqual> positions_;
};

}  // namespace corvane::ado
