#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/ado/RowSet.h"
#include "platform/ado/StatementBatch.h"
#include "platform/ado/TextFolding.h"

namespace corvane::ado {

// One logical connection of a driver: what a Connection needs from the engine
// behind it. Errors are raised as corvane::Error.
class Session {
 public:
  struct ProcedureParameter {
    std::string name;  // "@name"
    int32_t type = 0;  // DataTypeEnum
    int32_t direction = 0;
  };

  virtual ~Session() = default;

  // Runs a T-SQL statement or batch; the result is the first result of the
  // batch that has columns.
  virtual RowSet Execute(const std::string& tsql) = 0;
  // Sees the rows each statement of a batch changed before the batch is
  // settled; what it raises fails the batch.
  using BatchCheck = std::function<void(const std::vector<int64_t>& counts)>;

  // Runs `batch`, whose statements are writes (insert, update, delete), as
  // Execute runs its text; the rows each statement changed, in order, which
  // `check` (when given) sees first. A driver that cannot tell one count per
  // statement raises, so that a write whose row must exist is never taken as
  // done.
  virtual std::vector<int64_t> ExecuteBatch(const StatementBatch& batch,
                                            const BatchCheck& check) = 0;
  // The parameter list of procedure `name` ("proc", "db..proc",
  // "db.dbo.proc"): the return value first, then the parameters in order.
  virtual std::vector<ProcedureParameter> ProcedureParameters(const std::string& name) = 0;
  // Runs procedure `name` with positional `arguments`; sets `returnValue`.
  virtual RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                                  Variant& returnValue) = 0;

  // Nesting level after the begin (1 for this session's first).
  virtual int32_t BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  // Levels this session has begun and not yet ended.
  virtual int32_t TransactionDepth() const = 0;
  // Keeps `undo` with the innermost transaction level open on the engine (of
  // whichever session): it runs when that level, or one around it, is rolled
  // back; a committing level hands it to the level around it, and the
  // outermost commit drops it. Without an open transaction it is dropped at
  // once: what was done is committed.
  virtual void AtRollback(std::function<void()> undo) = 0;
  // The open transaction may write `database` (the current one when ""): a driver whose
  // transactions take a database's write lock only when they write it takes it before the
  // transaction first reads the database, so that another program's write lock is waited out
  // there (see SqliteHandle). Nothing outside transactions, or where the engine waits anyway.
  virtual void WillWrite(const std::string& /*database*/) {}
  // Seconds a statement may run from now on (0: no limit); drivers without
  // a statement timeout ignore it.
  virtual void CommandTimeout(int32_t /*seconds*/) {}

  // While a read cache scope is open (scopes nest), a driver may answer a
  // read it has already run with the result it got, until a write or a
  // rollback. Drivers without such a cache ignore the scopes.
  virtual void BeginReadCache() {}
  virtual void EndReadCache() {}

  // What the text comparisons of `database` (the current one when "") take
  // as equal: SQLite's NOCASE (ASCII letters only) unless the driver says
  // otherwise.
  virtual TextFolding Folding(const std::string& /*database*/) { return TextFolding(); }
  // Whether ExecuteBatch prepares each distinct statement text once and binds each statement's
  // values to it, rather than sending the batch's text (StatementBatch::Text).
  virtual bool PreparesBatchShapes() const { return false; }

  virtual std::string CurrentDatabase() const = 0;
  // Statements this session has run on the engine.
  virtual int64_t StatementCount() const = 0;
};

}  // namespace corvane::ado
