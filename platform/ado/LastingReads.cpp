#include "platform/ado/LastingReads.h"

namespace corvane::ado {

namespace {

// What stays held between scopes: at most some 5 MB of values. Documents
// with codes of their own each leave a read or two behind.
constexpr size_t kMaxReads = 512;

}  // namespace

const LastingReads::Read* LastingReads::Find(const std::string& sql) const {
  auto found = reads_.find(sql);
  return found == reads_.end() ? nullptr : &found->second;
}

void LastingReads::Keep(const std::string& sql, const RowSet& rows,
                        std::vector<DatabaseStamp> stamps) {
  if (rows.values.size() > kMaxValues) return;
  if (reads_.size() >= kMaxReads) reads_.clear();
  reads_.insert_or_assign(sql, Read{rows, std::move(stamps)});
}

void LastingReads::Drop(const std::string& sql) { reads_.erase(sql); }

void LastingReads::Forget() { reads_.clear(); }

}  // namespace corvane::ado
