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
  for (const RowSet::Column& column : columns) Add(column.name);
}

void ColumnNames::Add(const std::string& name) {
  const auto position = static_cast<int32_t>(names_.size());
  names_.push_back(name);
  first_.push_back(positions_.emplace(name, position).second);
}

int32_t ColumnNames::Find(const std::string& name, int32_t guess) const {
  if (guess >= 0 && static_cast<size_t>(guess) < names_.size() && first_[guess] &&
      FoldedEqual()(names_[guess], name)) {
    return guess;
  }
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

bool ColumnNames::FoldedEqual::operator()(const std::string& left, const std::string& right) const {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != right[i] && Folded(left[i]) != Folded(right[i])) return false;
  }
  return true;
}

}  // namespace corvane::ado
