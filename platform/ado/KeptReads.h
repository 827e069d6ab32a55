#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/ado/RowSet.h"
#include "platform/ado/SqliteProcedure.h"

namespace corvane::ado {

// What a handle's read cache scope keeps: the results of reads and the
// definitions of procedures. The handle decides when a scope is open and
// forgets everything when a statement may write.
class KeptReads {
 public:
  // Whether a read gives the same result each time while the data stays: not
  // when it reads the clock or draws random numbers.
  static bool IsRepeatable(const std::string& sql);

  // The kept result of `sql`; nullptr when there is none.
  const RowSet* Read(const std::string& sql) const;
  // Keeps `rows` as the result of `sql`, unless it is too large: the check
  // reads master data again and again, a large set once, and copying it costs
  // more than it saves. A result of a few hundred values or more is kept only
  // when `sql` was read before.
  void KeepRead(const std::string& sql, const RowSet& rows);
  // The kept definition of procedure `name` of `database`; nullptr when none.
  std::shared_ptr<const SqliteProcedure> Procedure(const std::string& database,
                                                   const std::string& name) const;
  void KeepProcedure(const std::string& database, const std::string& name,
                     std::shared_ptr<const SqliteProcedure> procedure);
  void Forget();
  // Forgets which statements were read as well, when the scope ends: a large
  // result is kept from its second read in one scope, not from a read of the
  // same statement in an earlier scope (a document checked again).
  void EndScope();

 private:
  // Whether `sql` was read before; notes that it is read now.
  bool ReadBefore(const std::string& sql);

  std::unordered_map<std::string, RowSet> reads_;
  // Hashes of the statements whose result was too large to keep on its first read.
  std::unordered_set<size_t> readOnce_;
  // By database and procedure name.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const SqliteProcedure>> procedures_;
};

}  // namespace corvane::ado
