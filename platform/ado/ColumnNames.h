#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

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

  // Holds `name` at `position`, unless an equal name is held already.
  void Add(const std::string& name, int32_t position);
  // Position of `name`, or -1.
  int32_t Find(const std::string& name) const;

 private:
  struct FoldedHash {
    size_t operator()(const std::string& name) const;
  };
  struct FoldedEqual {
    bool operator()(const std::string& left, const std::string& right) const;
  };

  std::unordered_map<std::string, int32_t, FoldedHash, FoldedEqual> positions_;
};

}  // namespace corvane::ado
