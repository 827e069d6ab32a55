#include "platform/ado/KeptReads.h"

#include "platform/Text.h"

namespace corvane::ado {

namespace {

constexpr size_t kMaxKeptReads = 4096;
constexpr size_t kMaxKeptValues = 4096;

}  // namespace

bool KeptReads::IsRepeatable(const std::string& sql) {
  const std::string lower = text::LCase(sql);
  for (const char* changing : {"'now'", "current_", "random"}) {
    if (lower.find(changing) != std::string::npos) return false;
  }
  return true;
}

const RowSet* KeptReads::Read(const std::string& sql) const {
  auto found = reads_.find(sql);
  return found == reads_.end() ? nullptr : &found->second;
}

void KeptReads::KeepRead(const std::string& sql, const RowSet& rows) {
  if (rows.values.size() > kMaxKeptValues) return;
  if (reads_.size() >= kMaxKeptReads) reads_.clear();
  reads_.insert_or_assign(sql, rows);
}

std::shared_ptr<const SqliteProcedure> KeptReads::Procedure(const std::string& database,
                                                            const std::string& name) const {
  auto found = procedures_.find({database, name});
  return found == procedures_.end() ? nullptr : found->second;
}

void KeptReads::KeepProcedure(const std::string& database, const std::string& name,
                              std::shared_ptr<const SqliteProcedure> procedure) {
  procedures_.insert_or_assign({database, name}, std::move(procedure));
}

void KeptReads::Forget() {
  reads_.clear();
  procedures_.clear();
}

}  // namespace corvane::ado
