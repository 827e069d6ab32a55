#include "platform/ado/ColumnNames.h"

#include <algorithm>
#include <cstring>

namespace corvane::ado {

namespace {

unsigned char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

ColumnNames::ColumnNames(const RowSet::Columns& columns) {
  positions_.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) Add(columns[i].name, static_cast<int32_t>(i));
}

void ColumnNames::Add(const std::string& name, int32_t position) {
  positions_.emplace(name, position);
}

int32_t ColumnNames::Find(const std::string& name) const {
  auto found = positions_.find(name);
  return found == positions_.end() ? -1 : found->second;
}

// Eight bytes at a time, each with its 0x20 bit set: the two cases of an ASCII letter differ
// only in that bit, so names equal without regard to case hash alike.
size_t ColumnNames::FoldedHash::operator()(const std::string& name) const {
  uint64_t hash = name.size();
  for (size_t i = 0; i < name.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, name.data() + i, std::min<size_t>(8, name.size() - i));
    hash = (hash ^ (word | 0x2020202020202020ull)) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  return static_cast<size_t>(hash);
}

bool ColumnNames::FoldedEqual::operator()(const std::string& left,
                                          const std::string& right) const {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != right[i] && Folded(left[i]) != Folded(right[i])) return false;
  }
  return true;
}

}  // namespace corvane::ado
