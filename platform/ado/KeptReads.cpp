#include "platform/ado/KeptReads.h"

#include <functional>

#include "platform/Text.h"

namespace corvane::ado {

namespace {

constexpr size_t kMaxKeptReads = 4096;
constexpr size_t kMaxKeptValues = 4096;
// A result of more values is kept from its second read on: most such reads
// (a document's rows) run once, and copying them costs more than it saves.
constexpr size_t kKeptOnFirstReadValues = 256;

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
  if (rows.values.size() > kKeptOnFirstReadValues && !ReadBefore(sql)) return;
  if (reads_.size() >= kMaxKeptReads) reads_.clear();
  reads_.insert_or_assign(sql, rows);
}

bool KeptReads::ReadBefore(const std::string& sql) {
  // By the statement's hash: two statements sharing one only keep a result
  // early, which is never wrong.
  if (readOnce_.size() >= kMaxKeptReads) readOnce_.clear();
  return !readOnce_.insert(std::hash<std::string>()(sql)).second;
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
  // Which statements were read stays: it says nothing of the data.
  reads_.clear();
  procedures_.clear();
}

void KeptReads::EndScope() {
  Forget();
  readOnce_.clear();
}

}  // namespace corvane::ado
