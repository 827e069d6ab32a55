/*
 * Maps member names to ids and dispatches late-bound calls through a vector of rows. The
 * constructor indexes each row under its lower-cased name, and IdOfName looks names up the same
 * way. Invoke checks the id, the call kind and the argument count, then fills omitted optional
 * arguments from the row's defaults. It then runs the row's get or put on a separate CallArgs, and
 * finally copies the by-reference positions back into the caller's vector.
 */
#include "com/ComMembers.h"

#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {

ComMembers::ComMembers(std::vector<MemberRow> rows) : rows_(std::move(rows)) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // emplace keeps the first row when two names lower-case alike, so a later row with such a name
    // is never found by name.
    ids_.emplace(text::LCase(rows_[i].name), static_cast<int32_t>(i));
  }
}

int32_t ComMembers::IdOfName(const std::string& name) const {
  auto found = ids_.find(text::LCase(name));
  // -1 means no row has the name.
  return found == ids_.end() ? -1 : found->second;
}

std::vector<std::string> ComMembers::Names() const {
  std::vector<std::string> names;
  for (const MemberRow& row : rows_) names.push_back(row.name);
  return names;
}

Variant ComMembers::Invoke(Object& self, int32_t id, std::vector<Variant>& args,
                           CallKind kind) const {
  // An id outside the table, including the -1 for an unknown name, raises kNotSupported.
  if (id < 0 || static_cast<size_t>(id) >= rows_.size()) {
    RaisePlatform(errnum::kNotSupported, "member id " + std::to_string(id));
  }
  const MemberRow& row = rows_[static_cast<size_t>(id)];
  const bool isPut = kind == CallKind::PropertyPut;
  // Asking for a kind the row lacks, such as writing a read-only property, raises kWrongArgCount
  // rather than kNotSupported.
  if (isPut ? !row.put : !row.get) RaisePlatform(errnum::kWrongArgCount, row.name);
  // A write carries the new value after the indices.
  const size_t given = isPut ? args.size() - (args.empty() ? 0 : 1) : args.size();
  if (isPut && args.empty()) RaisePlatform(errnum::kWrongArgCount, row.name);
  // Join has argc 3 and two defaults, so required is 1. One argument gives given 1, and the loop
  // then appends defaults[0] and defaults[1].
  const size_t required = row.argc - row.defaults.size();
  if (given < required || given > row.argc) RaisePlatform(errnum::kWrongArgCount, row.name);

  std::vector<Variant> values(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(given));
  for (size_t i = given; i < row.argc; ++i) values.push_back(row.defaults[i - required]);
  if (isPut) values.push_back(args.back());
  CallArgs call(std::move(values));

  Variant result;
  if (isPut) {
    row.put(self, call);
  } else {
    result = row.get(self, call);
  }
  // Only byRef positions the caller actually passed are copied back, because args has no slot for
  // a defaulted position.
  for (size_t position : row.byRef) {
    if (position < given) args[position] = call[position];
  }
  return result;
}

}  // namespace corvane
