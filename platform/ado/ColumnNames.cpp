#include "platform/ado/ColumnNames.h"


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

// Each byte with its 0x20 bit set: the two cases of an ASCII letter differ only in that bit,
// so names equal without regard to case hash alike.
size_t ColumnNames::FoldedHash::operator()(const std::string& name) const {
  size_t hash = name.size();
  for (char c : name) hash = hash * 31 + (static_cast<unsigned char>(c) | 0x20);
  return hash;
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
