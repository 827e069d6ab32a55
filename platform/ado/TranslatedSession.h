#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/Session.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/SqliteStatement.h"
#include "platform/ado/TsqlTranslator.h"

namespace corvane::ado {

// A logical connection to one database of a SQLite server folder, however the
// engine is reached (directly, or through the SQLite ODBC driver): it runs the
// steps of the translated T-SQL (statements, "use", "exec" of the procedures
// kept in each database, "IF @@RowCount=0" blocks) with its own current
// database, which qualifies the unqualified names of its statements. What
// differs between engines is what a driver supplies below.
class TranslatedSession : public Session {
 public:
  RowSet Execute(const std::string& tsql) override;
  // Each statement shape is translated once for each run of statements of that shape (and
  // its translation is kept), each statement run with its values bound; its count is what its steps
  // changed together. Inside a transaction a failed check rolls a batch of several statements back
  // to its savepoint, as a refused statement does (one statement runs without one).
  std::vector<int64_t> ExecuteBatch(const StatementBatch& batch, const BatchCheck& check) override;
  bool PreparesBatchShapes() const override { return true; }
  std::vector<ProcedureParameter> ProcedureParameters(const std::string& name) override;
  RowSet ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                          Variant& returnValue) override;

  std::string CurrentDatabase() const override { return currentDatabase_; }
  int64_t StatementCount() const override { return statementCount_; }

  // Splits a procedure name ("proc", "db..proc", "db.dbo.proc", brackets
  // dropped) into its database ("" when it names none) and its name.
  static void SplitProcedureName(const std::string& text, std::string& database, std::string& name);

 protected:
  // Starts with `database` (lower-cased, trimmed) as current database; error
  // when it is empty.
  TranslatedSession(const std::string& database, const char* source);

  // The steps of `tsql` with `currentDatabase` as current database.
  virtual std::shared_ptr<const std::vector<SqlStep>> Translate(
      const std::string& tsql, const std::string& currentDatabase) = 0;
  // Error when database `name` (lower-cased) cannot be used.
  virtual void RequireDatabase(const std::string& name) = 0;
  // Procedure `name` of `database`; error "Could not find stored procedure".
  virtual std::shared_ptr<const SqliteProcedure> LoadProcedure(const std::string& database,
                                                               const std::string& name) = 0;
  // Runs one SQLite statement whose "@name" parameters have `bindings`;
  // `rowCount` becomes its @@RowCount.
  virtual RowSet RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                        int64_t& rowCount) = 0;
  // A statement shape of a batch, translated once for the batch's statements of that
  // shape, with bindings whose values each statement replaces (so the names are not made
  // again for every statement).
  struct BatchShape {
    // Takes `values`, in the order of the shape's names, as the bindings.
    void Bind(const std::vector<Variant>& values);
    // Whether the shape is one SQLite statement.
    bool IsOneStatement() const;

    const StatementBatch::Shape* shape = nullptr;
    std::string database;
    std::shared_ptr<const std::vector<SqlStep>> steps;
    SqliteStatement::Bindings bindings;
    std::vector<Variant*> slots;  // by the shape's names
    // What a driver prepared the shape's one statement as, kept until the batch ends or
    // runs a statement of several steps.
    std::shared_ptr<SqliteStatement> statement;
    std::vector<std::string> literals;
  };
  // Runs `sql`, the one SQLite statement of `shape`, with `values` (in the order of the
  // shape's names); `rowCount` becomes its @@RowCount. By default through RunOne with the
  // shape's bindings.
  virtual RowSet RunShaped(const std::string& sql, BatchShape& shape,
                           const std::vector<Variant>& values, int64_t& rowCount);
  // A batch or procedure inside a transaction runs under a savepoint, so a
  // failure leaves nothing of it; BeginBatch returns whether it set one.
  virtual bool BeginBatch() = 0;
  virtual void EndBatch(bool succeeded) = 0;

  // Runs translated steps as one batch from the current database.
  RowSet RunBatch(const std::vector<SqlStep>& steps);

 private:
  // What the steps of one batch or procedure body share while they run.
  struct Run {
    std::string currentDatabase;
    const SqliteStatement::Bindings* bindings = nullptr;
    bool lastResultWins = false;  // a procedure's result is its last rowset
    RowSet result;
    int64_t rowCount = 0;  // @@RowCount of the last statement
    int64_t recordsAffected = 0;
  };

  // Runs `body` as one batch from the current database; `compound` when it may be more
  // than one statement.
  RowSet RunAsBatch(bool compound, const std::function<void(Run&)>& body);
  void RunSteps(const std::vector<SqlStep>& steps, Run& run);
  void RunStatement(const std::string& sql, Run& run);
  void RunShapedStatement(BatchShape& shape, const std::vector<Variant>& values, Run& run);
  // The shape of `shapes` that runs `next` from `currentDatabase`, added (and `next`
  // translated) when none does yet.
  BatchShape& ShapeOf(std::deque<BatchShape>& shapes, const StatementBatch::Shape& next,
                      const std::string& currentDatabase);
  // Counts a statement about to run; raises the fault a test injected.
  void CountStatement(const std::string& sql);
  RowSet RunProcedure(const std::string& database, const std::string& name,
                      const std::vector<Variant>& arguments, Variant* returnValue);
  // The database and name of procedure `text`, the current database by default.
  void ResolveProcedure(const std::string& text, std::string& database, std::string& name) const;
  static void Keep(RowSet&& rows, Run& run);

  std::string currentDatabase_;
  int64_t statementCount_ = 0;
};

}  // namespace corvane::ado
